#pragma once

#include "wizard/marker_derivation.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Before the wizard offers a definition for Insert it reads both captures
// with the monitor's own evaluation (monitor/page_evaluation.h), so that it
// never inserts a definition that misreads the pages it was made from: one
// that reads the LAN address, a DNS server's, or the online page as offline.
namespace korvelin::wizard {

// How long "BeforeIP" may grow when the derived one is not unique.
inline constexpr qsizetype kBeforeIpLimit = 100;

// The markers read both captures right: the offline one as offline, the
// online one as online with `address`, and "BeforeIP" occurs at most once on
// each.
bool markersReadRight(const QByteArray &offlineText, const QByteArray &onlineText, const QByteArray &address,
                      const Markers &markers);

// The derived markers as they are when they read right; else with a longer
// "BeforeIP" (more of the text before the address on its line, up to
// kBeforeIpLimit) and the offline text to match, when that reads right.
// Nothing when no such markers exist.
std::optional<Markers> provedMarkers(const QByteArray &offlineText, const QByteArray &onlineText,
                                     const QByteArray &address, const Markers &derived);

// For an offline page that shows no 0.0.0.0 where the address goes (the place
// empty, "---", "(none)"): the online page's addresses that may be the public
// one (public, and not on the offline page), in page order.
QList<QByteArray> addressesWithoutZero(const QByteArray &offlineText, const QByteArray &onlineText);

// Markers for such a pair: "BeforeIP" the text before the online address on
// its line that the offline page also holds (once on each page), an
// offline-only line of the offline page as "NotOnlineCheck", and a text
// before the address as "IsOnlineCheck"; proved as above. Nothing when no
// such markers read both pages right.
std::optional<Markers> markersWithoutZero(const QByteArray &offlineText, const QByteArray &onlineText,
                                          const QByteArray &address);

// Where the markers (as the fields now hold them) read the online capture as
// online with another address than the one Detect proved them with: why
// Insert refuses, in the user's language. Nothing without a proved address.
std::optional<QString> wrongAddressText(const QByteArray &onlineText, const QByteArray &provedAddress,
                                        const Markers &markers);

// The user's words when no definition can be proved (in the user's language).
QString unprovedText(const QByteArray &address);
QString notLearnableText();

} // namespace korvelin::wizard
