#pragma once

#include "monitor/line_state.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// The monitor's history: one line per change of state or address, appended
// and never rewritten, so that a crash or kill -9 loses at most the line
// being written, and a reader (the status window's timeline, the user's
// own scripts) never sees a file in the middle of a rewrite.
//
// A line is: time (UTC, ISO 8601), TAB, state word (line_state.h), TAB,
// address ("-" when there is none), LF. Example:
//   2026-12-16T18:40:07Z	online	203.0.113.9
namespace korvelin::monitor {

struct HistoryEntry {
    QDateTime time;
    LineState state = LineState::Unknown;
    QByteArray address;
};

QByteArray historyLine(const HistoryEntry &entry);
// Nothing for a line that is not a history line (cut short, edited).
std::optional<HistoryEntry> parseHistoryLine(QByteArrayView line);

// Appends one line with a single write, synced to disk; the file is created
// readable by the user only. When the disk is full the file is put back to
// its size before the write, so no half line stays. False when the line
// could not be written.
bool appendHistory(const QString &path, const HistoryEntry &entry);

// The entries from `since` on, oldest first, plus the last entry before it
// (the state the period began with). Reads at most the last `maxBytes` of
// the file, which holds months of changes.
QList<HistoryEntry> readHistory(const QString &path, const QDateTime &since,
                                qint64 maxBytes = 4 * 1024 * 1024);

} // namespace korvelin::monitor
