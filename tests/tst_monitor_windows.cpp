// The monitor's windows, driven as a user drives them: the status window
// offscreen with a day of history, the tray menu with the states an engine
// can report, the app with a router page, and a second start.

#include "lang/lang.h"
#include "monitor/gui/monitor_app.h"
#include "monitor/gui/monitor_tray.h"
#include "monitor/gui/monitor_view.h"
#include "monitor/gui/monitor_window.h"
#include "monitor/gui/timeline_widget.h"
#include "monitor/monitor_contract.h"
#include "monitor/history.h"
#include "monitor/monitor_files.h"
#include "monitor/program/quit_on_signal.h"
#include "platform/instance_lock.h"
#include "platform/registry.h"
#include "support/test_environment.h"
#include "support/test_main.h"
#include "support/window_driver.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QClipboard>
#include <QGuiApplication>
#include <QMutex>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <unistd.h>

// Checks the windows at two levels. The widget tests hand a MonitorView straight to MonitorWindow
// or MonitorTray and compare texts, enabled commands and emitted signals. The app tests let
// MonitorApp poll a fake transport instead, so a made-up page goes through the router profile and
// the engine before it reaches the view. Those tests set up the environment, the LanIP value and
// the profile before they call start(), and then wait with QTRY for app.view() or the labels to
// follow. Two tests run the real tgwatch program as a child process and judge its exit code and
// error output.
Q_DECLARE_METATYPE(korvelin::monitor::MonitorView)
Q_DECLARE_METATYPE(korvelin::monitor::LineLook)

using namespace korvelin;
using namespace korvelin::monitor;
using namespace korvelin::testing;

namespace {

// The common starting point: online, polled, both commands possible. Tests copy it and change the
// fields they are about, so a change here reaches the expected texts of many rows. The line has
// been up for one hour, which gives the tooltips a "since" to print.
MonitorView onlineView()
{
    MonitorView view;
    view.polled = true;
    view.status.state = LineState::Online;
    view.status.address = "203.0.113.9";
    view.status.type = ConnectionType::Dsl;
    view.status.since = QDateTime::currentDateTimeUtc().addSecs(-3600);
    view.status.checked = QDateTime::currentDateTimeUtc();
    view.status.brand = "Heimrouter";
    view.canConnect = true;
    view.canDisconnect = true;
    view.routerPage = QStringLiteral("http://192.168.2.1/");
    return view;
}

// A day: online, an outage at night, back with a new address, the router
// gone for an hour.
QList<HistoryEntry> aDay(const QDateTime &now)
{
    // The timeline covers 24 hours, so the first entry, 30 hours old, lies before its left edge
    // and only says how the day began. Counted from that edge, the outage runs from 9/24 to 10/24
    // of the bar and the unreachable hour from 19/24 to 20/24.
    return {
        {now.addSecs(-30 * 3600), LineState::Online, "203.0.113.9"},
        {now.addSecs(-15 * 3600), LineState::Offline, {}},
        {now.addSecs(-14 * 3600), LineState::Online, "198.51.100.4"},
        {now.addSecs(-5 * 3600), LineState::RouterUnreachable, {}},
        {now.addSecs(-4 * 3600), LineState::Online, "198.51.100.4"},
    };
}

// Keeps the menu's order and leaves out separators, so comparing the result checks the order of
// the actions as well as their presence.
QStringList actionNames(const QMenu *menu)
{
    QStringList names;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            names << action->objectName();
    }
    return names;
}

// Looks up by object name because the texts change with the language. An unknown name ends the
// whole test program through qFatal, so callers use the result without a null check.
QAction *menuAction(const QMenu *menu, const QString &name)
{
    for (QAction *action : menu->actions()) {
        if (action->objectName() == name)
            return action;
    }
    qFatal("no action %s", qPrintable(name));
}

// A router that answers every poll with the page it was given.
class PageTransport : public RouterTransport {
public:
    // The page is fixed at construction and never written again, so fetch needs no lock to read
    // it.
    explicit PageTransport(QByteArray page) : m_page(std::move(page)) {}
    FetchResult fetch(const FetchRequest &) override
    {
        ++fetches;
        return {true, 200, m_page, {}};
    }
    TelnetResult telnet(const TelnetRequest &) override { return {true, {}}; }
    // Atomic, so a test may read the count while fetch runs on another thread.
    std::atomic<int> fetches{0};

private:
    QByteArray m_page;
};

// A router whose page the test changes between polls.
class SwitchingTransport : public RouterTransport {
public:
    void setPage(const QByteArray &page)
    {
        // fetch may be reading the page at this moment on another thread; both sides take the same
        // mutex, so a poll sees either the old page or the new one, whole.
        QMutexLocker lock(&m_mutex);
        m_page = page;
    }
    FetchResult fetch(const FetchRequest &) override
    {
        ++fetches;
        QMutexLocker lock(&m_mutex);
        // The result is built before the locker is destroyed, so the page is copied while the lock
        // is still held.
        return {true, 200, m_page, {}};
    }
    TelnetResult telnet(const TelnetRequest &) override { return {true, {}}; }
    std::atomic<int> fetches{0};

private:
    // Guards m_page. The fetch counter is atomic and stays outside it.
    QMutex m_mutex;
    QByteArray m_page;
};

const QByteArray kRouterProfile = "[Trellgate]\r\nBrand=Testrouter\r\nStatusSite=status.htm\r\n"
                                  "BeforeIP=WAN IP: \r\nAfterIP=<\r\nIsOnlineCheck=Connected\r\n"
                                  "NotOnlineCheck=Disconnected\r\nxDSLConnect=none\r\n"
                                  "xDSLDisconnect=/disconnect.cgi\r\n";
const QByteArray kOnlinePage = "<html><body><h1>Status</h1><table>"
                               "<tr><td>LAN IP:</td><td>192.168.2.1</td></tr>"
                               "<tr><td>Line:</td><td>Connected</td></tr>"
                               "<tr><td>WAN IP: 203.0.113.9</td></tr>"
                               "<tr><td>DNS:</td><td>198.51.100.53</td></tr>"
                               "<tr><td>Down/Up:</td><td>16000/1024 kbit/s</td></tr>"
                               "</table></body></html>";
const QByteArray kOfflinePage = "<html><body><h1>Status</h1><table>"
                                "<tr><td>LAN IP:</td><td>192.168.2.1</td></tr>"
                                "<tr><td>Line:</td><td>Disconnected</td></tr>"
                                "<tr><td>WAN IP: 0.0.0.0</td></tr>"
                                "<tr><td>DNS:</td><td>-</td></tr>"
                                "<tr><td>Down/Up:</td><td>0/0 kbit/s</td></tr>"
                                "</table></body></html>";

// The monitor's own files in a place of the test's.
class MonitorFilesHere {
public:
    // Create this before asking for historyPath(), lockPath() or windowSocketPath() and before
    // starting a child process, because the environment is what redirects them. The change holds
    // for the whole test process until the object is destroyed.
    MonitorFilesHere()
    {
        // The old values have to be read before qputenv overwrites them, or the destructor would
        // have nothing to put back.
        m_previousRuntime = qgetenv("XDG_RUNTIME_DIR");
        m_previousState = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("run"))));
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("state"))));
        QDir().mkpath(m_dir.filePath(QStringLiteral("run")));
    }
    ~MonitorFilesHere()
    {
        // The body of a destructor runs before its members are destroyed, so the variables no
        // longer point into m_dir when the temporary directory is removed.
        qputenv("XDG_RUNTIME_DIR", m_previousRuntime);
        qputenv("XDG_STATE_HOME", m_previousState);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_previousRuntime;
    QByteArray m_previousState;
};

// A window that will not close, as the status window does when it hides
// into the tray instead.
class WindowThatStays : public QWidget {
protected:
    // An ignored close event leaves the window visible and makes close() return false. Only hide()
    // takes this window off the screen.
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

} // namespace

// Qt Test runs the private slots as test functions. A slot whose name ends in _data fills the
// table for its namesake, which then runs once for each row, building its windows and environment
// afresh each time.
class MonitorWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        QVERIFY(QApplication::topLevelWidgets().isEmpty()
                || std::none_of(QApplication::topLevelWidgets().begin(),
                                QApplication::topLevelWidgets().end(),
                                [](QWidget *w) { return w->isVisible(); }));
    }

    void statusWindowShowsTheLineAndItsDay_data()
    {
        // The number goes to ScopedLangCountry, and 1 gives English, 49 German. The state word is
        // "online" in both languages, so it is the address caption that proves the switch.
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("addressCaption");
        QTest::newRow("English") << 1 << QStringLiteral("online") << QStringLiteral("WAN address:");
        QTest::newRow("German") << 49 << QStringLiteral("online") << QStringLiteral("WAN-Adresse:");
    }

    void statusWindowShowsTheLineAndItsDay()
    {
        QFETCH(int, country);
        QFETCH(QString, state);
        QFETCH(QString, addressCaption);
        // Declared before the window so that the texts are already in the right language when the
        // window is built. Locals are destroyed in reverse order, so the language also outlasts
        // the window.
        ScopedLangCountry language(country);
        initMonitorGuiResources();
        MonitorWindow window;
        window.resize(620, 360);
        // The same instant places the history entries and ends the timeline. Two separate readings
        // of the clock would shift the bands against the edge of the bar.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        window.showView(onlineView());
        window.setHistory(aDay(now), now);
        QVERIFY(showWindow(window));

        QCOMPARE(window.windowTitle(), QStringLiteral("Trellgate - Monitor"));
        QCOMPARE(controlText(window, QStringLiteral("stateLabel")), state);
        QCOMPARE(controlText(window, QStringLiteral("addressLabel")), QStringLiteral("203.0.113.9"));
        QCOMPARE(controlText(window, QStringLiteral("routerLabel")), QStringLiteral("Heimrouter"));
        // An online line with an ordinary address and no reason given has nothing to explain, so
        // the label is hidden, not just left empty.
        QVERIFY(!control<QLabel>(window, QStringLiteral("reasonLabel"))->isVisible());
        bool captionFound = false;
        // The caption is searched by its text among all labels in the window, so this check
        // depends on no object name and no position.
        for (const QLabel *label : window.findChildren<QLabel *>())
            captionFound = captionFound || label->text() == addressCaption;
        QVERIFY(captionFound);

        // The day as drawn: online, offline, online, unreachable, online, and
        // the one new address marked.
        auto *timeline = control<TimelineWidget>(window, QStringLiteral("timeline"));
        // Taken after the window is shown, since the layout is measured in pixels of the bar's
        // present width.
        const TimelineLayout layout = timeline->currentLayout();
        QList<LineLook> looks;
        for (const TimelineBand &band : layout.bands)
            looks << band.look;
        QCOMPARE(looks,
                 (QList<LineLook>{LineLook::Online, LineLook::Offline, LineLook::Online,
                                  LineLook::Unreachable, LineLook::Online}));
        // The last state still holds, so its band has to reach the right edge, which stands for
        // now.
        QCOMPARE(layout.bands.last().right, timeline->barRect().width());
        QCOMPARE(layout.marks.size(), 1);
        QCOMPARE(layout.marks.first().address, QByteArray("198.51.100.4"));
        QVERIFY(std::any_of(layout.ticks.begin(), layout.ticks.end(),
                            [](const TimelineTick &t) { return t.labelled; }));
        // grab() renders the widget into a pixmap, so the painting code runs here as well, not
        // only the layout.
        QVERIFY(!timeline->grab().isNull());

        // The spies have to be connected before the clicks to count them. Both buttons accept a
        // click because onlineView allows both commands.
        QSignalSpy connects(&window, &MonitorWindow::connectRequested);
        QSignalSpy disconnects(&window, &MonitorWindow::disconnectRequested);
        click(window, QStringLiteral("connectButton"));
        click(window, QStringLiteral("disconnectButton"));
        QCOMPARE(connects.size(), 1);
        QCOMPARE(disconnects.size(), 1);
        window.close();
    }

    void timelineNamesTheAddressNow()
    {
        // Three new addresses within minutes: the labels would overlap, and
        // the one written is the address the line has now.
        ScopedLangCountry language(1);
        initMonitorGuiResources();
        MonitorWindow window;
        window.resize(620, 360);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        MonitorView view = onlineView();
        // The view and the newest history entry have to agree on the address, as they would in a
        // running monitor.
        view.status.address = "192.0.2.77";
        window.showView(view);
        // The last three changes are 15 minutes apart. That is 1/96 of the day, or about 6 pixels
        // even if the bar filled the whole 620 pixel window, so their labels cannot stand side by
        // side. The first change, 20 hours ago, sits 4/24 across with plenty of room.
        window.setHistory({{now.addSecs(-20 * 3600), LineState::Online, "203.0.113.9"},
                           {now.addSecs(-40 * 60), LineState::Online, "198.51.100.4"},
                           {now.addSecs(-25 * 60), LineState::Online, "198.51.100.200"},
                           {now.addSecs(-10 * 60), LineState::Online, "192.0.2.77"}},
                          now);
        QVERIFY(showWindow(window));
        auto *timeline = control<TimelineWidget>(window, QStringLiteral("timeline"));
        const TimelineLayout layout = timeline->currentLayout();
        QCOMPARE(layout.marks.size(), 4);
        const QList<MarkLabel> labels = timeline->markLabels(layout);
        // first() and last() below need a list that is not empty; a failed QVERIFY returns from
        // the test before they are reached.
        QVERIFY(!labels.isEmpty());
        // MarkLabel::mark is an index into layout.marks, so the labels must be read with the same
        // layout they were made from.
        QCOMPARE(layout.marks[labels.last().mark].address, QByteArray("192.0.2.77"));
        // The first address, hours earlier, keeps its label too.
        QCOMPARE(layout.marks[labels.first().mark].address, QByteArray("203.0.113.9"));
        // Each of the four changes keeps its mark on the bar; only the two labels that fit are
        // written.
        QCOMPARE(labels.size(), 2);
        window.close();
    }

    // A shared address from the router's own answer: the status window and
    // the tray's tooltip say what it means and who told it.
    void addressMeaningAndSourceAreShown_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("meaning");
        QTest::addColumn<QString>("source");
        QTest::newRow("English") << 1 << QStringLiteral("No public IPv4 address: the provider shares one.")
                                 << QStringLiteral("Source: the router's own answer (UPnP-IGD).");
        QTest::newRow("German") << 49
                                << QStringLiteral("Keine öffentliche IPv4-Adresse: der Anbieter teilt eine.")
                                << QStringLiteral("Quelle: die Antwort des Routers selbst (UPnP-IGD).");
    }

    void addressMeaningAndSourceAreShown()
    {
        QFETCH(int, country);
        QFETCH(QString, meaning);
        QFETCH(QString, source);
        ScopedLangCountry language(country);
        MonitorView view = onlineView();
        view.status.address = "100.72.14.9";
        view.status.source = StatusSource::UpnpIgd;
        MonitorWindow window;
        window.showView(view);
        QVERIFY(showWindow(window));
        // No reason is set in the view, so the label holds just the meaning and the source, joined
        // by one space.
        QCOMPARE(controlText(window, QStringLiteral("reasonLabel")), meaning + QLatin1Char(' ') + source);
        QVERIFY(trayToolTip(view).contains(QStringLiteral("100.72.14.9\n") + meaning));
        // Only the address changes; the source is still the router's own answer. The meaning must
        // go, which shows that it depends on the address and not on who reported it. The window
        // keeps its earlier view, and trayToolTip works from the view it is given.
        view.status.address = "203.0.113.9";
        QVERIFY(!trayToolTip(view).contains(meaning));
        window.close();
    }

    void statusWindowFollowsTheView()
    {
        ScopedLangCountry language(1);
        MonitorWindow window;
        // Shown before any view has been set, so the next checks see the window's own starting
        // texts and its disabled button.
        QVERIFY(showWindow(window));
        QCOMPARE(controlText(window, QStringLiteral("stateLabel")), QStringLiteral("checking..."));
        QCOMPARE(controlText(window, QStringLiteral("addressLabel")), QStringLiteral("-"));
        QVERIFY(!control<QPushButton>(window, QStringLiteral("connectButton"))->isEnabled());

        MonitorView view = onlineView();
        view.status.state = LineState::RouterUnreachable;
        view.status.address.clear();
        view.status.reason = QStringLiteral("Connection refused");
        view.canConnect = false; // "none"
        // canDisconnect is still true from onlineView, so it is the running command that has to
        // disable the disconnect button below. The connect button would be off either way.
        view.commandRunning = true;
        view.note = QStringLiteral("Disconnecting...");
        view.autostart = true;
        window.showView(view);
        QCOMPARE(controlText(window, QStringLiteral("stateLabel")), QStringLiteral("router unreachable"));
        QCOMPARE(controlText(window, QStringLiteral("reasonLabel")), QStringLiteral("Connection refused"));
        QVERIFY(control<QLabel>(window, QStringLiteral("reasonLabel"))->isVisible());
        QCOMPARE(controlText(window, QStringLiteral("noteLabel")), QStringLiteral("Disconnecting..."));
        QVERIFY(!control<QPushButton>(window, QStringLiteral("connectButton"))->isEnabled());
        QVERIFY(!control<QPushButton>(window, QStringLiteral("disconnectButton"))->isEnabled());
        QVERIFY(control<QCheckBox>(window, QStringLiteral("autostartCheck"))->isChecked());

        // The user's click asks; setting the view does not.
        QSignalSpy toggles(&window, &MonitorWindow::autostartToggled);
        window.showView(view);
        QCOMPARE(toggles.size(), 0);
        QTest::mouseClick(control<QCheckBox>(window, QStringLiteral("autostartCheck")), Qt::LeftButton);
        QCOMPARE(toggles.size(), 1);
        // The view had the box checked, so the click clears it, and the signal carries the new
        // state.
        QCOMPARE(toggles.first().first().toBool(), false);
        window.close();
    }

    void closingHidesOrQuits_data()
    {
        QTest::addColumn<bool>("closingQuits");
        QTest::addColumn<QString>("caption");
        QTest::newRow("with a tray: the window hides") << false << QStringLiteral("&Close");
        QTest::newRow("without a tray: the monitor ends") << true << QStringLiteral("&Quit");
    }

    void closingHidesOrQuits()
    {
        QFETCH(bool, closingQuits);
        QFETCH(QString, caption);
        ScopedLangCountry language(1);
        MonitorWindow window;
        // One switch changes both the button's caption and what closing means, so each row checks
        // the two together.
        window.setClosingQuits(closingQuits);
        QVERIFY(showWindow(window));
        QCOMPARE(controlText(window, QStringLiteral("closeButton")), caption);
        QSignalSpy quits(&window, &MonitorWindow::quitRequested);
        click(window, QStringLiteral("closeButton"));
        // The window goes away in both modes. The difference is the signal: without a tray it also
        // asks to quit, and leaves the ending of the program to whoever listens.
        QVERIFY(!window.isVisible());
        QCOMPARE(quits.size(), closingQuits ? 1 : 0);
    }

    void trayMenu_data()
    {
        QTest::addColumn<int>("country");
        // Carrying MonitorView and LineLook in a test table needs them known to Qt's meta type
        // system, which is why both are declared at the top, outside any namespace.
        QTest::addColumn<MonitorView>("view");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("connectEnabled");
        QTest::addColumn<bool>("disconnectEnabled");
        QTest::addColumn<LineLook>("look");
        QTest::addColumn<QString>("toolTip");

        // The texts stand in menu order, the same order in which trayMenu lists the object names,
        // because the two are matched by position. The ampersands mark the access keys and are
        // part of the text.
        const QStringList english{QStringLiteral("&Status window"),
                                  QStringLiteral("S&ettings..."),
                                  QStringLiteral("Check &now"),
                                  QStringLiteral("Cop&y address"),
                                  QStringLiteral("Open &router page"),
                                  QStringLiteral("&Connect"),
                                  QStringLiteral("&Disconnect"),
                                  QStringLiteral("Start with the &desktop"),
                                  QStringLiteral("&Quit")};
        const QStringList german{QStringLiteral("&Statusfenster"),
                                 QStringLiteral("&Einstellungen..."),
                                 QStringLiteral("Jetzt &prüfen"),
                                 QStringLiteral("Adresse &kopieren"),
                                 QStringLiteral("&Routerseite öffnen"),
                                 QStringLiteral("&Verbinden"),
                                 QStringLiteral("&Trennen"),
                                 QStringLiteral("Mit dem &Desktop starten"),
                                 QStringLiteral("&Beenden")};
        const MonitorView online = onlineView();
        // The view keeps its time in UTC while the tooltip shows local time, so the expected text
        // is converted the same way. The date pattern follows the language, with the year first in
        // English and the day first in German.
        const QString since = online.status.since.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        const QString seit = online.status.since.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));

        // A view nobody has filled in yet: the tooltip says that the check is going on and has no
        // "since" line, and both commands are off.
        QTest::newRow("before the first poll")
            << 1 << MonitorView() << english << false << false << LineLook::Unknown
            << QStringLiteral("Trellgate - Monitor\nchecking...");
        QTest::newRow("online, both commands")
            << 1 << online << english << true << true << LineLook::Online
            << QStringLiteral("Trellgate - Monitor\nonline 203.0.113.9\nsince ") + since;
        QTest::newRow("German") << 49 << online << german << true << true << LineLook::Online
                                << QStringLiteral("Trellgate - Monitor\nonline 203.0.113.9\nseit ") + seit;
        MonitorView noConnect = online;
        noConnect.canConnect = false;
        QTest::newRow("connect is none")
            << 1 << noConnect << english << false << true << LineLook::Online
            << QStringLiteral("Trellgate - Monitor\nonline 203.0.113.9\nsince ") + since;
        // Both commands are possible in this view, yet both must be disabled while one is running.
        // Look and tooltip stay those of the line.
        MonitorView running = online;
        running.commandRunning = true;
        QTest::newRow("a command runs")
            << 1 << running << english << false << false << LineLook::Online
            << QStringLiteral("Trellgate - Monitor\nonline 203.0.113.9\nsince ") + since;
        // With the address cleared, the tooltip's second line is the state word alone, and the
        // menu has nothing to copy. The later rows start from this view and so inherit the missing
        // address and the missing disconnect.
        MonitorView offline = online;
        offline.status.state = LineState::Offline;
        offline.status.address.clear();
        offline.canDisconnect = false;
        QTest::newRow("offline, disconnect is none")
            << 1 << offline << english << true << false << LineLook::Offline
            << QStringLiteral("Trellgate - Monitor\noffline\nsince ") + since;
        // Connect stays enabled: the commands follow the view's flags, not whether the router
        // answered the last poll.
        MonitorView unreachable = offline;
        unreachable.status.state = LineState::RouterUnreachable;
        QTest::newRow("router unreachable")
            << 49 << unreachable << german << true << false << LineLook::Unreachable
            << QStringLiteral("Trellgate - Monitor\nRouter nicht erreichbar\nseit ") + seit;
        // The missing definition shares its look with the time before the first poll, so only the
        // tooltip tells the two apart.
        MonitorView unknown = offline;
        unknown.status.state = LineState::NoDefinition;
        unknown.canConnect = false;
        QTest::newRow("no definition")
            << 1 << unknown << english << false << false << LineLook::Unknown
            << QStringLiteral("Trellgate - Monitor\nno router definition active\nsince ") + since;
    }

    void trayMenu()
    {
        QFETCH(int, country);
        QFETCH(MonitorView, view);
        QFETCH(QStringList, texts);
        QFETCH(bool, connectEnabled);
        QFETCH(bool, disconnectEnabled);
        QFETCH(LineLook, look);
        QFETCH(QString, toolTip);
        ScopedLangCountry language(country);
        initMonitorGuiResources();
        MonitorTray tray;
        tray.showView(view);

        const QMenu *menu = tray.menu();
        // The list is the same for every row, since neither the state nor the language may add,
        // drop or move an action. States change what is enabled, not what is there.
        QCOMPARE(actionNames(menu),
                 (QStringList{QStringLiteral("statusWindowAction"), QStringLiteral("settingsAction"),
                              QStringLiteral("checkNowAction"), QStringLiteral("copyAddressAction"),
                              QStringLiteral("routerPageAction"), QStringLiteral("connectAction"),
                              QStringLiteral("disconnectAction"), QStringLiteral("autostartAction"),
                              QStringLiteral("quitAction")}));
        QStringList shown;
        // Collected in menu order, so each text lines up with its entry in the language's list.
        for (const QString &name : actionNames(menu))
            shown << menuAction(menu, name)->text();
        QCOMPARE(shown, texts);
        QVERIFY(menuAction(menu, QStringLiteral("statusWindowAction"))->isEnabled());
        QVERIFY(menuAction(menu, QStringLiteral("checkNowAction"))->isEnabled());
        // Only with an address to copy and a router to open.
        QCOMPARE(menuAction(menu, QStringLiteral("copyAddressAction"))->isEnabled(),
                 !view.status.address.isEmpty());
        QCOMPARE(menuAction(menu, QStringLiteral("routerPageAction"))->isEnabled(),
                 !view.routerPage.isEmpty());
        QCOMPARE(menuAction(menu, QStringLiteral("connectAction"))->isEnabled(), connectEnabled);
        QCOMPARE(menuAction(menu, QStringLiteral("disconnectAction"))->isEnabled(), disconnectEnabled);
        QVERIFY(menuAction(menu, QStringLiteral("autostartAction"))->isCheckable());
        QVERIFY(menuAction(menu, QStringLiteral("quitAction"))->isEnabled());
        QCOMPARE(tray.look(), look);
        QVERIFY(!tray.icon()->icon().pixmap(22, 22).isNull());
        QCOMPARE(tray.icon()->toolTip(), toolTip);
        QCOMPARE(tray.icon()->contextMenu(), menu);
    }

    void trayMenuPassesChoicesOn()
    {
        // The tray only passes on what was chosen. Triggering its quit action here emits a signal
        // and does not end the test.
        MonitorTray tray;
        MonitorView view = onlineView();
        tray.showView(view);
        QSignalSpy window(&tray, &MonitorTray::statusWindowRequested);
        QSignalSpy settings(&tray, &MonitorTray::settingsRequested);
        QSignalSpy checks(&tray, &MonitorTray::checkNowRequested);
        QSignalSpy copies(&tray, &MonitorTray::copyAddressRequested);
        QSignalSpy pages(&tray, &MonitorTray::routerPageRequested);
        QSignalSpy connects(&tray, &MonitorTray::connectRequested);
        QSignalSpy disconnects(&tray, &MonitorTray::disconnectRequested);
        QSignalSpy autostart(&tray, &MonitorTray::autostartToggled);
        QSignalSpy quits(&tray, &MonitorTray::quitRequested);
        // Works through the whole menu. onlineView is needed for this, because with its address,
        // router page and both commands no action is disabled and left silent.
        for (const QString &name : actionNames(tray.menu()))
            menuAction(tray.menu(), name)->trigger();
        QCOMPARE(window.size(), 1);
        QCOMPARE(settings.size(), 1);
        QCOMPARE(checks.size(), 1);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(pages.size(), 1);
        QCOMPARE(connects.size(), 1);
        QCOMPARE(disconnects.size(), 1);
        QCOMPARE(autostart.size(), 1);
        // The action started unchecked, so triggering it turns it on, and the signal carries that
        // new state.
        QCOMPARE(autostart.first().first().toBool(), true);
        QCOMPARE(quits.size(), 1);

        // A disabled action asks nothing.
        view.canConnect = false;
        tray.showView(view);
        // QAction::trigger() does nothing on a disabled action, so the count stays at the one
        // request made earlier.
        menuAction(tray.menu(), QStringLiteral("connectAction"))->trigger();
        QCOMPARE(connects.size(), 1);
    }

    void appShowsWhatTheRouterSays()
    {
        // The app without a tray, as on plain Xvfb: the window shows the
        // router's page as the engine judged it, and the history's day.
        ScopedLangCountry language(1);
        TestEnvironment env;
        MonitorFilesHere files;
        // Gives the engine a router to ask. The transport answers every fetch itself, so nothing
        // is sent to this address.
        TrellgateKey::writeString(kLanIpValue, QStringLiteral("127.0.0.1:9"), true);
        TestEnvironment::writeFile(env.windowsFile(kProfileName),
                                   "[Trellgate]\r\nBrand=Testrouter\r\nStatusSite=status.htm\r\n"
                                   "BeforeIP=WAN IP: \r\nAfterIP=<\r\nIsOnlineCheck=Connected\r\n"
                                   "NotOnlineCheck=Disconnected\r\nxDSLConnect=none\r\n"
                                   "xDSLDisconnect=/disconnect.cgi\r\n");
        // Online with this address for three hours already, watched by a
        // monitor that ended just now.
        QVERIFY(appendHistory(
            historyPath(),
            {QDateTime::currentDateTimeUtc().addSecs(-3 * 3600), LineState::Online, "203.0.113.9"}));
        // Closes the stretch that the earlier entry opened. Together they stand for three hours of
        // watching, which the share further down relies on.
        HistoryEntry ended;
        ended.time = QDateTime::currentDateTimeUtc();
        ended.kind = HistoryEntry::Kind::MonitorStopped;
        QVERIFY(appendHistory(historyPath(), ended));
        // A different page from the constants above, but one the profile reads the same way: the
        // address ends at the next "<", here the start of a line break tag.
        auto transport = std::make_shared<PageTransport>("<p>Connected</p><p>WAN IP: 203.0.113.9<br></p>");
        MonitorEngine::Options options;
        options.transport = transport;
        // A notifier that does nothing keeps messages from the user's desktop. When none is given,
        // the tray's own balloon is used, as in theBalloonShowsTheNewState.
        options.notifier = [](const QString &, const QString &) {};
        // The second argument says whether there is a tray. Without one the window is shown at
        // start, and closing it asks to quit.
        MonitorApp app(options, false);
        app.start();
        MonitorWindow &window = *app.window();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The first poll's result arrives later through the event loop, so this check is repeated
        // until it holds or times out. Once the state is there, the labels below come from the
        // same view and need no waiting.
        QTRY_COMPARE(controlText(window, QStringLiteral("stateLabel")), QStringLiteral("online"));
        QCOMPARE(controlText(window, QStringLiteral("addressLabel")), QStringLiteral("203.0.113.9"));
        QCOMPARE(controlText(window, QStringLiteral("routerLabel")), QStringLiteral("Testrouter"));
        // xDSLConnect=none in the profile turns this button off although the line and the router
        // are fine.
        QVERIFY(!control<QPushButton>(window, QStringLiteral("connectButton"))->isEnabled());
        QVERIFY(control<QPushButton>(window, QStringLiteral("disconnectButton"))->isEnabled());
        const TimelineLayout layout =
            control<TimelineWidget>(window, QStringLiteral("timeline"))->currentLayout();
        // The poll finds the same state and address as the old entry, so the day stays one band
        // and does not break where the earlier monitor stopped.
        QCOMPARE(layout.bands.size(), 1);
        QCOMPARE(layout.bands.first().look, LineLook::Online);
        const int width = control<TimelineWidget>(window, QStringLiteral("timeline"))->barRect().width();
        // Three hours ago is 21/24 across the day: on a bar 480 pixels wide the band would start
        // at pixel 420. One pixel either way allows for rounding and for the time the test itself
        // takes.
        QVERIFY(qAbs(layout.bands.first().left - width * 21 / 24) <= 1);
        QCOMPARE(layout.bands.first().right, width);
        QCOMPARE(layout.marks.size(), 1);
        // Three hours watched, all online: the share counts those alone.
        QVERIFY2(controlText(window, QStringLiteral("shareLabel"))
                     .startsWith(QStringLiteral("Online 100 % of the observed time (3 h 00 min")),
                 qPrintable(controlText(window, QStringLiteral("shareLabel"))));

        QSignalSpy quits(&app, &MonitorApp::quitRequested);
        click(window, QStringLiteral("closeButton"));
        QCOMPARE(quits.size(), 1);
    }

    void trayActionsCheckCopyAndOpenTheRouter()
    {
        ScopedLangCountry language(1);
        TestEnvironment env;
        MonitorFilesHere files;
        // The setting carries a login in front of the "@". The checks below expect the opened page
        // and the error text to hold the bare router address.
        TrellgateKey::writeString(kLanIpValue, QStringLiteral("%20:geheim@192.168.2.1"), true);
        TestEnvironment::writeFile(env.windowsFile(kProfileName), kRouterProfile);
        auto transport = std::make_shared<SwitchingTransport>();
        transport->setPage(kOnlinePage);
        MonitorEngine::Options options;
        options.transport = transport;
        options.notifier = [](const QString &, const QString &) {};
        MonitorApp app(options, true);
        app.start();
        const QMenu *menu = app.tray()->menu();
        // Waits for the first answer, because copying depends on an address that only a finished
        // poll provides.
        QTRY_COMPARE(app.view().status.state, LineState::Online);

        QVERIFY(menuAction(menu, QStringLiteral("copyAddressAction"))->isEnabled());
        menuAction(menu, QStringLiteral("copyAddressAction"))->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("203.0.113.9"));

        // The router's page, never with the password in it.
        menuAction(menu, QStringLiteral("routerPageAction"))->trigger();
        // Comparing the whole list checks both the address and that it was opened just once.
        QCOMPARE(env.shell().opened, QStringList{QStringLiteral("http://192.168.2.1/")});
        QVERIFY(env.dialogs().shown().isEmpty());
        // From here on opening fails, so the same action has to end in a dialog that names the
        // page, for the user to open by hand.
        env.shell().canOpen = false;
        menuAction(menu, QStringLiteral("routerPageAction"))->trigger();
        QCOMPARE(env.dialogs().shown().size(), 1);
        QCOMPARE(
            env.dialogs().shown().first().text,
            QStringLiteral("No program could be started to open the router's page:\r\rhttp://192.168.2.1/"));

        // Check now: a poll at once, which sees the line gone.
        transport->setPage(kOfflinePage);
        // Read after the page was switched and before the action is triggered, so a higher count
        // means that a further fetch took place.
        const int before = transport->fetches;
        menuAction(menu, QStringLiteral("checkNowAction"))->trigger();
        QTRY_COMPARE(app.view().status.state, LineState::Offline);
        QVERIFY(transport->fetches > before);
        // The menu follows the poll: the address of the offline page is not one to copy.
        QVERIFY(!menuAction(menu, QStringLiteral("copyAddressAction"))->isEnabled());
    }

    // SIGTERM, SIGINT and SIGHUP end the monitor's event loop even while a
    // window refuses to close, which refuses an application's plain quit:
    // a logout or `kill` must not leave the monitor running.
    void aSignalEndsTheMonitorWhateverItsWindowsSay_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void aSignalEndsTheMonitorWhateverItsWindowsSay()
    {
        QFETCH(int, signalNumber);
        // Has to come before the signals are sent, since by default each of the three would end
        // the test program itself.
        tgwatch::quitOnSignals();
        WindowThatStays window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // A plain quit is refused by the window: the loop runs on until the
        // bound ends it with 2.
        QTimer::singleShot(50, qApp, [] { QCoreApplication::quit(); });
        // A limit on each run of the event loop. It leaves with code 2, so the return value of
        // exec() tells whether the limit or something else ended the loop.
        QTimer bound;
        bound.setSingleShot(true);
        // exit() ends the loop without asking the windows, so the one that refuses to close cannot
        // hold it up.
        connect(&bound, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
        bound.start(1000);
        // The quit comes 50 ms after it was scheduled, when the loop is already running. Had it
        // worked, exec() would have returned 0 well before the limit of one second.
        QCOMPARE(QCoreApplication::exec(), 2);

        // The signal ends it at once.
        QTimer::singleShot(50, qApp, [signalNumber] { ::kill(::getpid(), signalNumber); });
        // Starting the timer again resets it. Ten seconds leave ample room for a signal sent after
        // 50 ms, so reaching the limit means that the signal did not end the loop.
        bound.start(10000);
        QCOMPARE(QCoreApplication::exec(), 0);
        // The limit is still waiting, so the loop was ended by the signal and not by time.
        QVERIFY(bound.isActive());
        bound.stop();
        // close() would be ignored by this window, so it is hidden instead.
        window.hide();
        // Signal handling belongs to the whole process. The defaults are put back so that later
        // tests can be interrupted in the usual way.
        for (int number : {SIGTERM, SIGINT, SIGHUP})
            std::signal(number, SIG_DFL);
    }

    void theBalloonShowsTheNewState()
    {
        TestEnvironment env;
        MonitorFilesHere files;
        TrellgateKey::writeString(kLanIpValue, QStringLiteral("192.168.2.1"), true);
        TestEnvironment::writeFile(env.windowsFile(kProfileName), kRouterProfile);
        auto transport = std::make_shared<SwitchingTransport>();
        transport->setPage(kOnlinePage);
        MonitorEngine::Options options;
        // Leaving the notifier unset is the point of this test, since a replacement would bypass
        // the balloon it checks.
        options.transport = transport; // the tray's own balloon
        MonitorApp app(options, true);
        app.start();
        QTRY_COMPARE(app.view().status.state, LineState::Online);
        // Checked without waiting: by the time app.view() reports the state, the tray must already
        // have followed.
        QCOMPARE(app.tray()->notificationLook(), LineLook::Online);

        transport->setPage(kOfflinePage);
        app.checkNow();
        QTRY_COMPARE(app.view().status.state, LineState::Offline);
        QCOMPARE(app.tray()->notificationLook(), LineLook::Offline);
        // The balloon and the tray icon have separate looks, and both must have changed with the
        // line.
        QCOMPARE(app.tray()->look(), LineLook::Offline);
    }

    void aSecondStartShowsTheRunningMonitorsWindow()
    {
        // The running monitor (this test) has its window hidden in the tray;
        // a second `tgwatch` brings it up, says so, and ends.
        TestEnvironment env;
        MonitorFilesHere files;
        TrellgateKey::writeString(kLanIpValue, QStringLiteral("192.168.2.1"), true);
        TestEnvironment::writeFile(env.windowsFile(kProfileName), kRouterProfile);
        // The test takes the part of the first monitor and holds its lock, so the child finds it
        // taken.
        InstanceLock lock(lockPath());
        QVERIFY(lock.tryLock());
        auto transport = std::make_shared<SwitchingTransport>();
        transport->setPage(kOnlinePage);
        MonitorEngine::Options options;
        options.transport = transport;
        options.notifier = [](const QString &, const QString &) {};
        MonitorApp app(options, true);
        // Must be listening before the child starts, as this is how the second start reaches the
        // running monitor.
        QVERIFY(app.listenForSecondStarts(windowSocketPath()));
        app.start();
        // With a tray the window stays hidden at start, so its being visible at the end can be
        // credited to the second start.
        QVERIFY(!app.window()->isVisible());

        // This copies the test's environment as it is now, with the directories set by
        // MonitorFilesHere. That is how the child finds the same lock and the same socket.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WINDIR"), env.windowsDir());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), env.configDir());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")); // German
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(qEnvironmentVariable("KORVELIN_BINARY_DIR") + QStringLiteral("/tools/tgwatch"),
                     QStringList());
        // The macro keeps this process's event loop turning while it waits. That is needed because
        // the running monitor has to answer the child; a blocking wait would leave the request
        // unheard.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        // The same code that runMonitorWindows returns for a lock already held, so a caller can
        // tell this from an ordinary end.
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(app.window()->isVisible());
        const QString err = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(
            err.contains(QStringLiteral("Für diesen Benutzer läuft bereits ein Trellgate-Monitor; er zeigt "
                                        "sein Statusfenster.")),
            qPrintable(err));
        QCOMPARE(transport->fetches > 0, true);
        app.window()->hide();
    }

    void withoutDisplayTheMonitorSaysWhatToDo()
    {
        // No display and no platform chosen: a clear word instead of Qt's
        // abort, and the way to run without windows.
        TestEnvironment env;
        // Changed in a copy that only the child receives; the test itself keeps its display and
        // platform.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("WINDIR"), env.windowsDir());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), env.configDir());
        // The child gets its own directories through its environment alone, so no monitor
        // elsewhere can hold the lock it looks for.
        QTemporaryDir own;
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), own.path());
        environment.insert(QStringLiteral("XDG_STATE_HOME"), own.path());
        QProcess tgwatch;
        tgwatch.setProcessEnvironment(environment);
        tgwatch.start(qEnvironmentVariable("KORVELIN_BINARY_DIR") + QStringLiteral("/tools/tgwatch"),
                      QStringList());
        // Blocking is fine here, since the child needs no answer from this process.
        QVERIFY(tgwatch.waitForFinished(30000));
        // A crash or an abort would show as CrashExit, so this is the check that Qt did not abort
        // the program for want of a display.
        QCOMPARE(tgwatch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tgwatch.exitCode(), 2);
        const QByteArray err = tgwatch.readAllStandardError();
        QVERIFY2(err.contains("\"tgwatch watch\""), err.constData());

        // The modes without windows never start the window system: with a
        // platform that cannot load, status still answers.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
        // QProcess keeps its own copy of the environment, so the changed one has to be set again
        // before the same object starts the second run.
        tgwatch.setProcessEnvironment(environment);
        tgwatch.start(qEnvironmentVariable("KORVELIN_BINARY_DIR") + QStringLiteral("/tools/tgwatch"),
                      {QStringLiteral("status")});
        QVERIFY(tgwatch.waitForFinished(30000));
        QCOMPARE(tgwatch.exitStatus(), QProcess::NormalExit);
        // No [Trellgate]: the built-in definition; no "LanIP": the router
        // cannot be asked (nothing is fetched).
        QCOMPARE(tgwatch.exitCode(), 6);
    }

    void secondStartTellsTheUser_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << 1 << QStringLiteral("A Trellgate-Monitor already runs for this user.");
        // 43 chooses German just as 49 does in the other tables, so the language does not depend
        // on a single country number.
        QTest::newRow("German") << 43
                                << QStringLiteral("Für diesen Benutzer läuft bereits ein Trellgate-Monitor.");
    }

    void secondStartTellsTheUser()
    {
        QFETCH(int, country);
        QFETCH(QString, text);
        ScopedLangCountry language(country);
        TestEnvironment env;
        MonitorFilesHere files;
        // Only the lock is held and nothing listens for second starts. The expected text therefore
        // lacks the part about showing the status window that
        // aSecondStartShowsTheRunningMonitorsWindow expects.
        InstanceLock first(lockPath());
        QVERIFY(first.tryLock());

        // The page may be empty because it must never be asked for.
        auto transport = std::make_shared<PageTransport>(QByteArray());
        MonitorEngine::Options options;
        options.transport = transport;
        // Called directly in this process, where the test environment records the dialog. It
        // returns at once, as the lock is taken before any window or event loop is needed.
        QCOMPARE(runMonitorWindows(options), 1);
        QCOMPARE(env.dialogs().shown().size(), 1);
        QCOMPARE(env.dialogs().shown().first().title, QStringLiteral("Trellgate - Monitor"));
        QCOMPARE(env.dialogs().shown().first().text, text);
        QCOMPARE(env.dialogs().shown().first().icon, DialogIcon::Information);
        // The second start gave up before polling the router. load() makes this a plain int, as
        // QCOMPARE expects the same type on both sides.
        QCOMPARE(transport->fetches.load(), 0);
    }
};

// A class with Q_OBJECT defined in a source file needs moc's output included after it, which is
// why the .moc file comes last.
KORVELIN_TEST_MAIN(MonitorWindowsTest)
#include "tst_monitor_windows.moc"
