/*
 * Serves one connection at a time on a single thread: serve() waits for a client, and handle()
 * reads the request, records it, asks the handler and sends the reply. The handler and the
 * recorded requests are shared with the test's thread under a mutex. A pipe sits beside the socket
 * in each poll, so the destructor can end a wait at once.
 */
#include "support/local_http_server.h"

#include "support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtGlobal>

namespace korvelin::testing {

// Compared by value in handle(). The leading control byte keeps it apart from answer(), whose
// bytes start with HTTP/1.0.
const QByteArray LocalHttpServer::kNoAnswer = QByteArrayLiteral("\x01no-answer\x01");

LocalHttpServer::LocalHttpServer()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    m_port = listenOnLoopback(m_listener, 16);

    int wake[2];
    if (::pipe(wake) != 0)
        qFatal("local HTTP server: no pipe");
    m_wakeRead = wake[0];
    m_wakeWrite = wake[1];
    m_handler = [](const Request &) { return answer(200, "OK", "ok"); };
    // Started last, because serve() uses the listener, the pipe and the handler at once.
    m_thread = std::thread([this] { serve(); });
}

LocalHttpServer::~LocalHttpServer()
{
    m_stopping = true;
    // The flag is set before this byte, so a woken poll finds it. The byte is never read, so later
    // polls return at once too.
    const char byte = 0;
    (void)::write(m_wakeWrite, &byte, 1);
    m_thread.join();
    ::close(m_listener);
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
}

QString LocalHttpServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void LocalHttpServer::setHandler(Handler handler)
{
    QMutexLocker lock(&m_mutex);
    m_handler = std::move(handler);
}

QList<LocalHttpServer::Request> LocalHttpServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QByteArray LocalHttpServer::answer(int status, const QByteArray &reason, const QByteArray &body,
                                   const QList<QByteArray> &headers)
{
    QByteArray bytes = "HTTP/1.0 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    for (const QByteArray &header : headers)
        bytes += header + "\r\n";
    bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    return bytes;
}

void LocalHttpServer::serve()
{
    while (!m_stopping) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        if (::poll(fds, 2, -1) <= 0 || m_stopping)
            continue;
        if (fds[0].revents & POLLIN) {
            const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0)
                handle(connection);
        }
    }
}

void LocalHttpServer::handle(int connection)
{
    Request request;
    char buffer[4096];
    while (!request.raw.contains("\r\n\r\n") && !m_stopping) {
        pollfd fds[2] = {{connection, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
        // Five seconds for each wait, not for the whole request. After a break, whatever has
        // arrived is still recorded and passed to the handler, with an empty method and target if
        // nothing came.
        if (::poll(fds, 2, 5000) <= 0 || !(fds[0].revents & POLLIN))
            break;
        const ssize_t n = ::read(connection, buffer, sizeof buffer);
        if (n <= 0)
            break;
        request.raw.append(buffer, n);
    }
    const QByteArray requestLine = request.raw.left(request.raw.indexOf("\r\n"));
    const QList<QByteArray> parts = requestLine.split(' ');
    request.method = parts.value(0);
    request.target = parts.value(1);

    Handler handler;
    {
        QMutexLocker lock(&m_mutex);
        m_requests.append(request);
        handler = m_handler;
    }
    // Called on a copy and without the lock, so a handler may itself call setHandler() or
    // requests() without a deadlock.
    const QByteArray reply = handler(request);
    if (reply == kNoAnswer) {
        // Hold the connection open until the server is stopped or the
        // client hangs up.
        while (!m_stopping) {
            pollfd fds[2] = {{m_wakeRead, POLLIN, 0}, {connection, POLLIN, 0}};
            ::poll(fds, 2, 100);
            if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                // Readable may just mean more request bytes, which are dropped; only end of stream
                // or an error counts as a hang-up.
                if (::read(connection, buffer, sizeof buffer) <= 0) {
                    ++m_hangUps;
                    break;
                }
            }
        }
    } else {
        qsizetype sent = 0;
        while (sent < reply.size()) {
            // send() may take only part of a large reply, hence the loop. MSG_NOSIGNAL turns a
            // vanished client into an error instead of a SIGPIPE that would end the test process.
            const ssize_t n = ::send(connection, reply.constData() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
    }
    ::shutdown(connection, SHUT_RDWR);
    ::close(connection);
}

} // namespace korvelin::testing
