// `tgwatch setup` as a user on a headless machine runs it: on a terminal (a
// pseudo-terminal the test opens), answering its questions. The password is
// never echoed, the current values are the defaults, a refused answer is
// asked again with its reason, and what is stored is what the monitor then
// uses: from a new sandbox with a shipped definition activated, `tgwatch
// status` answers online with the address.
#include "support/local_http_server.h"
#include "support/test_main.h"

#include "app/activation.h"
#include "catalogue/provisioning.h"
#include "monitor/monitor_contract.h"
#include "monitor/monitor_settings.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <vector>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace korvelin;
using namespace korvelin::monitor;
using korvelin::testing::LocalHttpServer;
using korvelin::testing::TestEnvironment;

namespace {

// The build directory comes from KORVELIN_BINARY_DIR. When that is unset the path shrinks to
// "/tools/tgwatch"; if nothing is there, execve fails in a terminal session and finish() returns
// 127.
QString tgwatchPath()
{
    return qEnvironmentVariable("KORVELIN_BINARY_DIR") + QStringLiteral("/tools/tgwatch");
}

// The first catalogue entry of the built-in catalogue, as shipped.
const QByteArray kShippedDefinition = "ZEK Trellgate 4Port DSL";

// Its status page, online, as the router serves it.
const QByteArray kOnlinePage = "<html><head><title>Trellgate 4Port DSL - Status</title></head>\r\n"
                               "<body><h1>Status</h1>\r\n<table>\r\n"
                               "<tr><td class=lbl>Firmware</td><td class=val>2.04</td></tr>\r\n"
                               "<tr><td class=lbl>LAN IP</td><td class=val>192.168.2.1</td></tr>\r\n"
                               "<tr><td class=lbl>Subnet mask</td><td class=val>255.255.255.0</td></tr>\r\n"
                               "<tr><td class=lbl>DHCP</td><td class=val>192.168.2.100 - "
                               "192.168.2.199</td></tr>\r\n"
                               "<tr><td class=lbl>Connection</td><td class=val>PPPoE</td></tr>\r\n"
                               "<tr><td class=lbl>State</td><td class=val>online</td></tr>\r\n"
                               "<tr><td class=lbl>WAN IP</td><td class=val>203.0.113.57</td></tr>\r\n"
                               "<tr><td class=lbl>DNS</td><td class=val>198.51.100.53</td></tr>\r\n"
                               "<tr><td class=lbl>Downstream</td><td class=val>16000 kbit/s</td></tr>\r\n"
                               "<tr><td class=lbl>Upstream</td><td class=val>1024 kbit/s</td></tr>\r\n"
                               "<tr><td class=lbl>ISDN B2</td><td class=val>idle</td></tr>\r\n"
                               "<tr><td class=lbl>Ports</td><td class=val>100FD 100FD - -</td></tr>\r\n"
                               "</table></body></html>\r\n";

// A child process on the slave side of a pseudo-terminal: what it writes is
// read from the master, what the test types goes into the master.
class TerminalSession {
public:
    // Builds the argument and environment arrays first and forks afterwards, so that the child has
    // nothing left to do but execve. argStore and envStore own the bytes that argv and envp point
    // into, so they have to live until that call.
    TerminalSession(const QStringList &arguments, const QProcessEnvironment &environment)
    {
        std::vector<QByteArray> argStore{QFile::encodeName(tgwatchPath())};
        for (const QString &a : arguments)
            argStore.push_back(a.toLocal8Bit());
        std::vector<QByteArray> envStore;
        for (const QString &e : environment.toStringList())
            envStore.push_back(e.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &a : argStore)
            argv.push_back(a.data());
        // execve finds the end of both arrays by a null pointer; without it, it would read past
        // the vector.
        argv.push_back(nullptr);
        std::vector<char *> envp;
        for (QByteArray &e : envStore)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        struct winsize size {};
        // A fixed size, so that the child does not see the 0 by 0 of a new pseudo-terminal.
        size.ws_col = 120;
        size.ws_row = 40;
        // forkpty gives the child the slave side as its controlling terminal and as standard
        // input, output and error. It returns 0 in the child, the child's pid in the parent, and
        // -1 on failure.
        m_pid = ::forkpty(&m_master, nullptr, nullptr, &size);
        // This branch runs in the child. If execve fails, _exit ends the copy of the test program
        // at once; otherwise it would go on running the tests beside the parent.
        if (m_pid == 0) {
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }

    // Kills and reaps a child that finish() has not collected, for example when a check failed
    // halfway through the questions. Once m_status is set the child is already reaped, and its pid
    // may belong to another process, so no signal is sent.
    ~TerminalSession()
    {
        if (m_pid > 0 && m_status < 0) {
            ::kill(m_pid, SIGKILL);
            // Waiting after the kill keeps the child from staying behind as a zombie.
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        if (m_master >= 0)
            ::close(m_master);
    }

    // Tells only that the fork worked. A program that could not be executed still counts as
    // started and shows up later as exit code 127.
    bool started() const { return m_pid > 0; }

    // Reads until the output (from where the last expect ended) holds
    // `text`; false after a few seconds without it.
    bool expect(const QByteArray &text)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            // The search starts at m_seen, behind the last match, so a question that is asked
            // twice has to appear twice in the output. The German test relies on this for the
            // polling interval.
            const qsizetype at = m_output.indexOf(text, m_seen);
            // Looks at the buffer before reading, because one read may already have brought the
            // refusal and the next question together.
            if (at >= 0) {
                m_seen = at + text.size();
                return true;
            }
            if (clock.elapsed() > 20000 || !readSome(200))
                return m_output.indexOf(text, m_seen) >= 0;
        }
    }

    // A line as typed, with Enter.
    void type(const QByteArray &line) { typeRaw(line + '\r'); }
    // Sends the bytes without Enter, which Ctrl+D needs. type() adds a carriage return, as the
    // Enter key does, and the terminal turns it into the newline the child reads.
    void typeRaw(const QByteArray &bytes)
    {
        QCOMPARE(::write(m_master, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    }

    // Whether the terminal echoes now, as the child left it.
    bool echoes() const
    {
        // On Linux, asking the master returns the settings of the slave side, which are the ones
        // the child changes.
        struct termios settings {};
        ::tcgetattr(m_master, &settings);
        return settings.c_lflag & ECHO;
    }

    // The exit code once the child has ended (reading what it still
    // writes), -1 when it did not end in time or was killed.
    int finish()
    {
        // Reads between the checks for the exit, since a child blocked on a full terminal buffer
        // would never end.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            readSome(50);
            int status = 0;
            // With WNOHANG the call returns 0 while the child still runs, so the loop goes on
            // reading until the pid comes back.
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                // The child's last lines may still be in the terminal when it is reaped; they are
                // fetched here so that output() is complete.
                while (readSome(50)) {}
                // 1000 marks an end by a signal. It lies outside the exit codes 0 to 255 and is
                // not negative, so the destructor knows the child is reaped, while the caller gets
                // -1.
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
                return WIFEXITED(status) ? m_status : -1;
            }
        }
        // m_status stays -1 here, which leaves the kill to the destructor.
        return -1;
    }

    // The raw output since the start, with the terminal's echo and the parts expect() has passed.
    // The checks that a password does not appear need this whole text.
    const QByteArray &output() const { return m_output; }

private:
    // False at the end of the output (or when nothing came in time).
    bool readSome(int waitMs)
    {
        struct pollfd fd {
            m_master, POLLIN, 0
        };
        // A timeout (0) and an error (-1) both count as nothing read.
        if (::poll(&fd, 1, waitMs) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        // On Linux, reading the master fails once the child's side is closed, so the end of the
        // output arrives as -1 rather than 0.
        if (n <= 0)
            return false;
        m_output.append(buffer, n);
        return true;
    }

    pid_t m_pid = -1;
    int m_master = -1;
    // Negative until the child has been reaped.
    int m_status = -1;
    QByteArray m_output;
    // Offset into m_output just behind the last text expect() found.
    qsizetype m_seen = 0;
};

} // namespace

// Each test makes its own TestEnvironment, and environment() points the child at the same
// directories. The tests can therefore prepare settings before the child runs and read afterwards
// what it stored. The questions run in a TerminalSession; runs without questions use QProcess.
class TgwatchSetupTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this once before the tests and runs none of them if it fails. The locale is
    // compiled into m_locales, where environment() lets the child find it through LOCPATH.
    void initTestCase()
    {
        // An English locale for the child, without installing one.
        QVERIFY(m_locales.isValid());
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("en_US"), QStringLiteral("-f"),
                         QStringLiteral("UTF-8"), m_locales.filePath(QStringLiteral("en_US.UTF-8"))});
        // waitForFinished is also false when localedef could not be started, so a machine without
        // it fails here and not later at an unexpected German prompt.
        QVERIFY2(localedef.waitForFinished(60000) && localedef.exitCode() == 0,
                 localedef.readAllStandardError().constData());
    }

    void setupThenStatusFromANewSandbox()
    {
        TestEnvironment env;
        catalogue::provision(QStringLiteral("3.0.0.2"));
        activateEntry(2, kShippedDefinition);
        // The password holds a colon and a space. The login is stored as user:password@address, so
        // it comes back right only if the user name ends at the first colon.
        const QByteArray password = "Ge:h3im pw";
        LocalHttpServer router;
        // Answers 401 unless the request carries exactly this login; the line end in the
        // comparison rules out a longer value. The lambda refers to the password, which is
        // declared before the router and so outlives it.
        router.setHandler([&password](const LocalHttpServer::Request &request) {
            if (!request.raw.contains("Authorization: Basic " + ("admin:" + password).toBase64() + "\r\n"))
                return LocalHttpServer::answer(401, "Unauthorized", "<html>401</html>",
                                               {"WWW-Authenticate: Basic realm=\"Trellgate\""});
            return LocalHttpServer::answer(200, "OK", kOnlinePage);
        });

        // Before: nothing to poll, and the way out.
        QProcess before;
        before.setProcessEnvironment(environment(env));
        before.start(tgwatchPath(), {QStringLiteral("status")});
        QVERIFY(before.waitForFinished(30000));
        // Without an address, status ends with its own exit code and names the command that helps.
        QCOMPARE(before.exitCode(), 6);
        const QByteArray said = before.readAllStandardOutput();
        QVERIFY2(said.contains("run `tgwatch setup`"), said.constData());

        TerminalSession setup({QStringLiteral("setup")}, environment(env));
        QVERIFY(setup.started());
        QVERIFY(setup.expect("Router address: "));
        setup.type(router.hostAndPort().toLatin1());
        QVERIFY(setup.expect("User name (none: -): "));
        setup.type("admin");
        QVERIFY(setup.expect("Password (none: Enter): "));
        // Checked as soon as the question has arrived, so the echo has to be off before the
        // question is written, or an early typist would see the first characters.
        QVERIFY(!setup.echoes());
        setup.type(password);
        QVERIFY(setup.expect("Seconds between two polls [10]: "));
        // The echo has to be back before the next question appears.
        QVERIFY(setup.echoes());
        setup.type("30");
        QVERIFY(setup.expect("Program to run on every change (none: -): "));
        setup.type("");
        QVERIFY(setup.expect("Desktop notifications (y/n) [y]: "));
        setup.type("n");
        QCOMPARE(setup.finish(), 0);
        const QByteArray output = setup.output();
        QVERIFY2(output.contains("Stored. Router " + router.hostAndPort().toLatin1()
                                 + ", user admin, password set, a poll every 30 s, hook none, "
                                   "notifications off."),
                 output.constData());
        // Typed answers are echoed, the password is not.
        QVERIFY(output.contains(router.hostAndPort().toLatin1() + "\r\n"));
        // The terminal echoes Enter as a carriage return and a newline. The summary writes "30 s",
        // so this text can only come from the echo.
        QVERIFY(output.contains("30\r\n"));
        QVERIFY2(!output.contains(password), output.constData());

        // Address and login share one stored value, with the port as typed and the password
        // unescaped.
        QCOMPARE(TrellgateKey::readString(kLanIpValue),
                 QStringLiteral("admin:") + QString::fromLatin1(password) + QLatin1Char('@')
                     + router.hostAndPort());
        // Read back through the monitor's own reader, so the test does not depend on how the keys
        // are written.
        const MonitorSettings stored = readMonitorSettings(IniProfile(kProfileName).load());
        QCOMPARE(stored.intervalSeconds, 30);
        QVERIFY(!stored.notify);
        QVERIFY(stored.hook.isEmpty());
        QCOMPARE(IniProfile(kProfileName).readString(kRouterSection, "Brand", ""), QByteArray("Trellgate"));

        // A new process, which knows the address and the login only from what setup stored. It
        // gets past the router's 401 only if both survived unchanged.
        QProcess status;
        status.setProcessEnvironment(environment(env));
        status.start(tgwatchPath(), {QStringLiteral("status")});
        QVERIFY(status.waitForFinished(30000));
        const QByteArray line = status.readAllStandardOutput();
        QCOMPARE(status.exitCode(), 0);
        // The state and address, then which rule decided.
        QVERIFY2(line.startsWith("online 203.0.113.57: "), line.constData());
    }

    void currentValuesAreTheDefaults()
    {
        TestEnvironment env;
        // A stored user name of "%20" is not offered as a default: the question below has no
        // brackets, unlike "[admin]" in the German test. The password beside it can still be kept.
        TrellgateKey::writeString(kLanIpValue, QStringLiteral("%20:alt@192.168.2.1"), true);
        TestEnvironment::writeFile(env.windowsFile(kProfileName),
                                   "[Monitor]\r\nInterval=20\r\nHook=/bin/true\r\nNotify=0\r\n");
        // Both files are copied after the preparation and before setup runs. Answering with Enter
        // throughout has to leave them the same byte for byte.
        const QByteArray store = TestEnvironment::readFile(env.registryFile());
        const QByteArray profile = TestEnvironment::readFile(env.windowsFile(kProfileName));

        TerminalSession setup({QStringLiteral("setup")}, environment(env));
        QVERIFY(setup.expect("Router address [192.168.2.1]: "));
        setup.type("");
        QVERIFY(setup.expect("User name (none: -): "));
        setup.type("");
        QVERIFY(setup.expect("Password (keep: Enter, none: -): "));
        setup.type("");
        QVERIFY(setup.expect("Seconds between two polls [20]: "));
        setup.type("");
        QVERIFY(setup.expect("Program to run on every change (none: -) [/bin/true]: "));
        setup.type("");
        QVERIFY(setup.expect("Desktop notifications (y/n) [n]: "));
        setup.type("");
        QCOMPARE(setup.finish(), 0);
        // The stored password may not appear as a default either. This also means that no English
        // text printed here may contain these three letters.
        QVERIFY(!setup.output().contains("alt"));
        QCOMPARE(TestEnvironment::readFile(env.registryFile()), store);
        QCOMPARE(TestEnvironment::readFile(env.windowsFile(kProfileName)), profile);
    }

    // Shows two moments of refusal. The interval and the yes or no answer are refused at once; the
    // address and the user name without a password only after the last question, and then just the
    // questions concerned come again.
    void refusedAnswersAreAskedAgainInGerman()
    {
        // German (the C locale gives German), every refusal with its reason.
        TestEnvironment env;
        // A hook is set beforehand so that "-" has something to clear.
        TestEnvironment::writeFile(env.windowsFile(kProfileName), "[Monitor]\r\nHook=/bin/true\r\n");
        QProcessEnvironment german = environment(env);
        // Replaces the en_US value that environment() has put in.
        german.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));

        TerminalSession setup({QStringLiteral("setup")}, german);
        QVERIFY(setup.expect("Adresse des Routers: "));
        setup.type("192.168.2.1/status.htm");
        QVERIFY(setup.expect("Benutzername (keiner: -): "));
        setup.type("admin");
        QVERIFY(setup.expect("Passwort (keins: Eingabetaste): "));
        setup.type("");
        QVERIFY(setup.expect("Sekunden zwischen zwei Abfragen [10]: "));
        // One below the smallest interval accepted.
        setup.type("0");
        QVERIFY(setup.expect("Das Abfrageintervall ist eine ganze Zahl von Sekunden von 1 bis 3600."));
        QVERIFY(setup.expect("Sekunden zwischen zwei Abfragen [10]: "));
        setup.type("");
        QVERIFY(setup.expect("Programm, das bei jeder Änderung läuft (keins: -) [/bin/true]: "));
        setup.type("-");
        QVERIFY(setup.expect("Desktop-Benachrichtigungen (j/n) [j]: "));
        setup.type("vielleicht");
        QVERIFY(setup.expect("Bitte antworten Sie mit j oder n."));
        setup.type("j");
        // The address, then the user name without a password.
        QVERIFY(setup.expect("\"192.168.2.1/status.htm\" ist keine Routeradresse."));
        // The refused address is offered as the default, so that it can be seen next to its
        // reason.
        QVERIFY(setup.expect("Adresse des Routers [192.168.2.1/status.htm]: "));
        setup.type("192.168.2.1");
        QVERIFY(setup.expect("Ein Benutzername wird nur mit einem Passwort gespeichert."));
        QVERIFY(setup.expect("Benutzername (keiner: -) [admin]: "));
        // Clearing the user name settles the refusal, as no password was given.
        setup.type("-");
        QVERIFY(setup.expect("Passwort (keins: Eingabetaste): "));
        setup.type("");
        QCOMPARE(setup.finish(), 0);
        QVERIFY2(setup.output().contains("Gespeichert. Router 192.168.2.1, Benutzer keiner, Passwort keins"),
                 setup.output().constData());
        QCOMPARE(TrellgateKey::readString(kLanIpValue), QStringLiteral("192.168.2.1"));
        // Interval and notifications were left at their defaults and get no line in the file. The
        // hook had a line, which stays with an empty value.
        QCOMPARE(TestEnvironment::readFile(env.windowsFile(kProfileName)),
                 QByteArray("[Monitor]\r\nHook=\r\n"));
    }

    // An address and a user name are accepted before the input ends, yet the store stays as it
    // was, so setup may write nothing until the questions are finished.
    void endedInputStoresNothing()
    {
        TestEnvironment env;
        TrellgateKey::writeString(kLanIpValue, QStringLiteral("192.168.2.1"), true);
        const QByteArray store = TestEnvironment::readFile(env.registryFile());
        TerminalSession setup({QStringLiteral("setup")}, environment(env));
        QVERIFY(setup.expect("Router address [192.168.2.1]: "));
        setup.type("10.0.0.138");
        QVERIFY(setup.expect("User name (none: -): "));
        setup.type("admin");
        QVERIFY(setup.expect("Password (none: Enter): "));
        // Ctrl+D with the echo off: it is on again afterwards.
        setup.typeRaw("\x04");
        // Ctrl+D on an empty line makes the child's read return no bytes, which is the end of
        // input. Setup reports it with exit code 1, where wrong arguments give 2.
        QCOMPARE(setup.finish(), 1);
        QVERIFY(setup.output().contains("the input ended; nothing was stored."));
        QCOMPARE(TestEnvironment::readFile(env.registryFile()), store);
    }

    void setupTakesNoArguments()
    {
        // A password never comes from the command line.
        TestEnvironment env;
        QProcess setup;
        setup.setProcessEnvironment(environment(env));
        setup.start(tgwatchPath(), {QStringLiteral("setup"), QStringLiteral("--password=geheim")});
        QVERIFY(setup.waitForFinished(30000));
        QCOMPARE(setup.exitCode(), 2);
        // The refused call has not stored an address either.
        QVERIFY(!TrellgateKey::readString(kLanIpValue));
    }

private:
    // Starts from the environment of the test run, so that PATH and the like remain, and then
    // replaces what would lead the child to the user's own files, language or proxy.
    QProcessEnvironment environment(const TestEnvironment &env) const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("WINDIR"), env.windowsDir());
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), env.configDir());
        // These two directories belong to the test object, so the tests share them, unlike the
        // sandbox.
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_own.path());
        e.insert(QStringLiteral("XDG_STATE_HOME"), m_own.path());
        e.insert(QStringLiteral("LOCPATH"), m_locales.path());
        // LC_ALL overrides LANG and the single LC_ variables of the machine running the test.
        e.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_US.UTF-8"));
        // gettext prefers LANGUAGE to LC_ALL when it picks the language of messages.
        e.remove(QStringLiteral("LANGUAGE"));
        // A proxy set on the developer's machine could otherwise receive the requests meant for
        // the local router.
        for (const char *name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            e.remove(QString::fromLatin1(name));
        return e;
    }

    QTemporaryDir m_locales;
    QTemporaryDir m_own;
};

KORVELIN_TEST_MAIN(TgwatchSetupTest)
#include "tst_tgwatch_setup.moc"
