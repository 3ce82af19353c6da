#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// How the monitor engine talks to the router: fetching a page and sending
// telnet keystrokes. The engine calls it on a worker thread, one call at a
// time per object; the monitor program supplies the real one (libcurl and a
// socket), tests their own.
namespace korvelin::monitor {

struct FetchRequest {
    QByteArray url; // http://host[:port]/path, without credentials
    QString user;   // sent only with a password
    QString password;
    int timeLimitMs = 8000; // the whole fetch, connecting included
    qsizetype maxBytes = 4 * 1024 * 1024;
};

struct FetchResult {
    bool succeeded = false;
    int status = 0; // the HTTP status, 0 without an answer
    QByteArray page;
    // Why there is no page ("Connection refused", "HTTP/1.1 401
    // Unauthorized", "the page is larger than 4 MB"); never holds the
    // password.
    QByteArray reason;
};

struct TelnetRequest {
    QString host;
    int port = 23;
    QList<QByteArray> keystrokes; // holds the password: never shown
    int timeLimitMs = 15000;
};

struct TelnetResult {
    bool succeeded = false;
    QByteArray reason;
};

class RouterTransport {
public:
    virtual ~RouterTransport() = default;
    virtual FetchResult fetch(const FetchRequest &request) = 0;
    virtual TelnetResult telnet(const TelnetRequest &request) = 0;
};

} // namespace korvelin::monitor
