// The HTTP client of the upload: the request on the wire byte for byte, the
// answer text, "Location" answers, and the failure texts the error box shows.
// Every server is on 127.0.0.1; the one name lookup runs where it cannot
// leave the machine. How long the client waits is in tst_http_waiting, the
// parts it parses with in tst_http_messages.
#include "support/http_requests.h"
#include "support/local_http_server.h"
#include "support/refusing_port.h"
#include "support/test_main.h"

#include "platform/http_client.h"
#include "platform/http_connection.h"

#include <QFile>
#include <QProcess>

using namespace korvelin;
using namespace korvelin::testing;

namespace {

// Whatever follows the request line, up to the blank line that ends the header. Tests append it to
// the expected request line and compare whole requests, so one added, dropped or reordered header
// fails them. The Host line carries no port.
const QByteArray kHeaders = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
                            "User-Agent: Mozilla/3.0 (compatible)\r\n"
                            "Host: 127.0.0.1\r\n"
                            "\r\n";

// Set in the child that runs the name lookup in a network namespace.
constexpr char kIsolatedChild[] = "KORVELIN_TEST_ISOLATED_NETWORK";

// Ignores the request and hands the bytes over as they are, so a row can hold an answer without a
// status line, or one that is cut short.
QByteArray rawAnswerHandler(const QByteArray &answer, const LocalHttpServer::Request &)
{
    return answer;
}

// True when this process sees no network interface but the loopback one,
// so that a name lookup cannot reach any name server.
bool networkIsIsolated()
{
    QFile devices(QStringLiteral("/proc/self/net/dev"));
    // An unreadable table counts as not isolated, so the lookup is never run here on a mere
    // assumption.
    if (!devices.open(QIODevice::ReadOnly))
        return false;
    // Read in one go, since files under /proc report a size of 0 and can't be measured beforehand.
    const QList<QByteArray> lines = devices.readAll().split('\n');
    // The first two lines are the table's headings; interfaces start at index 2.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // A line such as "    lo: 1234 ..." gives "lo". The newline at the end of the file leaves
        // an empty last piece, which the next check passes over.
        const QByteArray name = lines[i].split(':').value(0).trimmed();
        if (!name.isEmpty() && name != "lo")
            return false;
    }
    return true;
}

// Sets an environment variable for the guard's lifetime.
class ScopedEnvironment {
public:
    // The old value is read in the initializers, before the body overwrites it. Only the pointer
    // to the name is kept, so the name must outlive the guard, as a string literal does.
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_previous(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        // qgetenv() returns an empty array both for an unset and for an empty variable. The flag
        // tells them apart, so a variable that was unset is removed again and not left behind
        // empty.
        if (m_had)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_previous;
};
} // namespace

// The tests share no members: servers and clients are locals of the test that needs them, so one
// test's requests never count in another. A slot ending in _data fills the rows for the slot of
// the same name.
class HttpClientTest : public QObject {
    Q_OBJECT

private slots:
    void requestIsSentByteForByte()
    {
        LocalHttpServer server;
        HttpClient client;
        // The target mixes forms that a URL class might normalise: %31 is an escaped "1", "+" and
        // "@" stand unescaped, and %5C is a backslash. All must arrive exactly as written.
        client.get(urlOf(server, "/download/sendini.php4?Ini=%5BTest+%31%5D%5CnBrand%3DABC&Mail=a+b&c@d.de"));
        // The count comes first because QCOMPARE leaves the test on a mismatch, so first() is
        // never called on an empty list.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().raw,
                 "GET /download/sendini.php4?Ini=%5BTest+%31%5D%5CnBrand%3DABC&Mail=a+b&c@d.de HTTP/1.0\r\n"
                     + kHeaders);
    }

    void targetNeverBreaksTheRequestLine_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("blank") << QByteArray("/a b") << QByteArray("/a%20b");
        // If CR and LF went out raw, the server would read "X-Extra: 1" as a header line of its
        // own. Escaped, they stay in the target, and the blank after the colon becomes %20.
        QTest::newRow("line break") << QByteArray("/a\r\nX-Extra: 1") << QByteArray("/a%0D%0AX-Extra:%201");
        // The single byte F6 becomes %F6; it is not converted to UTF-8 first, which would give
        // %C3%B6.
        QTest::newRow("high byte") << QByteArray("/j\xF6rg") << QByteArray("/j%F6rg");
        // A percent sign is left alone, so %20 does not turn into %2520.
        QTest::newRow("already escaped") << QByteArray("/a%20b+c&d") << QByteArray("/a%20b+c&d");
        QTest::newRow("no target") << QByteArray("") << QByteArray("/");
        // A target without a path gets the root slash in front, and its query is kept.
        QTest::newRow("query only") << QByteArray("?x=1") << QByteArray("/?x=1");
    }

    void targetNeverBreaksTheRequestLine()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, sent);
        LocalHttpServer server;
        HttpClient client;
        client.get(urlOf(server, target));
        // value(0) yields a default request if none arrived, so the comparison fails instead of
        // reading past the end of the list.
        QCOMPARE(server.requests().value(0).raw, "GET " + sent + " HTTP/1.0\r\n" + kHeaders);
    }

    void answerText_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("body with Content-Length")
            << LocalHttpServer::answer(200, "OK", "Danke!") << QByteArray("Danke!");
        // Only the first blank line divides header from body; the line break inside the body has
        // to survive. Without a Content-Length the end of the connection ends the body.
        QTest::newRow("body until the server closes")
            << QByteArray("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nDanke\r\nund tschuess")
            << QByteArray("Danke\r\nund tschuess");
        QTest::newRow("Content-Length 0") << LocalHttpServer::answer(200, "OK", "") << QByteArray();
        QTest::newRow("no body, no Content-Length") << QByteArray("HTTP/1.0 200 OK\r\n\r\n") << QByteArray();
        QTest::newRow("server sends nothing") << QByteArray() << QByteArray();
        QTest::newRow("HTTP/1.1 and LF line ends")
            << QByteArray("HTTP/1.1 200 OK\nContent-Length: 2\n\nja") << QByteArray("ja");
        QTest::newRow("more than Content-Length")
            << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\njaNEIN") << QByteArray("ja");
        // A connection closed early is no failure: the 4 bytes that came are returned although 10
        // were announced.
        QTest::newRow("closed before Content-Length")
            << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nhalb") << QByteArray("halb");
        // 399 is the last status that counts as success; the failure rows further down start at
        // 400.
        QTest::newRow("status of 399 is no failure")
            << LocalHttpServer::answer(399, "Odd", "trotzdem") << QByteArray("trotzdem");
        // The literal is split before the "e" because that is a hex digit too: "\xDFe" would be
        // read as one escape.
        QTest::newRow("Windows-1252 bytes stay bytes") << LocalHttpServer::answer(200, "OK",
                                                                                  "Gr\xFC\xDF"
                                                                                  "e")
                                                       << QByteArray("Gr\xFC\xDF"
                                                                     "e");
        QTest::newRow("no status line: all body") << QByteArray("danke") << QByteArray("danke");
    }

    void answerText()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, body);
        LocalHttpServer server;
        server.setHandler(
            [answer](const LocalHttpServer::Request &r) { return rawAnswerHandler(answer, r); });
        HttpClient client;
        QCOMPARE(client.get(urlOf(server, "/")), body);
    }

    void bodyOfManyPiecesIsKeptWhole()
    {
        // Several reads' worth, within what is kept of an answer.
        QByteArray body;
        // The counting numbers make stretches of the body differ, so a lost or swapped piece
        // shows. The limit covers the header too: the loop's last step adds at most 11 bytes,
        // which leaves at least 90 for the header.
        for (int i = 0; body.size() < http::Connection::kMaxAnswerSize - 100; ++i)
            body += QByteArray::number(i) + ' ';
        LocalHttpServer server;
        server.setHandler(
            [body](const LocalHttpServer::Request &) { return LocalHttpServer::answer(200, "OK", body); });
        HttpClient client;
        const QByteArray received = client.get(urlOf(server, "/"));
        QCOMPARE(received.size(), body.size());
        QVERIFY(received == body);
    }

    void longAnswerKeepsItsFirstPart_data()
    {
        QTest::addColumn<QByteArray>("header");
        QByteArray body;
        // Needed here just for its length in the Content-Length row. The test builds the body
        // again with the same loop, so both loops must stay alike.
        for (int i = 0; body.size() < 20 * 1024 * 1024; ++i)
            body += QByteArray::number(i) + ' ';
        QTest::newRow("20 MB with Content-Length")
            << "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        QTest::newRow("20 MB until the server closes") << QByteArray("HTTP/1.0 200 OK\r\n\r\n");
        QTest::newRow("no status line") << QByteArray();
    }

    void longAnswerKeepsItsFirstPart()
    {
        QFETCH(QByteArray, header);
        QByteArray body;
        for (int i = 0; body.size() < 20 * 1024 * 1024; ++i)
            body += QByteArray::number(i) + ' ';
        LocalHttpServer server;
        server.setHandler([answer = header + body](const LocalHttpServer::Request &) { return answer; });
        HttpClient client;
        const QByteArray received = client.get(urlOf(server, "/"));
        // The limit counts header and body together. The 19 bytes of "HTTP/1.0 200 OK" with its
        // two line ends leave 19 fewer for the body; without a header the body gets the full
        // limit. The 20 MB must stay above the limit for this to hold.
        QCOMPARE(received.size(), http::Connection::kMaxAnswerSize - header.size());
        QVERIFY(received == body.left(received.size()));
    }

    void statusOf400AndAboveFailsWithTheReason_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("failure");
        // The failure text is the reason from the status line; the HTML body does not appear in
        // it.
        QTest::newRow("404") << LocalHttpServer::answer(404, "Not Found", "<html>weg</html>")
                             << QStringLiteral("Not Found");
        QTest::newRow("400") << LocalHttpServer::answer(400, "Bad Request", "")
                             << QStringLiteral("Bad Request");
        QTest::newRow("503 without body") << QByteArray("HTTP/1.1 503 Service Unavailable\r\n\r\n")
                                          << QStringLiteral("Service Unavailable");
        // The byte FC has to come out as "ü"; read as UTF-8 it would be invalid.
        QTest::newRow("reason in Windows-1252")
            << LocalHttpServer::answer(403, "Zugriff verweigert f\xFCr Sie", "")
            << QStringLiteral("Zugriff verweigert für Sie");
        QTest::newRow("no reason: the code") << QByteArray("HTTP/1.0 500\r\n\r\n") << QStringLiteral("500");
        // A failing status ends the request even when it names another address.
        QTest::newRow("404 with Location")
            << LocalHttpServer::answer(404, "Not Found", "", {"Location: /anderswo"})
            << QStringLiteral("Not Found");
    }

    void statusOf400AndAboveFailsWithTheReason()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, failure);
        LocalHttpServer server;
        server.setHandler(
            [answer](const LocalHttpServer::Request &r) { return rawAnswerHandler(answer, r); });
        HttpClient client;
        // For a request that succeeds, failureOf() returns a text of the form "<no failure, body
        // ...>", so a wrongly accepted status shows up here as a mismatch.
        QCOMPARE(failureOf(client, urlOf(server, "/")), failure);
        // One request means that the failure was neither retried nor, in the row with a Location,
        // followed to /anderswo.
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(!client.isBusy());
    }

    void locationIsFollowedOnTheSameServer()
    {
        LocalHttpServer server;
        server.setHandler([](const LocalHttpServer::Request &request) {
            // Resolved against /download/sendini.php4, "../neu/sendini.php4?x=1" leaves the
            // directory and gives /neu/sendini.php4?x=1. That no longer starts with /download/, so
            // the second request gets the 200.
            if (request.target.startsWith("/download/"))
                return LocalHttpServer::answer(302, "Found", "moved", {"Location: ../neu/sendini.php4?x=1"});
            return LocalHttpServer::answer(200, "OK", "angekommen");
        });
        HttpClient client;
        QCOMPARE(client.get(urlOf(server, "/download/sendini.php4?Ini=a")), QByteArray("angekommen"));
        const QList<LocalHttpServer::Request> requests = server.requests();
        QCOMPARE(requests.size(), 2);
        // The query "Ini=a" of the first address is gone, as the Location brings its own, and the
        // headers are sent again unchanged.
        QCOMPARE(requests[1].raw, "GET /neu/sendini.php4?x=1 HTTP/1.0\r\n" + kHeaders);
    }

    void locationToAnotherServer()
    {
        LocalHttpServer target;
        target.setHandler(
            [](const LocalHttpServer::Request &) { return LocalHttpServer::answer(200, "OK", "dort"); });
        LocalHttpServer first;
        // This server has to exist before the redirecting one is set up, because its address goes
        // into the answer. The "@" in the query must not be taken for the end of a user name.
        const QByteArray elsewhere = "Location: " + urlOf(target, "/ziel?Mail=a@b.de");
        first.setHandler([elsewhere](const LocalHttpServer::Request &) {
            return LocalHttpServer::answer(301, "Moved Permanently", "", {elsewhere});
        });
        HttpClient client;
        QCOMPARE(client.get(urlOf(first, "/")), QByteArray("dort"));
        QCOMPARE(target.requests().value(0).raw, "GET /ziel?Mail=a@b.de HTTP/1.0\r\n" + kHeaders);
    }

    void redirectLoopFails()
    {
        LocalHttpServer server;
        // From the second request on, /nochmal leads to itself, so only the client's own count can
        // end the loop.
        server.setHandler([](const LocalHttpServer::Request &) {
            return LocalHttpServer::answer(302, "Found", "", {"Location: /nochmal"});
        });
        HttpClient client;
        QCOMPARE(failureOf(client, urlOf(server, "/")),
                 QStringLiteral("too many redirections (more than 5)"));
        // The first request and five repetitions, then it gives up.
        QCOMPARE(server.requests().size(), 6);
        QVERIFY(!client.isBusy());
    }

    void noProxyIsUsed()
    {
        LocalHttpServer proxy;
        LocalHttpServer server;
        const QByteArray proxyUrl = urlOf(proxy, "");
        // Both variables are set before the client exists and point to a server that would record
        // a request sent through it. They are restored when the test ends, even if a check fails.
        const ScopedEnvironment httpProxy("http_proxy", proxyUrl);
        const ScopedEnvironment allProxy("ALL_PROXY", proxyUrl);
        HttpClient client;
        client.get(urlOf(server, "/"));
        // Both checks are needed: the request reached its server directly, and the proxy saw
        // nothing.
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(proxy.requests().isEmpty());
    }

    void refusedConnection()
    {
        const RefusingPort port;
        HttpClient client;
        // 111 is ECONNREFUSED on Linux; the failure is the system's text with the error number
        // behind it.
        QCOMPARE(failureOf(client, "http://127.0.0.1:" + QByteArray::number(port.port()) + "/x"),
                 QStringLiteral("Connection refused (Error #111)"));
        QVERIFY(!client.isBusy());
    }

    void connectionThatCannotStart_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QString>("failure");
        // 99999 is above 65535, the highest port, and gives EINVAL (22). The prefix "can't
        // connect:" sets such failures apart from a connection that was tried and refused.
        QTest::newRow("port out of range") << QByteArray("http://127.0.0.1:99999/")
                                           << QStringLiteral("can't connect: Invalid argument (Error #22)");
        QTest::newRow("another scheme")
            << QByteArray("https://127.0.0.1/")
            << QStringLiteral("can't connect: Protocol not supported (Error #93)");
    }

    void connectionThatCannotStart()
    {
        QFETCH(QByteArray, url);
        QFETCH(QString, failure);
        HttpClient client;
        QCOMPARE(failureOf(client, url), failure);
    }

    void unresolvableHost()
    {
        // True in the child started below, and also on a machine that has just the loopback
        // interface; there the lookup runs right away. Names under .invalid are reserved and never
        // resolve.
        if (networkIsIsolated()) {
            HttpClient client;
            QCOMPARE(failureOf(client, "http://upload.korvelin.invalid/download/sendini.php4"),
                     QStringLiteral("can't resolve hostname to IP address"));
            return;
        }
        // Stops a recursion: without this mark a child that still saw other interfaces would start
        // a child of its own, and so on.
        if (qEnvironmentVariableIsSet(kIsolatedChild))
            QFAIL("the network namespace still has network interfaces");

        // A lookup here could reach a name server; run this test again in a
        // network namespace of its own, where it cannot.
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kIsolatedChild), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        // The user namespace with a mapped root lets an ordinary user create the network
        // namespace, which starts with nothing but a loopback interface. The last argument limits
        // the child to this one test.
        child.start(QStringLiteral("unshare"),
                    {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--net"),
                     QCoreApplication::applicationFilePath(), QStringLiteral("unresolvableHost")});
        if (!child.waitForStarted())
            QSKIP("needs unshare (util-linux) to test without a name server");
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
        // Qt Test prints "Totals:" at the end of a run. If it is missing, the test program did not
        // run to its end, for instance because the system forbids namespaces, and the test is
        // skipped with the output as the reason.
        if (!output.contains("Totals:"))
            QSKIP(qPrintable(QStringLiteral("no network namespace available: ")
                             + QString::fromLocal8Bit(output.trimmed())));
        if (child.exitCode() != 0)
            qWarning("%s", output.constData());
        QCOMPARE(child.exitCode(), 0);
        // An exit code of 0 is not enough, since a skipped test gives it too. The line holds the
        // class and slot names, so renaming either means changing it here, and the slot name in
        // the arguments above.
        QVERIFY(output.contains("PASS   : HttpClientTest::unresolvableHost()"));
    }
};

// Q_OBJECT is used in a .cpp file, so the code moc generates for the class has to be included
// below it.
KORVELIN_TEST_MAIN(HttpClientTest)
#include "tst_http_client.moc"
