#pragma once

#include "monitor/gui/monitor_view.h"
#include "monitor/history.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

// The status window, titled "Trellgate - Monitor": the line's state and
// address now, and the last 24 hours as a timeline. It shows a view and the
// history it is given and passes the user's choices on.
namespace korvelin::monitor {

class TimelineWidget;

class MonitorWindow : public QWidget {
    Q_OBJECT

public:
    explicit MonitorWindow(QWidget *parent = nullptr);

    void showView(const MonitorView &view);
    // The history of the last day and the time it ends ("now").
    void setHistory(const QList<HistoryEntry> &entries, const QDateTime &now);
    // The line's online share of the last 24 hours, over observed time.
    static QString shareText(const QList<HistoryEntry> &entries, const QDateTime &now);

    // Without a tray the window is all there is of the monitor: closing it
    // ends the monitor, and its button says so.
    void setClosingQuits(bool quits);
    bool closingQuits() const { return m_closingQuits; }

signals:
    void connectRequested();
    void settingsRequested();
    void disconnectRequested();
    void autostartToggled(bool on);
    void quitRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_stateIcon;
    QLabel *m_state;
    QLabel *m_reason;
    QLabel *m_address;
    QLabel *m_since;
    QLabel *m_checked;
    QLabel *m_router;
    QLabel *m_note;
    TimelineWidget *m_timeline;
    QLabel *m_share;
    QPushButton *m_connect;
    QPushButton *m_disconnect;
    QCheckBox *m_autostart;
    QPushButton *m_settings;
    QPushButton *m_close;
    bool m_closingQuits = false;
};

} // namespace korvelin::monitor
