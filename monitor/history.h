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
// It is bounded by size: a line that would take the file past
// kHistoryRotateBytes first renames it to "<path>.1" (replacing the one
// before) and starts a new file. 1.5 MB holds 21,000 lines of the longest
// kind (74 bytes), more than a year at a flap an hour (two lines); with
// the previous file, the monitor keeps at most 3 MB. A rename is whole or not at all, so a kill leaves
// either the full file, or the previous file and no current one, or the
// previous file and a new one; the reader reads across all three.
//
// A line is: time (UTC, ISO 8601), TAB, state word (line_state.h), TAB,
// address ("-" when there is none), TAB, the source that decided
// (status_source.h: "page", "upnp-igd", "nat-pmp", "upnp"), TAB, the
// address's class (address_class.h), LF. Example:
//   2026-12-16T18:40:07Z	online	203.0.113.9	page	public
// Lines of monitors before the router's own answer end after the address;
// they are read as they are and written back the same.
// The monitor also notes when it stopped and started watching, with the
// words "monitor-stopped" and "monitor-started" where the state stands and
// "-" as the address; between the two nobody watched the line (the
// monitor was not running, the machine was off or asleep):
//   2026-12-16T22:10:00Z	monitor-stopped	-
//   2026-12-17T07:45:12Z	monitor-started	-
namespace korvelin::monitor {

struct HistoryEntry {
    enum class Kind {
        Change,         // the line's state or address
        MonitorStopped, // nobody watched from here on...
        MonitorStarted, // ...until here
    };
    QDateTime time;
    LineState state = LineState::Unknown;
    QByteArray address;
    Kind kind = Kind::Change;
    // The source's word; empty: a line without source and class (an older
    // monitor's).
    QByteArray source = QByteArray();

    bool isChange() const { return kind == Kind::Change; }
};

QByteArray historyLine(const HistoryEntry &entry);
// Nothing for a line that is not a history line (cut short, edited).
std::optional<HistoryEntry> parseHistoryLine(QByteArrayView line);

constexpr qint64 kHistoryRotateBytes = 1536 * 1024;

// The previous file that rotation leaves beside `path`.
QString previousHistoryPath(const QString &path);

// Appends one line with a single write, synced to disk; the file is created
// readable by the user only. When the disk is full the file is put back to
// its size before the write, so no half line stays. False when the line
// could not be written.
bool appendHistory(const QString &path, const HistoryEntry &entry, qint64 rotateBytes = kHistoryRotateBytes);

// The entries from `since` on, oldest first, plus the last entry before it
// (the state the period began with). Reads at most the last `maxBytes` of
// the file and, where that is not enough, of the previous file.
QList<HistoryEntry> readHistory(const QString &path, const QDateTime &since,
                                qint64 maxBytes = 4 * 1024 * 1024);

} // namespace korvelin::monitor
