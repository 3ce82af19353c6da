// The monitor engine with a router of the test's own making: what each
// answer and each bad input turns into, what a change leaves behind
// (history, notification, hook), the take-up of a new selection, and that
// the password stays out of everything the monitor writes or shows.
#include "support/small_file_system.h"
#include "support/status_page.h"
#include "support/test_main.h"

#include "lang/lang.h"
#include "monitor/history.h"
#include "monitor/monitor_contract.h"
#include "monitor/monitor_engine.h"
#include "monitor/router_command.h"
#include "monitor/status_file.h"
#include "platform/registry.h"

#include <QMutex>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace korvelin;
using namespace korvelin::monitor;
using korvelin::testing::TestEnvironment;

namespace {

// Part of the fixture's default LanIP value. The tests look for it in all that the engine writes
// or shows.
const QByteArray kPassword = "Geheim#77";
// [Monitor] comes last on purpose: the tests append lines such as Hook= or TimeLimit= to this
// text, and these must land in that section. IsDSLCheck decides the type of line: a page with
// "PPPoE" on it uses the xDSL commands, another page the modem ones.
const QByteArray kProfile =
    "[Trellgate]\r\nBrand=Test\r\nStatusSite=st.htm\r\nBeforeIP=wanip:\r\nAfterIP=<\r\n"
    "NotOnlineCheck=offline\r\nIsOnlineCheck=online\r\nxDSLConnect=cgi/dial?x=1\r\n"
    "xDSLDisconnect=http://198.51.100.1/hangup\r\nModemConnect=telnet:[pw][13]dial[13]\r\n"
    "ModemDisconnect=none\r\nIsDSLCheck=PPPoE\r\n[Monitor]\r\nInterval=1\r\n";

// Stands in for the network. It gives the same preset answer to each fetch and keeps the requests,
// so that a test can check what would have been sent. The mutex allows the engine to call it from
// a thread other than the test's.
class FakeRouter : public RouterTransport {
public:
    // The request is noted but does not choose the answer: a command sent to the router gets the
    // status page that was set last.
    FetchResult fetch(const FetchRequest &request) override
    {
        QMutexLocker lock(&mutex);
        requests.append(request);
        return answer;
    }
    // Telnet always succeeds here; what matters to the tests is the recorded keystrokes, host and
    // port.
    TelnetResult telnet(const TelnetRequest &request) override
    {
        QMutexLocker lock(&mutex);
        telnets.append(request);
        return {true, {}};
    }
    // Holds for all fetches from now on, until the next call.
    void set(FetchResult result)
    {
        QMutexLocker lock(&mutex);
        answer = std::move(result);
    }
    // A successful answer. The last member carries the status line here and the error text in the
    // failed answers that the tests build.
    static FetchResult page(const QByteArray &bytes) { return {true, 200, bytes, "HTTP/1.1 200 OK"}; }

    QMutex mutex;
    FetchResult answer;
    // The tests read and clear these two lists without the lock, and do so only after polled or
    // commandFinished has reported that the work is done.
    QList<FetchRequest> requests;
    QList<TelnetRequest> telnets;
};

// A hook that writes its arguments, "|" after each, a line a run.
class ArgumentsHook {
public:
    // printf repeats its format for each argument, so an empty one still leaves its "|": the
    // arguments "", "offline" come out as "|offline|". The newline is written last, which makes
    // the number of newlines the number of completed runs.
    ArgumentsHook()
    {
        TestEnvironment::writeFile(script(),
                                   "#!/bin/sh\nprintf '%s|' \"$@\" >> \"$OUT\"\necho >> \"$OUT\"\n");
        QFile::setPermissions(script(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The script finds its output file through the environment it inherits from this process.
        // The variable is global to the process, so one such hook can exist at a time, and it must
        // outlive the fixture whose engine starts it.
        qputenv("OUT", QFile::encodeName(out()));
    }
    ~ArgumentsHook() { qunsetenv("OUT"); }
    // A copy would unset OUT when it goes, while the first object still needs it.
    ArgumentsHook(const ArgumentsHook &) = delete;
    ArgumentsHook &operator=(const ArgumentsHook &) = delete;

    QString out() const { return m_dir.filePath(QStringLiteral("args")); }
    // To be appended to a profile that ends in its [Monitor] section. The quotes keep a path with
    // blanks together as one program name.
    QByteArray profileLine() const { return "Hook=\"" + QFile::encodeName(script()) + "\"\r\n"; }

private:
    QString script() const { return m_dir.filePath(QStringLiteral("hook.sh")); }
    QTemporaryDir m_dir;
};

// One engine with its profile, router and files. The engine is the last member and so the first to
// be destroyed: its callbacks and the files it may still write to on ending use members that then
// still exist.
struct Fixture {
    TestEnvironment env;
    QTemporaryDir dir;
    std::shared_ptr<FakeRouter> router = std::make_shared<FakeRouter>();
    QStringList notifications;
    QStringList messages;
    MonitorEngine::Options options;
    std::unique_ptr<MonitorEngine> engine;

    // Writes profile and LanIP before the engine is made, so that it meets them as a monitor would
    // at its start. With desktopNotifier set, the engine keeps its own way of notifying instead of
    // filling the list.
    explicit Fixture(const QByteArray &profile = kProfile, const QString &lanIp = {},
                     bool desktopNotifier = false)
    {
        TestEnvironment::writeFile(env.windowsFile(QStringLiteral("Tgwatch.ini")), profile);
        // Asks for null, not for empty: a null lanIp means the usual access data, while an empty
        // one is stored as it is, for the test without an address.
        TrellgateKey::writeString(kLanIpValue,
                                  lanIp.isNull() ? QStringLiteral("admin:") + QString::fromLatin1(kPassword)
                                          + QStringLiteral("@127.0.0.1")
                                                 : lanIp,
                                  true);
        options.transport = router;
        if (!desktopNotifier) {
            // Captures this, so the fixture has to stay where it was built as long as its engine
            // lives.
            options.notifier = [this](const QString &title, const QString &body) {
                notifications.append(title + QLatin1Char('|') + body);
            };
        }
        options.historyPath = dir.filePath(QStringLiteral("history.log"));
        options.hookLogPath = dir.filePath(QStringLiteral("hook.log"));
        options.statusPath = dir.filePath(QStringLiteral("status"));
        restart();
    }

    // A new monitor on the same files (the old one ends first).
    void restart()
    {
        // The reset is needed although the next line replaces the pointer anyway: the assignment
        // alone would build the new engine first, and for a moment two would work on the same
        // files.
        engine.reset();
        engine = std::make_unique<MonitorEngine>(options);
        // The list is the fixture's and survives a restart, so messages of several engines add up
        // in it. The connection itself ends with its engine.
        QObject::connect(engine.get(), &MonitorEngine::message, engine.get(),
                         [this](const QString &text) { messages.append(text); });
    }

    // Starts the monitor as the programs do, and waits for its first poll.
    MonitorStatus startAndPoll()
    {
        // The spy must exist before start(), or a poll that ends early would be missed. For the
        // same reason it is looked at before waiting: wait() reacts to a further signal, not to
        // one already counted.
        QSignalSpy polled(engine.get(), &MonitorEngine::polled);
        engine->start();
        if (polled.isEmpty() && !polled.wait(10000))
            qFatal("no poll");
        return engine->status();
    }

    // Reads from the epoch on, which takes in the whole history.
    QList<HistoryEntry> history() const
    {
        return readHistory(dir.filePath(QStringLiteral("history.log")), QDateTime::fromSecsSinceEpoch(0));
    }

    // Polls without start(), so no timer runs and the history gets no entry for a start. Tests
    // that count changes use this one; tests about start and stop entries use startAndPoll(). It
    // can be called again and again, and each call waits for its own poll.
    MonitorStatus pollOnce()
    {
        QSignalSpy polled(engine.get(), &MonitorEngine::polled);
        engine->pollNow();
        if (polled.isEmpty() && !polled.wait(10000))
            qFatal("no poll");
        return engine->status();
    }

    // Joins the three files with the notifications and messages collected so far, for one search
    // for the password.
    QByteArray everythingWritten() const
    {
        QByteArray all;
        for (const QString &name :
             {QStringLiteral("history.log"), QStringLiteral("hook.log"), QStringLiteral("status")})
            all += TestEnvironment::readFile(dir.filePath(name));
        return all + notifications.join(QLatin1Char('\n')).toUtf8()
            + messages.join(QLatin1Char('\n')).toUtf8();
    }
};

} // namespace

// For a slot with a partner named _data, Qt Test runs the slot once for each row of that table.
// Each test makes its own Fixture, so no engine, history or recorded request passes from one row
// to the next.
class MonitorEngineTest : public QObject {
    Q_OBJECT

private slots:
    // Each answer or bad input gives a clear state, and a reason: which rule
    // decided, or what failed.
    void answers_data()
    {
        // The column "page" has two uses: with "fetched" true it is the page, otherwise the error
        // text of the failed fetch. "reason" is a part of the expected text; the offline row's
        // "Rule " leaves open which rule decided.
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QString>("lanIp");
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QString>("reason");

        QTest::newRow("online") << kProfile << QString() << true << 200
                                << QByteArray("online PPPoE wanip:203.0.113.4<") << QByteArray("online")
                                << QStringLiteral("Rule 2: a public address");
        QTest::newRow("offline") << kProfile << QString() << true << 200
                                 << QByteArray("offline wanip:0.0.0.0<") << QByteArray("offline")
                                 << QStringLiteral("Rule ");
        QTest::newRow("no markers") << kProfile << QString() << true << 200
                                    << QByteArray("<html>Login</html>") << QByteArray("unknown")
                                    << QStringLiteral("none of the definition");
        QTest::newRow("401") << kProfile << QString() << false << 401
                             << QByteArray("HTTP/1.1 401 Unauthorized") << QByteArray("unreachable")
                             << QStringLiteral("refused the access data");
        // Status 0 means that no HTTP answer came at all, which is how this row differs from the
        // 401 above it.
        QTest::newRow("no answer") << kProfile << QString() << false << 0
                                   << QByteArray("Connection timed out after 8001 milliseconds")
                                   << QByteArray("unreachable") << QStringLiteral("no answer in time");
        QTest::newRow("page too large")
            << kProfile << QString() << false << 0 << QByteArray("the page is larger than 4 MB")
            << QByteArray("unreachable") << QStringLiteral("larger than 4 MB");
        // The fixed default entry removes [Trellgate]: the monitor then
        // reads the maker's own router with its built-in definition.
        QTest::newRow("profile without [Trellgate]: the built-in definition")
            << QByteArray("[Monitor]\r\nInterval=1\r\n") << QString() << true << 200
            << QByteArray("<tr><td class=lbl>Line</td><td class=val>online</td></tr>\r\n"
                          "<tr><td class=lbl>WAN IP</td><td class=val>203.0.113.4</td></tr>")
            << QByteArray("online") << QStringLiteral("Rule 2");
        // In this row and the next two the router would answer, if only with an empty page.
        // "Unreachable" with LanIP in the reason therefore comes from the address value and not
        // from a failed fetch.
        QTest::newRow("no LanIP") << kProfile << QStringLiteral("") << true << 200 << QByteArray()
                                  << QByteArray("unreachable") << QStringLiteral("LanIP");
        QTest::newRow("garbage LanIP")
            << kProfile << QStringLiteral("ad:pw@ro uter/x?y") << true << 200 << QByteArray()
            << QByteArray("unreachable") << QStringLiteral("LanIP");
        // With two @ signs it is open where the password ends and the host begins, so the value is
        // refused and not split at one of them.
        QTest::newRow("LanIP with a second @")
            << kProfile << QStringLiteral("ad:p@w@192.0.2.1") << true << 200 << QByteArray()
            << QByteArray("unreachable") << QStringLiteral("LanIP");
        // After the append, [Monitor] holds two Interval lines, "1" and "soon". The test expects 1
        // second all the same, and a poll that works as usual.
        QTest::newRow("bad settings keep their defaults")
            << kProfile + "Interval=soon\r\nHookTimeLimit=-3\r\n"
            << QString() << true << 200 << QByteArray("online wanip:203.0.113.4<") << QByteArray("online")
            << QStringLiteral("Rule 2");
    }

    void answers()
    {
        QFETCH(QByteArray, profile);
        QFETCH(QString, lanIp);
        QFETCH(bool, fetched);
        QFETCH(int, status);
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, state);
        QFETCH(QString, reason);
        // The expected reasons are English text, so the language is set before the engine makes
        // any.
        ScopedLangCountry english(1);
        Fixture f(profile, lanIp);
        FetchResult failed{false, status, {}, page};
        // Derives the kind of failure from the row, the first match deciding: status 401 gives
        // HttpStatus, "timed out" gives TimedOut, "larger than 4 MB" gives TooLarge. Rows with a
        // fetched page build this value too but do not use it.
        failed.failure = status >= 400          ? FetchFailure::HttpStatus
            : page.contains("timed out")        ? FetchFailure::TimedOut
            : page.contains("larger than 4 MB") ? FetchFailure::TooLarge
                                                : FetchFailure::Other;
        // 4 * 1024 * 1024 bytes are the 4 MB that the row for the large page expects to read in
        // the reason.
        failed.maxBytes = 4 * 1024 * 1024;
        f.router->set(fetched ? FakeRouter::page(page) : failed);
        const MonitorStatus s = f.pollOnce();
        QCOMPARE(stateWord(s.state), state);
        QVERIFY2(s.reason.contains(reason), qPrintable(s.reason));
        // contains() is true for an empty text, so a row that expects no reason would accept any.
        // This line demands that both are empty or neither is.
        QCOMPARE(s.reason.isEmpty(), reason.isEmpty());
        // The monitor keeps running: the next poll comes.
        f.router->set(FakeRouter::page("online wanip:203.0.113.9<"));
        f.pollOnce();
        QVERIFY(!f.everythingWritten().contains(kPassword));
        // All rows have Interval=1 in their profile, so one value fits them all, the row with the
        // bad settings included.
        QCOMPARE(f.engine->settings().intervalSeconds, 1);
    }

    void requestCarriesTheAccessDataApart()
    {
        // The limit is given in seconds and must reach the transport in milliseconds: 3 becomes
        // 3000 below.
        Fixture f(kProfile + "TimeLimit=3\r\n");
        f.router->set(FakeRouter::page("online wanip:203.0.113.4<"));
        f.pollOnce();
        QVERIFY(!f.router->requests.isEmpty());
        // User and password travel in fields of their own and the URL holds the bare host. A URL
        // is what tends to end up in messages and logs.
        const FetchRequest r = f.router->requests.constFirst();
        QCOMPARE(r.url, QByteArray("http://127.0.0.1/st.htm"));
        QCOMPARE(r.user, QStringLiteral("admin"));
        QCOMPARE(r.password.toLatin1(), kPassword);
        QCOMPARE(r.timeLimitMs, 3000);
        // A range, not a value: the limit has to let a large status page through and still bound
        // the memory one answer can take.
        QVERIFY(r.maxBytes > 100 * 1024 && r.maxBytes <= 64 * 1024 * 1024);
    }

    void statusPagePathIsEncodedAsABrowserWould()
    {
        // The blank becomes %20, and the byte E4 becomes %E4 as it stands, not the two bytes it
        // would have in UTF-8. The characters ?, = and & keep their meaning in the query.
        QCOMPARE(encodedPath("cgi-bin/status page.htm?a=1&b=\xe4"),
                 QByteArray("cgi-bin/status%20page.htm?a=1&b=%E4"));
        // A part that is already encoded stays as it is. Encoding its percent sign again would
        // give "st%2541.htm", a different page.
        QCOMPARE(encodedPath("st%41.htm"), QByteArray("st%41.htm"));
    }

    // Every change: one history line, one notification, one hook run with
    // address and state; an unchanged poll adds nothing.
    void changesAreRecorded()
    {
        QTemporaryDir hookDir;
        const QString out = hookDir.filePath(QStringLiteral("args"));
        const QString script = hookDir.filePath(QStringLiteral("hook with blank.sh"));
        TestEnvironment::writeFile(
            script, "#!/bin/sh\nprintf '%s|' \"$@\" >> \"$OUT\"\necho >> \"$OUT\"\necho to-stdout\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("OUT", QFile::encodeName(out));
        // The path with a blank is quoted and followed by an argument of its own. The command must
        // split into the program and "first", and the engine's four arguments come after that.
        Fixture f(kProfile + "Hook=\"" + QFile::encodeName(script) + "\" first\r\n");
        QSignalSpy changed(f.engine.get(), &MonitorEngine::changed);

        // The offline page comes twice. With the refused connection after the loop that makes five
        // polls and four changes.
        for (const QByteArray &page :
             {QByteArray("offline wanip:0.0.0.0<"), QByteArray("offline wanip:0.0.0.0<"),
              QByteArray("online PPPoE wanip:203.0.113.4<"), QByteArray("online PPPoE wanip:203.0.113.5<")}) {
            f.router->set(FakeRouter::page(page));
            f.pollOnce();
        }
        f.router->set(FetchResult{false, 0, {}, "Connection refused"});
        f.pollOnce();
        QCOMPARE(changed.size(), 4);
        // Hook runs end after the poll that started them, so the test waits for four complete
        // lines before it compares the text.
        QTRY_COMPARE_WITH_TIMEOUT(TestEnvironment::readFile(out).count('\n'), 4, 10000);
        // After "first" come address, state, previous address and previous state. The last line
        // shows that the address is empty once the router is unreachable, while the previous one
        // is still passed. The first line has "unknown" because a new engine knows no earlier
        // state.
        QCOMPARE(TestEnvironment::readFile(out),
                 QByteArray("first||offline||unknown|\n"
                            "first|203.0.113.4|online||offline|\n"
                            "first|203.0.113.5|online|203.0.113.4|online|\n"
                            "first||unreachable|203.0.113.5|online|\n"));
        const QList<HistoryEntry> history = readHistory(f.dir.filePath(QStringLiteral("history.log")),
                                                        QDateTime::currentDateTimeUtc().addDays(-1));
        // Four entries, all of them changes: pollOnce() does not go through start(), so no start
        // is noted.
        QCOMPARE(history.size(), 4);
        QCOMPARE(history[1].address, QByteArray("203.0.113.4"));
        QCOMPARE(history[3].state, LineState::RouterUnreachable);
        QCOMPARE(f.notifications.size(), 4);
        QVERIFY(f.notifications[2].contains(QStringLiteral("203.0.113.5")));
        // The hook's own output goes to its log, not to the monitor's.
        QVERIFY(TestEnvironment::readFile(f.dir.filePath(QStringLiteral("hook.log"))).contains("to-stdout"));
        // The mask 0x0077 covers the rights of group and others; the hook's log must grant them
        // none.
        QCOMPARE(QFileInfo(f.dir.filePath(QStringLiteral("hook.log"))).permissions() & 0x0077,
                 QFileDevice::Permissions());
        const std::optional<MonitorStatus> written = readStatus(f.dir.filePath(QStringLiteral("status")));
        QVERIFY(written);
        QCOMPARE(written->state, LineState::RouterUnreachable);
        qunsetenv("OUT");
    }

    // A notification goes to the desktop only where there is a session bus;
    // without one (a headless watch) notify-send is not even started, and
    // what it prints never reaches the monitor's own output.
    void notificationsNeedASessionBus_data()
    {
        QTest::addColumn<QByteArray>("busAddress");
        QTest::addColumn<bool>("busSocket");
        QTest::addColumn<int>("notified");
        QTest::newRow("no bus") << QByteArray() << false << 0;
        // Nothing exists at this path. An address in the environment is enough for notify-send to
        // be started, and the script here never connects to it.
        QTest::newRow("bus address in the environment")
            << QByteArray("unix:path=/nonexistent/bus") << false << 1;
        QTest::newRow("bus socket in the runtime directory") << QByteArray() << true << 1;
    }

    void notificationsNeedASessionBus()
    {
        QFETCH(QByteArray, busAddress);
        QFETCH(bool, busSocket);
        QFETCH(int, notified);
        QTemporaryDir bin;
        const QString log = bin.filePath(QStringLiteral("notified"));
        // Takes the place of notify-send. It notes each run in the log and prints an error as the
        // real program might, so that the last check can tell whether such output gets into the
        // monitor's messages.
        TestEnvironment::writeFile(bin.filePath(QStringLiteral("notify-send")),
                                   "#!/bin/sh\necho notified >> \"" + QFile::encodeName(log)
                                       + "\"\necho 'GDBus.Error: Cannot autolaunch D-Bus without X11' >&2\n");
        QFile::setPermissions(bin.filePath(QStringLiteral("notify-send")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QTemporaryDir runtime;
        // A socket where the user's bus would be; nobody needs to answer.
        const int bus = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const auto closeBus = qScopeGuard([bus] { ::close(bus); });
        if (busSocket) {
            // The structure is zeroed first, so the bytes after the copied name end the path.
            // bind() alone creates the socket file, which is all that has to be there; nobody
            // listens on it.
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(runtime.filePath(QStringLiteral("bus")));
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            QCOMPARE(::bind(bus, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        }
        const QByteArray path = qgetenv("PATH");
        const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
        // In front of the old PATH: the script hides an installed notify-send, and the other
        // programs are still found.
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
        // In the rows without an address the variable is set but empty, which must count as no
        // bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        // Puts the three variables back on an early return as well. It is made before the fixture
        // and so runs after the engine has gone.
        const auto restore = qScopeGuard([&] {
            qputenv("PATH", path);
            qputenv("DBUS_SESSION_BUS_ADDRESS", address);
            qputenv("XDG_RUNTIME_DIR", runtimeDir);
        });

        Fixture f(kProfile, {}, true);
        f.router->set(FakeRouter::page("online PPPoE wanip:203.0.113.4<"));
        f.pollOnce();
        // An expected run can be waited for, but the absence of one can only be given time. After
        // 300 ms the same comparison then serves both cases.
        if (notified)
            QTRY_COMPARE_WITH_TIMEOUT(TestEnvironment::readFile(log).count('\n'), notified, 10000);
        else
            QTest::qWait(300);
        QCOMPARE(TestEnvironment::readFile(log).count('\n'), notified);
        QVERIFY2(!f.messages.join(QLatin1Char('\n')).contains(QLatin1String("D-Bus")),
                 qPrintable(f.messages.join(QLatin1Char('\n'))));
    }

    // A restart that finds the line as the history left it is no change:
    // no history line, no hook, no notification, and "since" stays; the
    // history notes when the monitor stopped and started.
    void restartWithUnchangedStateIsNoChange()
    {
        // Made before the fixture, so the script and OUT are still there while the engine ends.
        const ArgumentsHook hook;
        const QString out = hook.out();
        Fixture f(kProfile + hook.profileLine());
        f.router->set(FakeRouter::page("online PPPoE wanip:203.0.113.4<"));
        const QDateTime since = f.startAndPoll().since;
        // The first run must be complete before the restart, or its late line could pass for a run
        // that the restart caused.
        QTRY_COMPARE_WITH_TIMEOUT(TestEnvironment::readFile(out).count('\n'), 1, 10000);

        f.restart();
        QSignalSpy changed(f.engine.get(), &MonitorEngine::changed);
        const MonitorStatus carried = f.startAndPoll();
        QCOMPARE(carried.state, LineState::Online);
        // Compared in whole seconds, because the time went through a file in between and may have
        // lost its fraction there.
        QCOMPARE(carried.since.toSecsSinceEpoch(), since.toSecsSinceEpoch());
        QCOMPARE(changed.size(), 0);
        QTest::qWait(300);
        // Still the one line from before the restart. The notifications are kept across restarts
        // too, so the count of one below has the same meaning.
        QCOMPARE(TestEnvironment::readFile(out).count('\n'), 1);
        QCOMPARE(f.notifications.size(), 1);
        QCOMPARE(readStatus(f.dir.filePath(QStringLiteral("status")))->since.toSecsSinceEpoch(),
                 since.toSecsSinceEpoch());

        using Kind = HistoryEntry::Kind;
        QList<Kind> kinds;
        for (const HistoryEntry &entry : f.history())
            kinds.append(entry.kind);
        // start() notes the start, and the old engine's end in restart() notes the stop. The
        // second poll left no Change between or after them.
        QCOMPARE(
            kinds,
            (QList<Kind>{Kind::MonitorStarted, Kind::Change, Kind::MonitorStopped, Kind::MonitorStarted}));

        // A change after the restart names the state carried over as the
        // previous one, not "unknown".
        f.router->set(FakeRouter::page("offline wanip:0.0.0.0<"));
        f.pollOnce();
        QTRY_COMPARE_WITH_TIMEOUT(TestEnvironment::readFile(out).count('\n'), 2, 10000);
        // The second line of the file. The address is empty for offline, then come the state, and
        // the address and state that the new engine took over from the history.
        QCOMPARE(TestEnvironment::readFile(out).split('\n').at(1),
                 QByteArray("|offline|203.0.113.4|online|"));
    }

    // A monitor that was killed noted no stop: the next one notes it at the
    // last moment the status file shows it watching.
    void killedMonitorsStopIsNotedAtItsLastStatus()
    {
        Fixture f;
        f.router->set(FakeRouter::page("online PPPoE wanip:203.0.113.4<"));
        f.startAndPoll();
        const QString historyFile = f.dir.filePath(QStringLiteral("history.log"));
        // Killed: its history ends without a stop.
        const QByteArray lines = TestEnvironment::readFile(historyFile);
        // Read before the restart, because the next engine writes this file anew and the time of
        // the last sign of life would be lost.
        const QDateTime lastStatus = readStatusFile(f.dir.filePath(QStringLiteral("status")))->written;
        f.restart();
        // Ending the old engine in restart() noted a stop. Writing the saved bytes back removes
        // it, and so leaves the history as a kill would. This has to happen after the old engine
        // is gone and before the new one starts.
        TestEnvironment::writeFile(historyFile, lines);
        f.startAndPoll();
        const QList<HistoryEntry> history = f.history();
        QCOMPARE(history.size(), 4);
        QCOMPARE(history[2].kind, HistoryEntry::Kind::MonitorStopped);
        QCOMPARE(history[2].time.toSecsSinceEpoch(), lastStatus.toSecsSinceEpoch());
        QCOMPARE(history[3].kind, HistoryEntry::Kind::MonitorStarted);
    }

    // A poll long after the one before (the machine slept) notes the time
    // between as not watched.
    void longGapBetweenPollsIsNotedAsNotWatched()
    {
        Fixture f;
        // The engine gets its options when it is made, so the new limit takes effect through the
        // restart. The first engine was never started and leaves no entry behind.
        f.options.unobservedAfterMs = 200;
        f.restart();
        f.router->set(FakeRouter::page("online PPPoE wanip:203.0.113.4<"));
        f.startAndPoll();
        // 400 ms is beyond the limit of 200 ms but short of the interval of 1 s, so the poll asked
        // for next is the late one.
        QTest::qWait(400);
        f.pollOnce();
        using Kind = HistoryEntry::Kind;
        QList<Kind> kinds;
        for (const HistoryEntry &entry : f.history())
            kinds.append(entry.kind);
        QCOMPARE(
            kinds,
            (QList<Kind>{Kind::MonitorStarted, Kind::Change, Kind::MonitorStopped, Kind::MonitorStarted}));
    }

    // The hook's previous address is the last public address the line had,
    // also after an offline period: a dynamic-DNS hook compares with it.
    void hooksPreviousAddressIsTheLastPublicOne()
    {
        const ArgumentsHook hook;
        const QString out = hook.out();
        Fixture f(kProfile + hook.profileLine());
        for (const QByteArray &page :
             {QByteArray("online PPPoE wanip:84.150.12.7<"), QByteArray("offline wanip:0.0.0.0<"),
              QByteArray("online PPPoE wanip:100.64.3.9<"), QByteArray("online PPPoE wanip:84.150.40.2<")}) {
            f.router->set(FakeRouter::page(page));
            f.pollOnce();
        }
        QTRY_COMPARE_WITH_TIMEOUT(TestEnvironment::readFile(out).count('\n'), 4, 10000);
        QCOMPARE(TestEnvironment::readFile(out),
                 QByteArray("84.150.12.7|online||unknown|\n"
                            "|offline|84.150.12.7|online|\n"
                            "100.64.3.9|online|84.150.12.7|offline|\n"
                            "84.150.40.2|online|84.150.12.7|online|\n"));
    }

    void hangingOrMissingHookDoesNotStopTheMonitor_data()
    {
        QTest::addColumn<QByteArray>("hook");
        QTest::addColumn<QString>("message");
        // The word after the quoted command becomes the shell's $0. The address and state that
        // follow are then plain parameters, which "sleep 60" does not look at.
        QTest::newRow("hangs") << QByteArray("/bin/sh -c \"sleep 60\" hook")
                               << QStringLiteral("killed after 1 s");
        QTest::newRow("fails") << QByteArray("/bin/false") << QStringLiteral("exit code 1");
        QTest::newRow("missing") << QByteArray("/nonexistent/hook") << QStringLiteral("cannot be started");
    }

    void hangingOrMissingHookDoesNotStopTheMonitor()
    {
        QFETCH(QByteArray, hook);
        const ScopedLangCountry english(1);
        QFETCH(QString, message);
        Fixture f(kProfile + "Hook=" + hook + "\r\nHookTimeLimit=1\r\n");
        // This first change already starts the hook. In the row that hangs, it may still be
        // running when the next poll comes.
        f.router->set(FakeRouter::page("offline"));
        f.pollOnce();
        f.router->set(FakeRouter::page("online wanip:203.0.113.4<"));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(f.pollOnce().state, LineState::Online);
        // Less than the hook's limit of 1 s: a poll that waited for the hook to end or to be
        // killed could not be done by then.
        QVERIFY(clock.elapsed() < 900);
        // The message comes when the hook ends, is killed or cannot be started, so it may arrive
        // well after the poll that was timed.
        QTRY_VERIFY2_WITH_TIMEOUT(f.messages.join(QLatin1Char('\n')).contains(message),
                                  qPrintable(f.messages.join(QLatin1Char('\n'))), 10000);
    }

    // An error that comes back on every change is said once, and again
    // after it went away and came back.
    void repeatedErrorsAreSaidOnce()
    {
        ScopedLangCountry english(1);
        Fixture f(testing::kStatusPageDefinition + "[Monitor]\r\nInterval=1\r\nNotify=0\r\n");
        const QString history = f.dir.filePath(QStringLiteral("history.log"));
        QVERIFY(QDir().mkdir(history)); // a directory where the file goes
        const auto said = [&f]() { return f.messages.filter(QStringLiteral("history")).size(); };
        int n = 0;
        const auto change = [&f, &n]() {
            ++n;
            f.router->set(
                FakeRouter::page(testing::wholeStatusPage(n % 2, "203.0.113." + QByteArray::number(n))));
            f.pollOnce();
        };
        for (int i = 0; i < 5; ++i)
            change();
        QCOMPARE(said(), 1);
        // With the directory gone the next write succeeds, and that success is what makes a later
        // failure count as new.
        QVERIFY(QDir().rmdir(history));
        change();
        QCOMPARE(said(), 1);
        // The removal also proves that the change before it really created the file: without one,
        // it would fail.
        QVERIFY(QFile::remove(history) && QDir().mkdir(history));
        change();
        change();
        QCOMPARE(said(), 2);
    }

    // A full registry store while a new selection waits: the take-up fails
    // on every poll, and is said once.
    void fullStoreIsSaidOnce()
    {
        Fixture f(testing::kStatusPageDefinition + "[Monitor]\r\nInterval=1\r\nNotify=0\r\n");
        TrellgateKey::writeString(kVersionValue, kNewSelection, false);
        const QString store = f.env.registryFile();
        // Kept because the mount below covers the directory with an empty one. The content is put
        // back there, so that the waiting selection is still found.
        const QByteArray before = TestEnvironment::readFile(store);
        testing::SmallFileSystem fileSystem;
        // Mounting takes rights that an ordinary user may not have. Then the test is skipped, not
        // failed.
        if (!fileSystem.mountOver(QFileInfo(store).path(), "0700"))
            QSKIP("mounting a small file system needs the right to mount");
        TestEnvironment::writeFile(store, before);
        // Longer than what is left: the rewritten store does not fit.
        TrellgateKey::writeString(QStringLiteral("Padding"), QString(3000, QLatin1Char('p')), false);
        // After the store and its padding are in place, since writing them needs room as well.
        // From here on there is too little left to write the store again.
        fileSystem.fill(0);
        for (int i = 0; i < 6; ++i) {
            f.router->set(FakeRouter::page(testing::wholeStatusPage(true, "203.0.113.8")));
            f.pollOnce();
        }
        // The failed attempts must leave the old store readable: the flag still has its value, and
        // the take-up is tried again on the next poll.
        QCOMPARE(TrellgateKey::readString(kVersionValue), kNewSelection);
        // Counts all messages, not just those about the store, so six failing polls may add
        // nothing else either.
        QCOMPARE(f.messages.size(), 1);
    }

    // Korvelin's activation: "Version" = "NewSelection" and a new
    // [Trellgate]; the next poll uses it and marks "Version".
    void newSelectionIsTakenUp()
    {
        Fixture f;
        // Both addresses are on the page from the start. Which one is reported depends on the
        // BeforeIP label alone, so the change of address proves that the new profile was read.
        f.router->set(FakeRouter::page("online wanip:203.0.113.4< other:198.51.100.7<"));
        QCOMPARE(f.pollOnce().address, QByteArray("203.0.113.4"));
        QSignalSpy takenUp(f.engine.get(), &MonitorEngine::selectionTakenUp);
        TestEnvironment::writeFile(f.env.windowsFile(QStringLiteral("Tgwatch.ini")),
                                   QByteArray(kProfile).replace("BeforeIP=wanip:", "BeforeIP=other:"));
        // Profile and flag are both written before the next pollOnce(), which has to act on the
        // two together.
        TrellgateKey::writeString(kVersionValue, kNewSelection, false);
        QCOMPARE(f.pollOnce().address, QByteArray("198.51.100.7"));
        QCOMPARE(takenUp.size(), 1);
        // The flag is replaced by the mark, so later polls do not take the same selection up
        // again.
        QCOMPARE(TrellgateKey::readString(kVersionValue), MonitorEngine::takenUpMark());
    }

    // Korvelin replaces the profile by a rename; an editor may write it in
    // place. Either way the monitor reads it at once, not at its next poll
    // ten minutes away; another file of the directory does not make it poll.
    void aChangedProfileIsReadAtOnce_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("polls");
        QTest::newRow("replaced by a rename") << QStringLiteral("rename") << true;
        QTest::newRow("written in place") << QStringLiteral("in place") << true;
        QTest::newRow("removed") << QStringLiteral("remove") << true;
        QTest::newRow("made anew in another case") << QStringLiteral("other case") << true;
        QTest::newRow("another file") << QStringLiteral("another file") << false;
    }

    void aChangedProfileIsReadAtOnce()
    {
        QFETCH(QString, change);
        QFETCH(bool, polls);
        // With 600 seconds between polls, one that comes within the few seconds of this test must
        // have been caused by the file.
        const QByteArray profile =
            testing::kStatusPageDefinition + "[Monitor]\r\nInterval=600\r\nNotify=0\r\n";
        Fixture f(profile);
        f.router->set(FakeRouter::page(testing::wholeStatusPage(true, "203.0.113.4")));
        QCOMPARE(f.startAndPoll().address, QByteArray("203.0.113.4"));
        // Made after the first poll, so it counts only what follows the change of the file.
        QSignalSpy polled(f.engine.get(), &MonitorEngine::polled);
        const QString path = f.env.windowsFile(QStringLiteral("Tgwatch.ini"));
        // The same page read behind another label: the default gateway's address.
        const QByteArray changed =
            QByteArray(profile).replace("BeforeIP=WAN IP Address", "BeforeIP=Default Gateway");
        if (change == QLatin1String("rename")) {
            TestEnvironment::writeFile(path + QStringLiteral(".new"), changed);
            // The system call and not QFile::rename(), which refuses to replace a file that
            // exists.
            QVERIFY(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                             QFile::encodeName(path).constData())
                    == 0);
        } else if (change == QLatin1String("in place")) {
            QFile file(path);
            // ReadWrite leaves the old content in place where WriteOnly would empty the file
            // first. The new text covers the old one completely: "Default Gateway" has 15
            // characters, "WAN IP Address" has 14.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QCOMPARE(file.write(changed), qint64(changed.size()));
        } else if (change == QLatin1String("remove")) {
            QVERIFY(QFile::remove(path));
        } else if (change == QLatin1String("other case")) {
            QVERIFY(QFile::remove(path));
            // File names differ by case on Linux, while the profile's name comes from a system
            // that ignores it. The new spelling must be found and noticed like the old one.
            TestEnvironment::writeFile(f.env.windowsFile(QStringLiteral("TGWATCH.INI")), changed);
        } else {
            TestEnvironment::writeFile(f.env.windowsFile(QStringLiteral("Routers.ini")), "[X]\r\n");
        }
        if (!polls) {
            // No signal is expected here, so the test has to sit out the whole 1.5 s.
            QVERIFY(!polled.wait(1500));
        } else {
            QVERIFY(polled.wait(3000));
            // Once the file is removed there is no changed label to read by, so that row checks
            // that a poll came and not its address.
            if (change != QLatin1String("remove"))
                QCOMPARE(f.engine->status().address, QByteArray("198.51.100.1"));
        }
        f.engine->stop();
    }

    // Someone tidied the state directory: the next poll, with nothing
    // changed on the line, puts the status file back for `status`.
    void aRemovedStatusFileIsWrittenAgain()
    {
        Fixture f(testing::kStatusPageDefinition + "[Monitor]\r\nInterval=1\r\nNotify=0\r\n");
        f.router->set(FakeRouter::page(testing::wholeStatusPage(true, "203.0.113.4")));
        f.pollOnce();
        const QString path = f.dir.filePath(QStringLiteral("status"));
        // Makes sure that the first poll wrote the file. Otherwise the removal would test nothing.
        QVERIFY(readStatus(path));
        QVERIFY(QFile::remove(path));
        f.pollOnce();
        const std::optional<MonitorStatus> written = readStatus(path);
        QVERIFY(written);
        QCOMPARE(written->address, QByteArray("203.0.113.4"));
    }

    void timerPollsAtTheInterval()
    {
        Fixture f;
        f.router->set(FakeRouter::page("online wanip:203.0.113.4<"));
        QSignalSpy polled(f.engine.get(), &MonitorEngine::polled);
        f.engine->start();
        // Three polls at an interval of 1 s need about 3 s at most, which leaves 2 s for a slow
        // machine.
        QTRY_VERIFY_WITH_TIMEOUT(polled.size() >= 3, 5000);
        f.engine->stop();
    }

    void commands_data()
    {
        // "credentials" says whether the request may carry the password. The page decides which
        // pair of commands is used: "PPPoE" matches IsDSLCheck, "modem" does not.
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("connect");
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<bool>("credentials");
        QTest::addColumn<bool>("telnet");
        QTest::newRow("DSL connect: path on the router")
            << QByteArray("PPPoE") << true << QByteArray("http://127.0.0.1/cgi/dial?x=1") << true << false;
        // An address outside the router must be called without the router's user and password, or
        // they would go to a stranger.
        QTest::newRow("DSL disconnect: an outside address as it stands")
            << QByteArray("PPPoE") << false << QByteArray("http://198.51.100.1/hangup") << false << false;
        QTest::newRow("modem connect: telnet")
            << QByteArray("modem") << true << QByteArray() << false << true;
    }

    void commands()
    {
        QFETCH(QByteArray, page);
        QFETCH(bool, connect);
        QFETCH(QByteArray, url);
        QFETCH(bool, credentials);
        QFETCH(bool, telnet);
        Fixture f;
        f.router->set(FakeRouter::page(page));
        f.pollOnce();
        // Drops the request of the poll above, so that the first one in the list is the command's.
        f.router->requests.clear();
        QVERIFY(f.engine->hasCommand(connect));
        QSignalSpy finished(f.engine.get(), &MonitorEngine::commandFinished);
        f.engine->runCommand(connect);
        QVERIFY(finished.wait(5000));
        // The second argument of commandFinished tells whether the command succeeded.
        QVERIFY(finished.constFirst().at(1).toBool());
        if (telnet) {
            QCOMPARE(f.router->telnets.size(), 1);
            // From "[pw][13]dial[13]": the password replaces [pw], and each [13] becomes a
            // carriage return that ends a piece, which gives two pieces.
            QCOMPARE(f.router->telnets[0].keystrokes, (QList<QByteArray>{kPassword + "\r", "dial\r"}));
            QCOMPARE(f.router->telnets[0].host, QStringLiteral("127.0.0.1"));
            QCOMPARE(f.router->telnets[0].port, 23);
        } else {
            QCOMPARE(f.router->requests.constFirst().url, url);
            QCOMPARE(f.router->requests.constFirst().password.isEmpty(), !credentials);
        }
        QVERIFY(!f.everythingWritten().contains(kPassword));
    }

    // "none" disables a command; a line of no known type falls back to the
    // xDSL command where the modem command is "none".
    void noneDisablesACommand()
    {
        // Works on a copy, since the other tests use the same constant. ModemDisconnect is "none"
        // already, so now neither type of line has a command to disconnect, while ModemConnect
        // still offers one to connect.
        Fixture f(
            QByteArray(kProfile).replace("xDSLDisconnect=http://198.51.100.1/hangup", "xDSLDisconnect=none"));
        f.router->set(FakeRouter::page("modem"));
        f.pollOnce();
        QVERIFY(!f.engine->hasCommand(false));
        QVERIFY(f.engine->hasCommand(true));
        QSignalSpy finished(f.engine.get(), &MonitorEngine::commandFinished);
        f.engine->runCommand(false);
        // No wait here: where there is no command, the signal must come before runCommand()
        // returns, with false as its second argument.
        QCOMPARE(finished.size(), 1);
        QVERIFY(!finished.constFirst().at(1).toBool());
    }

    void commandParsing_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("none") << QByteArray("none") << int(RouterCommand::Kind::None) << QByteArray();
        QTest::newRow("None") << QByteArray("None") << int(RouterCommand::Kind::None) << QByteArray();
        QTest::newRow("empty") << QByteArray() << int(RouterCommand::Kind::None) << QByteArray();
        // Counts as no command, like an empty value.
        QTest::newRow("~~") << QByteArray("~~") << int(RouterCommand::Kind::None) << QByteArray();
        // The @ and & belong to the query and must come through unchanged. The @ does not mark
        // access data here.
        QTest::newRow("relative") << QByteArray("cgi-bin/dial?RC=@&A=H&M=0&T=2000")
                                  << int(RouterCommand::Kind::RouterPath)
                                  << QByteArray("cgi-bin/dial?RC=@&A=H&M=0&T=2000");
        QTest::newRow("absolute") << QByteArray("http://192.0.2.1/x") << int(RouterCommand::Kind::Url)
                                  << QByteArray("http://192.0.2.1/x");
        // What counts is how the value begins. An address inside the query does not turn a path on
        // the router into an outside address.
        QTest::newRow("query holding ://")
            << QByteArray("go.cgi?u=http://x") << int(RouterCommand::Kind::RouterPath)
            << QByteArray("go.cgi?u=http://x");
        // The prefix names the kind and is cut off; the codes in brackets are left for
        // telnetKeystrokes() to translate.
        QTest::newRow("telnet") << QByteArray("telnet:[pw][13]24[13]") << int(RouterCommand::Kind::Telnet)
                                << QByteArray("[pw][13]24[13]");
    }

    void commandParsing()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, kind);
        QFETCH(QByteArray, target);
        const RouterCommand command = parseRouterCommand(value);
        QCOMPARE(int(command.kind), kind);
        QCOMPARE(command.target, target);
    }

    void telnetKeystrokes_data()
    {
        QTest::addColumn<QByteArray>("sequence");
        QTest::addColumn<QList<QByteArray>>("pieces");
        // Each [13] ends a piece and stays in it as a carriage return, so four of them give four
        // pieces.
        QTest::newRow("menu") << QByteArray("[pw][13]24[13]1[13]1[13]")
                              << QList<QByteArray>{"pw!\r", "24\r", "1\r", "1\r"};
        // [PW] is accepted in capitals too, and text without a closing Enter forms a last piece of
        // its own.
        QTest::newRow("text after the last Enter")
            << QByteArray("[PW][13]exit") << QList<QByteArray>{"pw!\r", "exit"};
        // [27] becomes the character with that code, escape. [x] is no number, [1234] is no
        // character code and the last bracket is never closed, so all three stay as text; without
        // a [13] it is all one piece.
        QTest::newRow("other codes and brackets")
            << QByteArray("[27][x][1234]a[") << QList<QByteArray>{"\x1b[x][1234]a["};
    }

    void telnetKeystrokes()
    {
        QFETCH(QByteArray, sequence);
        QFETCH(QList<QByteArray>, pieces);
        // The namespace is needed: inside the class the plain name means this test slot, which
        // hides the function.
        QCOMPARE(monitor::telnetKeystrokes(sequence, "pw!"), pieces);
    }
};

KORVELIN_TEST_MAIN(MonitorEngineTest)
#include "tst_monitor_engine.moc"
