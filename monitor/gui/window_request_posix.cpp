/*
 * Carries a one-line request and a one-line answer over a Unix stream socket between two monitor
 * processes. The listening side is driven by a socket notifier: each activation accepts the
 * waiting callers, checks who they are, reads the request, emits the signal and answers. The
 * asking side connects, writes and blocks until the answer or the timeout. Both share the address,
 * read and write helpers, so path limits and line handling are the same at either end.
 */
#include "monitor/gui/window_request.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace korvelin::monitor {

namespace {

// The line end is part of the match: readLine stops at it and both sides compare the whole line,
// so one cut short counts as no request or no answer.
const QByteArray kShowRequest = "show-status-window\n";
const QByteArray kShownAnswer = "shown\n";
// A caller that connected has its one short line on the way: it is waited
// for this long at most, so a stray connection cannot stall the windows.
constexpr int kRequestWaitMs = 300;

// Reads errno, so it has to run before another call can change it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool addressFor(const QString &path, sockaddr_un *address)
{
    const QByteArray bytes = QFile::encodeName(path);
    // The limit counts encoded bytes, not characters, and >= keeps one byte for the terminating
    // zero that the memset below supplies.
    if (bytes.isEmpty() || size_t(bytes.size()) >= sizeof address->sun_path)
        return false;
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, bytes.constData(), size_t(bytes.size()));
    return true;
}

// Reads until the buffer ends with a line end or the time is up.
QByteArray readLine(int fd, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QByteArray line;
    while (!line.endsWith('\n') && line.size() < 64) {
        // The limit covers the whole line, not each read: with 300 ms, a first piece after 200 ms
        // leaves 100 ms for the rest.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            break;
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Zero means the other side closed; what came so far is returned and fails the caller's
        // comparison.
        if (n <= 0)
            break;
        line.append(buffer, n);
    }
    return line;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Without MSG_NOSIGNAL, a peer that has already hung up would raise SIGPIPE, which by
        // default ends the process.
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

WindowRequestServer::WindowRequestServer(QObject *parent) : QObject(parent)
{
}

WindowRequestServer::~WindowRequestServer()
{
    // A server that never got to listen owns no socket file and must not remove one at that path.
    if (m_fd < 0)
        return;
    // The notifier goes first, so that it never watches a closed descriptor.
    delete m_notifier;
    ::close(m_fd);
    ::unlink(QFile::encodeName(m_path).constData());
}

bool WindowRequestServer::listen(const QString &path)
{
    sockaddr_un address;
    if (!addressFor(path, &address)) {
        m_error = QStringLiteral("path too long for a local socket");
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        m_error = systemError();
        return false;
    }
    ::unlink(address.sun_path);
    // Made the user's only before anyone can connect.
    const mode_t previousMask = ::umask(077);
    // The umask belongs to the whole process, so it is changed for this one call only and put back
    // at once.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::umask(previousMask);
    if (!bound || ::listen(fd, 4) != 0) {
        m_error = systemError();
        ::close(fd);
        return false;
    }
    // Set only after full success: after a failure m_fd stays -1 and the destructor leaves the
    // path alone.
    m_fd = fd;
    m_path = path;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &WindowRequestServer::answerWaitingCallers);
    return true;
}

void WindowRequestServer::answerWaitingCallers()
{
    // The listening socket is non-blocking, so the loop can empty the queue and then end instead
    // of hanging in accept4.
    for (;;) {
        const int caller = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (caller < 0)
            return; // EAGAIN: none waits any more
        ucred peer{};
        socklen_t length = sizeof peer;
        const bool sameUser =
            ::getsockopt(caller, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
        // The user check stands first, so a foreign caller is closed without waiting for its line.
        // Slots connected directly have run by the time the answer is sent.
        if (sameUser && readLine(caller, kRequestWaitMs) == kShowRequest) {
            emit statusWindowRequested();
            writeAll(caller, kShownAnswer);
        }
        ::close(caller);
    }
}

bool requestStatusWindow(const QString &path, int timeoutMs)
{
    sockaddr_un address;
    if (!addressFor(path, &address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool shown = false;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && writeAll(fd, kShowRequest))
        shown = readLine(fd, timeoutMs) == kShownAnswer;
    ::close(fd);
    return shown;
}

} // namespace korvelin::monitor
