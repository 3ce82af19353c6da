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

// What kept the page away, so that the monitor says it in the user's
// language (fetch_failure_text.h) rather than in the transfer library's.
enum class FetchFailure {
    None,
    Refused,        // nothing listens at the router's address and port
    Unreachable,    // no route to the router
    TimedOut,       // no answer within the time limit
    NameNotFound,   // the router's name was not found
    NoAnswer,       // the connection closed without an answer
    TooLarge,       // the page is larger than the limit
    HeaderTooLarge, // a header line of more than 100 KB
    HeaderCut,      // the answer ended inside its header
    HttpStatus,     // the router answered with an error status
    BadAddress,     // the router address cannot be fetched as it is
    Other,          // anything else: `transferError` tells which
};

struct FetchResult {
    bool succeeded = false;
    int status = 0; // the HTTP status, 0 without an answer
    QByteArray page;
    // Why there is no page ("Connection refused", "HTTP/1.1 401
    // Unauthorized", "the page is larger than 4 MB"), in the transfer's own
    // words; never holds the password.
    QByteArray reason;
    FetchFailure failure = FetchFailure::Other;
    int transferError = 0;  // the transfer library's code, for Other
    qsizetype maxBytes = 0; // the limit, for TooLarge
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
    FetchFailure failure = FetchFailure::Other;
};

class RouterTransport {
public:
    virtual ~RouterTransport() = default;
    virtual FetchResult fetch(const FetchRequest &request) = 0;
    virtual TelnetResult telnet(const TelnetRequest &request) = 0;
};

} // namespace korvelin::monitor
