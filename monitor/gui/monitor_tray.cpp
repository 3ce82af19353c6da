/*
 * Shows a MonitorView as a tray icon with a tooltip and a menu, and turns menu choices and clicks
 * into signals without acting on them. The constructor builds the menu, wires each entry to its
 * signal and draws an empty view, so the icon has a picture before show() is called. From then on
 * showView() alone sets the picture, the tooltip and which entries can be used, while
 * notifications bring their own look and leave the icon as it is.
 */
#include "monitor/gui/monitor_tray.h"

#include "lang/lang.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace korvelin::monitor {

namespace {

// The object name is the same in every language, unlike the text, so an entry can be found by it.
QAction *addAction(QMenu *menu, const QString &objectName, const QString &text)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(objectName);
    return action;
}

} // namespace

// The menu gets no parent because this class is no widget; the icon is a child.
MonitorTray::MonitorTray(QObject *parent)
    : QObject(parent), m_menu(new QMenu), m_icon(new QSystemTrayIcon(this))
{
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    m_statusWindow = addAction(m_menu, QStringLiteral("statusWindowAction"),
                               LangText(QStringLiteral("&Status window"), QStringLiteral("&Statusfenster")));
    m_settings = addAction(m_menu, QStringLiteral("settingsAction"),
                           LangText(QStringLiteral("S&ettings..."), QStringLiteral("&Einstellungen...")));
    m_menu->addSeparator();
    m_checkNow = addAction(m_menu, QStringLiteral("checkNowAction"),
                           LangText(QStringLiteral("Check &now"), QStringLiteral("Jetzt &prüfen")));
    m_copyAddress = addAction(m_menu, QStringLiteral("copyAddressAction"),
                              LangText(QStringLiteral("Cop&y address"), QStringLiteral("Adresse &kopieren")));
    m_routerPage =
        addAction(m_menu, QStringLiteral("routerPageAction"),
                  LangText(QStringLiteral("Open &router page"), QStringLiteral("&Routerseite öffnen")));
    m_menu->addSeparator();
    m_connect = addAction(m_menu, QStringLiteral("connectAction"),
                          LangText(QStringLiteral("&Connect"), QStringLiteral("&Verbinden")));
    m_disconnect = addAction(m_menu, QStringLiteral("disconnectAction"),
                             LangText(QStringLiteral("&Disconnect"), QStringLiteral("&Trennen")));
    m_menu->addSeparator();
    m_autostart = addAction(
        m_menu, QStringLiteral("autostartAction"),
        LangText(QStringLiteral("Start with the &desktop"), QStringLiteral("Mit dem &Desktop starten")));
    // Makes triggered carry the new tick, which autostartToggled passes on; for an entry that is
    // not checkable the value would be false every time.
    m_autostart->setCheckable(true);
    m_menu->addSeparator();
    m_quit = addAction(m_menu, QStringLiteral("quitAction"),
                       LangText(QStringLiteral("&Quit"), QStringLiteral("&Beenden")));

    connect(m_statusWindow, &QAction::triggered, this, &MonitorTray::statusWindowRequested);
    connect(m_settings, &QAction::triggered, this, &MonitorTray::settingsRequested);
    connect(m_checkNow, &QAction::triggered, this, &MonitorTray::checkNowRequested);
    connect(m_copyAddress, &QAction::triggered, this, &MonitorTray::copyAddressRequested);
    connect(m_routerPage, &QAction::triggered, this, &MonitorTray::routerPageRequested);
    connect(m_connect, &QAction::triggered, this, &MonitorTray::connectRequested);
    connect(m_disconnect, &QAction::triggered, this, &MonitorTray::disconnectRequested);
    // triggered comes from the user's choice and not from setChecked(), so showView() can set the
    // tick without asking for a change.
    connect(m_autostart, &QAction::triggered, this, &MonitorTray::autostartToggled);
    connect(m_quit, &QAction::triggered, this, &MonitorTray::quitRequested);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A left click opens the window; the right one the menu (the tray
        // host does that).
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit statusWindowRequested();
    });
    m_icon->setContextMenu(m_menu);
    showView(MonitorView());
}

MonitorTray::~MonitorTray()
{
    // Setting it as the context menu did not hand the menu to the icon, so it is deleted here, and
    // its actions with it.
    delete m_menu;
}

void MonitorTray::showView(const MonitorView &view)
{
    // Before the first poll the state in the view is only a default and must not colour the icon.
    const LineLook look = view.polled ? lookOf(view.status.state) : LineLook::Unknown;
    // m_look starts as Unknown, and so does the first view's look. Without m_lookSet the two would
    // compare equal and the icon would never get its first picture. Later views with an unchanged
    // look leave the picture alone.
    if (!m_lookSet || look != m_look) {
        m_look = look;
        m_lookSet = true;
        m_icon->setIcon(lookIcon(look));
    }
    // Set every time, since the address or the start time can change while the look stays the
    // same.
    m_icon->setToolTip(trayToolTip(view));
    m_copyAddress->setEnabled(!view.status.address.isEmpty());
    m_routerPage->setEnabled(!view.routerPage.isEmpty());
    // While either command runs both entries are grey, even with canConnect and canDisconnect
    // true.
    m_connect->setEnabled(view.canConnect && !view.commandRunning);
    m_disconnect->setEnabled(view.canDisconnect && !view.commandRunning);
    m_autostart->setChecked(view.autostart);
}

void MonitorTray::show()
{
    m_icon->show();
}

void MonitorTray::showNotification(const QString &title, const QString &body, LineLook look)
{
    // The engine tells of a change before the tray shows it: the balloon
    // takes the new state's picture, not the icon's present one.
    m_notificationLook = look;
    m_icon->showMessage(title, body, lookIcon(look));
}

} // namespace korvelin::monitor
