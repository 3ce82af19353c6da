#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <chrono>
#include <memory>

namespace korvelin::http {

using Deadline = std::chrono::steady_clock::time_point;

// One TCP connection for one request, resolved and opened by libcurl (no
// proxy) and then written and read byte for byte by us, because libcurl's own
// HTTP layer orders the header lines its own way.
//
// Every wait handles the application's pending events in short steps, so the
// window stays responsive while the GUI thread waits here. Failures raise
// PlatformError with the client's texts; reaching the deadline counts as a
// connection that timed out.
class Connection {
public:
    // Connects to "host[:port]" (port 80 when none is given).
    Connection(QByteArrayView authority, Deadline deadline);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void send(QByteArrayView bytes);
    // Everything the server sends until it closes the connection, or until
    // the answer's Content-Length is complete.
    QByteArray receiveAnswer();

    // An answer is not allowed to grow beyond this; reading stops there.
    static constexpr qsizetype kMaxAnswerSize = 16 * 1024 * 1024;

private:
    struct Curl;
    std::unique_ptr<Curl> m_curl;
    Deadline m_deadline;
};

} // namespace korvelin::http
