#pragma once

#include "lan_address.h"

#include <QByteArray>
#include <QByteArrayView>

namespace tgwatch {

// One fetch of the router's status page and what it gave. Nothing in it
// holds the password, so all of it may be written and printed.
struct StatusFetch {
    QByteArray shownUrl;    // what was fetched, without any credentials
    bool succeeded = false;
    QByteArray result;      // the final status line, or why there is no page
    QByteArray page;        // the body exactly as received; empty on failure
};

// Fetches http://<address>/<statusSite> (one "/" between them, none added
// when the status page begins with one), with basic authentication when the
// access holds a password. No proxy, a time limit, a few redirects at most.
// A status of 400 or more counts as a failure: an error page is not the
// status page, and an address on it must not pass for the router's.
StatusFetch fetchStatusPage(const RouterAccess &access, QByteArrayView statusSite);

} // namespace tgwatch
