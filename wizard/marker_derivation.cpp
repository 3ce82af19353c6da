#include "wizard/marker_derivation.h"

#include <algorithm>

namespace korvelin::wizard {

namespace {

constexpr qsizetype kWindow = 50;
constexpr qsizetype kIsOnlineLength = 8;
const QByteArray kOfflineAddress = QByteArrayLiteral("0.0.0.0");

// count characters from the 1-based position start; a start below 1 counts
// as 1 with the count unchanged, a start past the end gives nothing.
QByteArray copyFrom(const QByteArray &text, qsizetype start, qsizetype count)
{
    start = std::max<qsizetype>(start, 1);
    if (start > text.size())
        return {};
    return text.mid(start - 1, count);
}

// The 50 characters before the first occurrence of address.
QByteArray windowBefore(const QByteArray &text, const QByteArray &address, qsizetype *position)
{
    *position = text.indexOf(address) + 1;  // 1-based; 0 when missing
    return copyFrom(text, *position - kWindow, kWindow);
}

QByteArray afterLastLineBreak(const QByteArray &text)
{
    const qsizetype lastBreak = std::max(text.lastIndexOf('\r'), text.lastIndexOf('\n'));
    return lastBreak < 0 ? text : text.mid(lastBreak + 1);
}

} // namespace

QList<Candidate> candidates(const QList<QByteArray> &offlineIps, const QList<QByteArray> &onlineIps)
{
    QList<Candidate> found;
    for (int i = 0; i < offlineIps.size(); ++i) {
        if (offlineIps.at(i) == kOfflineAddress && i < onlineIps.size())
            found.append({onlineIps.at(i), i});
    }
    return found;
}

Markers deriveMarkers(const QByteArray &offlineText, const QByteArray &onlineText,
                      const QByteArray &offlineAddress, const QByteArray &onlineAddress,
                      int currentIsOnlineLength)
{
    qsizetype p = 0;
    qsizetype q = 0;
    QByteArray offlineWindow = windowBefore(offlineText, offlineAddress, &p) + offlineAddress;
    QByteArray onlineWindow = windowBefore(onlineText, onlineAddress, &q);

    Markers markers;
    markers.afterIp = copyFrom(onlineText, q + onlineAddress.size(), 1);

    // The last of the positions 1..50 where the windows differ; a position
    // that only one window reaches is a difference too.
    qsizetype lastDifference = 0;
    for (qsizetype i = 0; i < kWindow; ++i) {
        const bool inOffline = i < offlineWindow.size();
        const bool inOnline = i < onlineWindow.size();
        if (inOffline != inOnline || (inOffline && offlineWindow.at(i) != onlineWindow.at(i)))
            lastDifference = i + 1;
    }
    offlineWindow.remove(0, lastDifference);
    onlineWindow.remove(0, lastDifference);

    markers.beforeIp = afterLastLineBreak(onlineWindow);
    markers.notOnlineCheck = afterLastLineBreak(offlineWindow);
    markers.isOnlineCheck =
        copyFrom(markers.notOnlineCheck, currentIsOnlineLength - kIsOnlineLength, kIsOnlineLength);
    return markers;
}

} // namespace korvelin::wizard
