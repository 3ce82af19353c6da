#include "wizard/marker_derivation.h"

#include "platform/ini_profile.h"
#include "platform/ini_text.h"

#include <algorithm>

namespace korvelin::wizard {

namespace {

constexpr qsizetype kWindow = 50;
constexpr qsizetype kIsOnlineLength = 8;

bool isWhite(char c)
{
    return ini::isBlank(c) || ini::isLineBreak(c);
}

bool isWhiteOnly(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), isWhite);
}

// The text before a 0-based position, at most kWindow characters of it.
QByteArray windowBefore(const QByteArray &text, qsizetype position)
{
    const qsizetype start = std::max<qsizetype>(0, position - kWindow);
    return text.mid(start, position - start);
}

qsizetype commonEndingLength(QByteArrayView a, QByteArrayView b)
{
    qsizetype n = 0;
    while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n])
        ++n;
    return n;
}

QByteArray afterLastLineBreak(QByteArrayView text)
{
    qsizetype i = text.size();
    while (i > 0 && !ini::isLineBreak(text[i - 1]))
        --i;
    return text.sliced(i).toByteArray();
}

// The last line of a text that holds something other than blanks, without
// the line ends and blanks after it; empty when there is none.
QByteArray lastNonBlankLine(QByteArrayView text)
{
    qsizetype end = text.size();
    while (end > 0 && isWhite(text[end - 1]))
        --end;
    return afterLastLineBreak(text.first(end));
}

// The offline "0.0.0.0" whose window shares the longest ending with the
// online window; the first of equals.
qsizetype matchingOfflineAddress(const QByteArray &offlineText, const QByteArray &onlineWindow)
{
    qsizetype best = -1;
    qsizetype bestShared = -1;
    for (qsizetype at = offlineText.indexOf(kOfflineAddress); at >= 0;
         at = offlineText.indexOf(kOfflineAddress, at + 1)) {
        const qsizetype shared = commonEndingLength(windowBefore(offlineText, at), onlineWindow);
        if (shared > bestShared) {
            best = at;
            bestShared = shared;
        }
    }
    return best;
}

// "BeforeIP" must stand directly before the address (blanks and line ends
// aside) as it reads back; a value in quotes at both ends would lose the
// first one and the last, and with it the quote that stands before the
// address. Text from its front goes until it reads back unchanged, which
// keeps it an ending of what stands before the address.
QByteArray storableBeforeIp(QByteArray value)
{
    while (!value.isEmpty() && readBackValue(value) != value) {
        if (isWhite(value.back()))
            value.chop(1);
        else
            value.remove(0, 1);
    }
    return value;
}

// What a value settles to once the wizard shows what it read back and that
// is stored again: reading back takes off blanks and one pair of quotes,
// which can leave blanks or quotes at the ends for the next time.
QByteArray storedValue(QByteArrayView value)
{
    QByteArray stored = readBackValue(value);
    for (QByteArray again = readBackValue(stored); again != stored; again = readBackValue(stored))
        stored = again;
    return stored;
}

// The longest line of a text, the last of equals, as it is stored.
QByteArray longestLine(QByteArrayView text)
{
    QByteArray best;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || ini::isLineBreak(text[i])) {
            const QByteArray line = storedValue(text.sliced(start, i - start));
            if (!line.isEmpty() && line.size() >= best.size())
                best = line;
            start = i + 1;
        }
    }
    return best;
}

// The nearest line before the offline address that is not blank and that
// the online page does not hold; empty when there is none.
QByteArray offlineOnlyLine(QByteArrayView offlineWindow, const QByteArray &onlineText)
{
    QByteArrayView rest = offlineWindow;
    while (!rest.isEmpty()) {
        const QByteArray line = storedValue(lastNonBlankLine(rest));
        if (line.isEmpty())
            break;
        if (!onlineText.contains(line))
            return line;
        // Drop that line and what follows it.
        qsizetype end = rest.size();
        while (end > 0 && isWhite(rest[end - 1]))
            --end;
        while (end > 0 && !ini::isLineBreak(rest[end - 1]))
            --end;
        rest = rest.first(end);
    }
    return {};
}

} // namespace

QByteArray withoutLeadingBlanks(QByteArrayView entry)
{
    qsizetype i = 0;
    while (i < entry.size() && ini::isBlank(entry.at(i)))
        ++i;
    return entry.sliced(i).toByteArray();
}

QByteArray readBackValue(QByteArrayView value)
{
    qsizetype end = 0;
    while (end < value.size() && !ini::isLineBreak(value[end]))
        ++end;
    return ini::cutToValueBuffer(ini::unquoted(ini::trimBlanks(value.first(end))),
                                 IniProfile::kValueBufferSize);
}

Markers deriveMarkers(const QByteArray &offlineText, const QByteArray &onlineText,
                      const QByteArray &onlineAddress, int currentIsOnlineLength)
{
    Markers markers;
    const qsizetype q = onlineText.indexOf(onlineAddress);
    const qsizetype p = matchingOfflineAddress(offlineText, windowBefore(onlineText, q));
    if (q < 0 || p < 0 || onlineAddress.isEmpty())
        return markers;

    const QByteArray onlineWindow = windowBefore(onlineText, q);
    const QByteArray offlineWindow = windowBefore(offlineText, p);
    const QByteArray common = onlineWindow.right(commonEndingLength(offlineWindow, onlineWindow));
    const QByteArray offlineMarker = common + kOfflineAddress.toByteArray();

    // What follows the address. A line end or a blank reads back as the
    // empty value, which tells the monitor to take the address to its last
    // digit.
    markers.afterIp = storedValue(onlineText.mid(q + onlineAddress.size(), 1));

    // Where the address starts its line on both pages, the line above it
    // marks it: the common one, else the online page's own.
    const QByteArray commonTail = afterLastLineBreak(common);
    if (!isWhiteOnly(commonTail))
        markers.beforeIp = storableBeforeIp(commonTail);
    else if (common.contains('\r') || common.contains('\n'))
        markers.beforeIp = storableBeforeIp(
            lastNonBlankLine(common).isEmpty() ? lastNonBlankLine(onlineWindow) : lastNonBlankLine(common));

    markers.notOnlineCheck = storedValue(afterLastLineBreak(offlineMarker));
    if (onlineText.contains(markers.notOnlineCheck)) {
        const QByteArray line = offlineOnlyLine(offlineWindow, onlineText);
        if (!line.isEmpty())
            markers.notOnlineCheck = line;
    }

    // Positions count from 1; a start below 1 counts as 1.
    const qsizetype start = std::max<qsizetype>(currentIsOnlineLength - kIsOnlineLength, 1) - 1;
    const QByteArray cut = offlineMarker.mid(start, kIsOnlineLength);
    const bool reachesAddress = start + cut.size() > common.size();
    const bool holdsLineBreak = cut.contains('\r') || cut.contains('\n');
    // Blanks or quotes at its ends would not read back from the catalogue.
    const QByteArray storedCut = holdsLineBreak ? QByteArray() : storedValue(cut);
    if (!reachesAddress && !storedCut.isEmpty()) {
        markers.isOnlineCheck = storedCut;
    } else {
        const QByteArray beforeAddress =
            start < common.size() ? common.mid(start, kIsOnlineLength) : QByteArray();
        markers.isOnlineCheck = longestLine(beforeAddress);
        if (markers.isOnlineCheck.isEmpty())
            markers.isOnlineCheck = storedValue(markers.beforeIp.right(kIsOnlineLength));
    }
    return markers;
}

} // namespace korvelin::wizard
