// The stand-in monitor, run as the wizard runs it: a child process that finds
// the router access in the registry store and the status page in the monitor
// profile, fetches the page from a server on 127.0.0.1 and leaves a capture
// in the Windows directory.
#include "support/local_http_server.h"
#include "support/refusing_port.h"
#include "support/test_main.h"

#include "lang/lang.h"
#include "monitor/capture.h"
#include "monitor/monitor_contract.h"
#include "platform/ansi.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "platform/build_version.h"
#include <QSettings>

#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace korvelin;
using korvelin::testing::LocalHttpServer;
using korvelin::testing::TestEnvironment;

using korvelin::testing::RefusingPort;

namespace {

// What one child run left behind. An exitCode of -1 means there is no exit code to judge: the
// child did not start, outlasted the time limit or crashed. The tests compare with 0 to 3, so -1
// fails them.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

QString tgwatchPath()
{
    return qEnvironmentVariable("KORVELIN_BINARY_DIR") + QStringLiteral("/tools/tgwatch");
}

// Runs the child to its end and hands back its exit code and both output streams. The wait blocks
// the calling thread without running its event loop, so a server the child talks to has to answer
// from another thread.
Run runTgwatch(const TestEnvironment &env, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These two variables point the child at the directories of the test's own environment.
    // Without them it would look for its settings, and leave its captures, in places the test
    // neither prepares nor reads.
    environment.insert(QStringLiteral("WINDIR"), env.windowsDir());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), env.configDir());
    // A proxy from the environment must not be used: the router is local.
    // Nothing listens on the discard port, so a proxied fetch would fail.
    for (const char *name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        environment.insert(QString::fromLatin1(name), QStringLiteral("http://127.0.0.1:9"));
    environment.remove(QStringLiteral("no_proxy"));
    environment.remove(QStringLiteral("NO_PROXY"));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(tgwatchPath(), arguments);
    Run run;
    // On a failed start or after two minutes the default Run goes back: -1 and empty outputs. A
    // child still running at that point is killed when the QProcess is destroyed.
    if (!process.waitForStarted() || !process.waitForFinished(120000))
        return run;
    // QProcess::exitCode() means something only after a normal exit, so a crash is turned into -1
    // and cannot pass for one of the program's own codes.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Stores the address the child will read. The callers make their TestEnvironment first, so that
// the value lands in the store belonging to that test.
void setLanIp(const QString &lanIp)
{
    TrellgateKey::writeString(monitor::kLanIpValue, lanIp, true);
}

// Takes bytes, not a QString, so that a test can store a single high byte such as \xe4 exactly as
// it should stand in the profile.
void setStatusSite(const QByteArray &statusSite)
{
    IniProfile(monitor::kProfileName)
        .writeString(monitor::kRouterSection, monitor::kStatusSiteKey, statusSite);
}

// The four header lines (without their CR LF) and what follows them.
struct Capture {
    QList<QByteArray> header;
    QByteArray page;
};

// Cuts off at most four lines and leaves the rest untouched, so line ends inside the page stay in
// the page. With "1\r\n2\r\n3\r\n4\r\nwanip" the header is 1, 2, 3, 4 and the page is "wanip". A
// capture with too few lines gives a shorter header list, which is why the tests check its size.
// The argument is a copy because the loop eats it from the front.
Capture splitCapture(QByteArray bytes)
{
    Capture capture;
    for (int i = 0; i < monitor::kCaptureHeaderLines; ++i) {
        const qsizetype end = bytes.indexOf("\r\n");
        if (end < 0)
            break;
        capture.header.append(bytes.left(end));
        // The 2 is the length of the CR LF. Only that pair ends a header line; a lone CR or LF
        // stays inside the line, where the tests that look for stray line breaks can find it.
        bytes.remove(0, end + 2);
    }
    capture.page = bytes;
    return capture;
}

// Looks up the first line that starts with the header's name, in whatever case the client wrote
// it. The value is cut from the line as sent, not from the lowered copy, because Base64
// credentials depend on case. A header with nothing after its colon counts as absent: trimming
// takes the blank that the prefix ends with.
std::optional<QByteArray> headerValue(const QByteArray &rawRequest, const QByteArray &name)
{
    const QByteArray prefix = name.toLower() + ": ";
    for (const QByteArray &line : rawRequest.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.toLower().startsWith(prefix))
            return trimmed.mid(prefix.size());
    }
    return std::nullopt;
}

// Contains neither ":" nor "@", so a LanIP built with it splits only where the test case itself
// puts those characters. It is also unusual enough that finding it in a capture or an output means
// a leak.
const QByteArray kPassword = "Pw-7q!zX";

} // namespace

// The tests fix the meaning of the child's exit codes: 0 for a page captured, 1 for a fetch that
// failed and left a capture without a page, 2 for wrong arguments with nothing written, 3 for a
// capture that could not be replaced. Settings and captures pass between test and child through
// files only, never through shared memory.
class TgwatchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt Test runs this slot first and skips the others if it fails. A missing program is thus
        // reported once, with its path, instead of as an exit code of -1 in test after test.
        QVERIFY2(
            QFileInfo(tgwatchPath()).isExecutable(),
            qPrintable(QStringLiteral("no stand-in monitor at %1 (KORVELIN_BINARY_DIR)").arg(tgwatchPath())));
    }

    void lanIpGivesAddressAndCredentials_data()
    {
        // The server gets its port only in the test body, which runs after this data function, so
        // the rows carry a placeholder that is filled in there.
        QTest::addColumn<QString>("lanIp"); // <server>: its host and port
        // What basic authentication carries; empty: no Authorization header.
        QTest::addColumn<QByteArray>("credentials");

        QTest::newRow("address only") << "<server>" << QByteArray();
        QTest::newRow("user and password") << "admin:geheim@<server>" << QByteArray("admin:geheim");
        // The user "%20" stands for no user at all, and the credentials begin with the colon. The
        // next row shows that this is no general percent-decoding: in "%20x" the characters are
        // sent as typed.
        QTest::newRow("%20 is an empty user") << "%20:geheim@<server>" << QByteArray(":geheim");
        QTest::newRow("%20 only as the whole user") << "%20x:geheim@<server>" << QByteArray("%20x:geheim");
        // Without a password, whether its colon is there or not, no Authorization header is
        // expected, even though a user is given. The same holds for the next row.
        QTest::newRow("user without password") << "admin@<server>" << QByteArray();
        QTest::newRow("user with empty password") << "admin:@<server>" << QByteArray();
        QTest::newRow("colon in the password") << "admin:ge:he:im@<server>" << QByteArray("admin:ge:he:im");
        // The Base64 is made from the Windows-1252 bytes: "ü" goes in as the one byte FC, where
        // UTF-8 would give C3 BC and a different header.
        QTest::newRow("umlauts sent as Windows-1252")
            << QStringLiteral("m\u00fcller:k\u00e4se@<server>") << QByteArray("m\xfcller:k\xe4se");
    }

    void lanIpGivesAddressAndCredentials()
    {
        QFETCH(QString, lanIp);
        QFETCH(QByteArray, credentials);
        TestEnvironment env;
        LocalHttpServer server;
        server.setHandler(
            [](const LocalHttpServer::Request &) { return LocalHttpServer::answer(200, "OK", "page"); });
        setLanIp(lanIp.replace(QStringLiteral("<server>"), server.hostAndPort()));
        setStatusSite("status.htm");

        const Run run = runTgwatch(env, {monitor::kOnlineArgument});
        QCOMPARE(run.exitCode, 0);
        const QList<LocalHttpServer::Request> requests = server.requests();
        // One request only: the credentials have to be in the first one. The server answers 200 at
        // once and never asks for them with a 401.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, QByteArray("GET"));
        QCOMPARE(requests[0].target, QByteArray("/status.htm"));
        QCOMPARE(headerValue(requests[0].raw, "Host").value_or("<none>"), server.hostAndPort().toLatin1());
        const std::optional<QByteArray> authorization = headerValue(requests[0].raw, "Authorization");
        // Compares presence first, so that a row with empty credentials fails if a header is sent,
        // even one with empty credentials in it. The guard below then keeps the optional from
        // being read when there is none.
        QCOMPARE(authorization.has_value(), !credentials.isEmpty());
        if (authorization)
            QCOMPARE(*authorization, "Basic " + credentials.toBase64());
    }

    void statusSiteIsThePath_data()
    {
        QTest::addColumn<QByteArray>("statusSite");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("plain") << QByteArray("status.htm") << QByteArray("/status.htm");
        QTest::newRow("leading slash not doubled") << QByteArray("/status.htm") << QByteArray("/status.htm");
        QTest::newRow("empty") << QByteArray() << QByteArray("/");
        // The "../" belongs to the query and must reach the router as it stands; a client that
        // tidied up the whole URL would ask for another page.
        QTest::newRow("query kept as typed")
            << QByteArray("cgi-bin/webcm?getpage=../html/status.htm&var:lang=de")
            << QByteArray("/cgi-bin/webcm?getpage=../html/status.htm&var:lang=de");
        // One byte becomes one escape, %E4. Had the name been converted to UTF-8 on the way, the
        // target would hold %C3%A4 instead.
        QTest::newRow("high byte percent-encoded")
            << QByteArray("st\xe4tus.htm") << QByteArray("/st%E4tus.htm");
    }

    void statusSiteIsThePath()
    {
        QFETCH(QByteArray, statusSite);
        QFETCH(QByteArray, target);
        TestEnvironment env;
        LocalHttpServer server;
        setLanIp(server.hostAndPort());
        setStatusSite(statusSite);

        // No handler is set in this test; the server's default answer is enough for exit code 0,
        // and only the request's target matters.
        QCOMPARE(runTgwatch(env, {monitor::kOfflineArgument}).exitCode, 0);
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests()[0].target, target);
    }

    void captureIsFourHeaderLinesThenThePage_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("captureName");
        QTest::addColumn<QByteArray>("page");

        QTest::newRow("unconnected")
            << monitor::kOfflineArgument << monitor::kOfflineCapture
            << QByteArray("<html>\r\nstatus:disconnected<br>wanip:0.0.0.0<br>\r\n</html>\r\n");
        QTest::newRow("connected") << monitor::kOnlineArgument << monitor::kOnlineCapture
                                   << QByteArray(
                                          "<html>\nstatus:connected<br>wanip:203.0.113.30<br>\n</html>\n");
        // The length is given because the literal holds a NUL: built from the bare pointer, the
        // array would end after "c". The 17 bytes also hold a blank line and a lone LF followed by
        // CR, which a capture written in text mode would change.
        QTest::newRow("lone CR, NUL and high bytes kept")
            << monitor::kOnlineArgument << monitor::kOnlineCapture
            << QByteArray("a\rb\r\n\r\nc\0d\x80\xff\n\rend", 17);
        QTest::newRow("no final line end")
            << monitor::kOnlineArgument << monitor::kOnlineCapture << QByteArray("wanip:203.0.113.30");
        QTest::newRow("empty page") << monitor::kOfflineArgument << monitor::kOfflineCapture << QByteArray();
    }

    void captureIsFourHeaderLinesThenThePage()
    {
        QFETCH(QString, argument);
        QFETCH(QString, captureName);
        QFETCH(QByteArray, page);
        TestEnvironment env;
        LocalHttpServer server;
        server.setHandler(
            [page](const LocalHttpServer::Request &) { return LocalHttpServer::answer(200, "OK", page); });
        setLanIp(server.hostAndPort());
        setStatusSite("status.htm");
        // A longer capture of an earlier run is replaced, not overwritten in
        // part.
        TestEnvironment::writeFile(env.windowsFile(captureName), QByteArray(4096, 'x') + "\r\n1.2.3.4\r\n");

        // The argument alone decides which capture is written; address and status page are the
        // same for both.
        const Run run = runTgwatch(env, {argument});
        QCOMPARE(run.exitCode, 0);

        const QByteArray bytes = TestEnvironment::readFile(env.windowsFile(captureName));
        // The page is split off by counting header lines, not by searching for a blank line, so a
        // page that has blank lines of its own, as one row does, comes through whole.
        const Capture capture = splitCapture(bytes);
        QCOMPARE(capture.header.size(), monitor::kCaptureHeaderLines);
        for (const QByteArray &line : capture.header) {
            QVERIFY2(!line.contains('\r') && !line.contains('\n'), line.constData());
            QVERIFY(!line.isEmpty());
        }
        QVERIFY(capture.header[0].contains(argument.toLatin1()));
        QCOMPARE(capture.header[2], "URL: http://" + server.hostAndPort().toLatin1() + "/status.htm");
        QVERIFY2(capture.header[3].contains("200"), capture.header[3].constData());
        QCOMPARE(capture.page, page);

        // What the wizard gets from it is the page itself.
        QCOMPARE(monitor::loadCapture(captureName), monitor::withCrLfLineEnds(page));

        // A run may leave only the capture that belongs to its argument. The environment is new
        // for each row, so the other file could come from nowhere but this run.
        const QString otherCapture =
            captureName == monitor::kOfflineCapture ? monitor::kOnlineCapture : monitor::kOfflineCapture;
        QVERIFY(!QFile::exists(env.windowsFile(otherCapture)));
    }

    void redirectIsFollowed()
    {
        TestEnvironment env;
        LocalHttpServer server;
        // Only the first address redirects; any other target gets the final page. A child that did
        // not follow would keep "moved" as its page, and one that asked for the old address again
        // would be sent round once more and break the count of two requests.
        server.setHandler([](const LocalHttpServer::Request &request) {
            if (request.target == "/status.htm")
                return LocalHttpServer::answer(302, "Found", "moved", {"Location: /cgi/wan.htm"});
            return LocalHttpServer::answer(200, "OK", "wanip:203.0.113.30");
        });
        setLanIp(QStringLiteral("admin:") + QString::fromLatin1(kPassword) + QLatin1Char('@')
                 + server.hostAndPort());
        setStatusSite("status.htm");

        QCOMPARE(runTgwatch(env, {monitor::kOnlineArgument}).exitCode, 0);
        const QList<LocalHttpServer::Request> requests = server.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[1].target, QByteArray("/cgi/wan.htm"));
        // The same router: the credentials go along.
        QVERIFY(headerValue(requests[1].raw, "Authorization").has_value());
        const Capture capture =
            splitCapture(TestEnvironment::readFile(env.windowsFile(monitor::kOnlineCapture)));
        QCOMPARE(capture.page, QByteArray("wanip:203.0.113.30"));
    }

    void passwordIsSentButNeverWritten()
    {
        TestEnvironment env;
        LocalHttpServer server;
        server.setHandler(
            [](const LocalHttpServer::Request &) { return LocalHttpServer::answer(200, "OK", "page"); });
        setLanIp(QStringLiteral("admin:") + QString::fromLatin1(kPassword) + QLatin1Char('@')
                 + server.hostAndPort());

        const Run run = runTgwatch(env, {monitor::kOfflineArgument});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(headerValue(server.requests().value(0).raw, "Authorization").value_or("<none>"),
                 "Basic " + ("admin:" + kPassword).toBase64());
        const QByteArray capture = TestEnvironment::readFile(env.windowsFile(monitor::kOfflineCapture));
        // An empty or absent capture would satisfy the two checks below without proving anything.
        // The user name is kept out of the capture as well as the password.
        QVERIFY(!capture.isEmpty());
        QVERIFY(!capture.contains(kPassword));
        QVERIFY(!capture.contains("admin"));
        QVERIFY(!run.out.contains(kPassword));
        QVERIFY(!run.err.contains(kPassword));
    }

    void failedFetchLeavesTheHeaderLinesOnly_data()
    {
        // <server>: the server's host and port, <refusing>: a port that
        // refuses connections.
        QTest::addColumn<QString>("lanIp");
        // The raw bytes the server sends back. Empty bytes make it close the connection without a
        // reply; in rows that expect no request they are not used at all.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("requests");
        // Has to appear both in the fourth header line and on standard error, so the wizard's user
        // and someone running the program by hand are told the same.
        QTest::addColumn<QByteArray>("reason");

        const QByteArray page = "wanip:203.0.113.30";
        QTest::newRow("connection refused")
            << "admin:<password>@<refusing>" << QByteArray() << 0 << QByteArray("Connection refused");
        QTest::newRow("closed without answer")
            << "admin:<password>@<server>" << QByteArray() << 1 << QByteArray("Empty reply");
        // The 401 and 404 answers carry a page with a plausible address in it. It must not end up
        // in the capture, where it could be taken for a status page.
        QTest::newRow("wrong password")
            << "admin:<password>@<server>" << LocalHttpServer::answer(401, "Unauthorized", page) << 1
            << QByteArray("401 Unauthorized");
        QTest::newRow("no such page")
            << "%20:<password>@<server>" << LocalHttpServer::answer(404, "Not Found", page) << 1
            << QByteArray("404 Not Found");
        // Six requests: the first one and five redirects followed. The sixth answer redirects
        // again and ends the run as a failure.
        QTest::newRow("endless redirects: five followed")
            << "admin:<password>@<server>"
            << LocalHttpServer::answer(302, "Found", page, {"Location: /status.htm"}) << 6
            << QByteArray("redirect");
        QTest::newRow("no LanIP") << QString() << QByteArray() << 0 << QByteArray("LanIP");
        QTest::newRow("blank in the address")
            << "admin:<password>@127.0.0.1 x" << QByteArray() << 0 << QByteArray("URL");
        // The value is split at the "@", and the address part then holds a CR LF. Copied unchanged
        // into the URL line, it would add a fifth header line and push "second" towards the page.
        QTest::newRow("line break in the address stays in its header line")
            << "admin:<password>@<server>\r\nsecond" << QByteArray() << 0 << QByteArray("failed");
        // Split at the first "@", the rest of such a password would pass for
        // part of the address: it is neither fetched nor shown.
        QTest::newRow("password holding @")
            << "admin:<password>@x@<server>" << QByteArray() << 0 << QByteArray("\"@\"");
        // Without its "@" the value is all address: what follows the ":"
        // is no port and may be the password.
        QTest::newRow("credentials without @")
            << "admin:<password>" << QByteArray() << 0 << QByteArray("not a host");
        QTest::newRow("credentials and address without @")
            << "admin:<password><server>" << QByteArray() << 0 << QByteArray("not a host");
        // The connection ends in the middle of a header line, before any blank line. The status
        // already said 200, so the status alone must not make the fetch a success. The next row
        // stops even earlier, after the status line.
        QTest::newRow("cut off inside the header")
            << "admin:<password>@<server>" << QByteArray("HTTP/1.0 200 OK\r\nContent-Type: text/ht") << 1
            << QByteArray("inside its header");
        QTest::newRow("cut off after the status line")
            << "<server>" << QByteArray("HTTP/1.0 200 OK\r\n") << 1 << QByteArray("inside its header");
    }

    void failedFetchLeavesTheHeaderLinesOnly()
    {
        QFETCH(QString, lanIp);
        QFETCH(QByteArray, answer);
        QFETCH(int, requests);
        QFETCH(QByteArray, reason);
        TestEnvironment env;
        LocalHttpServer server;
        server.setHandler([answer](const LocalHttpServer::Request &) { return answer; });
        // Made in the test body so that it lives until the child has finished; the data function
        // can only name it by its placeholder.
        RefusingPort refusing;
        // For the row without a LanIP nothing is written at all, so the child meets a missing
        // value and not an empty one.
        if (!lanIp.isEmpty())
            setLanIp(lanIp.replace(QStringLiteral("<server>"), server.hostAndPort())
                         .replace(QStringLiteral("<refusing>"), refusing.hostAndPort())
                         .replace(QStringLiteral("<password>"), QString::fromLatin1(kPassword)));
        setStatusSite("status.htm");

        const Run run = runTgwatch(env, {monitor::kOnlineArgument});
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(server.requests().size(), requests);

        const QByteArray bytes = TestEnvironment::readFile(env.windowsFile(monitor::kOnlineCapture));
        const Capture capture = splitCapture(bytes);
        QCOMPARE(capture.header.size(), monitor::kCaptureHeaderLines);
        // Failure is told by the header alone. The page stays empty even if the router sent a
        // body, and loadCapture() further down then gives the wizard nothing to work with.
        QCOMPARE(capture.page, QByteArray());
        for (const QByteArray &line : capture.header)
            QVERIFY2(!line.contains('\r') && !line.contains('\n'), line.constData());
        QVERIFY2(capture.header[3].startsWith("Result: failed"), capture.header[3].constData());
        QVERIFY2(capture.header[3].contains(reason), capture.header[3].constData());
        QVERIFY2(run.err.contains(reason), run.err.constData());
        QCOMPARE(monitor::loadCapture(monitor::kOnlineCapture), QByteArray());

        // Searches the whole capture, URL line included. It matters most in the rows with a
        // misplaced or missing "@", where the password lands in what would otherwise be read, and
        // shown, as the address.
        QVERIFY(!bytes.contains(kPassword));
        QVERIFY(!run.out.contains(kPassword));
        QVERIFY(!run.err.contains(kPassword));
    }

    // A router that sends a 20 MB header line: the answer is too large, in
    // the user's language, not the transfer library's "Out of memory".
    void oversizedHeaderLineIsTooLarge()
    {
        TestEnvironment env;
        LocalHttpServer server;
        const QByteArray page = "<html><body>WAN IP Address 203.0.113.30</body></html>";
        // The page itself is small and complete; only the cookie line is huge. So it is the size
        // of the header that has to be judged, not just that of the body.
        server.setHandler([page](const LocalHttpServer::Request &) {
            return LocalHttpServer::answer(
                200, "OK", page, {"Server: httpd", "Set-Cookie: sid=" + QByteArray(20 * 1024 * 1024, 'a')});
        });
        setLanIp(QStringLiteral("admin:") + QString::fromLatin1(kPassword) + QLatin1Char('@')
                 + server.hostAndPort());
        setStatusSite("status.htm");
        const Run run = runTgwatch(env, {monitor::kOnlineArgument});
        QCOMPARE(run.exitCode, 1);
        const Capture capture =
            splitCapture(TestEnvironment::readFile(env.windowsFile(monitor::kOnlineCapture)));
        QCOMPARE(capture.header.size(), monitor::kCaptureHeaderLines);
        // LangText() chooses the language in this process and the child chooses for itself, so
        // both must arrive at the same one. toAnsi() is needed because the capture is written in
        // the ANSI code page.
        const QByteArray expected = toAnsi(LangText(QStringLiteral("the router's answer is too large"),
                                                    QStringLiteral("die Antwort des Routers ist zu groß")));
        QVERIFY2(capture.header[3].startsWith("Result: failed: " + expected), capture.header[3].constData());
        // Standard error uses the locale's encoding, not the capture's. The "ß" of the German text
        // can differ in bytes between the two, hence the way back through a QString.
        QVERIFY2(run.err.contains(fromAnsi(expected).toLocal8Bit()), run.err.constData());
        QVERIFY(!capture.header[3].contains("memory") && !run.err.contains("memory"));
    }

    void lanIpThatIsNotTextIsTheReason()
    {
        TestEnvironment env;
        {
            // The block ends before the child starts because QSettings writes its changes to the
            // file at the latest when it is destroyed. Writing to the file directly allows a value
            // that is not a string, which setLanIp() could not store.
            QSettings raw(env.registryFile(), QSettings::IniFormat);
            raw.setValue(monitor::kLanIpValue, QByteArray("\x01\x02", 2));
        }
        const Run run = runTgwatch(env, {monitor::kOfflineArgument});
        QCOMPARE(run.exitCode, 1);
        const Capture capture =
            splitCapture(TestEnvironment::readFile(env.windowsFile(monitor::kOfflineCapture)));
        QCOMPARE(capture.header.size(), monitor::kCaptureHeaderLines);
        // The reason is this exact text, with the value's name in it, and the status line holds
        // nothing else. No server is needed, as the run ends at the unreadable setting.
        QCOMPARE(capture.header[3],
                 "Result: failed: " + toAnsi(QStringLiteral("Ungültiger Datentyp für 'LanIP'")));
        QCOMPARE(capture.page, QByteArray());
    }

    void wrongArgumentsWriteNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // One argument that is empty, which is not the same as no arguments. The rows after it
        // show that the words are matched whole and with their case, and that two valid words
        // together are still refused.
        QTest::newRow("empty") << QStringList{QString()};
        QTest::newRow("unknown") << QStringList{QStringLiteral("online")};
        QTest::newRow("other case") << QStringList{QStringLiteral("Connected")};
        QTest::newRow("two") << QStringList{monitor::kOnlineArgument, monitor::kOfflineArgument};
    }

    void wrongArgumentsWriteNothing()
    {
        QFETCH(QStringList, arguments);
        TestEnvironment env;
        LocalHttpServer server;
        // A valid address is set on purpose: if the child fetched in spite of its arguments, the
        // request would reach this server and show in the count below.
        setLanIp(server.hostAndPort());

        const Run run = runTgwatch(env, arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains("usage: tgwatch unconnected|connected"), run.err.constData());
        QCOMPARE(server.requests().size(), 0);
        QVERIFY(!QFile::exists(env.windowsFile(monitor::kOfflineCapture)));
        QVERIFY(!QFile::exists(env.windowsFile(monitor::kOnlineCapture)));
    }

    // Asked for help, it tells every way to run it, on standard output, and
    // is content; asked for its version, it names the one Korvelin reads
    // from its executable.
    void helpAndVersion()
    {
        TestEnvironment env;
        const Run help = runTgwatch(env, {QStringLiteral("--help")});
        QCOMPARE(help.exitCode, 0);
        for (const char *mode : {"unconnected|connected", "tgwatch watch", "tgwatch status",
                                 "tgwatch explain", "tgwatch setup", "connect|disconnect"})
            QVERIFY2(help.out.contains(mode), help.out.constData());
        // Help that was asked for is not an error, so standard error stays empty; the usage text
        // for wrong arguments goes there instead.
        QCOMPARE(help.err, QByteArray());

        const Run version = runTgwatch(env, {QStringLiteral("--version")});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QByteArray("tgwatch " KORVELIN_VERSION_STRING "\n"));

        QFile executable(tgwatchPath());
        QVERIFY(executable.open(QIODevice::ReadOnly));
        // Reads the version mark out of the program's bytes without running it. Comparing
        // optionals makes a missing mark fail the test, where dereferencing it would be undefined.
        // Together with the output above, this ties what the program says to what its file
        // carries.
        const std::optional<QList<int>> marked = monitor::monitorBuildVersion(executable.readAll());
        QCOMPARE(marked,
                 std::optional<QList<int>>(QList<int>{KORVELIN_VERSION_MAJOR, KORVELIN_VERSION_MINOR,
                                                      KORVELIN_VERSION_PATCH, KORVELIN_VERSION_TWEAK}));
    }

    void captureThatCannotBeReplacedIsRemoved()
    {
        // A read-only capture of an earlier run is not replaced; it must not
        // pass for this run's either.
        TestEnvironment env;
        LocalHttpServer server;
        setLanIp(server.hostAndPort());
        const QString path = env.windowsFile(monitor::kOfflineCapture);
        // A complete capture with four header lines and an address. Left in place, it would load
        // as a good result of the run that has just failed.
        TestEnvironment::writeFile(path, "1\r\n2\r\n3\r\n4\r\nwanip:198.51.100.7\r\n");
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));

        const Run run = runTgwatch(env, {monitor::kOfflineArgument});
        QCOMPARE(run.exitCode, 3);
        // The message has to name the file it could not replace, compared in the encoding used for
        // file names. That the file can still be removed is no contradiction: on Unix, deleting
        // needs write permission on the directory, not on the file.
        QVERIFY2(run.err.contains(QFile::encodeName(path)), run.err.constData());
        QVERIFY(!QFile::exists(path));
    }
};

KORVELIN_TEST_MAIN(TgwatchTest)
#include "tst_tgwatch.moc"
