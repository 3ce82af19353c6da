#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace korvelin::routerlist {

// Positions of the two entries that every list starts with.
inline constexpr int kDefaultEntry = 0;
inline constexpr int kDirectEntry = 1;
inline constexpr int kFirstCatalogueEntry = 2;

// Pictures of the image list that are not brand pictures.
inline constexpr int kDefaultImage = 0;
inline constexpr int kNetworkCardImage = 1;
inline constexpr int kUnknownBrandImage = 2;

// The captions of the two fixed entries, in the language chosen now.
QString defaultEntryCaption();
QString directEntryCaption();

// The picture of a catalogue entry: the first row of the brand keyword table
// with a keyword inside the caption (only A-Z lower-cased; plain substring
// search), or the unknown-brand picture.
int brandImageIndex(QByteArrayView caption);

// The captions the list should hold: the two fixed entries, then the
// catalogue's section names in file order.
QStringList wantedCaptions(const QList<QByteArray> &sectionNames);

} // namespace korvelin::routerlist
