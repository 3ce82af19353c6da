#pragma once

#include <QByteArray>
#include <QList>

namespace korvelin::wizard {

// An online address that may be the router's public address, and the index
// at which both scans hold it (offline "0.0.0.0", online the address).
struct Candidate {
    QByteArray address;
    int index;
};

// Where the offline scan shows "0.0.0.0" and the online scan has an entry at
// the same index, that entry is a candidate. In index order.
QList<Candidate> candidates(const QList<QByteArray> &offlineIps, const QList<QByteArray> &onlineIps);

// The four marker texts cut from the captures around the chosen address.
struct Markers {
    QByteArray beforeIp;        // online text before the address
    QByteArray afterIp;         // the one character after it
    QByteArray notOnlineCheck;  // offline text before "0.0.0.0", and it
    QByteArray isOnlineCheck;   // 8 characters of notOnlineCheck
};

// Cuts 50 characters before the first occurrence of each address (the first
// 50 of the text when there are fewer before it), drops from both windows
// everything up to their last difference, and takes the "IsOnlineCheck"
// from the offline window at a place that depends on the length of the text
// its field holds now (currentIsOnlineLength).
//
// A catalogue value cannot hold a line break: when a window still holds one
// after that, only what follows its last line break is kept.
Markers deriveMarkers(const QByteArray &offlineText, const QByteArray &onlineText,
                      const QByteArray &offlineAddress, const QByteArray &onlineAddress,
                      int currentIsOnlineLength);

} // namespace korvelin::wizard
