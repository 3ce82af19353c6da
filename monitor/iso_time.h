#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>

// The monitor's files (history, status file, hook log) give times in UTC as
// "2026-12-17T18:42:24Z", what Qt::ISODate makes of a UTC time. Written and
// read here from the clock's numbers: Qt's date formatting would bring its
// locale and time-zone tables into a watching monitor for this alone.
namespace korvelin::monitor {

// The time in UTC to the second; empty for an invalid time.
QByteArray isoUtcText(const QDateTime &time);

// The time in the machine's local time with its offset, as Qt::ISODate
// writes it ("2026-12-17T19:42:24+01:00"; "Z" where the offset is none),
// for people to read. Empty for an invalid time.
QByteArray isoLocalText(const QDateTime &time);

// A time as isoUtcText writes it; any other form Qt::ISODate reads (an
// offset, a fraction of a second, a file of an older monitor) is read by Qt.
// Invalid where neither reads it.
QDateTime parseIsoTime(QByteArrayView text);

} // namespace korvelin::monitor
