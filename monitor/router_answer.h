#pragma once

#include "monitor/line_state.h"

#include <QByteArray>
#include <QString>

// The router's own answer about the line: asked on the local network by
// UPnP-IGD (WANIPConnection / WANPPPConnection: GetStatusInfo,
// GetExternalIPAddress) and, where no internet gateway answers that way, by
// NAT-PMP. No login, no status page. The monitor uses it as a second source
// beside the page (`[Monitor] Source`); the wizard asks it when a page
// cannot be learned.
//
// Nothing goes beyond the router: the search is sent only on an interface
// with a private address, with a multicast TTL of 1; a device whose
// description or control address lies outside the private ranges is not
// asked; NAT-PMP is sent only to a default gateway with a private address.
//
// Every step is bounded in time and memory: the library calls run in a
// short-lived child process that is killed at the deadline (an answer that
// never ends, a huge one, a crash of the parser), so one ask takes at most
// about discoveryMs + answerMs + natPmpMs.
namespace korvelin::monitor {

enum class RouterProtocol { None, UpnpIgd, NatPmp };

// "upnp-igd", "nat-pmp", "none".
QByteArray routerProtocolWord(RouterProtocol protocol);

// An internet gateway found before: asked again directly, without a search,
// and searched for anew when that fails.
struct RememberedIgd {
    QByteArray descriptionUrl;
    QByteArray controlUrl;
    QByteArray serviceType;
    bool isEmpty() const { return controlUrl.isEmpty() || serviceType.isEmpty(); }
};

struct RouterAnswerOptions {
    int discoveryMs = 2000; // how long the search waits for answers
    int answerMs = 3000;    // the gateway's description and its answers after that
    int natPmpMs = 1500;    // NAT-PMP (the library alone retries for minutes)
    bool upnp = true;
    bool natPmp = true;
    // Skips the search when set (and not failing).
    RememberedIgd remembered;
    // A gateway's description address, asked without a search (a router
    // that does not answer the search; tests on 127.0.0.1). Not checked
    // against the private ranges: whoever sets it chose the device.
    QByteArray descriptionUrl;
    // The interface to search on, by address or name; empty: the first
    // interface with a private address, the default route's preferred.
    QByteArray searchInterface;
    // NAT-PMP's gateway; empty: the default route's, where it is private.
    QByteArray natPmpGateway;
    // The socket of a running minissdpd; empty: the library's default.
    QByteArray minissdpdSocket;
    // Memory the child process may take beyond what it starts with.
    qsizetype maxMemoryBytes = 64 * 1024 * 1024;
};

struct RouterAnswer {
    bool reached = false; // a router answered, by either protocol
    // Online, Offline, Dialing, Unknown (an answer that says nothing
    // usable), RouterUnreachable (no answer).
    LineState state = LineState::RouterUnreachable;
    QByteArray address; // a dotted address (online only); empty: none told
    RouterProtocol protocol = RouterProtocol::None;
    // What the router said, or why there is no answer, in the user's
    // language; empty where it said "connected" with an address.
    QString failure;
    // A second gateway that answered, a device that was not asked; in the
    // user's language; empty when there is nothing to add.
    QString note;
    // The gateway to ask next time (RouterAnswerOptions::remembered).
    RememberedIgd igd;
    qint64 elapsedMs = 0;
    qint64 discoveryMs = -1; // the search alone; -1: no search
};

// Asks the router; blocks for at most the bounds above (call it on a worker
// thread). Never throws.
RouterAnswer askRouter(const RouterAnswerOptions &options);

} // namespace korvelin::monitor
