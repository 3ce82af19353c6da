#include "platform/http_connection.h"

#include "platform/curl_library.h"
#include "platform/errors.h"
#include "platform/http_answer.h"
#include "platform/socket_error.h"

#include <QCoreApplication>
#include <QTimer>

#include <curl/curl.h>

#include <algorithm>
#include <limits>
#include <cerrno>
#include <mutex>

namespace korvelin::http {

namespace {

// How long one wait lasts before the application's events are handled again.
constexpr int kStepMs = 20;
// Only the first bytes of an answer can hold its header; looking for the
// header's end further on would cost time for nothing.
constexpr qsizetype kMaxHeaderSize = 64 * 1024;

// libcurl, loaded when the first request needs it.
const CurlLibrary &curlApi()
{
    const char *error = nullptr;
    const CurlLibrary *library = curlLibrary(&error);
    if (!library)
        throw PlatformError(QStringLiteral("can't connect: ") + QString::fromLocal8Bit(error));
    return *library;
}

// The GUI thread waits here: let the window repaint and answer clicks (timer
// ticks and other handlers run too) between two short waits.
void handleEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

[[noreturn]] void failConnection(int error)
{
    throw PlatformError(socketErrorText(error));
}

[[noreturn]] void failStart(int error)
{
    throw PlatformError(QStringLiteral("can't connect: ") + socketErrorText(error));
}

// The time limit counts as a connection that timed out, whatever the request
// was doing when it ran out.
[[noreturn]] void failTimeLimit()
{
    failConnection(ETIMEDOUT);
}

long remainingMs(Deadline deadline)
{
    using namespace std::chrono;
    return long(duration_cast<milliseconds>(deadline - steady_clock::now()).count());
}

// errno right after a failed curl_easy_send/recv, which report the socket's
// error only as a curl code.
int lastSocketError(int fallback)
{
    return errno != 0 ? errno : fallback;
}

} // namespace

struct Connection::Curl {
    CURLM *multi = nullptr;
    CURL *easy = nullptr;
    bool added = false;
    curl_socket_t socket = CURL_SOCKET_BAD;

    ~Curl()
    {
        close();
        if (multi)
            curlApi().multi_cleanup(multi);
    }

    // Removing the handle and cleaning it up closes the connection.
    void close()
    {
        if (added)
            curlApi().multi_remove_handle(multi, easy);
        added = false;
        if (easy)
            curlApi().easy_cleanup(easy);
        easy = nullptr;
        socket = CURL_SOCKET_BAD;
    }

    long osError() const
    {
        long error = 0;
        curlApi().easy_getinfo(easy, CURLINFO_OS_ERRNO, &error);
        return error;
    }

    [[noreturn]] void failConnect(CURLcode result) const
    {
        const int error = int(osError());
        switch (result) {
        case CURLE_COULDNT_RESOLVE_HOST:
            throw PlatformError(QStringLiteral("can't resolve hostname to IP address"));
        case CURLE_OPERATION_TIMEDOUT:
            failTimeLimit();
        case CURLE_COULDNT_CONNECT:
            failConnection(error != 0 ? error : ECONNREFUSED);
        // An address that no connection can be made to (bad port, bad host
        // syntax, another scheme): the attempt never starts.
        case CURLE_URL_MALFORMAT:
        case CURLE_BAD_FUNCTION_ARGUMENT:
            failStart(EINVAL);
        case CURLE_UNSUPPORTED_PROTOCOL:
            failStart(EPROTONOSUPPORT);
        case CURLE_OUT_OF_MEMORY:
            failStart(ENOMEM);
        default:
            if (error != 0)
                failConnection(error);
            failStart(EIO);
        }
    }

    // Waits until the socket is ready for the events or a short step has
    // passed, then handles the application's events.
    void waitFor(int events, Deadline deadline) const
    {
        const long remaining = remainingMs(deadline);
        if (remaining <= 0)
            failTimeLimit();
        curl_waitfd fd{socket, static_cast<short>(events), 0};
        curlApi().multi_poll(multi, &fd, 1, int(std::min<long>(remaining, kStepMs)), nullptr);
        handleEvents();
    }
};

Connection::Connection(QByteArrayView authority, Deadline deadline)
    : m_curl(std::make_unique<Curl>()), m_deadline(deadline)
{
    curlApi();  // a library that cannot be loaded fails the request here
    const long remaining = remainingMs(deadline);
    if (remaining <= 0)
        failTimeLimit();

    // Timers fire in any event loop of this thread, a modal box's too.
    if (QCoreApplication::instance()) {
        m_deadlineTimer = std::make_unique<QTimer>();
        m_deadlineTimer->setSingleShot(true);
        m_deadlineTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_deadlineTimer.get(), &QTimer::timeout, [this] { expire(); });
        m_deadlineTimer->start(int(std::min<long>(remaining, std::numeric_limits<int>::max())));
    }

    Curl &curl = *m_curl;
    curl.multi = curlApi().multi_init();
    curl.easy = curlApi().easy_init();
    if (!curl.multi || !curl.easy)
        failStart(ENOMEM);

    // libcurl only resolves and connects; the request is written by send().
    const QByteArray url = "http://" + authority.toByteArray() + '/';
    curlApi().easy_setopt(curl.easy, CURLOPT_URL, url.constData());
    curlApi().easy_setopt(curl.easy, CURLOPT_CONNECT_ONLY, 1L);
    // No proxy, whatever the environment says (http_proxy, no_proxy).
    curlApi().easy_setopt(curl.easy, CURLOPT_PROXY, "");
    curlApi().easy_setopt(curl.easy, CURLOPT_NOPROXY, "*");
    curlApi().easy_setopt(curl.easy, CURLOPT_CONNECTTIMEOUT_MS, remaining);
    curlApi().easy_setopt(curl.easy, CURLOPT_TIMEOUT_MS, remaining);
    curlApi().easy_setopt(curl.easy, CURLOPT_NOSIGNAL, 1L);
    if (curlApi().multi_add_handle(curl.multi, curl.easy) != CURLM_OK)
        failStart(ENOMEM);
    curl.added = true;

    for (;;) {
        int running = 0;
        if (curlApi().multi_perform(curl.multi, &running) != CURLM_OK)
            failStart(ENOMEM);
        int queued = 0;
        while (const CURLMsg *message = curlApi().multi_info_read(curl.multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            if (message->data.result != CURLE_OK)
                curl.failConnect(message->data.result);
            curlApi().easy_getinfo(curl.easy, CURLINFO_ACTIVESOCKET, &curl.socket);
            if (curl.socket == CURL_SOCKET_BAD)
                failConnection(ENOTCONN);
            return;
        }
        const long left = remainingMs(deadline);
        if (left <= 0)
            failTimeLimit();
        curlApi().multi_poll(curl.multi, nullptr, 0, int(std::min<long>(left, kStepMs)), nullptr);
        handleEvents();
        if (m_expired)
            failTimeLimit();
    }
}

Connection::~Connection() = default;

void Connection::expire()
{
    if (m_expired)
        return;
    // An answer that came while a box kept us from reading it counts.
    if (m_receiving && !m_answerComplete && m_curl->easy) {
        try {
            readAvailable();
        } catch (const PlatformError &) {
            // The time limit is what the request is told.
        }
    }
    m_expired = true;
    // The server sees the connection end now, not when the box is closed.
    m_curl->close();
}

void Connection::send(QByteArrayView bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        size_t count = 0;
        errno = 0;
        const CURLcode result = curlApi().easy_send(m_curl->easy, bytes.data() + sent,
                                               size_t(bytes.size() - sent), &count);
        if (result == CURLE_AGAIN) {
            m_curl->waitFor(CURL_WAIT_POLLOUT, m_deadline);
            if (m_expired)
                failTimeLimit();
            continue;
        }
        if (result != CURLE_OK)
            failConnection(lastSocketError(ECONNRESET));
        sent += qsizetype(count);
    }
}

QByteArray Connection::receiveAnswer()
{
    m_receiving = true;
    for (;;) {
        if (m_expired) {
            if (m_answerComplete)
                return m_answer;
            failTimeLimit();
        }
        if (readAvailable() == Received::Complete)
            return m_answer;
        m_curl->waitFor(CURL_WAIT_POLLIN, m_deadline);
    }
}

Connection::Received Connection::readAvailable()
{
    char buffer[16384];
    for (;;) {
        size_t count = 0;
        errno = 0;
        const qsizetype room = kMaxAnswerSize - m_answer.size();
        const CURLcode result = curlApi().easy_recv(m_curl->easy, buffer,
                                                    size_t(std::min<qsizetype>(room, sizeof buffer)), &count);
        if (result == CURLE_AGAIN)
            return Received::More;
        if (result != CURLE_OK)
            failConnection(lastSocketError(ECONNRESET));
        if (count == 0) {
            m_answerComplete = true; // closed by the server
            return Received::Complete;
        }
        m_answer.append(buffer, qsizetype(count));
        if (!m_answerSize && m_answer.size() - qsizetype(count) < kMaxHeaderSize)
            m_answerSize = answerSize(m_answer);
        // A server may keep the connection open after a complete answer;
        // what comes beyond the kept part is not read at all.
        if ((m_answerSize && m_answer.size() >= *m_answerSize) || m_answer.size() >= kMaxAnswerSize) {
            m_answerComplete = true;
            return Received::Complete;
        }
    }
}

} // namespace korvelin::http
