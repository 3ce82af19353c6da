#pragma once

#include <QByteArray>
#include <chrono>

namespace korvelin {

// A plain HTTP/1.0 client for one request at a time, used synchronously on
// the GUI thread: get() returns when the request has ended and handles
// window messages while it waits, so the window stays responsive.
class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    // Sends "GET <target> HTTP/1.0" with the headers Accept, User-Agent and
    // Host (in this order, nothing else) to the host of the address
    // ("http://host[:port]/target"), follows a "Location" answer a few times,
    // and returns the body of the answer (empty when it has none). Raises
    // PlatformError: the reason text of a status of 400 or more, "can't
    // resolve hostname to IP address", the socket error's description with
    // " (Error #n)", "can't connect: ...", or "HTTP component is busy" when a
    // request is still running.
    QByteArray get(const QByteArray &url);

    bool isBusy() const { return m_busy; }
    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }

private:
    bool m_busy = false;
    std::chrono::milliseconds m_timeLimit{30000};
};

} // namespace korvelin
