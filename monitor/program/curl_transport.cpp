/*
 * Adapts the engine's transport interface to this program's own senders. Each call copies the
 * request into the sender's parameters, waits for the outcome and copies it back field by field;
 * the class adds no data of its own.
 */
#include "curl_transport.h"

#include "status_fetch.h"
#include "telnet_send.h"

namespace tgwatch {

korvelin::monitor::FetchResult CurlTransport::fetch(const korvelin::monitor::FetchRequest &request)
{
    FetchLimits limits;
    limits.timeLimitMs = request.timeLimitMs;
    // Connecting may use up the whole time limit of the request; it has no shorter limit of its
    // own.
    limits.connectTimeLimitMs = request.timeLimitMs;
    limits.maxPageBytes = request.maxBytes;
    limits.protocols = request.url.startsWith("https:") ? "https" : "http";
    RouterAccess access;
    access.user = request.user;
    access.password = request.password;
    const StatusFetch fetched = fetchUrl(request.url, access, limits);

    korvelin::monitor::FetchResult result;
    result.succeeded = fetched.succeeded;
    result.status = int(fetched.status);
    result.page = fetched.page;
    // The prefix is 8 characters long: "failed: timed out" becomes "timed out", and a result
    // without it passes unchanged.
    result.reason = fetched.result.startsWith("failed: ") ? fetched.result.mid(8) : fetched.result;
    result.failure = fetched.failure;
    result.transferError = fetched.transferError;
    result.maxBytes = request.maxBytes;
    return result;
}

korvelin::monitor::TelnetResult CurlTransport::telnet(const korvelin::monitor::TelnetRequest &request)
{
    const TelnetOutcome outcome =
        sendKeystrokes(request.host, request.port, request.keystrokes, request.timeLimitMs);
    return {outcome.succeeded, outcome.reason, outcome.failure};
}

} // namespace tgwatch
