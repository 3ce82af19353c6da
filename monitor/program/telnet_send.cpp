/*
 * Types prepared keystrokes into a telnet session over a plain socket. sendKeystrokes() gets a
 * connected descriptor from connectWithin() and hands it to a Connection, which closes it on every
 * way out. Before each piece settle() reads the router's output and throws it away, except that
 * answerOptions() picks out telnet commands and turns down offered options. Failures come back as
 * a reason and a FetchFailure in the outcome.
 */
#include "telnet_send.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tgwatch {

namespace {

constexpr unsigned char kIac = 255;
constexpr unsigned char kDont = 254;
constexpr unsigned char kDo = 253;
constexpr unsigned char kWont = 252;
constexpr unsigned char kWill = 251;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;
// The router has said what it has to say when it stays quiet this long.
constexpr int kQuietMs = 300;

// Owns the descriptor, hence no copies: a second owner would close it twice. The clock starts in
// the constructor and keeps running across all settle() and send() calls.
class Connection {
public:
    Connection(int fd, int timeLimitMs) : m_fd(fd), m_limit(timeLimitMs) { m_clock.start(); }
    ~Connection() { ::close(m_fd); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Clamped at zero because poll() takes a negative timeout as waiting forever.
    int left() const { return std::max(0, m_limit - int(m_clock.elapsed())); }

    // Reads until the router is quiet; answers option offers with a refusal.
    bool settle()
    {
        while (true) {
            pollfd p{m_fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, std::min(kQuietMs, left()));
            // Zero means quiet for kQuietMs or out of time, whichever came first: with 120 ms left
            // the wait is 120 ms, not 300. Both return true, so the caller has to look at left()
            // itself.
            if (ready == 0)
                return true;
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            unsigned char buffer[1024];
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return got == 0; // the router closed: done (an "exit" does that)
            if (!answerOptions(buffer, size_t(got)))
                return false;
            // Each arrival restarts the quiet wait, so a router that never stops talking would
            // otherwise keep the loop going past the limit.
            if (left() == 0)
                return true;
        }
    }

    bool send(QByteArrayView bytes)
    {
        while (!bytes.isEmpty()) {
            // A send may take only part of the bytes; the loop goes on with the rest. MSG_NOSIGNAL
            // turns a closed connection into an error return instead of a SIGPIPE that would end
            // the process.
            const ssize_t sent = ::send(m_fd, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            bytes = bytes.sliced(sent);
        }
        return true;
    }

private:
    bool answerOptions(const unsigned char *data, size_t size)
    {
        // The state lives in members, so a command cut in two between reads goes on with the next
        // buffer.
        for (size_t i = 0; i < size; ++i) {
            if (m_state == State::Iac) {
                if (data[i] == kDo || data[i] == kDont || data[i] == kWill || data[i] == kWont) {
                    m_verb = data[i];
                    m_state = State::Option;
                } else if (data[i] == kSb) {
                    m_state = State::Sub;
                } else {
                    m_state = State::Text;
                }
            } else if (m_state == State::Option) {
                m_state = State::Text;
                // DO is answered with WONT and WILL with DONT: 255 253 1 gets 255 252 1. DONT and
                // WONT leave the refusal at 0 and get no reply, which keeps the two sides from
                // answering each other endlessly.
                const unsigned char refusal = m_verb == kDo ? kWont : m_verb == kWill ? kDont : 0;
                if (refusal != 0) {
                    const char answer[3] = {char(kIac), char(refusal), char(data[i])};
                    if (!send(QByteArrayView(answer, 3)))
                        return false;
                }
            } else if (m_state == State::Sub) {
                if (data[i] == kIac)
                    m_state = State::SubIac;
            } else if (m_state == State::SubIac) {
                m_state = data[i] == kSe ? State::Text : State::Sub;
            } else if (data[i] == kIac) {
                m_state = State::Iac;
            }
        }
        return true;
    }

    enum class State { Text, Iac, Option, Sub, SubIac };
    int m_fd;
    int m_limit;
    QElapsedTimer m_clock;
    State m_state = State::Text;
    unsigned char m_verb = 0;
};

using korvelin::monitor::FetchFailure;

FetchFailure connectFailure(int error)
{
    if (error == ECONNREFUSED)
        return FetchFailure::Refused;
    if (error == 0 || error == ETIMEDOUT)
        return FetchFailure::TimedOut;
    return FetchFailure::Unreachable;
}

int connectWithin(const QString &host, int port, int timeLimitMs, QByteArray *reason, FetchFailure *failure)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray service = QByteArray::number(port);
    const int lookup = ::getaddrinfo(host.toLatin1().constData(), service.constData(), &hints, &found);
    if (lookup != 0) {
        *reason = "cannot resolve the router address: " + QByteArray(::gai_strerror(lookup));
        *failure = FetchFailure::NameNotFound;
        return -1;
    }
    int fd = -1;
    for (const addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        // Non-blocking, so connect() can return at once with EINPROGRESS and poll() can bound the
        // wait.
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
            *reason = "cannot connect: " + QByteArray(std::strerror(errno));
            *failure = connectFailure(errno);
            ::close(fd);
            fd = -1;
            continue;
        }
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        // Writable only means that the attempt is over; SO_ERROR says whether it worked.
        if (::poll(&p, 1, timeLimitMs) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0
            || error != 0) {
            *reason = "cannot connect: " + QByteArray(error ? std::strerror(error) : "no answer in time");
            *failure = connectFailure(error);
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    // Back to blocking: send() treats EAGAIN as a failure, so it must wait for room in the socket
    // buffer instead.
    if (fd >= 0)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

TelnetOutcome sendKeystrokes(const QString &host, int port, const QList<QByteArray> &keystrokes,
                             int timeLimitMs)
{
    TelnetOutcome outcome;
    const int fd = connectWithin(host, port, timeLimitMs, &outcome.reason, &outcome.failure);
    if (fd < 0)
        return outcome;
    Connection connection(fd, timeLimitMs);
    for (const QByteArray &piece : keystrokes) {
        if (!connection.settle() || !connection.send(piece)) {
            outcome.reason = "the connection to the router broke off";
            outcome.failure = FetchFailure::NoAnswer;
            return outcome;
        }
        if (connection.left() == 0) {
            outcome.reason = "the router did not finish in time";
            outcome.failure = FetchFailure::TimedOut;
            return outcome;
        }
    }
    // The result is not used: every piece is sent by now, and a router that hangs up after the
    // last one still counts as a success.
    connection.settle();
    outcome.succeeded = true;
    return outcome;
}

} // namespace tgwatch
