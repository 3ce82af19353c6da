#pragma once

#include "monitor/router_transport.h"

#include "lan_address.h"

#include <QByteArray>
#include <QByteArrayView>

namespace tgwatch {

// One fetch of the router's status page and what it gave. Nothing in it
// holds the password, so all of it may be written and printed.
struct StatusFetch {
    QByteArray shownUrl; // what was fetched, without any credentials
    bool succeeded = false;
    long status = 0;   // the final HTTP status; 0 without an answer
    QByteArray result; // the final status line, or why there is no page
    QByteArray page;   // the body exactly as received; empty on failure
    korvelin::monitor::FetchFailure failure = korvelin::monitor::FetchFailure::None;
    int transferError = 0; // libcurl's code where failure is Other
};

// Fetches http://<address>/<statusSite> (one "/" between them, none added
// when the status page begins with one), with basic authentication when the
// access holds a password. No proxy, a time limit, a few redirects at most.
// A status of 400 or more counts as a failure: an error page is not the
// status page, and an address on it must not pass for the router's.
StatusFetch fetchStatusPage(const RouterAccess &access, QByteArrayView statusSite);

// How long a fetch may take and how much of the answer is kept. The monitor
// polls with tighter limits than a capture, which waits for a slow router.
struct FetchLimits {
    long timeLimitMs = 15000;
    long connectTimeLimitMs = 10000;
    qsizetype maxPageBytes = 64 * 1024 * 1024;
    const char *protocols = "http"; // of the address itself; redirects may also go to https
};

// Fetches one address (no credentials in it) with the access's user name
// and password when it holds a password, within the limits; the same rules
// as fetchStatusPage otherwise.
StatusFetch fetchUrl(const QByteArray &url, const RouterAccess &access, const FetchLimits &limits);

} // namespace tgwatch
