#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>

namespace korvelin::testing {

// A tiny HTTP server on 127.0.0.1 and a free port, for tests: it runs on its
// own thread (so a test may block in a child process or a synchronous client
// while it answers), reads each request up to its blank line, records it, and
// answers with whatever the handler returns, then closes the connection.
class LocalHttpServer {
public:
    struct Request {
        QByteArray raw;     // every byte received, request line to blank line
        QByteArray method;
        QByteArray target;  // as on the request line
    };
    // Returns the raw answer bytes. An empty answer closes the connection
    // without sending anything; kNoAnswer keeps it open until the server
    // stops or the client hangs up (a server that never answers).
    using Handler = std::function<QByteArray(const Request &)>;
    static const QByteArray kNoAnswer;

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer &) = delete;
    LocalHttpServer &operator=(const LocalHttpServer &) = delete;

    quint16 port() const { return m_port; }
    // "127.0.0.1:<port>"
    QString hostAndPort() const;

    void setHandler(Handler handler);
    QList<Request> requests() const;
    // Connections held for kNoAnswer that the client closed.
    int hangUps() const { return m_hangUps; }

    // An answer with status line, Content-Length, extra header lines and body.
    static QByteArray answer(int status, const QByteArray &reason, const QByteArray &body,
                             const QList<QByteArray> &headers = {});

private:
    void serve();
    void handle(int connection);

    int m_listener = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_hangUps{0};
    mutable QMutex m_mutex;
    Handler m_handler;
    QList<Request> m_requests;
    std::thread m_thread;
};

} // namespace korvelin::testing
