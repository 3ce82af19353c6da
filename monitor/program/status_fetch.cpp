#include "status_fetch.h"

#include "monitor/fetch_failure_text.h"
#include "platform/ansi.h"
#include "platform/http_address.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace tgwatch {

namespace {

constexpr long kMaxRedirects = 5;

struct Transfer {
    QByteArray page;
    QByteArray statusLine;
    bool tooLarge = false;
    // The blank line that ends the last answer's header was seen: without
    // it the answer was cut off and there is no page, however libcurl ends.
    bool headerComplete = false;
    // Far above any router's status page; stops a server that never ends.
    qsizetype maxPageBytes = 0;
};

QByteArray sizeText(qsizetype bytes)
{
    if (bytes % (1024 * 1024) == 0)
        return QByteArray::number(bytes / (1024 * 1024)) + " MB";
    if (bytes % 1024 == 0)
        return QByteArray::number(bytes / 1024) + " KB";
    return QByteArray::number(bytes) + " bytes";
}

size_t receiveBody(char *data, size_t size, size_t count, void *userData)
{
    auto *transfer = static_cast<Transfer *>(userData);
    const size_t bytes = size * count;
    if (transfer->page.size() + qsizetype(bytes) > transfer->maxPageBytes) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->page.append(data, qsizetype(bytes));
    return bytes;
}

// The reason text of the status line is only seen here. After redirects the
// last status line is the one of the page that was kept.
size_t receiveHeader(char *data, size_t size, size_t count, void *userData)
{
    auto *transfer = static_cast<Transfer *>(userData);
    const size_t bytes = size * count;
    const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
    if (line.startsWith("HTTP/")) {
        transfer->statusLine = line;
        transfer->headerComplete = false;
    } else if (line.isEmpty()) {
        transfer->headerComplete = true;
    }
    return bytes;
}

QByteArray statusPageUrl(const QString &address, QByteArrayView statusSite)
{
    QByteArray url = "http://" + korvelin::toAnsi(address);
    if (!statusSite.startsWith('/'))
        url += '/';
    // A path with blanks or non-ASCII bytes is encoded as a browser would,
    // or libcurl refuses the URL.
    url += korvelin::http::percentEncodedPath(statusSite);
    return url;
}

using korvelin::monitor::FetchFailure;

StatusFetch failure(QByteArray shownUrl, QByteArray reason, FetchFailure kind = FetchFailure::Other,
                    int transferError = 0)
{
    StatusFetch fetch;
    fetch.shownUrl = std::move(shownUrl);
    fetch.result = "failed: " + reason;
    fetch.failure = kind;
    fetch.transferError = transferError;
    return fetch;
}

// The kind of a failed transfer, from libcurl's code and the system's.
FetchFailure failureOf(CURLcode code, long systemError)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return FetchFailure::NameNotFound;
    case CURLE_OPERATION_TIMEDOUT: return FetchFailure::TimedOut;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE: return FetchFailure::NoAnswer;
    case CURLE_COULDNT_CONNECT:
        if (systemError == ECONNREFUSED)
            return FetchFailure::Refused;
        if (systemError == ETIMEDOUT)
            return FetchFailure::TimedOut;
        return FetchFailure::Unreachable;
    default: return FetchFailure::Other;
    }
}

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

} // namespace

StatusFetch fetchStatusPage(const RouterAccess &access, QByteArrayView statusSite)
{
    if (access.address.isEmpty())
        return failure("-", "no router address in the registry value LanIP", FetchFailure::BadAddress);
    // The stored access is split at its first "@", so an address that still
    // holds one carries the tail of a password that held an "@". It is
    // neither fetched (the URL would read it as a user name) nor shown.
    if (access.address.contains(QLatin1Char('@')))
        return failure("-",
                       "the router address in LanIP holds \"@\" "
                       "(a password with \"@\" cannot be stored there)",
                       FetchFailure::BadAddress);
    // Anything after a ":" but a port number may be a password written
    // without its "@" ("admin:secret"): neither fetched nor shown.
    if (!tgwatch::isHostAndPort(access.address))
        return failure("-",
                       "the router address in LanIP is not a host with an optional port "
                       "(user name and password need \"@\" before the address)",
                       FetchFailure::BadAddress);

    return fetchUrl(statusPageUrl(access.address, statusSite), access, FetchLimits());
}

StatusFetch fetchUrl(const QByteArray &url, const RouterAccess &access, const FetchLimits &limits)
{
    CurlHandle curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        return failure(url, "libcurl could not be initialised");

    Transfer transfer;
    transfer.maxPageBytes = limits.maxPageBytes;
    char errorText[CURL_ERROR_SIZE] = {};
    CURL *handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, limits.protocols);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // The router is on the local network; a proxy from the environment would
    // fetch someone else's page or none.
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, limits.timeLimitMs);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                     std::min(limits.connectTimeLimitMs, limits.timeLimitMs));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "tgwatch");
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &receiveBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &receiveHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);

    // Credentials go through their own options, never into the URL, so that
    // no error text or effective URL can carry them. libcurl sends them to
    // the first host only, not to another host a redirect points to.
    const QByteArray user = korvelin::toAnsi(access.user);
    const QByteArray password = korvelin::toAnsi(access.password);
    if (access.hasCredentials()) {
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(handle, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password.constData());
    }

    const CURLcode code = curl_easy_perform(handle);
    if (transfer.tooLarge)
        return failure(url, "the page is larger than " + sizeText(limits.maxPageBytes),
                       FetchFailure::TooLarge);
    // libcurl reports its own limits on an answer (a header line over
    // 100 KB, a header over 300 KB) as "Out of memory", which is neither
    // what happened nor in the user's language.
    if (code == CURLE_OUT_OF_MEMORY) {
        korvelin::monitor::FetchResult tooLarge;
        tooLarge.failure = FetchFailure::HeaderTooLarge;
        return failure(url, korvelin::toAnsi(korvelin::monitor::fetchFailureText(tooLarge)),
                       FetchFailure::HeaderTooLarge);
    }
    if (code != CURLE_OK) {
        QByteArray detail = std::strlen(errorText) > 0 ? QByteArray(errorText).trimmed()
                                                       : QByteArray(curl_easy_strerror(code));
        // libcurl's own words ("Couldn't connect to server") hide the
        // system's reason, which tells a user more ("Connection refused").
        long systemError = 0;
        curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &systemError);
        if (systemError != 0)
            detail += " (" + QByteArray(std::strerror(int(systemError))) + ')';
        return failure(url, detail, failureOf(code, systemError), int(code));
    }

    if (!transfer.headerComplete)
        return failure(url, "the answer ended inside its header", FetchFailure::HeaderCut);

    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    const QByteArray statusLine =
        transfer.statusLine.isEmpty() ? "HTTP " + QByteArray::number(status) : transfer.statusLine;
    if (status >= 400) {
        StatusFetch refused = failure(url, statusLine, FetchFailure::HttpStatus);
        refused.status = status;
        return refused;
    }

    StatusFetch fetch;
    fetch.shownUrl = url;
    fetch.succeeded = true;
    fetch.status = status;
    fetch.result = statusLine;
    fetch.page = std::move(transfer.page);
    return fetch;
}

} // namespace tgwatch
