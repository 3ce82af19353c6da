#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <chrono>
#include <memory>
#include <optional>

class QTimer;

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
//
// A handler that runs inside a wait may open a modal box, whose own event
// loop keeps this wait from going on until the box closes. The deadline
// holds all the same: a timer closes the connection when it passes (keeping
// an answer that had arrived complete by then), and the wait fails or
// returns as soon as it goes on.
class Connection {
public:
    // Connects to "host[:port]" (port 80 when none is given).
    Connection(QByteArrayView authority, Deadline deadline);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void send(QByteArrayView bytes);
    // Everything the server sends until it closes the connection, until the
    // answer's Content-Length is complete, or until kMaxAnswerSize bytes have
    // come (the rest is not read).
    QByteArray receiveAnswer();

    // What is kept of an answer, header included: far more than the upload
    // server's short replies, and little enough that an endless answer costs
    // neither time nor memory.
    static constexpr qsizetype kMaxAnswerSize = 64 * 1024;

private:
    enum class Received { More, Complete };
    // Reads what has arrived without waiting.
    Received readAvailable();
    // The deadline has passed (perhaps while a box held up the wait).
    void expire();

    struct Curl;
    std::unique_ptr<Curl> m_curl;
    Deadline m_deadline;
    std::unique_ptr<QTimer> m_deadlineTimer;
    bool m_receiving = false;
    bool m_expired = false;
    bool m_answerComplete = false;
    QByteArray m_answer;
    std::optional<qsizetype> m_answerSize;
};

} // namespace korvelin::http
