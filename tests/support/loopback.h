#pragma once

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace korvelin::testing {

// The tests' servers and ports live on 127.0.0.1 only.
inline sockaddr_in loopbackAddress(quint16 port = 0)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

// Binds the socket to a free port of 127.0.0.1 and returns that port.
inline quint16 bindToLoopback(int socket)
{
    sockaddr_in address = loopbackAddress();
    socklen_t length = sizeof address;
    if (::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        qFatal("cannot bind a port on 127.0.0.1");
    return ntohs(address.sin_port);
}

// The same, and listens there with that queue length.
inline quint16 listenOnLoopback(int socket, int backlog)
{
    const quint16 port = bindToLoopback(socket);
    if (::listen(socket, backlog) != 0)
        qFatal("cannot listen on 127.0.0.1");
    return port;
}

} // namespace korvelin::testing
