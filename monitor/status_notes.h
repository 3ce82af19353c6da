#pragma once

#include "monitor/monitor_poll.h"

#include <QJsonObject>
#include <QString>

// What the monitor adds to a status wherever it shows one (`tgwatch status`,
// its JSON, the tray's tooltip, the status window): what the address means,
// which source decided, and where the page and the router's own answer
// disagree. In the user's language; the JSON's keys and words are not.
namespace korvelin::monitor {

// "no public IPv4 address: the provider shares one" for an online line
// whose address is not public; empty otherwise.
QString addressMeaning(const MonitorStatus &status);
// "The status page gives A; the router's own answer (UPnP-IGD) gives B.";
// empty where they agree or only one answered.
QString sourcesDisagree(const MonitorStatus &status);
// "Source: the status page."
QString sourceSentence(const MonitorStatus &status);
// The reason, the address's meaning, the disagreement and the source, as
// sentences one after another.
QString statusDetails(const MonitorStatus &status);

// "source", "addressClass", "addressMeaning" and, where the sources
// disagree, "otherAddress", "otherSource", "sourcesDisagree".
void addSourceFields(QJsonObject &object, const MonitorStatus &status);

} // namespace korvelin::monitor
