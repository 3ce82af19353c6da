#pragma once

#include "monitor/router_answer.h"

#include <QByteArray>
#include <QByteArrayView>

// What the child process that asked the router found, as it writes it to
// its parent: one "key=value" line per fact, values percent-encoded, written
// step by step so that a child killed at its deadline still tells how far
// it came. Our own format, read from a process that parsed what a device
// on the network sent: the reader takes anything and drops what it does not
// know.
namespace korvelin::monitor {

struct RouterReport {
    enum class End { Finished, TimedOut, Crashed };
    End end = End::Finished;
    QByteArray stage;           // the last step begun: search, describe, ask, natpmp, done
    bool noInterface = false;   // no interface with a private address to search on
    QByteArray searchInterface; // where the search went
    int devices = -1;           // devices that answered the search; -1: no search
    int outside = 0;            // devices not asked: their addresses lie outside the private ranges
    int gateways = 0;           // devices that describe an internet gateway
    int notGateways = 0;        // devices whose description has no WAN connection service
    int unreadDescriptions = 0; // descriptions that could not be fetched
    QByteArray descriptionUrl;  // the gateway asked
    QByteArray controlUrl;
    QByteArray serviceType;
    bool asked = false;
    int statusCode = 0; // GetStatusInfo's result: 0 or a UPnP/library error
    QByteArray connection;
    QByteArray lastError;
    int addressCode = 0;
    QByteArray external; // as the gateway told it
    bool natPmpAsked = false;
    bool natPmpNoGateway = false; // no private default gateway
    int natPmp = 0;               // libnatpmp's result; -100 when it never answered
    QByteArray natPmpAddress;
    qint64 discoveryMs = -1;
};

QByteArray reportLine(QByteArrayView key, QByteArrayView value);
QByteArray reportLine(QByteArrayView key, qint64 value);
// Reads at most the first 64 KB; lines it does not know are dropped.
RouterReport parseRouterReport(QByteArrayView bytes);
// What the facts mean for the line. `timeLimitMs`: the deadline, for the text.
RouterAnswer judgeRouterReport(const RouterReport &report, qint64 timeLimitMs);

// The host of an "http://host[:port]/..." address; empty where it is not one.
QByteArray urlHost(QByteArrayView url);
// Whether a device at `url` may be asked: an http address whose host is a
// dotted address in the private ranges.
bool isLanUrl(QByteArrayView url);

} // namespace korvelin::monitor
