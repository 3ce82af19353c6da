// Marker derivation on two random captures: the input is the offline
// capture, the separator and the online capture (without a separator it is
// cut in half). Both are scanned, the candidates paired, and the markers
// derived for every candidate with several lengths of the IsOnlineCheck
// field. Checked: the candidates against a model written from the rules,
// and what the catalogue and the monitor rely on whatever the captures hold.

#include "fuzz_support.h"

#include "wizard/ip_scanner.h"
#include "wizard/marker_derivation.h"

#include <cstdint>

using korvelin::fuzz::printable;
using korvelin::wizard::Candidate;
using korvelin::wizard::Markers;

namespace {

const QByteArray kOffline("0.0.0.0");

// The field holds this many characters when Detect runs: empty, a derived
// marker, one at the edge of the rule (at most 9 counts as empty), text
// typed by the user.
constexpr int kIsOnlineLengths[] = {0, 8, 9, 10, 20, 57, 300};

QByteArray shown(const Markers &markers)
{
    return "  beforeIp \"" + printable(markers.beforeIp) + "\"\n  afterIp \"" + printable(markers.afterIp)
        + "\"\n  notOnlineCheck \"" + printable(markers.notOnlineCheck) + "\"\n  isOnlineCheck \""
        + printable(markers.isOnlineCheck) + "\"\n";
}

bool holdsLineBreak(const QByteArray &text)
{
    return text.contains('\r') || text.contains('\n');
}

void checkMarkers(const QByteArray &offlineText, const QByteArray &onlineText,
                  const QByteArray &onlineAddress, int isOnlineLength)
{
    const Markers markers =
        korvelin::wizard::deriveMarkers(offlineText, onlineText, onlineAddress, isOnlineLength);
    // Built only when a check fails.
    const auto context = [&]() -> QByteArray {
        return "offline: \"" + printable(offlineText) + "\"\nonline: \"" + printable(onlineText)
            + "\"\nonline address: \"" + printable(onlineAddress) + "\" IsOnlineCheck length "
            + QByteArray::number(isOnlineLength) + "\nmarkers:\n" + shown(markers);
    };

    // What the catalogue stores reads back unchanged, and holds no line end.
    for (const QByteArray *value :
         {&markers.beforeIp, &markers.afterIp, &markers.notOnlineCheck, &markers.isOnlineCheck}) {
        FUZZ_CHECK(!holdsLineBreak(*value), context());
        FUZZ_CHECK(korvelin::wizard::readBackValue(*value) == *value, context());
    }
    FUZZ_CHECK(markers.afterIp.size() <= 1, context());
    FUZZ_CHECK(markers.beforeIp.size() <= 50, context());
    FUZZ_CHECK(markers.notOnlineCheck.size() <= 50 + kOffline.size(), context());
    FUZZ_CHECK(markers.isOnlineCheck.size() <= 8, context());
    if (markers.noDefinition())
        return;
    // The offline check is cut from the offline page, the online check
    // occurs on the online page, and the address follows "BeforeIP" there
    // (blanks and line ends between them allowed).
    FUZZ_CHECK(offlineText.contains(markers.notOnlineCheck), context());
    FUZZ_CHECK(onlineText.contains(markers.isOnlineCheck), context());
    bool marked = false;
    for (qsizetype at = onlineText.indexOf(markers.beforeIp); at >= 0 && !marked;
         at = onlineText.indexOf(markers.beforeIp, at + 1)) {
        qsizetype i = at + markers.beforeIp.size();
        while (i < onlineText.size()
               && (onlineText[i] == ' ' || onlineText[i] == '\t' || onlineText[i] == '\r'
                   || onlineText[i] == '\n'))
            ++i;
        marked = onlineText.mid(i).startsWith(onlineAddress);
    }
    FUZZ_CHECK(marked, context());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    korvelin::fuzz::Parts parts = korvelin::fuzz::splitInput(data, size);
    if (!parts.separated) {
        const qsizetype half = parts.first.size() / 2;
        parts.second = parts.first.sliced(half);
        parts.first.truncate(half);
    }
    const QByteArray &offlineText = parts.first;
    const QByteArray &onlineText = parts.second;

    const QList<QByteArray> offlineIps = korvelin::scanDottedAddresses(offlineText);
    const QList<QByteArray> onlineIps = korvelin::scanDottedAddresses(onlineText);
    const QList<Candidate> candidates = korvelin::wizard::candidates(offlineIps, onlineIps);

    QList<int> expectedIndexes;
    for (int i = 0; i < offlineIps.size() && i < onlineIps.size(); ++i) {
        if (korvelin::wizard::withoutLeadingBlanks(offlineIps.at(i)) == kOffline)
            expectedIndexes.append(i);
    }
    FUZZ_CHECK(candidates.size() == expectedIndexes.size(),
               "candidates: " + QByteArray::number(candidates.size()) + " expected "
                   + QByteArray::number(expectedIndexes.size()));
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        FUZZ_CHECK(candidates.at(i).index == expectedIndexes.at(i)
                       && candidates.at(i).address
                           == korvelin::wizard::withoutLeadingBlanks(onlineIps.at(expectedIndexes.at(i))),
                   "candidate " + QByteArray::number(i));
    }

    // Detect derives from one candidate; a run of equal ones adds nothing.
    QByteArray previous;
    int derived = 0;
    for (const Candidate &candidate : candidates) {
        if (candidate.address == previous)
            continue;
        previous = candidate.address;
        if (++derived > 16)
            break;
        for (int isOnlineLength : kIsOnlineLengths)
            checkMarkers(offlineText, onlineText, candidate.address, isOnlineLength);
    }

    // Addresses the captures do not hold (not from the scanner): the
    // derivation still stays within its texts.
    if (derived == 0) {
        // As Detect hands an address over: without the blanks the scanner
        // keeps in front of it.
        checkMarkers(offlineText, onlineText, korvelin::wizard::withoutLeadingBlanks(onlineIps.constFirst()),
                     0);
        checkMarkers(offlineText, onlineText, QByteArray("1.2.3.4"), 20);
    }
    return 0;
}
