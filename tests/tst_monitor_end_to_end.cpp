// The monitor as a user runs it: `tgwatch watch` as a child process against
// a status page on 127.0.0.1 that goes offline, online, to a new address and
// away; every change reaches standard output, the hook and the history, an
// activation is taken up within one interval, and the running check finds
// the monitor while it runs and not after it was killed.
#include "support/local_http_server.h"
#include "support/status_page.h"
#include "support/test_main.h"

#include "monitor/history.h"
#include "monitor/monitor_contract.h"
#include "monitor/monitor_engine.h"
#include "platform/ini_profile.h"
#include "platform/instance_lock.h"
#include "platform/process.h"
#include "platform/registry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>

#include <algorithm>
#include <QTemporaryDir>

#include <csignal>

using namespace korvelin;
using namespace korvelin::monitor;
using korvelin::testing::LocalHttpServer;
using korvelin::testing::TestEnvironment;

namespace {

// Goes into the LanIP value of each test and is then searched for in what the child processes
// leave behind: command line, output, history and hook arguments. It has to be a text that turns
// up nowhere else, or those searches would hit by chance.
const QByteArray kPassword = "Pw-e2e-31";

// The build passes its directory in the environment. Without the variable the path is just
// "/tools/tgwatch", and the tests stop at waitForStarted().
QString tgwatchPath()
{
    return qEnvironmentVariable("KORVELIN_BINARY_DIR") + QStringLiteral("/tools/tgwatch");
}

// What the router currently shows. The test replaces the body while the server's handler reads it,
// so both sides go through the mutex; get() hands out its own QByteArray, which stays valid after
// the lock is released.
struct Page {
    QMutex mutex;
    QByteArray body; // empty: close without an answer
    void set(const QByteArray &bytes)
    {
        QMutexLocker lock(&mutex);
        body = bytes;
    }
    QByteArray get()
    {
        QMutexLocker lock(&mutex);
        return body;
    }
};

} // namespace

// Each slot builds its own directories, server and child environment, so a lock, status file or
// history left by one test is not met by the next. Within a slot the steps build on each other:
// they share one running monitor and the files it writes, and cannot be reordered freely.
class MonitorEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void watchReportsEveryChange()
    {
        TestEnvironment env;
        QTemporaryDir dir;
        Page page;
        LocalHttpServer server;
        // The handler holds a reference to the page, which is declared before the server and
        // therefore outlives it.
        server.setHandler([&page](const LocalHttpServer::Request &) {
            const QByteArray body = page.get();
            return body.isEmpty() ? QByteArray() : LocalHttpServer::answer(200, "OK", body);
        });

        const QString hookOut = dir.filePath(QStringLiteral("hook.out"));
        const QString hook = dir.filePath(QStringLiteral("hook.sh"));
        // The script writes its first two arguments, address and state, one line a run. A state
        // without an address passes an empty first argument, so offline becomes " offline" with a
        // leading blank. The single quotes keep a path with blanks in one word.
        TestEnvironment::writeFile(hook,
                                   "#!/bin/sh\necho \"$1 $2\" >> '" + QFile::encodeName(hookOut) + "'\n");
        // The hook is started as a program through its "#!" line, which needs the execute bit.
        QFile::setPermissions(hook, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        IniProfile profile(kProfileName);
        for (const auto &[key, value] : {std::pair<const char *, QByteArray>{"StatusSite", "status.htm"},
                                         {"BeforeIP", "wanip:"},
                                         {"AfterIP", "<"},
                                         {"NotOnlineCheck", "offline"},
                                         {"IsOnlineCheck", "online"}})
            profile.writeString(kRouterSection, key, value);
        profile.writeString("Monitor", "Interval", "1");
        profile.writeString("Monitor", "Notify", "0");
        profile.writeString("Monitor", "Hook", QFile::encodeName(hook));
        // User, password and host with port in one value. The port is the one the test server got,
        // so this can be written only once the server exists.
        TrellgateKey::writeString(kLanIpValue,
                                  QStringLiteral("admin:") + QString::fromLatin1(kPassword) + QLatin1Char('@')
                                      + server.hostAndPort(),
                                  true);

        // Each child below gets this same environment. That is what makes them meet: the second
        // monitor finds the first one's lock, and the status command finds its status file,
        // because both lie under the same runtime directory.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WINDIR"), env.windowsDir());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), env.configDir());
        environment.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        // A request sent through one of these proxies would not reach the test's server, and the
        // expected lines would not come. The test thus also shows that the router is asked
        // directly, whatever the user's proxy settings are.
        for (const char *name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            environment.insert(QString::fromLatin1(name), QStringLiteral("http://127.0.0.1:9"));
        // Declared after the server and the directories: when a failed check returns early, this
        // object goes first, and QProcess kills a child that is still running in its destructor.
        QProcess monitor;
        monitor.setProcessEnvironment(environment);
        // Set before the start, because an empty page would make "unreachable" the first reported
        // change instead of "offline".
        page.set("status offline wanip:0.0.0.0<");
        monitor.start(tgwatchPath(), {QStringLiteral("watch")});
        QVERIFY(monitor.waitForStarted());

        QByteArray out;
        // Collects output until the last complete line holds the expected text, and returns the
        // milliseconds that took, or -1 on timeout. Lines read on the way stay in out for the
        // checks at the end.
        const auto waitForLine = [&](const QByteArray &expected, int timeoutMs) {
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < timeoutMs) {
                // Reads the pipe without an event loop. The slices of 100 ms let the loop look at
                // the clock again when nothing arrives.
                monitor.waitForReadyRead(100);
                out += monitor.readAllStandardOutput();
                const QList<QByteArray> lines = out.split('\n');
                // Output ending in a newline splits into a last empty piece, and a line still
                // being written is the last piece, so the last complete line is always the last
                // but one. For "a\nb\n" that is "b", for "a\nb" it is "a".
                if (lines.size() >= 2 && lines.at(lines.size() - 2).contains(expected))
                    return clock.elapsed();
            }
            // The cast matters: both returns of the lambda must have the type of elapsed(), or its
            // return type cannot be deduced.
            return qint64(-1);
        };

        QVERIFY2(waitForLine(" offline -", 5000) >= 0, out.constData());
        page.set("status online wanip:203.0.113.10<");
        QVERIFY2(waitForLine(" online 203.0.113.10", 5000) >= 0, out.constData());
        // The second address is on the page already, behind a label the profile does not name yet.
        // Later the profile alone changes and the page stays as it is, so a new address can come
        // from nothing but the new definition.
        page.set("status online wanip:203.0.113.11< other:198.51.100.20<");
        QVERIFY2(waitForLine(" online 203.0.113.11", 5000) >= 0, out.constData());
        // An empty body closes the connection without an answer, which the monitor reports as
        // unreachable.
        page.set(QByteArray());
        QVERIFY2(waitForLine(" unreachable -", 5000) >= 0, out.constData());
        page.set("status online wanip:203.0.113.11< other:198.51.100.20<");
        // The same address as before the outage, and still a change, because the state went from
        // unreachable to online. The wait for "unreachable" in between ensures that the earlier
        // identical line is no longer the last one.
        QVERIFY2(waitForLine(" online 203.0.113.11", 5000) >= 0, out.constData());

        // Activation of another definition, as Korvelin does it: the flag
        // first, then the keys. Taken up within one interval (1 s).
        TrellgateKey::writeString(kVersionValue, kNewSelection, false);
        profile.writeString(kRouterSection, "BeforeIP", "other:");
        const qint64 takenUpAfter = waitForLine(" online 198.51.100.20", 5000);
        // One interval of 1 s, plus half a second for the fetch and the output to get here.
        QVERIFY2(takenUpAfter >= 0 && takenUpAfter <= 1500, out.constData());
        // The child writes this mark in its own time, possibly after the line was printed, so the
        // check is repeated instead of made once.
        QTRY_COMPARE(TrellgateKey::readString(kVersionValue), MonitorEngine::takenUpMark());

        // The running check sees this monitor, through a process table that
        // holds it alone (other tests' monitors run on this machine too).
        QTemporaryDir table;
        const QString pid = QString::number(monitor.processId());
        // The link carries the process id as its name and leads to the live /proc entry, so the
        // table shows this one process as the real one would.
        QVERIFY(QFile::link(QStringLiteral("/proc/") + pid, table.filePath(pid)));
        {
            ScopedProcessTableRoot root(table.path());
            QVERIFY(isExecutableRunning(kExecutableName));
        }
        // By default any user of the machine can read the command line of a process from /proc, so
        // the password must not be handed over as an argument.
        QVERIFY(!QFile::encodeName(QString::fromLocal8Bit(TestEnvironment::readFile(
                                       QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"))))
                     .contains(kPassword));

        // A second monitor of the same user refuses to start.
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(tgwatchPath(), {QStringLiteral("watch")});
        // A second monitor that kept watching would not end by itself and would fail here, before
        // its exit code is looked at.
        QVERIFY(second.waitForFinished(5000));
        QCOMPARE(second.exitCode(), 1);

        // `tgwatch status` reads the running monitor.
        QProcess status;
        status.setProcessEnvironment(environment);
        status.start(tgwatchPath(), {QStringLiteral("status"), QStringLiteral("--json")});
        QVERIFY(status.waitForFinished(5000));
        QCOMPARE(status.exitCode(), 0);
        const QByteArray json = status.readAllStandardOutput();
        // The address of the definition taken up last, together with "monitor":true: the answer
        // comes from the running monitor.
        QVERIFY2(json.contains("\"state\":\"online\"") && json.contains("198.51.100.20")
                     && json.contains("\"monitor\":true"),
                 json.constData());

        ::kill(pid_t(monitor.processId()), SIGKILL);
        // Waiting also reaps the child. A killed process that nobody has waited for keeps its
        // /proc entry, and the link in the table would still lead somewhere.
        QVERIFY(monitor.waitForFinished(5000));
        out += monitor.readAllStandardOutput();
        const QByteArray err = monitor.readAllStandardError();
        {
            ScopedProcessTableRoot root(table.path());
            QVERIFY(!isExecutableRunning(kExecutableName));
        }

        // The changes in the order the pages above caused them, each as state and address. Output,
        // hook and history were fed by the same six events, so a new page.set() above needs its
        // entry here.
        const QList<QByteArray> changes{"offline",     "online 203.0.113.10", "online 203.0.113.11",
                                        "unreachable", "online 203.0.113.11", "online 198.51.100.20"};
        QByteArray expectedHook;
        for (const QByteArray &change : changes)
            expectedHook +=
                (change.contains(' ') ? change.split(' ')[1] + ' ' + change.split(' ')[0] : " " + change)
                + '\n';
        // Hooks are processes of their own, and the last one may still be writing after the
        // monitor is gone. Comparing the whole file also catches a run too many or out of order.
        QTRY_COMPARE(TestEnvironment::readFile(hookOut), expectedHook);

        // The history survives kill -9 with every line whole.
        const QString historyFile = dir.filePath(QStringLiteral("state/tgwatch/history.log"));
        const QByteArray history = TestEnvironment::readFile(historyFile);
        QVERIFY(history.endsWith('\n'));
        QList<HistoryEntry> entries;
        for (const HistoryEntry &entry :
             readHistory(historyFile, QDateTime::currentDateTimeUtc().addDays(-1))) {
            // The history also holds entries for the monitor's start and stop, which do not belong
            // in the comparison with the changes.
            if (entry.isChange())
                entries.append(entry);
        }
        QCOMPARE(entries.size(), changes.size());
        for (qsizetype i = 0; i < changes.size(); ++i) {
            const QList<QByteArray> words = changes[i].split(' ');
            QCOMPARE(stateWord(entries[i].state), words[0]);
            // value(1) gives an empty array for a state without an address, where an index would
            // run past the end of the list.
            QCOMPARE(entries[i].address, words.value(1));
        }
        // In Qt's permission bits 0x0070 stands for the group and 0x0007 for others; none of them
        // may be set on the history.
        QCOMPARE(QFileInfo(historyFile).permissions() & 0x0077, QFileDevice::Permissions());
        for (const QByteArray &written : {out, err, history, TestEnvironment::readFile(hookOut)})
            QVERIFY(!written.contains(kPassword));

        // Its lock went with it: a new monitor starts. It carries on from
        // the history: the line is as it was, so there is no change to
        // report, and the history notes the time nobody watched.
        QProcess again;
        again.setProcessEnvironment(environment);
        again.start(tgwatchPath(), {QStringLiteral("watch")});
        QVERIFY(again.waitForStarted());
        // The killed monitor's status file is still in place, so its mere existence proves
        // nothing. The process id tells the new monitor's file from the old one.
        QTRY_VERIFY_WITH_TIMEOUT(TestEnvironment::readFile(dir.filePath(QStringLiteral("tgwatch/status")))
                                     .contains("pid=" + QByteArray::number(again.processId())),
                                 10000);
        // Longer than the interval of 1 s, so that a change reported by mistake on a later poll
        // would also be seen.
        QTest::qWait(1500);
        QCOMPARE(again.readAllStandardOutput(), QByteArray());
        const QList<HistoryEntry> after =
            readHistory(historyFile, QDateTime::currentDateTimeUtc().addDays(-1));
        // The killed monitor could not note its stop. The new one adds it before its own start, so
        // the two entries stand last in this order, while the number of changes stays at six.
        QCOMPARE(after.constLast().kind, HistoryEntry::Kind::MonitorStarted);
        QCOMPARE(after.at(after.size() - 2).kind, HistoryEntry::Kind::MonitorStopped);
        QCOMPARE(
            std::count_if(after.cbegin(), after.cend(), [](const HistoryEntry &e) { return e.isChange(); }),
            changes.size());
        // SIGTERM, unlike the kill above, lets the monitor end in order and write the stop itself.
        again.terminate();
        QVERIFY(again.waitForFinished(5000));
        QCOMPARE(readHistory(historyFile, QDateTime::currentDateTimeUtc().addDays(-1)).constLast().kind,
                 HistoryEntry::Kind::MonitorStopped);
    }

    // `tgwatch connect` beside a running monitor runs the command and
    // records nothing itself: no history line, no hook run, no status of
    // its own; it asks the monitor to poll at once instead.
    void connectBesideARunningMonitorRecordsNothing()
    {
        TestEnvironment env;
        QTemporaryDir dir;
        LocalHttpServer server;
        QMutex mutex;
        QList<QByteArray> targets;
        server.setHandler([&](const LocalHttpServer::Request &request) {
            // The test reads the list while requests still come in, so adding to it and counting
            // it both take the lock.
            QMutexLocker lock(&mutex);
            targets.append(request.target);
            return LocalHttpServer::answer(200, "OK", testing::wholeStatusPage(true, "203.0.113.44"));
        });
        const QString hookOut = dir.filePath(QStringLiteral("hook.out"));
        const QString hook = dir.filePath(QStringLiteral("hook.sh"));
        TestEnvironment::writeFile(hook, "#!/bin/sh\necho \"$@\" >> '" + QFile::encodeName(hookOut) + "'\n");
        QFile::setPermissions(hook, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A long interval: a poll soon after the command is the one it asked for.
        TestEnvironment::writeFile(env.windowsFile(QStringLiteral("Tgwatch.ini")),
                                   testing::kStatusPageDefinition + "xDSLConnect=cgi-bin/dial?connect\r\n"
                                       + "[Monitor]\r\nInterval=600\r\nNotify=0\r\nHook=\""
                                       + QFile::encodeName(hook) + "\"\r\n");
        TrellgateKey::writeString(kLanIpValue,
                                  QStringLiteral("admin:") + QString::fromLatin1(kPassword) + QLatin1Char('@')
                                      + server.hostAndPort(),
                                  true);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WINDIR"), env.windowsDir());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), env.configDir());
        environment.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        for (const char *name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            environment.remove(QString::fromLatin1(name));

        QProcess monitor;
        monitor.setProcessEnvironment(environment);
        monitor.start(tgwatchPath(), {QStringLiteral("watch")});
        QVERIFY(monitor.waitForStarted());
        QVERIFY(monitor.waitForReadyRead(10000));
        // The first poll's hook run has to be complete before the files are copied. A line
        // arriving later would look like one that the connect command caused.
        QTRY_COMPARE_WITH_TIMEOUT(TestEnvironment::readFile(hookOut).count('\n'), 1, 10000);
        const QString historyFile = dir.filePath(QStringLiteral("state/tgwatch/history.log"));
        const QString statusFile = dir.filePath(QStringLiteral("tgwatch/status"));
        const QByteArray history = TestEnvironment::readFile(historyFile);
        const QByteArray hookLog = TestEnvironment::readFile(hookOut);
        const QByteArray status = TestEnvironment::readFile(statusFile);
        // Called on the spot, so that the lock is held for the count alone and released before the
        // command runs, whose requests need it.
        const qsizetype requestsBefore = [&] {
            QMutexLocker lock(&mutex);
            return targets.size();
        }();

        QProcess connect;
        connect.setProcessEnvironment(environment);
        connect.start(tgwatchPath(), {QStringLiteral("connect")});
        QVERIFY(connect.waitForFinished(20000));
        QVERIFY2(connect.exitCode() == 0, connect.readAllStandardError().constData());

        // The monitor polls at once: the status page is asked for again
        // after the command (the command's own poll, then the monitor's).
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // Evaluated anew on each try. For the requests {"/status.htm",
                // "/cgi-bin/dial?connect", "/status.htm"} the command is at 1 and one page request
                // follows it, which is enough. If the command has not been seen, indexOf() gives
                // -1; without the first test, mid(0) would then count the requests made before it.
                QMutexLocker lock(&mutex);
                const QList<QByteArray> since = targets.mid(requestsBefore);
                const qsizetype command = since.indexOf("/cgi-bin/dial?connect");
                return command >= 0 && since.mid(command + 1).count("/status.htm") >= 1;
            }(),
            5000);
        // Time for a wrong entry or hook run to show up. The page has not changed, so the
        // additional poll is no change either, and all three files must be the same byte for byte.
        QTest::qWait(500);
        QCOMPARE(TestEnvironment::readFile(historyFile), history);
        QCOMPARE(TestEnvironment::readFile(hookOut), hookLog);
        QCOMPARE(TestEnvironment::readFile(statusFile), status);
        QCOMPARE(monitor.state(), QProcess::Running);
        monitor.terminate();
        QVERIFY(monitor.waitForFinished(5000));
    }

    // A monitor that does not answer (stopped with SIGSTOP, or gone with
    // its lock held by someone else): `status` says so and asks the router
    // itself; a monitor that runs again is believed again.
    void statusOfAMonitorThatDoesNotAnswer()
    {
        TestEnvironment env;
        QTemporaryDir dir;
        LocalHttpServer server;
        server.setHandler([](const LocalHttpServer::Request &) {
            return LocalHttpServer::answer(200, "OK", testing::wholeStatusPage(true, "203.0.113.44"));
        });
        TestEnvironment::writeFile(env.windowsFile(QStringLiteral("Tgwatch.ini")),
                                   testing::kStatusPageDefinition
                                       + "[Monitor]\r\nInterval=1\r\nNotify=0\r\n");
        TrellgateKey::writeString(kLanIpValue,
                                  QStringLiteral("admin:") + QString::fromLatin1(kPassword) + QLatin1Char('@')
                                      + server.hostAndPort(),
                                  true);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WINDIR"), env.windowsDir());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), env.configDir());
        environment.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        for (const char *name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            environment.remove(QString::fromLatin1(name));
        // Runs `tgwatch status` to its end and returns exit code and output. A hang ends the whole
        // test program, because QVERIFY returns without a value and cannot be used in a lambda
        // that returns one.
        const auto status = [&environment](const QStringList &arguments) {
            QProcess process;
            process.setProcessEnvironment(environment);
            process.start(tgwatchPath(), QStringList{QStringLiteral("status")} + arguments);
            if (!process.waitForFinished(20000))
                qFatal("tgwatch status hangs");
            return std::pair{process.exitCode(), process.readAllStandardOutput()};
        };

        QProcess monitor;
        monitor.setProcessEnvironment(environment);
        monitor.start(tgwatchPath(), {QStringLiteral("watch")});
        QVERIFY(monitor.waitForStarted());
        // The first output shows that the monitor has polled, so there is a state for `status` to
        // read.
        QVERIFY(monitor.waitForReadyRead(10000));
        QVERIFY(status({QStringLiteral("--json")}).second.contains("\"monitor\":true"));

        ::kill(pid_t(monitor.processId()), SIGSTOP);
        const auto [code, json] = status({QStringLiteral("--json")});
        QCOMPARE(code, 0);
        // State and address are still right although the monitor is not believed: the command
        // fetched them from the test's server itself.
        QVERIFY2(json.contains("\"monitor\":false") && json.contains("\"monitorNotAnswering\":true")
                     && json.contains("\"state\":\"online\"") && json.contains("203.0.113.44"),
                 json.constData());
        // In plain text the state comes first; the second line names the process that does not
        // answer, so that the user can find it.
        const QList<QByteArray> lines = status({}).second.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].startsWith("online 203.0.113.44"));
        QVERIFY2(lines[1].contains(QByteArray::number(monitor.processId())), lines[1].constData());

        ::kill(pid_t(monitor.processId()), SIGCONT);
        QVERIFY(status({QStringLiteral("--json")}).second.contains("\"monitorNotAnswering\":false"));

        // Gone, leaving its status; the lock is held by another process.
        ::kill(pid_t(monitor.processId()), SIGKILL);
        QVERIFY(monitor.waitForFinished(5000));
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("tgwatch/status"))));
        // The dead monitor's lock is free, and the test takes it in its place. The status file now
        // names a process that is gone while the lock is held, which must not count as a monitor
        // at work.
        InstanceLock lock(dir.filePath(QStringLiteral("tgwatch/tgwatch.lock")));
        QVERIFY(lock.tryLock());
        const QByteArray left = status({QStringLiteral("--json")}).second;
        QVERIFY2(left.contains("\"monitor\":false") && left.contains("\"monitorNotAnswering\":true"),
                 left.constData());
    }
};

KORVELIN_TEST_MAIN(MonitorEndToEndTest)
#include "tst_monitor_end_to_end.moc"
