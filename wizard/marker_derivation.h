#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace korvelin::wizard {

// An online address that may be the router's public address, and the index
// at which both scans hold it (offline "0.0.0.0", online the address).
// address has no blanks in front: the scanner keeps those ("IP: 0.0.0.0"
// scans as " 0.0.0.0"), and they belong to the text before the address.
struct Candidate {
    QByteArray address;
    int index;
};

// What a scan holds where the router has no address.
inline constexpr QByteArrayView kOfflineAddress("0.0.0.0");

// A scanner entry without the blanks in front of it.
QByteArray withoutLeadingBlanks(QByteArrayView entry);

// Where the offline scan shows "0.0.0.0" (blanks in front ignored) and the
// online scan has an entry at the same index, that entry is a candidate. In
// index order. A scan is any list of entries: the scanner's places in a
// capture, or a list of strings.
template <typename Entries> QList<Candidate> candidates(const Entries &offlineIps, const Entries &onlineIps)
{
    QList<Candidate> found;
    for (qsizetype i = 0; i < offlineIps.size() && i < onlineIps.size(); ++i) {
        if (withoutLeadingBlanks(offlineIps.at(i)) == kOfflineAddress)
            found.append({withoutLeadingBlanks(onlineIps.at(i)), int(i)});
    }
    return found;
}

// What a value written into the catalogue reads back as, the way the Windows
// profile functions read it: up to its first line end, without blanks around
// it and without one pair of outer quotes.
QByteArray readBackValue(QByteArrayView value);

// The four marker texts cut from the captures around the chosen address,
// each as it will read back from the catalogue.
struct Markers {
    QByteArray beforeIp;       // text before the online address
    QByteArray afterIp;        // the one character after it; empty at a line end
    QByteArray notOnlineCheck; // offline text before "0.0.0.0", and it
    QByteArray isOnlineCheck;  // 8 characters of the offline text before "0.0.0.0"

    // Nothing stands before the address that the monitor could find it by
    // (it begins the page, or only blanks and line ends stand before it).
    bool noDefinition() const { return beforeIp.isEmpty() || isOnlineCheck.isEmpty(); }
};

// Cuts the markers from the captures around the chosen online address (the
// offline one is "0.0.0.0").
//
// The window of each page is the text before the address, at most 50
// characters; the windows are compared from the address backwards and what
// both share (their common ending) is what stands before the address
// offline and online alike. Of the offline "0.0.0.0"s the one whose window
// shares most with the online window is taken, so the page's other
// "0.0.0.0"s (gateway, DNS) do not count.
//
// A catalogue value cannot hold a line end:
// - "BeforeIP" is what follows the last line end of the common ending; where
//   the address starts its line it is the last line before it that is not
//   blank (the monitor allows blanks and line ends between the two).
// - "NotOnlineCheck" is the common ending after its last line end, followed
//   by "0.0.0.0"; where that also occurs on the online page (it would say
//   offline there), the nearest line before the address that only the
//   offline page holds.
// - "IsOnlineCheck" is the 8 characters that begin at position
//   currentIsOnlineLength - 8 of the common ending followed by "0.0.0.0"
//   (the length of the text its field holds now). Where those reach into the
//   address or hold a line end, the longest line of them that lies before the
//   address; failing that, the end of "BeforeIP". It always occurs on the
//   online page.
// - "AfterIP" at a line end, or a blank, reads back as the empty value: the
//   address then ends at its last digit.
Markers deriveMarkers(const QByteArray &offlineText, const QByteArray &onlineText,
                      const QByteArray &onlineAddress, int currentIsOnlineLength);

} // namespace korvelin::wizard
