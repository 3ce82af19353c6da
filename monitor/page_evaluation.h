#pragma once

#include "monitor/line_state.h"
#include "monitor/router_definition.h"

#include <QByteArray>
#include <QByteArrayView>

// Reading the line's state, WAN address and connection type from one status
// page with the keys of the active definition. Plain and file-free, so the
// monitor, the wizard's own checks and the tests share one judge.
//
// The rules, in the order they decide:
//  1. "NotOnlineCheck" on the page: offline. It decides before
//     "IsOnlineCheck" because a marker the wizard cut from the offline page
//     may also occur on the online one, and the other way round.
//  2. The address's place holds an all-zero address ("0.0.0.0"): offline,
//     also when "NotOnlineCheck" does not match byte for byte, and whatever
//     follows the zeros ("AfterIP" or not).
//  3. Online: "IsOnlineCheck" on the page (or, when the definition does not
//     use it, a valid address at the address's place), and a valid address
//     at the address's place when the definition uses "BeforeIP". The
//     address is reported only with this state.
//  4. "IsError", "IsDialing", "IsDynamicReconf", "IsUnreachCheck", in this
//     order: error, dialing, reconfiguring, unreachable-by-page.
//  5. "IsDynamicOffline" on the page of a dynamic-address line: offline.
//  6. Anything else: unknown.
// Marker texts are found exactly (case-sensitive, bytes); empty and "~~"
// mean "not used".
//
// The address's place: the first occurrence of "BeforeIP" that is followed
// by a dotted address. Blanks, tabs and line ends between "BeforeIP" and the
// address are skipped. With "AfterIP" the address is the text up to the
// next "AfterIP" (blanks before it dropped); without, it ends at its last
// digit (the run of digits and dots, without trailing dots), and a letter or
// digit right after it makes it no address ("1.2.3.4x"). An address is four
// parts of one to three decimal digits, each 0 to 255, with nothing else:
// no sign, blank, hex mark or other character, because the address goes on
// to the hook's command line and to dynamic-DNS services. Zeros in front of
// a part ("080.012.005.001", as some routers print it) are dropped from the
// reported address, so that no program reads the part as octal. The
// wizard's scanner has looser rules of its own (wizard/ip_scanner.h).
//
// The connection type: the first of "IsDSLCheck", "IsStaticCheck",
// "IsDynamicCheck" found on the page.
namespace korvelin::monitor {

// Which rule decided, for the monitor's messages and for tests.
enum class Decision {
    EmptyPage,
    NotOnlineCheck,
    ZeroAddress,
    IsOnlineCheck,         // marker found, and the address where the definition has one
    AddressOnly,           // the definition has no "IsOnlineCheck"; a valid address was found
    OnlineMarkerNoAddress, // "IsOnlineCheck" found, but no valid address at its place
    IsError,
    IsDialing,
    IsDynamicReconf,
    IsUnreachCheck,
    IsDynamicOffline,
    NoMarker,
};

struct PageEvaluation {
    LineState state = LineState::Unknown;
    QByteArray address; // only with LineState::Online
    ConnectionType type = ConnectionType::Unknown;
    Decision decidedBy = Decision::NoMarker;
};

PageEvaluation evaluatePage(QByteArrayView page, const RouterDefinition &definition);

// The text at the address's place (see above) and what it is.
struct AddressPlace {
    QByteArray text;
    bool valid = false; // an address (see above); `text` is then its canonical form
    bool zero = false;  // an all-zero address stands there, whatever follows it
};
// The first place after a "BeforeIP" that holds a valid or an all-zero
// address; else the first place found; nothing when "BeforeIP" is unused or
// absent.
std::optional<AddressPlace> findAddressPlace(QByteArrayView page, QByteArrayView beforeIp,
                                             QByteArrayView afterIp);

// Four parts joined by ".", each one to three decimal digits of value 0 to
// 255, and nothing else.
bool isDottedAddress(QByteArrayView text);
// A dotted address whose every part has the value 0 ("0.0.0.0", "00.0.0.0").
bool isZeroAddress(QByteArrayView text);
// A dotted address without the zeros in front of its parts ("01.2.3.004"
// gives "1.2.3.4").
QByteArray canonicalAddress(QByteArrayView text);

ConnectionType connectionType(QByteArrayView page, const RouterDefinition &definition);

// A short English account of a decision ("NotOnlineCheck found"), for logs.
QByteArray decisionText(Decision decision);

} // namespace korvelin::monitor
