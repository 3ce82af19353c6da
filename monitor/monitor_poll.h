#pragma once

#include "monitor/line_state.h"
#include "monitor/monitor_settings.h"
#include "monitor/page_evaluation.h"
#include "monitor/router_definition.h"
#include "monitor/router_transport.h"
#include "monitor/status_source.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace korvelin {
class IniDocument;
}

// One poll of the router, in plain steps a test can call without threads:
// what to fetch (from the profile and "LanIP"), and what the answer means.
namespace korvelin::monitor {

// What the monitor knows about the line after a poll.
struct MonitorStatus {
    LineState state = LineState::Unknown;
    QByteArray address; // with LineState::Online only
    ConnectionType type = ConnectionType::Unknown;
    QDateTime since;                          // when state or address last changed
    QDateTime checked;                        // the last poll
    QString reason;                           // in the user's language: which rule decided, or what failed
    QByteArray brand;                         // the active definition's "Brand"
    StatusSource source = StatusSource::None; // which source decided
    // Source=auto, where the page and the router's own answer both say
    // online with different addresses: the router's address (the status
    // is the page's).
    QByteArray otherAddress = QByteArray();
    StatusSource otherSource = StatusSource::None;

    bool sameLine(const MonitorStatus &other) const
    {
        return state == other.state && address == other.address;
    }
};

struct PollPlan {
    std::optional<RouterDefinition> definition;
    std::optional<FetchRequest> request; // nothing: no fetch (see `outcome`)
    // Set when the poll is decided without a fetch: no definition, a
    // garbage "LanIP", a direct connection.
    std::optional<MonitorStatus> outcome;
};

// The router address of "LanIP" as it may stand in an address: a host name
// or IPv4 address with an optional port, or an IPv6 address in brackets.
bool isUsableRouterAddress(const QString &address);

// A status page path as a browser sends it: bytes outside printable ASCII,
// blanks and characters an address cannot hold percent-encoded; "%" and the
// rest kept.
QByteArray encodedPath(QByteArrayView path);

// This machine's IPv4 addresses, for a direct connection. Replaceable for
// tests.
using LocalAddresses = QList<QByteArray> (*)();
QList<QByteArray> systemLocalAddresses();

PollPlan planPoll(const IniDocument &profile, const std::optional<QString> &lanIp,
                  const MonitorSettings &settings, LocalAddresses localAddresses = &systemLocalAddresses);

// The status after a fetch of the plan's request.
MonitorStatus judgeFetch(const RouterDefinition &definition, const FetchResult &fetch);

// A status line for people and logs: state, address, reason.
QString describe(const MonitorStatus &status);

} // namespace korvelin::monitor
