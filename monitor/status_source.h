#pragma once

#include "monitor/router_answer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// Which source decided the monitor's status: the router's status page read
// with the active definition, or the router's own answer (UPnP-IGD or
// NAT-PMP). The words stand in the status file, the JSON, the history and
// the hook's environment: never translate or rename them.
namespace korvelin::monitor {

enum class StatusSource {
    None,    // nothing was asked (no definition and no router's answer asked)
    Page,    // the status page (or the direct connection's own addresses)
    UpnpIgd, // the router's UPnP-IGD answer
    NatPmp,  // the router's NAT-PMP answer
    Router,  // the router's own answer was asked; neither protocol answered
};

// "none", "page", "upnp-igd", "nat-pmp", "upnp".
QByteArray statusSourceWord(StatusSource source);
std::optional<StatusSource> statusSourceFromWord(QByteArrayView word);
StatusSource sourceOf(RouterProtocol protocol);

// In the user's language: "the status page", "the router's own answer
// (UPnP-IGD)".
QString statusSourceText(StatusSource source);

} // namespace korvelin::monitor
