// Marker derivation on two random captures: the input is the offline
// capture, the separator and the online capture (without a separator it is
// cut in half). Both are scanned, the candidates paired, and the markers
// derived for every candidate with several lengths of the IsOnlineCheck
// field. Checked: the candidates and the markers against a model written
// from the rules, and what the definition writer relies on whatever the
// captures hold.

#include "fuzz_support.h"

#include "wizard/ip_scanner.h"
#include "wizard/marker_derivation.h"

#include <algorithm>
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

// "count characters from the 1-based position start", a start below 1
// counting as 1.
QByteArray copy(const QByteArray &text, qsizetype start, qsizetype count)
{
    start = std::max<qsizetype>(start, 1);
    return start > text.size() ? QByteArray() : text.mid(start - 1, count);
}

QByteArray window(const QByteArray &text, const QByteArray &address, qsizetype *position)
{
    *position = text.indexOf(address) + 1;
    return *position - 50 < 1 ? text.left(50) : text.mid(*position - 51, 50);
}

QByteArray withoutLines(const QByteArray &text)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n')
            from = i + 1;
    }
    return text.mid(from);
}

Markers modelMarkers(const QByteArray &offlineText, const QByteArray &onlineText,
                     const QByteArray &onlineAddress, int isOnlineLength)
{
    qsizetype p = 0;
    qsizetype q = 0;
    QByteArray offlineWindow = window(offlineText, kOffline, &p) + kOffline;
    QByteArray onlineWindow = window(onlineText, onlineAddress, &q);
    Markers markers;
    markers.afterIp = copy(onlineText, q + onlineAddress.size(), 1);

    qsizetype k = 0;
    for (qsizetype position = 1; position <= 50; ++position) {
        const QByteArray a = copy(offlineWindow, position, 1);
        const QByteArray b = copy(onlineWindow, position, 1);
        if (a != b)
            k = position;
    }
    offlineWindow = offlineWindow.mid(k);
    onlineWindow = onlineWindow.mid(k);

    // A catalogue value holds no line break: what follows the last one.
    markers.beforeIp = withoutLines(onlineWindow);
    markers.notOnlineCheck = withoutLines(offlineWindow);
    markers.isOnlineCheck = copy(markers.notOnlineCheck, qsizetype(isOnlineLength) - 8, 8);
    return markers;
}

QByteArray shown(const Markers &markers)
{
    return "  beforeIp \"" + printable(markers.beforeIp) + "\"\n  afterIp \""
        + printable(markers.afterIp) + "\"\n  notOnlineCheck \"" + printable(markers.notOnlineCheck)
        + "\"\n  isOnlineCheck \"" + printable(markers.isOnlineCheck) + "\"\n";
}

bool holdsLineBreak(const QByteArray &text)
{
    return text.contains('\r') || text.contains('\n');
}

void checkMarkers(const QByteArray &offlineText, const QByteArray &onlineText,
                  const QByteArray &onlineAddress, int isOnlineLength)
{
    const Markers markers = korvelin::wizard::deriveMarkers(offlineText, onlineText, kOffline,
                                                            onlineAddress, isOnlineLength);
    // Built only when a check fails.
    const auto context = [&]() -> QByteArray {
        return "offline: \"" + printable(offlineText) + "\"\nonline: \"" + printable(onlineText)
            + "\"\nonline address: \"" + printable(onlineAddress) + "\" IsOnlineCheck length "
            + QByteArray::number(isOnlineLength) + "\nmarkers:\n" + shown(markers);
    };

    FUZZ_CHECK(!holdsLineBreak(markers.beforeIp), context());
    FUZZ_CHECK(!holdsLineBreak(markers.notOnlineCheck), context());
    FUZZ_CHECK(!holdsLineBreak(markers.isOnlineCheck), context());
    FUZZ_CHECK(markers.afterIp.size() <= 1, context());
    FUZZ_CHECK(markers.beforeIp.size() <= 50, context());
    FUZZ_CHECK(markers.notOnlineCheck.size() <= 50 + kOffline.size(), context());
    FUZZ_CHECK(markers.isOnlineCheck.size() <= 8, context());
    FUZZ_CHECK(markers.notOnlineCheck.contains(markers.isOnlineCheck), context());
    // The offline window is cut at most at its 50th character; with 50
    // characters of text in it the address always survives. (A shorter
    // offline text next to a longer online one can lose it: the positions
    // the online window alone reaches count as differences.)
    FUZZ_CHECK(offlineText.size() < 50 || markers.notOnlineCheck.endsWith(kOffline), context());
    FUZZ_CHECK(markers.notOnlineCheck.endsWith(kOffline) || kOffline.endsWith(markers.notOnlineCheck),
               context());

    const Markers expected = modelMarkers(offlineText, onlineText, onlineAddress, isOnlineLength);
    FUZZ_CHECK(markers.beforeIp == expected.beforeIp && markers.afterIp == expected.afterIp
                   && markers.notOnlineCheck == expected.notOnlineCheck
                   && markers.isOnlineCheck == expected.isOnlineCheck,
               context() + "model:\n" + shown(expected));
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
        if (offlineIps.at(i) == kOffline)
            expectedIndexes.append(i);
    }
    FUZZ_CHECK(candidates.size() == expectedIndexes.size(),
               "candidates: " + QByteArray::number(candidates.size()) + " expected "
                   + QByteArray::number(expectedIndexes.size()));
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        FUZZ_CHECK(candidates.at(i).index == expectedIndexes.at(i)
                       && candidates.at(i).address == onlineIps.at(expectedIndexes.at(i)),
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
        checkMarkers(offlineText, onlineText, onlineIps.constFirst(), 0);
        checkMarkers(offlineText, onlineText, QByteArray(), 20);
    }
    return 0;
}
