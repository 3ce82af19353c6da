#include "monitor/gui/timeline_layout.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <limits>

namespace korvelin::monitor {

namespace {

// Maps a time to a pixel of [0, width], rounded to the nearest.
class Scale {
public:
    Scale(const QDateTime &from, const QDateTime &to, int width)
        : m_from(from.toMSecsSinceEpoch()), m_span(std::max<qint64>(1, to.toMSecsSinceEpoch() - m_from)),
          m_width(width)
    {
    }

    int x(const QDateTime &time) const
    {
        const qint64 offset = std::clamp<qint64>(time.toMSecsSinceEpoch() - m_from, 0, m_span);
        return int((offset * m_width + m_span / 2) / m_span);
    }

    double pixelsPerHour() const { return double(m_width) * 3600000.0 / double(m_span); }

private:
    qint64 m_from;
    qint64 m_span;
    int m_width;
};

// The look from each entry on: a change shows its state; a stop, no
// watching; a start, the state last seen before it (none before any).
QList<LineLook> looksOf(const QList<HistoryEntry> &entries)
{
    QList<LineLook> looks;
    std::optional<LineLook> seen;
    for (const HistoryEntry &entry : entries) {
        switch (entry.kind) {
        case HistoryEntry::Kind::Change:
            seen = lookOf(entry.state);
            looks.append(*seen);
            break;
        case HistoryEntry::Kind::MonitorStopped: looks.append(LineLook::NotObserved); break;
        case HistoryEntry::Kind::MonitorStarted: looks.append(seen.value_or(LineLook::Unknown)); break;
        }
    }
    return looks;
}

// The entries in time order, none after `to`.
QList<HistoryEntry> inOrder(QList<HistoryEntry> entries, const QDateTime &to)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const HistoryEntry &a, const HistoryEntry &b) { return a.time < b.time; });
    entries.erase(
        std::remove_if(entries.begin(), entries.end(),
                       [&to](const HistoryEntry &entry) { return !entry.time.isValid() || entry.time > to; }),
        entries.end());
    return entries;
}

// Milliseconds of [from, to] in each look.
QHash<int, qint64> timeInLooks(QList<HistoryEntry> entries, const QDateTime &from, const QDateTime &to)
{
    entries = inOrder(std::move(entries), to);
    const QList<LineLook> looks = looksOf(entries);
    QHash<int, qint64> time;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QDateTime start = std::max(entries[i].time, from);
        const QDateTime end = i + 1 < entries.size() ? std::min(entries[i + 1].time, to) : to;
        if (end > start)
            time[int(looks[i])] += start.msecsTo(end);
    }
    return time;
}

qint64 observedMs(const QHash<int, qint64> &time)
{
    qint64 observed = 0;
    for (auto it = time.cbegin(); it != time.cend(); ++it) {
        if (it.key() != int(LineLook::NotObserved))
            observed += it.value();
    }
    return observed;
}

QList<TimelineBand> layoutBands(const QList<HistoryEntry> &entries, const QList<LineLook> &looks,
                                const QDateTime &from, const QDateTime &to, int width, const Scale &scale)
{
    // The periods: each entry holds from its time (or the range's start)
    // until the next entry (or the range's end).
    struct Period {
        int left;
        int right;
        LineLook look;
    };
    QList<Period> periods;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QDateTime start = std::max(entries[i].time, from);
        const QDateTime end = i + 1 < entries.size() ? std::min(entries[i + 1].time, to) : to;
        if (end < from)
            continue;
        periods.append({scale.x(start), scale.x(end), looks[i]});
    }

    QList<TimelineBand> bands;
    int taken = 0; // pixels before this are drawn
    for (Period period : periods) {
        period.left = std::max(period.left, taken);
        // A moment nobody watched (a restart) is no outage to keep visible.
        if (period.right <= period.left && period.look != LineLook::Online
            && period.look != LineLook::NotObserved) {
            // Keep a short outage visible, at the cost of the band before
            // when it is at the range's end.
            period.left = std::min(period.left, width - 1);
            period.right = period.left + 1;
            while (!bands.isEmpty() && bands.last().right > period.left) {
                bands.last().right = period.left;
                if (bands.last().right > bands.last().left)
                    break;
                bands.removeLast();
            }
        }
        if (period.right <= period.left)
            continue;
        if (!bands.isEmpty() && bands.last().look == period.look && bands.last().right == period.left)
            bands.last().right = period.right;
        else
            bands.append({period.left, period.right, period.look});
        taken = period.right;
    }
    return bands;
}

QList<TimelineMark> layoutMarks(const QList<HistoryEntry> &entries, const QDateTime &from, const Scale &scale)
{
    QList<TimelineMark> marks;
    QByteArray last;
    for (const HistoryEntry &entry : entries) {
        if (entry.address.isEmpty())
            continue;
        if (entry.address != last && entry.time > from)
            marks.append({scale.x(entry.time), entry.address, entry.time});
        last = entry.address;
    }
    return marks;
}

QList<TimelineTick> layoutTicks(const QDateTime &from, const QDateTime &to, const QTimeZone &zone,
                                int labelSpacing, const Scale &scale)
{
    // Every zone's offset is a whole number of quarter hours: a full local
    // hour falls on a full UTC quarter hour.
    constexpr qint64 kQuarter = 15 * 60;
    QList<TimelineTick> ticks;
    qint64 seconds = (from.toSecsSinceEpoch() + kQuarter - 1) / kQuarter * kQuarter;
    for (; seconds <= to.toSecsSinceEpoch(); seconds += kQuarter) {
        const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, zone);
        if (local.time().minute() == 0 && local.time().second() == 0)
            ticks.append({scale.x(local), local.time().hour(), false});
    }
    constexpr std::array<int, 6> kSteps{1, 2, 3, 4, 6, 12};
    int step = 12;
    for (int candidate : kSteps) {
        if (candidate * scale.pixelsPerHour() >= labelSpacing) {
            step = candidate;
            break;
        }
    }
    for (TimelineTick &tick : ticks)
        tick.labelled = tick.hour % step == 0;
    return ticks;
}

} // namespace

TimelineLayout layoutTimeline(QList<HistoryEntry> entries, const QDateTime &from, const QDateTime &to,
                              int width, const QTimeZone &zone, int labelSpacing)
{
    TimelineLayout layout;
    if (width <= 0 || !from.isValid() || !to.isValid() || to <= from)
        return layout;
    entries = inOrder(std::move(entries), to);
    // A start after a stop shows the state seen before the stop: the looks
    // come from all entries, before the range is cut out.
    QList<LineLook> looks = looksOf(entries);
    // Only the last entry at or before the start matters for the range.
    qsizetype first = 0;
    while (first + 1 < entries.size() && entries[first + 1].time <= from)
        ++first;
    // The last address before the range counts for its marks.
    QByteArray addressBefore;
    for (qsizetype i = 0; i < first; ++i) {
        if (!entries[i].address.isEmpty())
            addressBefore = entries[i].address;
    }
    entries = entries.mid(first);
    looks = looks.mid(first);

    const Scale scale(from, to, width);
    layout.bands = layoutBands(entries, looks, from, to, width, scale);
    QList<HistoryEntry> forMarks = entries;
    if (!addressBefore.isEmpty())
        forMarks.prepend({from.addSecs(-1), LineState::Online, addressBefore});
    layout.marks = layoutMarks(forMarks, from, scale);
    layout.ticks = layoutTicks(from, to, zone, labelSpacing, scale);
    return layout;
}

QList<MarkLabel> placeMarkLabels(const QList<int> &marksX, const QList<int> &labelWidths, int areaWidth,
                                 int gap)
{
    QList<MarkLabel> labels;
    int freeUntil = std::numeric_limits<int>::max(); // the left edge of the label to the right
    for (qsizetype i = std::min(marksX.size(), labelWidths.size()) - 1; i >= 0; --i) {
        const int width = labelWidths[i];
        const int left = std::clamp(marksX[i] - width / 2, 0, std::max(0, areaWidth - width));
        if (left + width + gap > freeUntil)
            continue;
        labels.prepend({i, left});
        freeUntil = left;
    }
    return labels;
}

QList<HistoryEntry> withCurrentState(QList<HistoryEntry> entries, const HistoryEntry &current)
{
    if (!current.time.isValid())
        return entries;
    // Marks of watching are no state: the last change is what to compare.
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        if (!entries[i].isChange())
            continue;
        if (entries[i].state == current.state && entries[i].address == current.address)
            return entries;
        break;
    }
    entries.append(current);
    return entries;
}

ObservedTime observedTime(QList<HistoryEntry> entries, const QDateTime &from, const QDateTime &to)
{
    const QHash<int, qint64> time = timeInLooks(std::move(entries), from, to);
    return {observedMs(time), time.value(int(LineLook::Online))};
}

qint64 observedSeconds(QList<HistoryEntry> entries, const QDateTime &from, const QDateTime &to)
{
    return observedTime(std::move(entries), from, to).observedMs / 1000;
}

std::optional<double> onlineShare(QList<HistoryEntry> entries, const QDateTime &from, const QDateTime &to)
{
    return observedTime(std::move(entries), from, to).onlineShare();
}

} // namespace korvelin::monitor
