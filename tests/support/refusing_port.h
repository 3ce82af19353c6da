#pragma once

#include "support/loopback.h"

#include <QString>

#include <sys/socket.h>
#include <unistd.h>

namespace korvelin::testing {

// A port of 127.0.0.1 that refuses connections for as long as the object
// lives: bound, so no other program takes it, but not listening.
class RefusingPort {
public:
    RefusingPort()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_port = bindToLoopback(m_socket);
    }
    ~RefusingPort() { ::close(m_socket); }
    RefusingPort(const RefusingPort &) = delete;
    RefusingPort &operator=(const RefusingPort &) = delete;

    quint16 port() const { return m_port; }
    QString hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

private:
    int m_socket = -1;
    quint16 m_port = 0;
};

} // namespace korvelin::testing
