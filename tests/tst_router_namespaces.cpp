// The router's own answer from a real internet gateway: Debian's miniupnpd
// in a network namespace of its own ("router": its WAN side "wan0" with a
// public address, its LAN side on a bridge), the monitor in a second one
// ("client") on that bridge, as a computer behind a home router. The
// monitor finds the router by its search, reads the line online with the
// address, follows a new WAN address and the WAN going down, and hands
// source and class to the hook; NAT-PMP answers alone; a second router on
// the same LAN is told of. Nothing leaves the namespaces.
//
// Debian's miniupnpd 2.3.1 treats private, shared and documentation
// addresses as no usable outside address (it answers an empty address):
// the public class is tested through it with an ordinary public address
// (nothing is ever sent there), the shared one as the build refuses it;
// every class through a gateway on 127.0.0.1 (tst_router_answer).
//
// Needs root (network namespaces, a bridge); without it the test is
// skipped with the reason, but as root (CI) a namespace that cannot be
// made fails it.
#include "support/test_main.h"

#include "monitor/address_class.h"
#include "monitor/history.h"
#include "monitor/monitor_contract.h"
#include "monitor/router_answer.h"
#include "platform/ini_profile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <unistd.h>

using namespace korvelin;
using namespace korvelin::monitor;
using korvelin::testing::TestEnvironment;

namespace {

// Set only for the copy of this program that runs in the client namespace. The value is the outer
// process's temporary directory, which the copy needs for its socket path.
constexpr char kInside[] = "KORVELIN_TEST_INSIDE_CLIENT";
// The three addresses lie in different /24 networks. Two addresses of one network on wan0 would be
// primary and secondary, and deleting the first could take the second with it; here either can be
// deleted alone.
const QByteArray kWanAddress = "81.14.207.63";
const QByteArray kNewWanAddress = "81.14.208.10";
const QByteArray kSecondWanAddress = "81.14.99.7";

// Relies on KORVELIN_BINARY_DIR being set; without it the path would start at the root directory.
QString tgwatchPath()
{
    return qEnvironmentVariable("KORVELIN_BINARY_DIR") + QStringLiteral("/tools/tgwatch");
}

// An exitCode of -1 means that the command did not start, did not end in time or crashed. In the
// first two cases err names the command instead of holding its output.
struct Ran {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs one command to its end and collects both output channels. It reports failure only through
// the result, so each caller has to look at exitCode itself.
Ran run(const QStringList &command, int timeoutMs = 30000,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(command.first(), command.mid(1));
    Ran ran;
    // timeoutMs limits only the run itself; the start has Qt's own default limit.
    if (!process.waitForStarted() || !process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed process to be gone, so that the QProcess is not destroyed while it
        // is still running.
        process.waitForFinished();
        ran.err = "did not end: " + command.join(QLatin1Char(' ')).toLocal8Bit();
        return ran;
    }
    // After a crash the exit code has no meaning, so it is replaced by -1 and can never pass for
    // success.
    ran.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.out = process.readAllStandardOutput();
    ran.err = process.readAllStandardError();
    return ran;
}

// Two routers at most and a client, joined by a bridge in the client.
class Namespaces {
public:
    // Builds the client with its bridge first, because each router puts one end of a cable into
    // that namespace and joins it to br0. The first step that fails ends the constructor with
    // ready still false and the reason in error; the destructor then removes what was made so far.
    explicit Namespaces(const QString &dir) : m_dir(dir)
    {
        // The process number keeps runs side by side apart: process 4711 makes kvu4711r, kvu4711s
        // and kvu4711c. The last test looks for this prefix.
        const QString tag = QStringLiteral("kvu%1").arg(::getpid());
        router = tag + QStringLiteral("r");
        secondRouter = tag + QStringLiteral("s");
        client = tag + QStringLiteral("c");
        if (!ip({QStringLiteral("netns"), QStringLiteral("add"), client}))
            return;
        // Noted directly after creation, so that a failure in any later step still leaves the
        // namespace to the destructor.
        m_made << client;
        // Snooping is switched off so that the bridge floods multicast to all its ports. Otherwise
        // it may forward a search only to ports it has learnt to be members of the group.
        for (const QStringList &step :
             {QStringList{QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                          QStringLiteral("up")},
              QStringList{QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("br0"),
                          QStringLiteral("type"), QStringLiteral("bridge"), QStringLiteral("mcast_snooping"),
                          QStringLiteral("0")},
              QStringList{QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("192.168.77.20/24"),
                          QStringLiteral("dev"), QStringLiteral("br0")},
              QStringList{QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("br0"),
                          QStringLiteral("up")}}) {
            if (!ip(QStringList{QStringLiteral("-n"), client} + step))
                return;
        }
        if (!addRouter(router, QStringLiteral("lan1"), QStringLiteral("192.168.77.1"), kWanAddress))
            return;
        // The client's way out is the first router; the search goes to the
        // LAN (the route for multicast that a desktop's network setup makes).
        if (!ip({QStringLiteral("-n"), client, QStringLiteral("route"), QStringLiteral("add"),
                 QStringLiteral("default"), QStringLiteral("via"), QStringLiteral("192.168.77.1")})
            || !ip({QStringLiteral("-n"), client, QStringLiteral("route"), QStringLiteral("add"),
                    QStringLiteral("239.0.0.0/8"), QStringLiteral("dev"), QStringLiteral("br0")}))
            return;
        // Reached only when every step has succeeded, so ready never stands for a half-built
        // network.
        ready = true;
    }

    // Stops the gateways first, then kills what else runs in the namespaces, and deletes these
    // last, since a process still inside would keep its namespace alive after the name is gone.
    ~Namespaces()
    {
        for (auto &daemon : m_daemons) {
            // "ip netns exec" replaces itself with the command it is given, so the signal reaches
            // miniupnpd itself and not a parent in front of it.
            daemon->terminate();
            if (!daemon->waitForFinished(3000)) {
                daemon->kill();
                daemon->waitForFinished(3000);
            }
        }
        m_daemons.clear();
        // Whatever else still runs in them (a monitor of a failed test).
        for (const QString &name : std::as_const(m_made)) {
            const Ran pids =
                run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("pids"), name});
            for (const QByteArray &pid : pids.out.split('\n')) {
                // The output ends in a line break, so the last piece is empty and reads as 0, and
                // kill() with 0 would hit this test's own process group. The bound also spares
                // process 1.
                if (pid.toInt() > 1)
                    ::kill(pid.toInt(), SIGKILL);
            }
            // With the namespace go its interfaces, and a veth end takes its partner with it, so
            // the cables need no step of their own.
            run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("del"), name});
        }
    }

    // Makes one router: the pair wan0 and wan1 stays whole inside it, so the WAN leads nowhere,
    // while lan0 has its other end in the client, on the bridge. clientSide and lanAddress must
    // differ between routers, as both share that bridge. On failure it returns false with the
    // reason in error.
    bool addRouter(const QString &name, const QString &clientSide, const QString &lanAddress,
                   const QByteArray &wanAddress)
    {
        if (!ip({QStringLiteral("netns"), QStringLiteral("add"), name}))
            return false;
        // Noted before the steps run, so a router that fails halfway is cleaned up too.
        m_made << name;
        const QStringList n{QStringLiteral("-n"), name};
        // The order matters: an interface must exist before it gets an address, and lan0 must be
        // up before a route can name it. wan1 is raised as well because a veth end has a carrier
        // only while both ends are up. The multicast route is needed since the router has no
        // default route that would carry such packets to the LAN.
        const QList<QStringList> steps{
            n
                + QStringList{QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                              QStringLiteral("up")},
            n
                + QStringList{QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("wan0"),
                              QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"),
                              QStringLiteral("name"), QStringLiteral("wan1")},
            n
                + QStringList{QStringLiteral("addr"), QStringLiteral("add"),
                              QString::fromLatin1(wanAddress + "/24"), QStringLiteral("dev"),
                              QStringLiteral("wan0")},
            n
                + QStringList{QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("wan1"),
                              QStringLiteral("up")},
            n
                + QStringList{QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("wan0"),
                              QStringLiteral("up")},
            n
                + QStringList{QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("lan0"),
                              QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"),
                              QStringLiteral("name"), clientSide, QStringLiteral("netns"), client},
            n
                + QStringList{QStringLiteral("addr"), QStringLiteral("add"),
                              lanAddress + QStringLiteral("/24"), QStringLiteral("dev"),
                              QStringLiteral("lan0")},
            n
                + QStringList{QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lan0"),
                              QStringLiteral("up")},
            n
                + QStringList{QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("239.0.0.0/8"),
                              QStringLiteral("dev"), QStringLiteral("lan0")},
            {QStringLiteral("-n"), client, QStringLiteral("link"), QStringLiteral("set"), clientSide,
             QStringLiteral("master"), QStringLiteral("br0")},
            {QStringLiteral("-n"), client, QStringLiteral("link"), QStringLiteral("set"), clientSide,
             QStringLiteral("up")},
        };
        for (const QStringList &step : steps) {
            if (!ip(step))
                return false;
        }
        // Comes last because the configuration names wan0 and lan0, which must be there with their
        // addresses when the gateway starts.
        return startGateway(name);
    }

    // Debian's miniupnpd in the router's namespace, in the foreground
    // (-d), with a minissdpd socket and pid file of this test's own.
    bool startGateway(const QString &name)
    {
        // Configuration and pid file carry the namespace's name, so two gateways can share the
        // directory.
        const QString config = m_dir + QLatin1Char('/') + name + QStringLiteral(".conf");
        // The number of gateways already running, plus one, fills the end of the uuid:
        // 000000000001 for the first and 000000000002 for the second. With equal uuids the two
        // could be taken for one device.
        TestEnvironment::writeFile(config,
                                   "ext_ifname=wan0\n"
                                   "listening_ip=lan0\n"
                                   "port=5555\n"
                                   "enable_natpmp=yes\n"
                                   "enable_upnp=yes\n"
                                   "secure_mode=no\n"
                                   "system_uptime=yes\n"
                                   "friendly_name=Halvard HR-3200\n"
                                   "minissdpdsocket="
                                       + QFile::encodeName(m_dir) + "/no-minissdpd.sock\n"
                                       + "uuid=4d696e69-5550-6e50-0000-"
                                       + QByteArray::number(m_daemons.size() + 1).rightJustified(12, '0')
                                       + "\n"
                                         "allow 1024-65535 192.168.77.0/24 1024-65535\n"
                                         "deny 0-65535 0.0.0.0/0 0-65535\n");
        // On the early returns below, the destructor of QProcess kills a gateway that is still
        // running.
        auto daemon = std::make_unique<QProcess>();
        // Both channels arrive as one, so the awaited line is found whichever of them it is
        // written to.
        daemon->setProcessChannelMode(QProcess::MergedChannels);
        daemon->start(QStringLiteral("ip"),
                      {QStringLiteral("netns"), QStringLiteral("exec"), name, QStringLiteral("miniupnpd"),
                       QStringLiteral("-d"), QStringLiteral("-f"), config, QStringLiteral("-P"),
                       m_dir + QLatin1Char('/') + name + QStringLiteral(".pid")});
        if (!daemon->waitForStarted()) {
            error = QStringLiteral("miniupnpd cannot be started: ") + daemon->errorString();
            return false;
        }
        // It listens once it says so.
        QElapsedTimer clock;
        clock.start();
        QByteArray said;
        // The text is gathered over all reads because the line may arrive in two pieces. The loop
        // gives up after about ten seconds, or sooner when the gateway has ended.
        while (!said.contains("Listening for NAT-PMP") && clock.elapsed() < 10000
               && daemon->state() == QProcess::Running) {
            daemon->waitForReadyRead(200);
            said += daemon->readAll();
        }
        // The loop also ends on time-out or exit, so the text is checked once more; what the
        // gateway has said so far becomes the error message.
        if (!said.contains("Listening for NAT-PMP")) {
            error = QStringLiteral("miniupnpd did not start: ") + QString::fromLocal8Bit(said);
            return false;
        }
        // Only a listening gateway is kept. The destructor stops those in this list, and its
        // length gives the next uuid.
        m_daemons.push_back(std::move(daemon));
        return true;
    }

    // Runs one ip command and keeps its error text, which stays until a later failure replaces it.
    // It is public because the tests change the router's addresses and links with it.
    bool ip(const QStringList &arguments)
    {
        const Ran ran = run(QStringList{QStringLiteral("ip")} + arguments);
        if (ran.exitCode != 0) {
            error = QStringLiteral("ip %1: %2")
                        .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(ran.err));
            return false;
        }
        return true;
    }

    // The command in the client's namespace, with a /run of its own (so no
    // minissdpd of the machine answers for the LAN).
    QStringList inClient(const QStringList &command) const
    {
        // Only builds the command line. The shell takes the first word after its script as $0 and
        // the others as $@, so exec passes them on unchanged and without quoting: for "tgwatch
        // status", $0 is the program and $@ is "status". The mount lives in a mount namespace of
        // its own and is not seen outside; if it fails, the command is not run.
        return QStringList{QStringLiteral("ip"),
                           QStringLiteral("netns"),
                           QStringLiteral("exec"),
                           client,
                           QStringLiteral("unshare"),
                           QStringLiteral("--mount"),
                           QStringLiteral("sh"),
                           QStringLiteral("-c"),
                           QStringLiteral("mount -t tmpfs none /run && exec \"$0\" \"$@\"")}
        + command;
    }

    QString router;
    QString secondRouter;
    QString client;
    bool ready = false;
    QString error;

private:
    // The directory belongs to the caller and must last as long as this object, whose gateways
    // were given paths in it.
    QString m_dir;
    QStringList m_made;
    std::vector<std::unique_ptr<QProcess>> m_daemons;
};

// True in the copy that runInside() starts, which has neither namespaces nor environment of its
// own: m_net, m_dir and m_env are null there.
bool inside()
{
    return qEnvironmentVariableIsSet(kInside);
}

// The processes whose command line names `needle`.
QList<int> processesNaming(const QByteArray &needle)
{
    QList<int> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        // Skips the entries of /proc that are not processes, such as "sys" or "self".
        if (!numeric)
            continue;
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // The arguments are separated by zero bytes, so the needle has to lie within a single one.
        // A process that ends between the listing and the opening is passed over, as its file is
        // gone.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            found << pid;
    }
    return found;
}

} // namespace

// The program plays two parts. The outer process builds the network and starts tgwatch in the
// client namespace; for the two tests that call askRouter() directly it starts itself there again
// with the test's name. Tests meant for the outer part return at once in the copy. The tests share
// one network, so each that changes the first router's WAN side restores it.
class RouterNamespacesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir and so destroyed before it: the gateways end while their directory
    // still exists.
    std::unique_ptr<Namespaces> m_net;
    std::unique_ptr<TestEnvironment> m_env;

    // Leads the monitor to this test's own settings and state, away from those of the user.
    // XDG_STATE_HOME decides where history.log is found later, and LC_ALL fixes the language that
    // a test expects in the reason.
    QProcessEnvironment monitorEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WINDIR"), m_env->windowsDir());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_env->configDir());
        environment.insert(QStringLiteral("XDG_STATE_HOME"), m_dir->filePath(QStringLiteral("state")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir->path());
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        // The monitor chooses the LAN interface itself.
        environment.remove(QStringLiteral("TGWATCH_ROUTER_INTERFACE"));
        return environment;
    }

    // Runs this test's function `name` again inside the client namespace.
    void runInside(const char *name)
    {
        // Qt Test runs just the function named on the command line, but initTestCase() and
        // cleanupTestCase() run around it in the copy as well; that is why they must cope with
        // being inside.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kInside), m_dir->path());
        const Ran ran =
            run(m_net->inClient({QCoreApplication::applicationFilePath(), QString::fromLatin1(name)}), 60000,
                environment);
        // The copy's whole output becomes the message, so its failed check can be read in the
        // outer report. A failure here returns only from this helper, so callers should do nothing
        // after it.
        QVERIFY2(ran.exitCode == 0, ran.out.constData());
        qInfo().noquote() << QString::fromLocal8Bit(ran.out).section(QLatin1Char('\n'), 0, -1).trimmed();
    }

    RouterAnswerOptions insideOptions() const
    {
        RouterAnswerOptions options;
        // The same path under the outer directory that startGateway() writes into the gateways'
        // configuration.
        options.minissdpdSocket = QFile::encodeName(qEnvironmentVariable(kInside)) + "/no-minissdpd.sock";
        return options;
    }

private slots:
    void initTestCase()
    {
        // The copy runs in the network the outer process has made and must not build another.
        if (inside())
            return;
        m_dir = std::make_unique<QTemporaryDir>();
        m_net = std::make_unique<Namespaces>(m_dir->path());
        if (!m_net->ready) {
            const QString reason = QStringLiteral("no network namespaces here: ") + m_net->error;
            // The reason has been copied, so the half-made network can be removed now; both macros
            // below leave the function.
            m_net.reset();
            // As root (CI) they can be made: a failure is a fault, not a skip.
            if (::geteuid() == 0)
                QFAIL(qPrintable(reason));
            QSKIP(qPrintable(reason + QStringLiteral(" (needs root)")));
        }
        m_env = std::make_unique<TestEnvironment>();
        // Holds for every tgwatch started by the tests below; it can be written only once m_env
        // has set up the directories.
        IniProfile(kProfileName).writeString(kMonitorSectionName(), "Source", "upnp");
    }

    // Stands among the slots but is not run as a test: Qt Test calls only slots that return void
    // and take no arguments.
    static const char *kMonitorSectionName() { return "Monitor"; }

    void statusOnlineWithAddress()
    {
        if (inside())
            return;
        // The measured time includes starting ip, unshare and the shell, not just the monitor's
        // own work.
        QElapsedTimer clock;
        clock.start();
        const Ran json =
            run(m_net->inClient({tgwatchPath(), QStringLiteral("status"), QStringLiteral("--json")}), 30000,
                monitorEnvironment());
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(json.exitCode == 0, (json.out + json.err).constData());
        const QJsonObject object = QJsonDocument::fromJson(json.out).object();
        QCOMPARE(object.value(QStringLiteral("state")).toString(), QStringLiteral("online"));
        QCOMPARE(object.value(QStringLiteral("address")).toString(), QString::fromLatin1(kWanAddress));
        QCOMPARE(object.value(QStringLiteral("source")).toString(), QStringLiteral("upnp-igd"));
        QCOMPARE(object.value(QStringLiteral("addressClass")).toString(), QStringLiteral("public"));
        // An absent value and an empty one both read as an empty string here, so either is
        // accepted for a public address.
        QCOMPARE(object.value(QStringLiteral("addressMeaning")).toString(), QString());
        // A search waits about two seconds for answers; the whole status
        // stays well within the time a page fetch may take.
        QVERIFY2(elapsed < 8000, qPrintable(QString::number(elapsed)));

        const Ran text =
            run(m_net->inClient({tgwatchPath(), QStringLiteral("status")}), 30000, monitorEnvironment());
        QCOMPARE(text.exitCode, 0);
        QVERIFY2(text.out.startsWith("online " + kWanAddress + ": "), text.out.constData());
        QVERIFY2(text.out.contains("(UPnP-IGD)"), text.out.constData());
    }

    // A shared (100.64/10) WAN address: Debian's build answers it as no
    // usable outside address, which the monitor reads as online without
    // an address, class none, and says why.
    void sharedAddressTheBuildRefuses()
    {
        if (inside())
            return;
        const QStringList n{QStringLiteral("-n"), m_net->router};
        // The new address is added before the old one is deleted, so wan0 is at no moment without
        // an address.
        QVERIFY(m_net->ip(n
                          + QStringList{QStringLiteral("addr"), QStringLiteral("add"),
                                        QStringLiteral("100.72.14.9/24"), QStringLiteral("dev"),
                                        QStringLiteral("wan0")}));
        QVERIFY(m_net->ip(n
                          + QStringList{QStringLiteral("addr"), QStringLiteral("del"),
                                        QString::fromLatin1(kWanAddress + "/24"), QStringLiteral("dev"),
                                        QStringLiteral("wan0")}));
        const Ran json =
            run(m_net->inClient({tgwatchPath(), QStringLiteral("status"), QStringLiteral("--json")}), 30000,
                monitorEnvironment());
        // The usual address is put back before the result is looked at. A failed check leaves the
        // function at once, and the later tests would then find the wrong address.
        QVERIFY(m_net->ip(n
                          + QStringList{QStringLiteral("addr"), QStringLiteral("add"),
                                        QString::fromLatin1(kWanAddress + "/24"), QStringLiteral("dev"),
                                        QStringLiteral("wan0")}));
        QVERIFY(m_net->ip(n
                          + QStringList{QStringLiteral("addr"), QStringLiteral("del"),
                                        QStringLiteral("100.72.14.9/24"), QStringLiteral("dev"),
                                        QStringLiteral("wan0")}));
        const QJsonObject object = QJsonDocument::fromJson(json.out).object();
        QCOMPARE(object.value(QStringLiteral("state")).toString(), QStringLiteral("online"));
        QCOMPARE(object.value(QStringLiteral("address")).toString(), QString());
        QCOMPARE(object.value(QStringLiteral("addressClass")).toString(), QStringLiteral("none"));
        // LC_ALL=C: the monitor speaks German.
        QVERIFY2(object.value(QStringLiteral("reason"))
                     .toString()
                     .contains(QStringLiteral("keine Adresse nach außen")),
                 json.out.constData());
    }

    void watchFollowsTheRouter()
    {
        if (inside())
            return;
        const QString hookOut = m_dir->filePath(QStringLiteral("hook.out"));
        const QString hook = m_dir->filePath(QStringLiteral("hook.sh"));
        TestEnvironment::writeFile(hook,
                                   "#!/bin/sh\necho \"$1 $2 $TGWATCH_SOURCE $TGWATCH_ADDRESS_CLASS\" >> '"
                                       + QFile::encodeName(hookOut) + "'\n");
        // A newly written file is not executable, and the script is to be run by its path.
        QFile::setPermissions(hook, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Written before the monitor starts, so that it has the interval and the hook from its
        // first round.
        IniProfile profile(kProfileName);
        profile.writeString("Monitor", "Interval", "1");
        profile.writeString("Monitor", "Notify", "0");
        profile.writeString("Monitor", "Hook", QFile::encodeName(hook));

        QProcess monitor;
        monitor.setProcessEnvironment(monitorEnvironment());
        const QStringList command = m_net->inClient({tgwatchPath(), QStringLiteral("watch")});
        monitor.start(command.first(), command.mid(1));
        QVERIFY(monitor.waitForStarted());
        QByteArray out;
        // Output is gathered over all calls, so a line that came along with an earlier one is not
        // lost. This works because the three awaited texts differ and none can be met by what an
        // earlier wait has read. Each wait gives up after 20 seconds.
        const auto waitFor = [&](const QByteArray &expected) {
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 20000) {
                monitor.waitForReadyRead(100);
                out += monitor.readAllStandardOutput();
                if (out.contains(expected))
                    return true;
            }
            return false;
        };
        const QStringList n{QStringLiteral("-n"), m_net->router};
        QVERIFY2(waitFor(" online " + kWanAddress), out.constData());
        // The provider gives the line a new address.
        QVERIFY(m_net->ip(n
                          + QStringList{QStringLiteral("addr"), QStringLiteral("add"),
                                        QString::fromLatin1(kNewWanAddress + "/24"), QStringLiteral("dev"),
                                        QStringLiteral("wan0")}));
        // The old address goes only after the new one is in place, so the monitor should see a
        // change of address and no gap between.
        QVERIFY(m_net->ip(n
                          + QStringList{QStringLiteral("addr"), QStringLiteral("del"),
                                        QString::fromLatin1(kWanAddress + "/24"), QStringLiteral("dev"),
                                        QStringLiteral("wan0")}));
        QVERIFY2(waitFor(" online " + kNewWanAddress), out.constData());
        // The line goes down.
        QVERIFY(m_net->ip(n
                          + QStringList{QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("wan0"),
                                        QStringLiteral("down")}));
        // The dash stands where the address would be.
        QVERIFY2(waitFor(" offline -"), out.constData());
        // ip, unshare and the shell each replace themselves with the next command, so the signal
        // goes to the monitor itself, which has to end by itself within ten seconds.
        monitor.terminate();
        QVERIFY(monitor.waitForFinished(10000));

        QVERIFY(m_net->ip(n
                          + QStringList{QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("wan0"),
                                        QStringLiteral("up")}));
        QVERIFY(m_net->ip(n
                          + QStringList{QStringLiteral("addr"), QStringLiteral("add"),
                                        QString::fromLatin1(kWanAddress + "/24"), QStringLiteral("dev"),
                                        QStringLiteral("wan0")}));
        // Taking a link down does not remove its IPv4 address, so the new one is still on wan0 and
        // must be deleted. After this the router is as the constructor made it, which
        // natPmpAnswers() relies on.
        QVERIFY(m_net->ip(n
                          + QStringList{QStringLiteral("addr"), QStringLiteral("del"),
                                        QString::fromLatin1(kNewWanAddress + "/24"), QStringLiteral("dev"),
                                        QStringLiteral("wan0")}));

        // The hook got the source and the class beside its arguments.
        const QByteArray hooked = TestEnvironment::readFile(hookOut);
        QVERIFY2(hooked.contains(kWanAddress + " online upnp-igd public\n"), hooked.constData());
        QVERIFY2(hooked.contains(kNewWanAddress + " online upnp-igd public\n"), hooked.constData());
        // The script writes a blank between its first two arguments, so this fits whatever stands
        // for the missing address.
        QVERIFY2(hooked.contains(" offline upnp-igd none\n"), hooked.constData());
        // The history says which source decided and what the address is.
        const QByteArray history =
            TestEnvironment::readFile(m_dir->filePath(QStringLiteral("state/tgwatch/history.log")));
        // The fields are separated by tabs: state, address, source and class. The leading tab ties
        // the match to whole fields and leaves open what comes before the state.
        QVERIFY2(history.contains("\tonline\t" + kNewWanAddress + "\tupnp-igd\tpublic\n"),
                 history.constData());
        QVERIFY2(history.contains("\toffline\t-\tupnp-igd\tnone\n"), history.constData());
        // The profile is shared, so the hook is taken out again for any later run of tgwatch.
        profile.writeString("Monitor", "Hook", "");
    }

    // NAT-PMP alone, with our own deadline.
    void natPmpAnswers()
    {
        // The outer process only starts the copy and takes over its result; the lines below run in
        // the client namespace, where the router can be reached.
        if (!inside()) {
            runInside("natPmpAnswers");
            return;
        }
        RouterAnswerOptions options = insideOptions();
        // With the search switched off, an answer can only have come by NAT-PMP, which the first
        // check confirms.
        options.upnp = false;
        const RouterAnswer answer = askRouter(options);
        QCOMPARE(answer.protocol, RouterProtocol::NatPmp);
        QCOMPARE(answer.state, LineState::Online);
        QCOMPARE(answer.address, kWanAddress);
        // Allows half a second beyond the set limit for the work around the waiting.
        QVERIFY2(answer.elapsedMs < options.natPmpMs + 500, qPrintable(QString::number(answer.elapsedMs)));
    }

    // A second router on the same LAN: one is asked, the answer says so.
    void secondGatewayOnTheLan()
    {
        if (!inside()) {
            // Added by the outer process, which owns the network, before the copy starts. The
            // second router stays until the network is removed, so a test placed after this one
            // would meet two gateways.
            QVERIFY2(m_net->addRouter(m_net->secondRouter, QStringLiteral("lan2"),
                                      QStringLiteral("192.168.77.2"), kSecondWanAddress),
                     qPrintable(m_net->error));
            runInside("secondGatewayOnTheLan");
            return;
        }
        // The new router's port on the bridge may take a moment before
        // searches reach it: a few searches at most.
        RouterAnswer answer;
        // Ends at the first answer whose note names two routers, and after four searches in any
        // case; the checks below then judge the last answer.
        for (int i = 0; i < 4 && !answer.note.contains(QStringLiteral("2 ")); ++i)
            answer = askRouter(insideOptions());
        QCOMPARE(answer.protocol, RouterProtocol::UpnpIgd);
        QCOMPARE(answer.state, LineState::Online);
        // Which of the two routers is asked is not fixed, so either address is right.
        QVERIFY2(answer.address == kWanAddress || answer.address == kSecondWanAddress,
                 answer.address.constData());
        QVERIFY2(answer.note.contains(QStringLiteral("2 ")),
                 qPrintable(answer.note + QLatin1Char('|') + answer.failure));
        QVERIFY(answer.discoveryMs >= 0);
        qInfo("search %lld ms, whole answer %lld ms", answer.discoveryMs, answer.elapsedMs);
    }

    // Every miniupnpd and monitor this test started is gone with the
    // namespaces.
    void nothingLeftBehind()
    {
        // Qt Test runs the slots in the order of their declaration. This one has to stay last,
        // because it takes away the network that the others use.
        if (inside())
            return;
        const QString dir = m_dir->path();
        // Runs the destructor of Namespaces now, so that its work can be checked while the test is
        // still going.
        m_net.reset();
        // Each gateway has paths in this directory on its command line, so one that was left
        // running would be found here.
        QVERIFY(processesNaming(QFile::encodeName(dir)).isEmpty());
        const Ran list = run({QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("list")});
        // The prefix without its last letter covers the client and both routers at once.
        QVERIFY2(!list.out.contains(QByteArray("kvu") + QByteArray::number(::getpid())),
                 list.out.constData());
    }

    void cleanupTestCase()
    {
        // Does nothing when the last test has already removed the network, or in the copy, where
        // the pointers are null. It matters when only some of the tests were run.
        m_net.reset();
        m_env.reset();
    }
};

KORVELIN_TEST_MAIN(RouterNamespacesTest)
#include "tst_router_namespaces.moc"
