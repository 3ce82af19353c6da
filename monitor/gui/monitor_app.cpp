/*
 * Joins the polling engine to the tray and the status window and runs them as one monitor. Engine
 * signals set fields of m_view, refresh() fills in the rest and hands the same view to both
 * displays, and their signals come back to methods here that call the engine, the shell or the
 * autostart setting. The timeline goes its own way: reloadHistory() reads the stored entries and
 * adds the state held in m_view. runMonitorWindows() takes the lock before it builds the windows,
 * and connects the quit signal before it calls start().
 */
#include "monitor/gui/monitor_app.h"

#include "monitor/poll_request.h"

#include "lang/lang.h"
#include "monitor/autostart.h"
#include "monitor/gui/line_look.h"
#include "monitor/gui/monitor_tray.h"
#include "monitor/gui/monitor_window.h"
#include "monitor/gui/router_settings_dialog.h"
#include "monitor/gui/timeline_layout.h"
#include "monitor/history.h"
#include "monitor/monitor_files.h"
#include "monitor/router_access_settings.h"
#include "monitor/terminal_line.h"
#include "platform/dialogs.h"
#include "platform/instance_lock.h"
#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "monitor/gui/window_request.h"
#include "monitor/lan_ip.h"
#include "monitor/monitor_contract.h"

#include <QApplication>
#include <QClipboard>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstdio>

namespace korvelin::monitor {

namespace {

// The router's web page: its address without the access data (a browser
// asks for them; a password never goes into an address or a command line).
QString routerPage()
{
    // An empty result means that there is no page, be it for want of an address or because reading
    // it failed. The tray greys its entry for it, and openRouterPage() shows the settings instead.
    if (!hasRouterAddress())
        return {};
    try {
        const QString address = splitLanIp(TrellgateKey::readString(kLanIpValue).value_or(QString())).address;
        return QStringLiteral("http://") + address.trimmed() + QLatin1Char('/');
    } catch (const PlatformError &) {
        return {};
    }
}

} // namespace

// The engine is built last, since its options take the notifier that leads to the tray.
MonitorApp::MonitorApp(MonitorEngine::Options options, bool useTray, QObject *parent) : QObject(parent)
{
    initMonitorGuiResources();
    // Must be read before the options are moved into the engine below; after that the path can no
    // longer be relied on.
    m_historyPath = options.historyPath.isEmpty() ? historyPath() : options.historyPath;
    // Has no parent, since a plain QObject cannot own a widget; the destructor deletes it.
    m_window = new MonitorWindow;
    // Without a tray nothing could bring a hidden window back, so closing it has to end the
    // monitor.
    m_window->setClosingQuits(!useTray);
    if (useTray) {
        m_tray = new MonitorTray(this);
        // A notifier given by the caller wins; the tray's balloons only fill the gap.
        if (!options.notifier) {
            // The engine keeps this function, and the tray is a child made before the engine, so
            // the tray can be destroyed first. The QPointer is then null and the notification is
            // dropped.
            QPointer<MonitorTray> tray = m_tray;
            options.notifier = [this, tray](const QString &title, const QString &body) {
                // The engine has its new status when it tells of it.
                if (tray)
                    tray->showNotification(title, body,
                                           lookOf(m_engine ? m_engine->status().state : LineState::Unknown));
            };
        }
        connect(m_tray, &MonitorTray::statusWindowRequested, this, &MonitorApp::showWindow);
        connect(m_tray, &MonitorTray::settingsRequested, this, &MonitorApp::showSettings);
        connect(m_tray, &MonitorTray::checkNowRequested, this, &MonitorApp::checkNow);
        connect(m_tray, &MonitorTray::copyAddressRequested, this, &MonitorApp::copyAddress);
        connect(m_tray, &MonitorTray::routerPageRequested, this, &MonitorApp::openRouterPage);
        connect(m_tray, &MonitorTray::connectRequested, this, [this]() { runCommand(true); });
        connect(m_tray, &MonitorTray::disconnectRequested, this, [this]() { runCommand(false); });
        connect(m_tray, &MonitorTray::autostartToggled, this, &MonitorApp::setAutostart);
        connect(m_tray, &MonitorTray::quitRequested, this, &MonitorApp::quitRequested);
    }
    connect(m_window, &MonitorWindow::settingsRequested, this, &MonitorApp::showSettings);
    connect(m_window, &MonitorWindow::connectRequested, this, [this]() { runCommand(true); });
    connect(m_window, &MonitorWindow::disconnectRequested, this, [this]() { runCommand(false); });
    connect(m_window, &MonitorWindow::autostartToggled, this, &MonitorApp::setAutostart);
    connect(m_window, &MonitorWindow::quitRequested, this, &MonitorApp::quitRequested);

    // Until this assignment m_engine is null, which the notifier and refresh() both allow for.
    m_engine = new MonitorEngine(std::move(options), this);
    connect(m_engine, &MonitorEngine::polled, this, [this]() {
        m_view.polled = true;
        refresh();
    });
    connect(m_engine, &MonitorEngine::changed, this, [this]() {
        m_view.polled = true;
        // Comes before reloadHistory(), which takes the present state from m_view.status; the
        // other way round the timeline would end with the state before the change.
        refresh();
        reloadHistory();
    });
    connect(m_engine, &MonitorEngine::commandFinished, this, [this](bool, bool, const QString &text) {
        // Frees runCommand() and the Connect and Disconnect controls again. Both flags of the
        // signal are ignored: success or failure reaches the user through the text alone.
        m_view.commandRunning = false;
        m_view.note = text;
        refresh();
    });
    connect(m_engine, &MonitorEngine::message, this, [](const QString &text) {
        std::fputs((QStringLiteral("tgwatch: ") + text + QLatin1Char('\n')).toLocal8Bit().constData(),
                   stderr);
    });

    // The timeline moves on with the clock.
    m_minute = new QTimer(this);
    m_minute->setInterval(60 * 1000);
    // A hidden window is passed over, since showWindow() reloads the history before it shows the
    // window.
    connect(m_minute, &QTimer::timeout, this, [this]() {
        if (m_window->isVisible())
            reloadHistory();
    });
    // Read before the first refresh(), which would otherwise show autostart as off.
    m_view.autostart = isAutostartEnabled();
    refresh();
}

// Only the two parentless windows are deleted here; the dialog may never have been made, and
// deleting null does nothing. Tray, engine and timer are children and go with the QObject base.
MonitorApp::~MonitorApp()
{
    delete m_settings;
    delete m_window;
}

// Kept apart from the constructor so that the owner can connect quitRequested before a window
// appears.
void MonitorApp::start()
{
    pollWhenAsked(m_engine);
    m_engine->start();
    m_minute->start();
    reloadHistory();
    if (m_tray)
        m_tray->show();
    else
        showWindow();
    // Nothing to watch yet: the first thing a new user needs.
    if (!hasRouterAddress())
        showSettings();
}

void MonitorApp::showSettings()
{
    // The dialog is made once and then kept, so saved is connected just once.
    if (!m_settings) {
        m_settings = new RouterSettingsDialog;
        // The new values count from a poll at once, not from the next one.
        connect(m_settings, &RouterSettingsDialog::saved, this, [this]() { m_engine->pollNow(); });
    }
    // Loads only while the dialog is hidden: asking for the settings again while the user is
    // typing brings the dialog forward and leaves the entries alone.
    if (!m_settings->isVisible())
        m_settings->load();
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
}

void MonitorApp::showWindow()
{
    // The minute timer skips a hidden window, so the timeline may be old by now.
    reloadHistory();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void MonitorApp::checkNow()
{
    m_engine->pollNow();
}

void MonitorApp::copyAddress()
{
    // Without an address the clipboard keeps what it holds. The address is the one from the last
    // refresh(), the same that the tooltip shows.
    if (!m_view.status.address.isEmpty())
        QGuiApplication::clipboard()->setText(QString::fromLatin1(m_view.status.address));
}

void MonitorApp::openRouterPage()
{
    // Read afresh instead of from m_view, so an address saved since the last refresh() already
    // counts.
    const QString page = routerPage();
    if (page.isEmpty()) {
        showSettings();
        return;
    }
    if (!shell().open(page))
        dialogs().messageBox(kMonitorWindowTitle,
                             LangText(QStringLiteral("No program could be started to open the router's "
                                                     "page:\r\r%1"),
                                      QStringLiteral("Es konnte kein Programm gestartet werden, um die Seite "
                                                     "des Routers zu öffnen:\r\r%1"))
                                 .arg(page),
                             DialogIcon::Information, {DialogButton::Ok});
}

// The caller may go on after false: runMonitorWindows() does not look at the result, and the
// monitor then runs without answering second starts.
bool MonitorApp::listenForSecondStarts(const QString &socketPath)
{
    auto *server = new WindowRequestServer(this);
    connect(server, &WindowRequestServer::statusWindowRequested, this, &MonitorApp::showWindow);
    if (server->listen(socketPath))
        return true;
    printLine(stderr, QStringLiteral("tgwatch: ") + socketPath + QStringLiteral(": ") + server->errorText());
    return false;
}

void MonitorApp::runCommand(bool connectLine)
{
    // One command at a time. The displays grey their controls by the same two conditions, but this
    // method is public and can be called without them.
    if (m_view.commandRunning || !m_engine->hasCommand(connectLine))
        return;
    // Flag and note are set before the engine is called. Should commandFinished arrive during that
    // call, its reset still comes last; set afterwards, the flag would stay true and block later
    // commands.
    m_view.commandRunning = true;
    m_view.note = connectLine ? LangText(QStringLiteral("Connecting..."), QStringLiteral("Verbinde..."))
                              : LangText(QStringLiteral("Disconnecting..."), QStringLiteral("Trenne..."));
    refresh();
    m_engine->runCommand(connectLine);
}

void MonitorApp::setAutostart(bool on)
{
    QString error;
    // The qualification is needed: inside the class the plain name finds this member, not the
    // function that changes the setting.
    if (!monitor::setAutostart(on, QCoreApplication::applicationFilePath(), &error))
        dialogs().messageBox(kMonitorWindowTitle, error, DialogIcon::Error, {DialogButton::Ok});
    // What the file now says, whether the change worked or not.
    m_view.autostart = isAutostartEnabled();
    // The clicked box or menu entry has already changed its own tick; after a failure this sets it
    // back.
    refresh();
}

// Sets only what can be asked for at this moment. The fields polled, commandRunning, note and
// autostart belong to the other methods, which change them first and then call this one.
void MonitorApp::refresh()
{
    m_view.status = m_engine ? m_engine->status() : MonitorStatus();
    m_view.canConnect = m_engine && m_engine->hasCommand(true);
    m_view.canDisconnect = m_engine && m_engine->hasCommand(false);
    m_view.routerPage = routerPage();
    if (m_tray)
        m_tray->showView(m_view);
    m_window->showView(m_view);
}

void MonitorApp::reloadHistory()
{
    // One instant serves as the end of the timeline and, less 24 hours, as the start of the
    // entries read. It is UTC, so a clock change does not shift the span.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<HistoryEntry> entries = readHistory(m_historyPath, now.addSecs(-24 * 3600));
    // Before the first poll m_view.status says nothing about the line, so only stored entries are
    // drawn.
    if (m_view.polled)
        entries =
            withCurrentState(entries, {m_view.status.since, m_view.status.state, m_view.status.address});
    m_window->setHistory(entries, now);
}

int runMonitorWindows(MonitorEngine::Options options)
{
    const QString lockFile = lockPath();
    // Declared before the app, so it is destroyed after it: the lock is held until the windows and
    // the engine are gone.
    InstanceLock lock(lockFile);
    if (!lock.tryLock()) {
        // Held: another monitor of this user runs. Else the lock file itself
        // failed, which the user should hear about rather than a monitor
        // that is not there.
        const bool held = InstanceLock::isHeld(lockFile);
        // A windowed monitor shows its status window; one without windows
        // (`tgwatch watch`) does not listen, and the box says it runs.
        if (held && requestStatusWindow(windowSocketPath())) {
            printLine(stderr,
                      LangText(QStringLiteral("tgwatch: a Trellgate-Monitor already runs for this user; it "
                                              "shows its status window."),
                               QStringLiteral("tgwatch: Für diesen Benutzer läuft bereits ein "
                                              "Trellgate-Monitor; er zeigt sein Statusfenster.")));
            return 1;
        }
        const QString text = held
            ? LangText(QStringLiteral("A Trellgate-Monitor already runs for this user."),
                       QStringLiteral("Für diesen Benutzer läuft bereits ein Trellgate-Monitor."))
            : LangText(QStringLiteral("The monitor's lock %1 cannot be used: %2"),
                       QStringLiteral("Die Sperrdatei %1 des Monitors ist nicht nutzbar: %2"))
                  .arg(lockFile, lock.errorText());
        printLine(stderr, QStringLiteral("tgwatch: ") + text);
        dialogs().messageBox(kMonitorWindowTitle, text, held ? DialogIcon::Information : DialogIcon::Error,
                             {DialogButton::Ok});
        return 1;
    }
    // With a tray, closing a window only hides it. Qt would otherwise end the event loop when,
    // say, the settings are closed while the status window is hidden. Quitting goes through
    // quitRequested instead.
    QApplication::setQuitOnLastWindowClosed(false);
    // The tray is looked for once, here; the choice between tray and plain window then holds for
    // the whole run.
    MonitorApp app(std::move(options), QSystemTrayIcon::isSystemTrayAvailable());
    app.listenForSecondStarts(windowSocketPath());
    QObject::connect(&app, &MonitorApp::quitRequested, &app, []() { QCoreApplication::quit(); });
    app.start();
    return QApplication::exec();
}

} // namespace korvelin::monitor
