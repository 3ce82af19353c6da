#pragma once

#include "monitor/line_state.h"
#include "monitor/router_definition.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// Reading the line's state, WAN address and connection type from one status
// page with the keys of the active definition. Plain and file-free, so the
// monitor, the wizard's proof of a new definition, `tgwatch explain` and the
// tests share one judge.
//
// Made for whole pages, which hold much more than the markers: a LAN block
// with the router's own address before the WAN block, ports "Link down", an
// idle ISDN channel, a log of past events. The rules, in the order they
// decide:
//  1. A "NotOnlineCheck" that is "BeforeIP", blanks and "0.0.0.0" (the shape
//     the wizard derives) on the page: offline.
//  2. Online with the address: a public address (not private, loopback,
//     link-local, shared, multicast or reserved, nor the router's own LAN
//     address) at any "BeforeIP" place, and "IsOnlineCheck" on the page
//     where the definition uses it, even where "NotOnlineCheck" occurs
//     elsewhere on the page ("Down" of an idle port). A non-public address
//     counts only at the first address place, and only when no "BeforeIP"
//     place holds 0.0.0.0: a line behind another router has a private WAN
//     address, but a LAN block shown first must not prove online.
//  3. "IsError", "IsDialing", "IsDynamicReconf", "IsUnreachCheck", in this
//     order: error, dialing, reconfiguring, unreachable-by-page, also where
//     the address is 0.0.0.0 and "NotOnlineCheck" occurs (a dialing page
//     still shows the Connect button and the offline words). A state text in
//     a time-stamped row (a log of past events) is history and does not
//     count.
//  4. "NotOnlineCheck" on the page, or 0.0.0.0 at the first address place:
//     offline; "IsDynamicOffline" on the page of a dynamic-address line:
//     offline.
//  5. Without "BeforeIP": "IsOnlineCheck" on the page (rule 4 found no
//     "NotOnlineCheck"): online without an address. Anything else: unknown,
//     with the reason.
// Marker texts are found exactly (case-sensitive, bytes); empty and "~~"
// mean "not used".
//
// An address place: an occurrence of "BeforeIP". Blanks, tabs and line ends
// between "BeforeIP" and the address are skipped. With "AfterIP" the address
// is the text up to the next "AfterIP" (within 64 bytes, blanks before it
// dropped); without, it ends at its last digit (the run of digits and dots,
// without trailing dots), and a letter or digit right after it makes it no
// address ("1.2.3.4x"). The first address place is the first that holds an
// address or 0.0.0.0.
//
// An address is four parts of one to three decimal digits, each 0 to 255,
// with nothing else: no sign, blank, hex mark or other character, because
// the address goes on to the hook's command line and to dynamic-DNS
// services. Zeros in front of a part ("080.012.005.001", as some routers
// print it) are dropped from the reported address, so that no program reads
// the part as octal. The wizard's scanner has looser rules of its own
// (wizard/ip_scanner.h).
//
// The cost is bounded by the page's size: each place is looked at within a
// few dozen bytes, each state text's row within a kilobyte.
//
// The connection type: the first of "IsDSLCheck", "IsStaticCheck",
// "IsDynamicCheck" found on the page.
namespace korvelin::monitor {

// Which rule decided, for the reason the monitor gives and for tests.
enum class Decision {
    EmptyPage,
    NoMarkers,             // the definition uses neither "BeforeIP" nor a state text
    OfflineAddressText,    // 1: "NotOnlineCheck" of the shape "BeforeIP 0.0.0.0"
    PublicAddress,         // 2: a public address at a "BeforeIP" place
    FirstAddress,          // 2: a non-public address at the first place, no 0.0.0.0
    IsError,               // 3
    IsDialing,             // 3
    IsDynamicReconf,       // 3
    IsUnreachCheck,        // 3
    NotOnlineCheck,        // 4
    ZeroAddress,           // 4: 0.0.0.0 at the first address place
    IsDynamicOffline,      // 4
    IsOnlineCheck,         // 5: no "BeforeIP"; the online text, no offline text
    OnlineMarkerNoAddress, // the online text, but no address that counts
    NoMarker,              // none of the definition's texts
};

struct PageEvaluation {
    LineState state = LineState::Unknown;
    QByteArray address; // only with LineState::Online
    ConnectionType type = ConnectionType::Unknown;
    Decision decidedBy = Decision::NoMarker;
};

// `routerHost` is the router's own address ("LanIP" without access data and
// port): shown in the LAN block, it never proves online.
PageEvaluation evaluatePage(QByteArrayView page, const RouterDefinition &definition,
                            QByteArrayView routerHost = {});

// The text at one address place and what it is.
struct AddressPlace {
    qsizetype at = 0; // where "BeforeIP" begins
    QByteArray text;
    bool valid = false;    // an address; `text` is then its canonical form
    bool zero = false;     // an all-zero address stands there, whatever follows it
    bool isPublic = false; // a valid address that may be the line's own
};

// What the rules look at, for `evaluatePage` and for `tgwatch explain`.
struct StateText {
    bool found = false;     // outside a log of past events
    bool inLogOnly = false; // found, but only in time-stamped rows
};
struct PageFindings {
    bool offlineAddressShape = false; // "NotOnlineCheck" is "BeforeIP 0.0.0.0"
    bool notOnlineCheck = false;
    bool isOnlineCheck = false;
    StateText isError, isDialing, isDynamicReconf, isUnreachCheck;
    bool isDynamicOffline = false;
    ConnectionType type = ConnectionType::Unknown;
    qsizetype placeCount = 0;   // occurrences of "BeforeIP"
    QList<AddressPlace> places; // the first few of them, for explaining
    std::optional<AddressPlace> firstAddressPlace;
    std::optional<AddressPlace> publicPlace; // the first public address
    bool anyZeroPlace = false;
};
PageFindings findingsOf(QByteArrayView page, const RouterDefinition &definition,
                        QByteArrayView routerHost = {});
// The decision the rules make from the findings.
PageEvaluation decide(const PageFindings &findings, const RouterDefinition &definition);

// Four parts joined by ".", each one to three decimal digits of value 0 to
// 255, and nothing else.
bool isDottedAddress(QByteArrayView text);
// A dotted address whose every part has the value 0 ("0.0.0.0", "00.0.0.0").
bool isZeroAddress(QByteArrayView text);
// A dotted address without the zeros in front of its parts ("01.2.3.004"
// gives "1.2.3.4").
QByteArray canonicalAddress(QByteArrayView text);
// A dotted address outside the private (10/8, 172.16/12, 192.168/16),
// loopback, link-local, shared (100.64/10), "this network" (0/8),
// multicast and reserved (224/3) ranges.
bool isPublicAddress(QByteArrayView text);

ConnectionType connectionType(QByteArrayView page, const RouterDefinition &definition);

// A short English account of a decision ("NotOnlineCheck found"), for logs
// and test messages.
QByteArray decisionText(Decision decision);

} // namespace korvelin::monitor
