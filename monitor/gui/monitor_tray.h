#pragma once

#include "monitor/gui/line_look.h"
#include "monitor/gui/monitor_view.h"

#include <QObject>

class QAction;
class QMenu;
class QSystemTrayIcon;

// The monitor's tray icon: its picture shows the line's look, its tooltip
// state, address and since when; its menu offers Status window, Settings,
// Check now, Copy address, Open router page, Connect, Disconnect, Start with
// the desktop and Quit. It only shows a view and
// passes the user's choices on.
namespace korvelin::monitor {

class MonitorTray : public QObject {
    Q_OBJECT

public:
    explicit MonitorTray(QObject *parent = nullptr);
    ~MonitorTray() override;

    void showView(const MonitorView &view);
    void show();
    // A balloon or desktop notification through the tray host, with the
    // picture of the state it tells of.
    void showNotification(const QString &title, const QString &body, LineLook look);
    // The look of the last balloon (tests).
    LineLook notificationLook() const { return m_notificationLook; }

    QMenu *menu() const { return m_menu; }
    QSystemTrayIcon *icon() const { return m_icon; }
    LineLook look() const { return m_look; }

signals:
    void statusWindowRequested();
    void settingsRequested();
    void checkNowRequested();
    void copyAddressRequested();
    void routerPageRequested();
    void connectRequested();
    void disconnectRequested();
    void autostartToggled(bool on);
    void quitRequested();

private:
    QMenu *m_menu;
    QSystemTrayIcon *m_icon;
    QAction *m_statusWindow;
    QAction *m_settings;
    QAction *m_checkNow;
    QAction *m_copyAddress;
    QAction *m_routerPage;
    QAction *m_connect;
    QAction *m_disconnect;
    QAction *m_autostart;
    QAction *m_quit;
    LineLook m_look = LineLook::Unknown;
    bool m_lookSet = false;
    LineLook m_notificationLook = LineLook::Unknown;
};

} // namespace korvelin::monitor
