// The monitor without windows maps no window library: `tgwatch watch`, read
// from its memory map after it polled a router's whole status page served
// on 127.0.0.1. And the windowed monitor still comes up from a copy of
// `tgwatch` alone, as Korvelin puts it into the Windows directory: the
// running check sees it, it answers "poll now", and a second start raises
// its status window.
#include "support/local_http_server.h"
#include "support/test_main.h"

#include "monitor/monitor_contract.h"
#include "monitor/poll_request.h"
#include "monitor/status_file.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"
#include "platform/instance_lock.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "resources/raw_data.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

using namespace korvelin;
using namespace korvelin::monitor;
using korvelin::testing::LocalHttpServer;
using korvelin::testing::TestEnvironment;

namespace {

const QByteArray kRouter = "ZEK Trellgate 4Port DSL";
const QByteArray kWanAddress = "203.0.113.57";

QString builtTgwatch()
{
    return qEnvironmentVariable("KORVELIN_BINARY_DIR") + QStringLiteral("/tools/tgwatch");
}

// The libraries a process has mapped: one path per line of its map.
QByteArray mappedFiles(qint64 pid)
{
    QByteArray files;
    for (const QByteArray &line :
         TestEnvironment::readFile(QStringLiteral("/proc/%1/maps").arg(pid)).split('\n')) {
        const qsizetype path = line.indexOf(" /");
        if (path >= 0)
            files += line.mid(path + 1) + '\n';
    }
    return files;
}

const QByteArray kWindowLibraries[] = {"libQt6Gui", "libQt6Widgets", "libQt6Svg", "libfontconfig",
                                       "tgwatch-windows"};

// A router with the catalogue's definition active, its online page served
// on 127.0.0.1, a poll every second, and the monitor's own files in `dir`.
class Router {
public:
    Router(const TestEnvironment &env, const QTemporaryDir &dir)
    {
        const IniDocument catalogue(resources::rawData(QStringLiteral("INIFILE")));
        QList<QPair<QByteArray, QByteArray>> keys;
        for (const QByteArray &key : catalogue.keyNames(kRouter))
            keys.append({key, catalogue.readString(kRouter, key, "")});
        IniProfile profile(kProfileName);
        profile.writeStrings(kRouterSection, keys);
        profile.writeString("Monitor", "Interval", "1");
        profile.writeString("Monitor", "Notify", "0");
        const QByteArray page = TestEnvironment::readFile(
            qEnvironmentVariable("KORVELIN_SOURCE_DIR")
            + QStringLiteral("/tests/data/router_pages/zek-trellgate-4port-dsl/online.htm"));
        m_server.setHandler([page](const LocalHttpServer::Request &) {
            return LocalHttpServer::answer(200, "OK", page, {"Content-Type: text/html"});
        });
        TrellgateKey::writeString(kLanIpValue, m_server.hostAndPort(), true);

        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert(QStringLiteral("WINDIR"), env.windowsDir());
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), env.configDir());
        m_environment.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const char *name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            m_environment.insert(QString::fromLatin1(name), QStringLiteral("http://127.0.0.1:9"));
        m_environment.remove(QStringLiteral("no_proxy"));
        m_environment.remove(QStringLiteral("NO_PROXY"));
    }

    QProcessEnvironment environment() const { return m_environment; }
    qsizetype polls() const { return m_server.requests().size(); }

private:
    LocalHttpServer m_server;
    QProcessEnvironment m_environment;
};

} // namespace

class MonitorHeadlessTest : public QObject {
    Q_OBJECT

private slots:
    void watchMapsNoWindowLibrary()
    {
        TestEnvironment env;
        QTemporaryDir dir;
        Router router(env, dir);
        QProcess watch;
        watch.setProcessEnvironment(router.environment());
        watch.start(builtTgwatch(), {QStringLiteral("watch")});
        QVERIFY(watch.waitForStarted());
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += watch.readAllStandardOutput()).contains(" online " + kWanAddress),
                                 10000);
        // Polled twice more: whatever a poll loads is loaded by now.
        const qsizetype polled = router.polls();
        QTRY_VERIFY_WITH_TIMEOUT(router.polls() >= polled + 2, 10000);

        const QByteArray files = mappedFiles(watch.processId());
        QVERIFY2(files.contains("libQt6Core") && files.contains("libcurl"), files.constData());
        for (const QByteArray &library : kWindowLibraries)
            QVERIFY2(!files.contains(library), files.constData());

        watch.terminate();
        QVERIFY(watch.waitForFinished(5000));
        QCOMPARE(watch.exitCode(), 0);
    }

    void windowedMonitorComesUpFromACopy()
    {
        TestEnvironment env;
        QTemporaryDir dir;
        Router router(env, dir);
        // The copy alone in the Windows directory, as Korvelin leaves it.
        const QString copy = env.windowsFile(kExecutableName);
        QVERIFY(QFile::copy(builtTgwatch(), copy));
        QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        QProcess monitor;
        monitor.setProcessEnvironment(router.environment());
        monitor.start(copy, QStringList());
        QVERIFY(monitor.waitForStarted());
        const QString status = dir.filePath(QStringLiteral("tgwatch/status"));
        QTRY_VERIFY_WITH_TIMEOUT(readStatusFile(status) && readStatusFile(status)->pid == monitor.processId()
                                     && readStatusFile(status)->status.address == kWanAddress,
                                 15000);
        QVERIFY(InstanceLock::isHeld(dir.filePath(QStringLiteral("tgwatch/tgwatch.lock"))));
        const QByteArray files = mappedFiles(monitor.processId());
        QVERIFY2(files.contains("libQt6Widgets") && files.contains("tgwatch-windows"), files.constData());

        // Korvelin's running check, through a process table that holds this
        // monitor alone (other monitors run on this machine too).
        QTemporaryDir table;
        const QString pid = QString::number(monitor.processId());
        QVERIFY(QFile::link(QStringLiteral("/proc/") + pid, table.filePath(pid)));
        {
            ScopedProcessTableRoot root(table.path());
            QVERIFY(isExecutableRunning(kExecutableName));
        }
        // `tgwatch connect` asks it to poll, by its process name and a
        // signal that it expects (any other program would end).
        QVERIFY(askMonitorToPoll(monitor.processId()));
        QTest::qWait(200);
        QCOMPARE(monitor.state(), QProcess::Running);

        // A second start of the copy raises the running monitor's window.
        QProcessEnvironment german = router.environment();
        german.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        QProcess second;
        second.setProcessEnvironment(german);
        second.start(copy, QStringList());
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 1);
        const QString err = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(
            err.contains(QStringLiteral("Für diesen Benutzer läuft bereits ein Trellgate-Monitor; er zeigt "
                                        "sein Statusfenster.")),
            qPrintable(err));

        monitor.terminate();
        QVERIFY(monitor.waitForFinished(10000));
        QCOMPARE(monitor.exitStatus(), QProcess::NormalExit);
        {
            ScopedProcessTableRoot root(table.path());
            QVERIFY(!isExecutableRunning(kExecutableName));
        }
    }
};

KORVELIN_TEST_MAIN(MonitorHeadlessTest)
#include "tst_monitor_headless.moc"
