// The HTTP client of the upload: the request on the wire byte for byte, the
// answer text, "Location" answers, and the failure texts the error box shows.
// Every server is on 127.0.0.1; the one name lookup runs where it cannot
// leave the machine.
#include "support/local_http_server.h"
#include "support/loopback.h"
#include "support/refusing_port.h"
#include "support/test_main.h"

#include "platform/errors.h"
#include "platform/http_address.h"
#include "platform/http_answer.h"
#include "platform/http_client.h"
#include "platform/http_connection.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

using namespace korvelin;
using korvelin::testing::LocalHttpServer;

using korvelin::testing::RefusingPort;
using korvelin::testing::listenOnLoopback;
using korvelin::testing::loopbackAddress;

namespace {

using namespace std::chrono_literals;

const QByteArray kHeaders =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
    "User-Agent: Mozilla/3.0 (compatible)\r\n"
    "Host: 127.0.0.1\r\n"
    "\r\n";

// Set in the child that runs the name lookup in a network namespace.
constexpr char kIsolatedChild[] = "KORVELIN_TEST_ISOLATED_NETWORK";

QByteArray urlOf(const LocalHttpServer &server, QByteArrayView target)
{
    return "http://" + server.hostAndPort().toLatin1() + target.toByteArray();
}

// The failure text of a request, or what it returned when it did not fail.
QString failureOf(HttpClient &client, const QByteArray &url)
{
    try {
        const QByteArray body = client.get(url);
        return QStringLiteral("<no failure, body \"%1\">").arg(QString::fromLatin1(body));
    } catch (const PlatformError &error) {
        return error.message();
    }
}

QByteArray rawAnswerHandler(const QByteArray &answer, const LocalHttpServer::Request &)
{
    return answer;
}

// A listening port whose queue of not yet accepted connections is full, so
// the kernel drops a new connection's first packet and connecting never
// completes.
class FullPort {
public:
    FullPort()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_port = listenOnLoopback(m_listener, 0);
        const sockaddr_in address = loopbackAddress(m_port);
        for (int &filler : m_fillers) {
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        }
    }
    ~FullPort()
    {
        for (const int filler : m_fillers)
            ::close(filler);
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    int m_fillers[2] = {-1, -1};
    quint16 m_port = 0;
};

// A server on 127.0.0.1 served by this thread's event loop: it answers the
// first request and then keeps the connection open.
class KeepingServer {
public:
    explicit KeepingServer(QByteArray answer) : m_answer(std::move(answer))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        m_port = listenOnLoopback(m_listener, 4);
        m_accepting = std::make_unique<QSocketNotifier>(m_listener, QSocketNotifier::Read);
        QObject::connect(m_accepting.get(), &QSocketNotifier::activated, [this] { accept(); });
    }
    ~KeepingServer()
    {
        m_reading.reset();
        m_accepting.reset();
        if (m_connection >= 0)
            ::close(m_connection);
        ::close(m_listener);
    }
    quint16 port() const { return m_port; }

private:
    void accept()
    {
        if (m_connection >= 0)
            return;
        m_connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (m_connection < 0)
            return;
        m_reading = std::make_unique<QSocketNotifier>(m_connection, QSocketNotifier::Read);
        QObject::connect(m_reading.get(), &QSocketNotifier::activated, [this] { read(); });
    }
    void read()
    {
        char buffer[4096];
        const ssize_t count = ::read(m_connection, buffer, sizeof buffer);
        if (count <= 0) {
            m_reading->setEnabled(false);
            return;
        }
        m_request.append(buffer, count);
        if (m_request.endsWith("\r\n\r\n"))
            (void)::send(m_connection, m_answer.constData(), m_answer.size(), MSG_NOSIGNAL);
    }

    QByteArray m_answer;
    QByteArray m_request;
    int m_listener = -1;
    int m_connection = -1;
    quint16 m_port = 0;
    std::unique_ptr<QSocketNotifier> m_accepting;
    std::unique_ptr<QSocketNotifier> m_reading;
};

// True when this process sees no network interface but the loopback one,
// so that a name lookup cannot reach any name server.
bool networkIsIsolated()
{
    QFile devices(QStringLiteral("/proc/self/net/dev"));
    if (!devices.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = devices.readAll().split('\n');
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QByteArray name = lines[i].split(':').value(0).trimmed();
        if (!name.isEmpty() && name != "lo")
            return false;
    }
    return true;
}

// Sets an environment variable for the guard's lifetime.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_previous(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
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

class HttpClientTest : public QObject {
    Q_OBJECT

private slots:
    void requestIsSentByteForByte()
    {
        LocalHttpServer server;
        HttpClient client;
        client.get(urlOf(server, "/download/sendini.php4?Ini=%5BTest+%31%5D%5CnBrand%3DABC&Mail=a+b&c@d.de"));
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
        QTest::newRow("line break") << QByteArray("/a\r\nX-Extra: 1") << QByteArray("/a%0D%0AX-Extra:%201");
        QTest::newRow("high byte") << QByteArray("/j\xF6rg") << QByteArray("/j%F6rg");
        QTest::newRow("already escaped") << QByteArray("/a%20b+c&d") << QByteArray("/a%20b+c&d");
        QTest::newRow("no target") << QByteArray("") << QByteArray("/");
        QTest::newRow("query only") << QByteArray("?x=1") << QByteArray("/?x=1");
    }

    void targetNeverBreaksTheRequestLine()
    {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, sent);
        LocalHttpServer server;
        HttpClient client;
        client.get(urlOf(server, target));
        QCOMPARE(server.requests().value(0).raw, "GET " + sent + " HTTP/1.0\r\n" + kHeaders);
    }

    void answerText_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("body with Content-Length")
            << LocalHttpServer::answer(200, "OK", "Danke!") << QByteArray("Danke!");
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
        QTest::newRow("closed before Content-Length")
            << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nhalb") << QByteArray("halb");
        QTest::newRow("status of 399 is no failure")
            << LocalHttpServer::answer(399, "Odd", "trotzdem") << QByteArray("trotzdem");
        QTest::newRow("Windows-1252 bytes stay bytes")
            << LocalHttpServer::answer(200, "OK", "Gr\xFC\xDF" "e") << QByteArray("Gr\xFC\xDF" "e");
        QTest::newRow("no status line: all body") << QByteArray("danke") << QByteArray("danke");
    }

    void answerText()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, body);
        LocalHttpServer server;
        server.setHandler([answer](const LocalHttpServer::Request &r) { return rawAnswerHandler(answer, r); });
        HttpClient client;
        QCOMPARE(client.get(urlOf(server, "/")), body);
    }

    void bodyOfManyPiecesIsKeptWhole()
    {
        // Several reads' worth, within what is kept of an answer.
        QByteArray body;
        for (int i = 0; body.size() < http::Connection::kMaxAnswerSize - 100; ++i)
            body += QByteArray::number(i) + ' ';
        LocalHttpServer server;
        server.setHandler([body](const LocalHttpServer::Request &) {
            return LocalHttpServer::answer(200, "OK", body);
        });
        HttpClient client;
        const QByteArray received = client.get(urlOf(server, "/"));
        QCOMPARE(received.size(), body.size());
        QVERIFY(received == body);
    }

    void longAnswerKeepsItsFirstPart_data()
    {
        QTest::addColumn<QByteArray>("header");
        QByteArray body;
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
        QCOMPARE(received.size(), http::Connection::kMaxAnswerSize - header.size());
        QVERIFY(received == body.left(received.size()));
    }

    void timeLimitHoldsWhileABoxIsOpen()
    {
        LocalHttpServer silent;
        silent.setHandler([](const LocalHttpServer::Request &) { return LocalHttpServer::kNoAnswer; });
        HttpClient client;
        client.setTimeLimit(1s);

        // Once the server holds the request, a handler inside the wait opens
        // a modal box (here its event loop) that the user leaves open far
        // beyond the time limit.
        bool boxWasOpen = false;
        bool hungUpWhileOpen = false;
        QTimer box;
        connect(&box, &QTimer::timeout, this, [&] {
            if (silent.requests().isEmpty())
                return;
            box.stop();
            boxWasOpen = true;
            QEventLoop modal;
            QTimer watch;
            connect(&watch, &QTimer::timeout, &modal, [&] {
                if (silent.hangUps() > 0) {
                    hungUpWhileOpen = true;
                    modal.quit();
                }
            });
            watch.start(20);
            QTimer::singleShot(20000, &modal, &QEventLoop::quit);
            modal.exec();
        });
        box.start(0);

        QCOMPARE(failureOf(client, urlOf(silent, "/")), QStringLiteral("Connection timed out (Error #110)"));
        QVERIFY(boxWasOpen);
        // The connection ended at the time limit, while the box was open.
        QVERIFY(hungUpWhileOpen);
        QVERIFY(!client.isBusy());
    }

    void answerThatCameWhileABoxWasOpenCounts()
    {
        LocalHttpServer server;
        server.setHandler([](const LocalHttpServer::Request &) {
            return LocalHttpServer::answer(200, "OK", "angekommen");
        });
        HttpClient client;
        client.setTimeLimit(1s);
        // The box opens once the request is out, before the answer is read,
        // and stays open past the time limit; the answer was complete long
        // before.
        bool boxWasOpen = false;
        QTimer box;
        connect(&box, &QTimer::timeout, this, [&] {
            if (server.requests().isEmpty())
                return;
            box.stop();
            boxWasOpen = true;
            QEventLoop modal;
            QTimer::singleShot(1500, &modal, &QEventLoop::quit);
            modal.exec();
        });
        box.start(0);
        QCOMPARE(failureOf(client, urlOf(server, "/")), QStringLiteral("<no failure, body \"angekommen\">"));
        QVERIFY(boxWasOpen);
    }

    void completeAnswerEndsTheRequestWhileTheServerKeepsTheConnection()
    {
        // Served from this thread: the client handles events while it waits.
        KeepingServer server("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhallo");
        HttpClient client;
        // Only a guard: without the Content-Length rule the request would
        // end with the time limit's failure instead of the body.
        client.setTimeLimit(10s);
        QCOMPARE(failureOf(client, "http://127.0.0.1:" + QByteArray::number(server.port()) + "/"),
                 QStringLiteral("<no failure, body \"hallo\">"));
    }

    void statusOf400AndAboveFailsWithTheReason_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("failure");
        QTest::newRow("404") << LocalHttpServer::answer(404, "Not Found", "<html>weg</html>")
                             << QStringLiteral("Not Found");
        QTest::newRow("400") << LocalHttpServer::answer(400, "Bad Request", "") << QStringLiteral("Bad Request");
        QTest::newRow("503 without body")
            << QByteArray("HTTP/1.1 503 Service Unavailable\r\n\r\n") << QStringLiteral("Service Unavailable");
        QTest::newRow("reason in Windows-1252")
            << LocalHttpServer::answer(403, "Zugriff verweigert f\xFCr Sie", "") << QStringLiteral("Zugriff verweigert für Sie");
        QTest::newRow("no reason: the code") << QByteArray("HTTP/1.0 500\r\n\r\n") << QStringLiteral("500");
        // A failing status ends the request even when it names another address.
        QTest::newRow("404 with Location")
            << LocalHttpServer::answer(404, "Not Found", "", {"Location: /anderswo"}) << QStringLiteral("Not Found");
    }

    void statusOf400AndAboveFailsWithTheReason()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, failure);
        LocalHttpServer server;
        server.setHandler([answer](const LocalHttpServer::Request &r) { return rawAnswerHandler(answer, r); });
        HttpClient client;
        QCOMPARE(failureOf(client, urlOf(server, "/")), failure);
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(!client.isBusy());
    }

    void locationIsFollowedOnTheSameServer()
    {
        LocalHttpServer server;
        server.setHandler([](const LocalHttpServer::Request &request) {
            if (request.target.startsWith("/download/"))
                return LocalHttpServer::answer(302, "Found", "moved", {"Location: ../neu/sendini.php4?x=1"});
            return LocalHttpServer::answer(200, "OK", "angekommen");
        });
        HttpClient client;
        QCOMPARE(client.get(urlOf(server, "/download/sendini.php4?Ini=a")), QByteArray("angekommen"));
        const QList<LocalHttpServer::Request> requests = server.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[1].raw, "GET /neu/sendini.php4?x=1 HTTP/1.0\r\n" + kHeaders);
    }

    void locationToAnotherServer()
    {
        LocalHttpServer target;
        target.setHandler([](const LocalHttpServer::Request &) {
            return LocalHttpServer::answer(200, "OK", "dort");
        });
        LocalHttpServer first;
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
        server.setHandler([](const LocalHttpServer::Request &) {
            return LocalHttpServer::answer(302, "Found", "", {"Location: /nochmal"});
        });
        HttpClient client;
        QCOMPARE(failureOf(client, urlOf(server, "/")), QStringLiteral("too many redirections (more than 5)"));
        // The first request and five repetitions, then it gives up.
        QCOMPARE(server.requests().size(), 6);
        QVERIFY(!client.isBusy());
    }

    void noProxyIsUsed()
    {
        LocalHttpServer proxy;
        LocalHttpServer server;
        const QByteArray proxyUrl = urlOf(proxy, "");
        const ScopedEnvironment httpProxy("http_proxy", proxyUrl);
        const ScopedEnvironment allProxy("ALL_PROXY", proxyUrl);
        HttpClient client;
        client.get(urlOf(server, "/"));
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(proxy.requests().isEmpty());
    }

    void refusedConnection()
    {
        const RefusingPort port;
        HttpClient client;
        QCOMPARE(failureOf(client, "http://127.0.0.1:" + QByteArray::number(port.port()) + "/x"),
                 QStringLiteral("Connection refused (Error #111)"));
        QVERIFY(!client.isBusy());
    }

    void connectionThatCannotStart_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QString>("failure");
        QTest::newRow("port out of range") << QByteArray("http://127.0.0.1:99999/")
                                           << QStringLiteral("can't connect: Invalid argument (Error #22)");
        QTest::newRow("another scheme") << QByteArray("https://127.0.0.1/")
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
        if (networkIsIsolated()) {
            HttpClient client;
            QCOMPARE(failureOf(client, "http://upload.korvelin.invalid/download/sendini.php4"),
                     QStringLiteral("can't resolve hostname to IP address"));
            return;
        }
        if (qEnvironmentVariableIsSet(kIsolatedChild))
            QFAIL("the network namespace still has network interfaces");

        // A lookup here could reach a name server; run this test again in a
        // network namespace of its own, where it cannot.
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kIsolatedChild), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral("unshare"),
                    {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--net"),
                     QCoreApplication::applicationFilePath(), QStringLiteral("unresolvableHost")});
        if (!child.waitForStarted())
            QSKIP("needs unshare (util-linux) to test without a name server");
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
        if (!output.contains("Totals:"))
            QSKIP(qPrintable(QStringLiteral("no network namespace available: ") + QString::fromLocal8Bit(output.trimmed())));
        if (child.exitCode() != 0)
            qWarning("%s", output.constData());
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(output.contains("PASS   : HttpClientTest::unresolvableHost()"));
    }

    void timeLimit_data()
    {
        QTest::addColumn<bool>("connects");
        QTest::newRow("server never answers") << true;
        QTest::newRow("connection never completes") << false;
    }

    void timeLimit()
    {
        QFETCH(bool, connects);
        LocalHttpServer silent;
        silent.setHandler([](const LocalHttpServer::Request &) { return LocalHttpServer::kNoAnswer; });
        const FullPort full;
        const QByteArray url = connects ? urlOf(silent, "/")
                                        : "http://127.0.0.1:" + QByteArray::number(full.port()) + "/";
        HttpClient client;
        client.setTimeLimit(1s);
        QCOMPARE(failureOf(client, url), QStringLiteral("Connection timed out (Error #110)"));
        QVERIFY(!client.isBusy());
    }

    void secondRequestWhileBusyFails()
    {
        auto server = std::make_unique<LocalHttpServer>();
        server->setHandler([](const LocalHttpServer::Request &) { return LocalHttpServer::kNoAnswer; });
        const QByteArray url = urlOf(*server, "/erste");
        LocalHttpServer other;
        HttpClient client;

        // Runs inside the first request's wait, once the server holds it.
        QString secondFailure;
        bool wasBusy = false;
        QTimer second;
        connect(&second, &QTimer::timeout, this, [&] {
            if (server->requests().isEmpty())
                return;
            second.stop();
            wasBusy = client.isBusy();
            secondFailure = failureOf(client, urlOf(other, "/zweite"));
            server.reset(); // closes the first request's connection
        });
        second.start(0);

        QCOMPARE(failureOf(client, url), QStringLiteral("<no failure, body \"\">"));
        QVERIFY(wasBusy);
        QCOMPARE(secondFailure, QStringLiteral("HTTP component is busy"));
        QVERIFY(other.requests().isEmpty());
        QVERIFY(!client.isBusy());
        // Idle again: the next request goes through.
        QCOMPARE(client.get(urlOf(other, "/dritte")), QByteArray("ok"));
    }

    // The plain parts the client is made of.

    void parseAnswer_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("full answer")
            << QByteArray("HTTP/1.0 302 Found\r\nlocation:  /x \r\nContent-Length: 3\r\n\r\nabc")
            << 302 << QByteArray("Found") << QByteArray("/x") << QByteArray("abc");
        QTest::newRow("reason with blanks")
            << QByteArray("HTTP/1.1 404 Not  Found here\r\n\r\n") << 404 << QByteArray("Not  Found here")
            << QByteArray() << QByteArray();
        QTest::newRow("cut inside the header")
            << QByteArray("HTTP/1.0 200 OK\r\nContent-Le") << 200 << QByteArray("OK") << QByteArray() << QByteArray();
        QTest::newRow("nothing") << QByteArray() << 0 << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("four-digit status is no status line")
            << QByteArray("HTTP/1.0 2000 OK\r\n\r\nx") << 0 << QByteArray() << QByteArray()
            << QByteArray("HTTP/1.0 2000 OK\r\n\r\nx");
        QTest::newRow("Content-Length not a number")
            << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: -1\r\n\r\nabc") << 200 << QByteArray("OK")
            << QByteArray() << QByteArray("abc");
        QTest::newRow("Content-Length beyond any size")
            << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\nabc") << 200
            << QByteArray("OK") << QByteArray() << QByteArray("abc");
        // Found by fuzzing: the code 000 was taken for "no status line", so
        // the whole answer became the body while answerSize() had used its
        // Content-Length.
        QTest::newRow("status 000 is still a status line")
            << QByteArray("HTTP/1.0 000 Odd\r\nContent-Length: 2\r\n\r\nokNOT") << 0 << QByteArray("Odd")
            << QByteArray() << QByteArray("ok");
        QTest::newRow("line without colon is skipped")
            << QByteArray("HTTP/1.0 200 OK\r\nGarbage\r\nLocation: /y\r\n\r\n") << 200 << QByteArray("OK")
            << QByteArray("/y") << QByteArray();
    }

    void parseAnswer()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        QFETCH(QByteArray, reason);
        QFETCH(QByteArray, location);
        QFETCH(QByteArray, body);
        const http::Answer answer = http::parseAnswer(bytes);
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.reason, reason);
        QCOMPARE(answer.header("Location"), location);
        QCOMPARE(answer.body, body);
    }

    void answerSize_data()
    {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<qsizetype>("size"); // -1: until the server closes
        QTest::newRow("header with Content-Length")
            << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nab") << qsizetype(42);
        QTest::newRow("Content-Length 0") << QByteArray("HTTP/1.0 200 OK\nContent-Length: 0\n\n") << qsizetype(35);
        QTest::newRow("header not complete") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n") << qsizetype(-1);
        QTest::newRow("no Content-Length") << QByteArray("HTTP/1.0 200 OK\r\n\r\nab") << qsizetype(-1);
        QTest::newRow("no status line") << QByteArray("Content-Length: 1\r\n\r\n") << qsizetype(-1);
        QTest::newRow("status 000") << QByteArray("HTTP/1.0 000 Odd\r\nContent-Length: 2\r\n\r\n") << qsizetype(41);
    }

    void answerSize()
    {
        QFETCH(QByteArray, received);
        QFETCH(qsizetype, size);
        QCOMPARE(http::answerSize(received).value_or(-1), size);
    }

    void parseAddress_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("scheme");
        QTest::addColumn<QByteArray>("authority");
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("plain") << QByteArray("http://h.example/a/b?c=d") << QByteArray("http")
                               << QByteArray("h.example") << QByteArray("h.example") << QByteArray("/a/b?c=d");
        QTest::newRow("port") << QByteArray("HTTP://h:8080") << QByteArray("http") << QByteArray("h:8080")
                              << QByteArray("h") << QByteArray("/");
        QTest::newRow("@ in the query is no user")
            << QByteArray("http://h/x?Mail=a@b.de") << QByteArray("http") << QByteArray("h") << QByteArray("h")
            << QByteArray("/x?Mail=a@b.de");
        QTest::newRow("query right after the host")
            << QByteArray("http://h?Mail=a@b.de") << QByteArray("http") << QByteArray("h") << QByteArray("h")
            << QByteArray("/?Mail=a@b.de");
        QTest::newRow("user left out") << QByteArray("http://u:p@h:81/x") << QByteArray("http")
                                       << QByteArray("h:81") << QByteArray("h") << QByteArray("/x");
        QTest::newRow("IPv6") << QByteArray("http://[::1]:81/x") << QByteArray("http") << QByteArray("[::1]:81")
                              << QByteArray("[::1]") << QByteArray("/x");
        QTest::newRow("no scheme") << QByteArray("h/x") << QByteArray("http") << QByteArray("h")
                                   << QByteArray("h") << QByteArray("/x");
    }

    void parseAddress()
    {
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, scheme);
        QFETCH(QByteArray, authority);
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, target);
        const http::Address address = http::parseAddress(url);
        QCOMPARE(address.scheme, scheme);
        QCOMPARE(address.authority, authority);
        QCOMPARE(address.host, host);
        QCOMPARE(address.target, target);
    }

    void resolveLocation_data()
    {
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QByteArray>("resolved");
        // Seen from http://h:81/dir/page?q=1
        QTest::newRow("absolute") << QByteArray("http://other/x") << QByteArray("http://other/x");
        QTest::newRow("scheme-relative") << QByteArray("//other:82/z") << QByteArray("http://other:82/z");
        QTest::newRow("path-absolute") << QByteArray("/abs?x=1") << QByteArray("http://h:81/abs?x=1");
        QTest::newRow("relative") << QByteArray("rel") << QByteArray("http://h:81/dir/rel");
        QTest::newRow("parent") << QByteArray("../up") << QByteArray("http://h:81/up");
        QTest::newRow("above the root") << QByteArray("../../../top") << QByteArray("http://h:81/top");
        QTest::newRow("query only") << QByteArray("?q=2") << QByteArray("http://h:81/dir/page?q=2");
        QTest::newRow("fragment dropped") << QByteArray("./same#teil") << QByteArray("http://h:81/dir/same");
        QTest::newRow("dot directory") << QByteArray("sub/.") << QByteArray("http://h:81/dir/sub/");
    }

    void resolveLocation()
    {
        QFETCH(QByteArray, location);
        QFETCH(QByteArray, resolved);
        const http::Address current = http::parseAddress("http://h:81/dir/page?q=1");
        QCOMPARE(http::resolveLocation(current, location), resolved);
    }
};

KORVELIN_TEST_MAIN(HttpClientTest)
#include "tst_http_client.moc"
