// How long the HTTP client of the upload waits: its time limit, which holds
// while a message box is open, an answer that is complete although the server
// keeps the connection, and a second request while one is running. Every
// server is on 127.0.0.1.
#include "support/http_requests.h"
#include "support/local_http_server.h"
#include "support/loopback.h"
#include "support/test_main.h"

#include "platform/http_client.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>

using namespace korvelin;
using namespace korvelin::testing;

namespace {

using namespace std::chrono_literals;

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
} // namespace

class HttpWaitingTest : public QObject {
    Q_OBJECT

private slots:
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
        const QByteArray url =
            connects ? urlOf(silent, "/") : "http://127.0.0.1:" + QByteArray::number(full.port()) + "/";
        HttpClient client;
        client.setTimeLimit(1s);
        QCOMPARE(failureOf(client, url), QStringLiteral("Connection timed out (Error #110)"));
        QVERIFY(!client.isBusy());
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
        // The server holds its answer until the box is open: the answer
        // comes while the box is open, and is complete long before the box
        // closes, past the time limit.
        std::atomic<bool> boxIsOpen = false;
        LocalHttpServer server;
        server.setHandler([&boxIsOpen](const LocalHttpServer::Request &) {
            for (int waited = 0; !boxIsOpen && waited < 10000; ++waited)
                QThread::msleep(1);
            return LocalHttpServer::answer(200, "OK", "angekommen");
        });
        HttpClient client;
        client.setTimeLimit(1s);
        // The box opens once the request is out, before the answer is read.
        QTimer box;
        connect(&box, &QTimer::timeout, this, [&] {
            if (server.requests().isEmpty())
                return;
            box.stop();
            boxIsOpen = true;
            QEventLoop modal;
            QTimer::singleShot(1500, &modal, &QEventLoop::quit);
            modal.exec();
        });
        box.start(0);
        QCOMPARE(failureOf(client, urlOf(server, "/")), QStringLiteral("<no failure, body \"angekommen\">"));
        QVERIFY(boxIsOpen);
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
};

KORVELIN_TEST_MAIN(HttpWaitingTest)
#include "tst_http_waiting.moc"
