#include "platform/http_client.h"

#include "platform/ansi.h"
#include "platform/errors.h"
#include "platform/http_address.h"
#include "platform/http_answer.h"
#include "platform/http_connection.h"
#include "platform/socket_error.h"

#include <QScopeGuard>

#include <cerrno>

namespace korvelin {

namespace {

// "Location" answers followed before the request fails: enough for a moved
// page and a login hop, few enough to end a loop quickly.
constexpr int kMaxRedirects = 5;

// One request and its answer on a connection of its own.
http::Answer exchange(const http::Address &address, http::Deadline deadline)
{
    // A scheme we cannot speak fails like a connection that cannot start.
    if (address.scheme != "http")
        throw PlatformError(QStringLiteral("can't connect: ") + socketErrorText(EPROTONOSUPPORT));
    http::Connection connection(address.authority, deadline);
    connection.send(http::getRequest(address));
    return http::parseAnswer(connection.receiveAnswer());
}

} // namespace

HttpClient::HttpClient() = default;
HttpClient::~HttpClient() = default;

QByteArray HttpClient::get(const QByteArray &url)
{
    // get() handles window messages while it waits, so a second request can
    // only come from a handler that runs inside the first.
    if (m_busy)
        throw PlatformError(QStringLiteral("HTTP component is busy"));
    m_busy = true;
    const auto idle = qScopeGuard([this] { m_busy = false; });

    const http::Deadline deadline = std::chrono::steady_clock::now() + m_timeLimit;
    QByteArray current = url;
    for (int redirects = 0;; ++redirects) {
        const http::Address address = http::parseAddress(current);
        const http::Answer answer = exchange(address, deadline);
        if (answer.status >= 400) {
            throw PlatformError(answer.reason.isEmpty() ? QString::number(answer.status)
                                                        : fromAnsi(answer.reason));
        }
        // Any answer that names another address is only a step on the way,
        // whatever its status; its body is not the answer.
        const QByteArray location = answer.header("Location");
        if (location.isEmpty())
            return answer.body;
        if (redirects == kMaxRedirects)
            throw PlatformError(QStringLiteral("too many redirections (more than %1)").arg(kMaxRedirects));
        current = http::resolveLocation(address, location);
    }
}

} // namespace korvelin
