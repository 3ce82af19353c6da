// The user's hook cannot outgrow the monitor: its log stays within its cap
// however much it prints, the monitor keeps polling while it prints, and no
// process it started outlives it: not its background children, not a
// daemon that forked twice into a session of its own, not when it runs past
// its time limit, and not when the monitor ends (the engine destroyed, or
// `tgwatch watch` stopped with SIGTERM) while it runs.
//
// Every process a test's hook starts carries a mark in its environment;
// the process table is searched for it afterwards.
#include "support/local_http_server.h"
#include "support/status_page.h"
#include "support/test_main.h"

#include "lang/lang.h"
#include "monitor/hook_runner.h"
#include "monitor/monitor_contract.h"
#include "monitor/monitor_engine.h"
#include "platform/registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

#include <csignal>
#include <unistd.h>

using namespace korvelin;
using namespace korvelin::monitor;
using korvelin::testing::LocalHttpServer;
using korvelin::testing::TestEnvironment;
using korvelin::testing::wholeStatusPage;

namespace {

const QByteArray kMarkName = "KORVELIN_HOOK_MARK";

class FakeRouter : public RouterTransport {
public:
    FetchResult fetch(const FetchRequest &) override
    {
        QMutexLocker lock(&mutex);
        return {true, 200, page, "HTTP/1.1 200 OK"};
    }
    TelnetResult telnet(const TelnetRequest &) override { return {false, "no telnet here"}; }
    void set(const QByteArray &bytes)
    {
        QMutexLocker lock(&mutex);
        page = bytes;
    }
    QMutex mutex;
    QByteArray page;
};

// The processes that carry `mark` in their environment, and the zombies
// among this process's children: what a hook left behind.
QStringList leftBehind(const QByteArray &mark)
{
    QStringList found;
    const QByteArray needle = kMarkName + '=' + mark;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid == ::getpid())
            continue;
        const QByteArray environ = TestEnvironment::readFile(QStringLiteral("/proc/%1/environ").arg(pid));
        const QByteArray stat = TestEnvironment::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        const bool zombieChild =
            fields.size() > 2 && fields[0] == "Z" && fields[1].toLongLong() == ::getpid();
        if (environ.split('\0').contains(needle) || zombieChild)
            found.append(entry + QLatin1Char(' ') + QString::fromLatin1(stat.left(80)));
    }
    return found;
}

QByteArray profileWithHook(const QByteArray &hook, int timeLimit)
{
    return testing::kStatusPageDefinition + "[Monitor]\r\nInterval=1\r\nNotify=0\r\nHook=" + hook
        + "\r\nHookTimeLimit=" + QByteArray::number(timeLimit) + "\r\n";
}

struct Fixture {
    TestEnvironment env;
    QTemporaryDir dir;
    QByteArray mark = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    std::shared_ptr<FakeRouter> router = std::make_shared<FakeRouter>();
    QStringList messages;
    std::unique_ptr<MonitorEngine> engine;

    Fixture(const QByteArray &hook, int timeLimit)
    {
        qputenv(kMarkName.constData(), mark);
        TestEnvironment::writeFile(env.windowsFile(QStringLiteral("Tgwatch.ini")),
                                   profileWithHook(hook, timeLimit));
        TrellgateKey::writeString(kLanIpValue, QStringLiteral("admin:Hk-pw-5@127.0.0.1"), true);
        MonitorEngine::Options options;
        options.transport = router;
        options.notifier = [](const QString &, const QString &) {};
        options.historyPath = dir.filePath(QStringLiteral("history.log"));
        options.hookLogPath = dir.filePath(QStringLiteral("hook.log"));
        options.statusPath = dir.filePath(QStringLiteral("status"));
        engine = std::make_unique<MonitorEngine>(options);
        QObject::connect(engine.get(), &MonitorEngine::message, engine.get(),
                         [this](const QString &text) { messages.append(text); });
    }
    ~Fixture() { qunsetenv(kMarkName.constData()); }

    qint64 pollOnce(const QByteArray &page)
    {
        router->set(page);
        QElapsedTimer clock;
        clock.start();
        QSignalSpy polled(engine.get(), &MonitorEngine::polled);
        engine->pollNow();
        if (polled.isEmpty() && !polled.wait(10000))
            qFatal("no poll");
        return clock.elapsed();
    }
    // One change of address, which runs the hook once.
    void change(int n) { pollOnce(wholeStatusPage(true, "203.0.113." + QByteArray::number(n % 250 + 1))); }

    QString logPath() const { return dir.filePath(QStringLiteral("hook.log")); }
    QByteArray log() const { return TestEnvironment::readFile(logPath()); }
};

QString tgwatchPath()
{
    return qEnvironmentVariable("KORVELIN_BINARY_DIR") + QStringLiteral("/tools/tgwatch");
}

// A hook that starts two background sleepers and a daemon that forks twice
// into a session of its own with a sleeper of its own; once the daemon is
// up it writes "started" into `directory` and stays (or ends, with `end`).
QByteArray familyHook(const QString &directory, bool end)
{
    return "/bin/sh -c \"cd '" + QFile::encodeName(directory)
        + "'; sleep 3600 & sleep 3600 & "
          "(setsid sh -c 'sleep 3600 & echo up > daemon; exec sleep 3600' &); "
          "while [ ! -s daemon ]; do sleep 0.05; done; echo started > started; "
        + (end ? "echo family started" : "exec sleep 3600") + "\" hook";
}

} // namespace

class MonitorHooksTest : public QObject {
    Q_OBJECT

private slots:
    // 100 MB of output: the monitor polls on while it comes, the log keeps
    // the first and last part of the run and says how much it left out.
    void floodingHookIsCappedAndNeverBlocks()
    {
        Fixture f("/bin/sh -c \"yes 'hook output: updated 203.0.113.9 at the provider, answer good' | "
                  "head -c 100000000; echo; echo last line\" hook",
                  120);
        f.change(1);
        QElapsedTimer clock;
        clock.start();
        qint64 slowest = 0;
        int polls = 0;
        while (!f.log().contains("last line") && clock.elapsed() < 60000) {
            slowest = std::max(slowest, f.pollOnce(wholeStatusPage(true, "203.0.113.2")));
            ++polls;
        }
        const QByteArray log = f.log();
        QVERIFY2(log.contains("last line"), log.right(300).constData());
        QVERIFY2(slowest < 1000, qPrintable(QStringLiteral("a poll took %1 ms").arg(slowest)));
        QVERIFY(polls > 0);
        QVERIFY2(log.size() <= HookRunner::kRunOutputBytes + 1024, qPrintable(QString::number(log.size())));
        QVERIFY(log.startsWith("--- "));
        QVERIFY(log.contains("hook output: updated 203.0.113.9"));
        QVERIFY(log.contains(" bytes left out ...]"));
        QVERIFY(log.endsWith("last line\n"));
        QTRY_VERIFY_WITH_TIMEOUT(leftBehind(f.mark).isEmpty(), 3000);
        qInfo("hook.log after a 100 MB run: %lld bytes; processes left: %lld", qint64(log.size()),
              qint64(leftBehind(f.mark).size()));
    }

    // Many runs: the log is renamed before it would pass its cap, so the
    // two files together stay within twice that.
    void logIsRotatedBeforeItsCap()
    {
        Fixture f("/bin/sh -c \"yes o | head -c 100000; echo; echo run $1 done\" hook", 30);
        for (int i = 0; i < 40; ++i) {
            f.change(i);
            QTRY_VERIFY_WITH_TIMEOUT(
                f.log().contains("run 203.0.113." + QByteArray::number(i % 250 + 1) + " done"), 10000);
        }
        const qint64 size = QFileInfo(f.logPath()).size();
        const qint64 previous = QFileInfo(f.logPath() + QStringLiteral(".1")).size();
        QVERIFY2(size <= HookRunner::kLogBytes, qPrintable(QString::number(size)));
        QVERIFY2(previous > 0 && previous <= HookRunner::kLogBytes, qPrintable(QString::number(previous)));
        QCOMPARE(QFileInfo(f.logPath() + QStringLiteral(".1")).permissions() & 0x0077,
                 QFileDevice::Permissions());
        QVERIFY(leftBehind(f.mark).isEmpty());
    }

    // Whatever the hook started ends with it: when it ends, when it runs
    // past its time limit, when the monitor is destroyed while it runs.
    void nothingOutlivesTheHook_data()
    {
        QTest::addColumn<bool>("hookEnds");
        QTest::addColumn<int>("timeLimit");
        QTest::addColumn<bool>("destroyMonitor");
        QTest::addColumn<QString>("message");
        QTest::newRow("ends, leaving children and a daemon") << true << 30 << false << QString();
        QTest::newRow("runs past its time limit")
            << false << 1 << false << QStringLiteral("killed after 1 s");
        QTest::newRow("monitor ends while it runs") << false << 600 << true << QString();
    }

    void nothingOutlivesTheHook()
    {
        const ScopedLangCountry english(1);
        QFETCH(bool, hookEnds);
        QFETCH(int, timeLimit);
        QFETCH(bool, destroyMonitor);
        QFETCH(QString, message);
        QTemporaryDir work;
        const QString started = work.filePath(QStringLiteral("started"));
        Fixture f(familyHook(work.path(), hookEnds), timeLimit);
        f.change(1);
        // Generous bounds: each wait ends as soon as it is met (about a
        // second for the time limit's row); a build on the same cores may
        // slow the hook's start and its family's end by seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(started), 15000);
        if (destroyMonitor) {
            QTest::qWait(200);
            f.engine.reset();
        } else {
            // The monitor polls on meanwhile.
            f.change(2);
        }
        QTRY_VERIFY2_WITH_TIMEOUT(leftBehind(f.mark).isEmpty(),
                                  qPrintable(leftBehind(f.mark).join(QLatin1Char('\n'))), 15000);
        if (!message.isEmpty())
            QTRY_VERIFY2(f.messages.join(QLatin1Char('\n')).contains(message),
                         qPrintable(f.messages.join(QLatin1Char('\n'))));
        qInfo("processes left: %lld", qint64(leftBehind(f.mark).size()));
    }

    // `tgwatch watch` stopped with SIGTERM while its hook and the hook's
    // family run: the monitor ends them before it exits.
    void stoppedMonitorLeavesNoProcess()
    {
        if (!QFileInfo(tgwatchPath()).isExecutable())
            QSKIP("tgwatch is not built");
        TestEnvironment env;
        QTemporaryDir dir;
        const QByteArray mark = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        const QString started = dir.filePath(QStringLiteral("started"));
        QMutex mutex;
        bool online = false;
        LocalHttpServer server;
        server.setHandler([&](const LocalHttpServer::Request &) {
            QMutexLocker lock(&mutex);
            return LocalHttpServer::answer(200, "OK", wholeStatusPage(online, "203.0.113.77"));
        });
        TestEnvironment::writeFile(env.windowsFile(QStringLiteral("Tgwatch.ini")),
                                   profileWithHook(familyHook(dir.path(), false), 600));
        TrellgateKey::writeString(kLanIpValue, QStringLiteral("admin:Hk-pw-5@") + server.hostAndPort(), true);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WINDIR"), env.windowsDir());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), env.configDir());
        environment.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        environment.insert(QString::fromLatin1(kMarkName), QString::fromLatin1(mark));
        for (const char *name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            environment.remove(QString::fromLatin1(name));
        QProcess monitor;
        monitor.setProcessEnvironment(environment);
        monitor.start(tgwatchPath(), {QStringLiteral("watch")});
        QVERIFY(monitor.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(started), 10000);
        // The hook, two sleepers, the daemon and its sleeper (the monitor
        // itself carries the mark too).
        QTRY_VERIFY_WITH_TIMEOUT(leftBehind(mark).size() >= 6, 5000);
        ::kill(pid_t(monitor.processId()), SIGTERM);
        QVERIFY(monitor.waitForFinished(10000));
        QCOMPARE(monitor.exitStatus(), QProcess::NormalExit);
        QTRY_VERIFY2_WITH_TIMEOUT(leftBehind(mark).isEmpty(),
                                  qPrintable(leftBehind(mark).join(QLatin1Char('\n'))), 3000);
        const QByteArray log =
            TestEnvironment::readFile(dir.filePath(QStringLiteral("state/tgwatch/hook.log")));
        QVERIFY2(log.startsWith("--- ") && log.size() <= HookRunner::kRunOutputBytes + 1024, log.constData());
        qInfo("processes left after SIGTERM: %lld", qint64(leftBehind(mark).size()));
    }
};

KORVELIN_TEST_MAIN(MonitorHooksTest)
#include "tst_monitor_hooks.moc"
