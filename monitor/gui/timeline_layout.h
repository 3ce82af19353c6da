#pragma once

#include "monitor/gui/line_look.h"
#include "monitor/history.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

// Where the status window's timeline draws what, from the history and a
// time range: plain arithmetic, so the rules are tested without a window.
//
// x runs from 0 (the range's start) to `width` (its end, "now").
//  - A band is one look (line_look.h) from one change to the next; the
//    period before the first known entry has no band (no data). Adjacent
//    bands of one look are one band.
//  - A band other than online is at least one pixel wide, so a short
//    outage in a day stays visible; it takes that pixel from the band after.
//  - An address is marked where the line shows an address other than the
//    last one it showed (also after an offline period, which is the change
//    a dynamic-DNS user cares about); coming back with the same address is
//    no mark. The first address seen is marked, since nothing earlier is known.
//  - A tick stands at every full hour of `zone`; ticks are labelled every
//    1, 2, 3, 4, 6 or 12 hours, the first step that leaves `labelSpacing`
//    pixels between two labels (every 12 where none does).
//  - Entries after the range's end (a clock set back) are left out; entries
//    are taken in time order.
//  - From a "monitor stopped" mark to the next "monitor started" nobody
//    watched: that time is a band "not observed", never the last state;
//    after the start the line is as it was last seen until a change.
namespace korvelin::monitor {

struct TimelineBand {
    int left = 0;  // first pixel
    int right = 0; // one past the last pixel
    LineLook look = LineLook::Unknown;

    bool operator==(const TimelineBand &) const = default;
};

struct TimelineMark {
    int x = 0;
    QByteArray address;
    QDateTime time;
};

struct TimelineTick {
    int x = 0;
    int hour = 0; // local hour in the zone, 0..23
    bool labelled = false;
};

struct TimelineLayout {
    QList<TimelineBand> bands;
    QList<TimelineMark> marks;
    QList<TimelineTick> ticks;
};

TimelineLayout layoutTimeline(QList<HistoryEntry> entries, const QDateTime &from, const QDateTime &to,
                              int width, const QTimeZone &zone, int labelSpacing = 28);

// Where the addresses of the marks are written above the bar, each label
// centred on its mark and kept inside [0, areaWidth). Where labels would run
// into each other (closer than `gap`), the newer one is written: the newest
// mark's address, the one the line has now, always is. `marksX` are the
// marks' positions and `labelWidths` their labels' widths, oldest first.
struct MarkLabel {
    qsizetype mark = 0; // index into the marks
    int left = 0;

    bool operator==(const MarkLabel &) const = default;
};
QList<MarkLabel> placeMarkLabels(const QList<int> &marksX, const QList<int> &labelWidths, int areaWidth,
                                 int gap);

// The history as the window shows it: the file's entries, and the monitor's
// current state when the file does not end with it (a history that could
// not be written, or a change that came after the file was read).
QList<HistoryEntry> withCurrentState(QList<HistoryEntry> entries, const HistoryEntry &current);

// How much of [from, to] was observed and how much of that online; time
// before the first entry and time nobody watched do not count.
struct ObservedTime {
    qint64 observedMs = 0;
    qint64 onlineMs = 0;

    std::optional<double> onlineShare() const
    {
        return observedMs > 0 ? std::optional<double>(double(onlineMs) / double(observedMs)) : std::nullopt;
    }
};
ObservedTime observedTime(QList<HistoryEntry> entries, const QDateTime &from, const QDateTime &to);

// The share of the observed time in [from, to] that the line was online
// (0 to 1); time before the first entry and time nobody watched do not
// count. Nothing when no time in the range was observed.
std::optional<double> onlineShare(QList<HistoryEntry> entries, const QDateTime &from, const QDateTime &to);
// How much of [from, to] was observed, in seconds.
qint64 observedSeconds(QList<HistoryEntry> entries, const QDateTime &from, const QDateTime &to);

} // namespace korvelin::monitor
