// Where the status window's timeline puts its bands, address marks and hour
// ticks: the layout function alone, in tables written in minutes from the
// range's start and in pixels.

#include "monitor/gui/timeline_layout.h"
#include "support/test_main.h"

#include <QtTest>

using namespace korvelin;
using namespace korvelin::monitor;

namespace {

// 2026-12-15 12:00 to 2026-12-16 12:00 UTC on 240 pixels: 10 pixels an hour.
const QDateTime kFrom(QDate(2026, 12, 15), QTime(12, 0), QTimeZone::utc());
// Needs kFrom to be initialised already, which holds because it is defined above in the same file.
const QDateTime kTo = kFrom.addSecs(24 * 3600);
constexpr int kWidth = 240;

// "-300 online 203.0.113.9; 360 offline": minutes (or "Ns" seconds) from
// the start, state word, address.
QList<HistoryEntry> entries(const QString &spec)
{
    // Keeps the order in which the entries are written and does not sort, so that a row can give
    // the layout an unsorted history.
    QList<HistoryEntry> list;
    for (const QString &part : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // simplified() removes the blank after each semicolon; without it the first word would be
        // empty and the time 0.
        const QStringList words = part.simplified().split(QLatin1Char(' '));
        HistoryEntry entry;
        const QString at = words.value(0);
        // "21610s" is 21610 seconds, while "360" is 360 minutes, or 21600 seconds. The seconds are
        // for spells shorter than a pixel.
        entry.time = at.endsWith(QLatin1Char('s')) ? kFrom.addSecs(at.chopped(1).toLongLong())
                                                   : kFrom.addSecs(at.toLongLong() * 60);
        // "stopped" and "started" are events of the monitor and not states of the line, so they
        // set the kind and leave the state at its default.
        if (words.value(1) == QLatin1String("stopped"))
            entry.kind = HistoryEntry::Kind::MonitorStopped;
        else if (words.value(1) == QLatin1String("started"))
            entry.kind = HistoryEntry::Kind::MonitorStarted;
        else
            entry.state = stateFromWord(words.value(1).toLatin1()).value();
        // value() gives an empty string for a missing word, so "360 offline" has an empty address.
        entry.address = words.value(2).toLatin1();
        list.append(entry);
    }
    return list;
}

QString lookWord(LineLook look)
{
    // There is no default label, so a compiler that checks enum switches can point out a new look
    // that has no word here.
    switch (look) {
    case LineLook::Online: return QStringLiteral("online");
    case LineLook::Offline: return QStringLiteral("offline");
    case LineLook::Unreachable: return QStringLiteral("unreachable");
    case LineLook::NotObserved: return QStringLiteral("not-observed");
    case LineLook::Unknown: break;
    }
    return QStringLiteral("unknown");
}

// Writes bands as "0-60 online; 60-90 offline", with the right edge equal to the left edge of the
// next band. No bands give an empty text, which equals the QString() in the tables.
QString bandsText(const QList<TimelineBand> &bands)
{
    QStringList parts;
    for (const TimelineBand &band : bands)
        parts << QStringLiteral("%1-%2 %3").arg(band.left).arg(band.right).arg(lookWord(band.look));
    return parts.join(QStringLiteral("; "));
}

QString marksText(const QList<TimelineMark> &marks)
{
    QStringList parts;
    for (const TimelineMark &mark : marks)
        parts << QStringLiteral("%1 %2").arg(mark.x).arg(QString::fromLatin1(mark.address));
    return parts.join(QStringLiteral("; "));
}

} // namespace

// Each test pairs with a _data function whose rows QtTest feeds to it one by one. entries() turns
// the short history text into entries, the function under test runs on them, and bandsText() or
// marksText() turns a layout back into text, so that a failure shows both sides in readable form.
class TimelineLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // 1440 minutes on 240 pixels make 6 minutes a pixel, so an entry at 360 starts a band at 60.
    // Entries before the range have negative times; the last state among them fills the range from
    // pixel 0.
    void bands_data()
    {
        QTest::addColumn<QString>("history");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no history") << QString() << QString();
        QTest::newRow("known since before the range")
            << QStringLiteral("-300 online 203.0.113.9") << QStringLiteral("0-240 online");
        // Nothing is known before minute 360, so the first 60 pixels get no band at all, not even
        // an unknown one.
        QTest::newRow("no data before the first entry")
            << QStringLiteral("360 offline") << QStringLiteral("60-240 offline");
        QTest::newRow("an outage") << QStringLiteral(
            "-300 online 203.0.113.9; 360 offline; 540 online 203.0.113.9")
                                   << QStringLiteral("0-60 online; 60-90 offline; 90-240 online");
        // The state stays online, so the new address does not split the band; it shows up in the
        // address marks instead.
        QTest::newRow("a new address is one band")
            << QStringLiteral("-300 online 203.0.113.9; 360 online 198.51.100.4")
            << QStringLiteral("0-240 online");
        // Three different states share one look and merge: 120 / 6 = 20, and the band runs on to
        // the end.
        QTest::newRow("failed dialling and a lost peer count as offline")
            << QStringLiteral("120 offline; 180 error; 240 unreachable-by-page")
            << QStringLiteral("20-240 offline");
        QTest::newRow("router unreachable") << QStringLiteral("-60 online 203.0.113.9; 720 unreachable")
                                            << QStringLiteral("0-120 online; 120-240 unreachable");
        // Dialling and no-definition merge into one unknown band up to 120 / 6 = 20.
        QTest::newRow("dialling and no definition are unknown")
            << QStringLiteral("0 dialing; 60 no-definition; 120 online 203.0.113.9")
            << QStringLiteral("0-20 unknown; 20-240 online");
        QTest::newRow("only the last entry before the start counts")
            << QStringLiteral("-600 offline; -120 online 203.0.113.9") << QStringLiteral("0-240 online");
        // The outage runs from 21600 to 21610 seconds. At 360 seconds a pixel both ends fall on
        // pixel 60, so it is widened to 60-61 and the online band after it starts at 61.
        QTest::newRow("a ten-second outage keeps one pixel")
            << QStringLiteral("-60 online 203.0.113.9; 360 offline; 21610s online 203.0.113.9")
            << QStringLiteral("0-60 online; 60-61 offline; 61-240 online");
        // 86390 / 360 is 239.97, so the outage starts in pixel 239 and still has that one before
        // the right edge.
        QTest::newRow("a short outage at the end takes the last pixel")
            << QStringLiteral("-60 online 203.0.113.9; 86390s offline")
            << QStringLiteral("0-239 online; 239-240 offline");
        // The one pixel minimum is not given to online. Both ends of this spell fall on pixel 60,
        // it gets no width, and the two offline bands become one.
        QTest::newRow("a short online spell may vanish")
            << QStringLiteral("-60 offline; 360 online 203.0.113.9; 21610s offline")
            << QStringLiteral("0-240 offline");
        // Minute 1500 lies an hour after the end at 1440.
        QTest::newRow("entries after the end are left out (clock set back)")
            << QStringLiteral("-60 online 203.0.113.9; 1500 offline") << QStringLiteral("0-240 online");
        QTest::newRow("entries out of order are sorted")
            << QStringLiteral("540 online 203.0.113.9; 360 offline; -300 online 203.0.113.9")
            << QStringLiteral("0-60 online; 60-90 offline; 90-240 online");
        // The monitor stopped for an hour: that hour is no state; after the
        // start the line is as it was until a change.
        QTest::newRow("an hour nobody watched")
            << QStringLiteral("-300 online 203.0.113.9; 600 stopped; 660 started; 900 offline")
            << QStringLiteral("0-100 online; 100-110 not-observed; 110-150 online; 150-240 offline");
        // The stop and the start are both over before the range. The state from before the stop
        // holds again, so no unwatched band reaches in.
        QTest::newRow("watching began again before the range")
            << QStringLiteral("-300 offline; -200 stopped; -100 started") << QStringLiteral("0-240 offline");
        // Without a start after it, the stop holds to the right edge: 1200 / 6 = 200.
        QTest::newRow("not watched at the end") << QStringLiteral("-300 online 203.0.113.9; 1200 stopped")
                                                << QStringLiteral("0-200 online; 200-240 not-observed");
    }

    void bands()
    {
        // QFETCH finds the column by its name and needs the same type as in addColumn, so both
        // functions have to change together.
        QFETCH(QString, history);
        QFETCH(QString, expected);
        const TimelineLayout layout = layoutTimeline(entries(history), kFrom, kTo, kWidth, QTimeZone::utc());
        QCOMPARE(bandsText(layout.bands), expected);
    }

    // A mark stands where an address appears that differs from the last one known. Outages and the
    // time before the range do not make the layout forget that address.
    void addressMarks_data()
    {
        QTest::addColumn<QString>("history");
        QTest::addColumn<QString>("expected");
        QTest::newRow("address held since before the range")
            << QStringLiteral("-300 online 203.0.113.9") << QString();
        // The mark stands where the line comes back, 420 / 6 = 70, and not where the outage began.
        QTest::newRow("a new address after an outage")
            << QStringLiteral("-300 online 203.0.113.9; 360 offline; 420 online 198.51.100.4")
            << QStringLiteral("70 198.51.100.4");
        QTest::newRow("the same address after an outage")
            << QStringLiteral("-300 online 203.0.113.9; 360 offline; 420 online 203.0.113.9") << QString();
        QTest::newRow("a new address while online")
            << QStringLiteral("-300 online 203.0.113.9; 360 online 198.51.100.4")
            << QStringLiteral("60 198.51.100.4");
        // With no earlier address to compare, the first one counts as new: 180 / 6 = 30.
        QTest::newRow("the first address seen")
            << QStringLiteral("-300 offline; 180 online 203.0.113.9") << QStringLiteral("30 203.0.113.9");
        // The last entry before the range is offline and has no address. The one from minute -600
        // must still be remembered, or the return at 180 would get a mark.
        QTest::newRow("an address known from before the range's first state")
            << QStringLiteral("-600 online 203.0.113.9; -120 offline; 180 online 203.0.113.9") << QString();
        // Minute 1 is rounded down to pixel 0. The change at 1200 comes without an outage and is
        // marked as well.
        QTest::newRow("two changes") << QStringLiteral(
            "1 online 203.0.113.9; 600 offline; 660 online 198.51.100.4; 1200 online 192.0.2.77")
                                     << QStringLiteral("0 203.0.113.9; 110 198.51.100.4; 200 192.0.2.77");
    }

    void addressMarks()
    {
        QFETCH(QString, history);
        QFETCH(QString, expected);
        const TimelineLayout layout = layoutTimeline(entries(history), kFrom, kTo, kWidth, QTimeZone::utc());
        QCOMPARE(marksText(layout.marks), expected);
    }

    // Ticks stand on full hours of the given zone, and the labelled ones on hours divisible by the
    // step: with every third, 12 and 15 but not 13 and 14.
    void hourTicks_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<int>("width");
        QTest::addColumn<QByteArray>("zone");
        // The rows wrap the zone in QByteArray because QtTest stores a plain literal as a QString,
        // which would not match this column.
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstTicks"); // x:hour, * labelled
        QTest::addColumn<int>("labelled");
        // Both ends are full hours and both get a tick, which makes 25 for 24 hours. Labels stand
        // at 12, 15, 18, 21, 0, 3, 6, 9 and 12 again.
        QTest::newRow("10 px an hour: every third labelled")
            << kFrom << 240 << QByteArray("UTC") << 25 << QStringLiteral("0:12*; 10:13; 20:14; 30:15*") << 9;
        QTest::newRow("40 px an hour: every hour labelled")
            << kFrom << 960 << QByteArray("UTC") << 25 << QStringLiteral("0:12*; 40:13*; 80:14*; 120:15*")
            << 25;
        // 48 pixels leave 2 an hour, so the labels at 12, 0 and 12 are 24 pixels apart.
        QTest::newRow("narrow: every twelfth")
            << kFrom << 48 << QByteArray("UTC") << 25 << QStringLiteral("0:12*; 2:13; 4:14; 6:15") << 3;
        // 12:00 UTC is 17:30 there, so the first full hour comes 30 minutes in, at pixel 5.
        // Neither end is a full hour, which leaves 24 ticks.
        QTest::newRow("half-hour zone") << kFrom << 240 << QByteArray("Asia/Kolkata") << 24
                                        << QStringLiteral("5:18*; 15:19; 25:20; 35:21*") << 8;
        // The clocks go back at 01:00 UTC: 02:00 comes twice, 25 ticks.
        QTest::newRow("a day with 25 hours")
            << QDateTime(QDate(2026, 10, 24), QTime(12, 0), QTimeZone::utc()) << 240
            << QByteArray("Europe/Berlin") << 25 << QStringLiteral("0:14; 10:15*; 20:16; 30:17") << 8;
    }

    void hourTicks()
    {
        QFETCH(QDateTime, from);
        QFETCH(int, width);
        QFETCH(QByteArray, zone);
        QFETCH(int, count);
        QFETCH(QString, firstTicks);
        QFETCH(int, labelled);
        const QTimeZone timeZone(zone);
        // Fails here when the system's time zone data lacks the zone, instead of with puzzling
        // tick positions.
        QVERIFY(timeZone.isValid());
        // The history is empty on purpose: ticks depend on the range, the width and the zone
        // alone.
        const TimelineLayout layout = layoutTimeline({}, from, from.addSecs(24 * 3600), width, timeZone, 28);
        QCOMPARE(layout.ticks.size(), count);
        QStringList first;
        for (const TimelineTick &tick : layout.ticks.mid(0, 4))
            first << QStringLiteral("%1:%2%3").arg(tick.x).arg(tick.hour).arg(
                tick.labelled ? QStringLiteral("*") : QString());
        QCOMPARE(first.join(QStringLiteral("; ")), firstTicks);
        // Counted over the whole list, as the text above covers only the first four ticks.
        QCOMPARE(int(std::count_if(layout.ticks.begin(), layout.ticks.end(),
                                   [](const TimelineTick &t) { return t.labelled; })),
                 labelled);
        // The hour 2 has to appear once before and once after the clocks go back. Counting ticks
        // alone would not show which hour was doubled.
        if (zone == "Europe/Berlin")
            QCOMPARE(int(std::count_if(layout.ticks.begin(), layout.ticks.end(),
                                       [](const TimelineTick &t) { return t.hour == 2; })),
                     2);
    }

    void emptyRangeOrWidthDrawsNothing_data()
    {
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<int>("width");
        QTest::newRow("no width") << kTo << 0;
        QTest::newRow("end before start") << kFrom.addSecs(-60) << kWidth;
        // A default QDateTime is invalid, which stands for an end that is not known.
        QTest::newRow("end unknown") << QDateTime() << kWidth;
    }

    void emptyRangeOrWidthDrawsNothing()
    {
        QFETCH(QDateTime, to);
        QFETCH(int, width);
        // With a valid range this entry would fill the whole width, so empty bands can only be due
        // to the range or the width.
        const TimelineLayout layout = layoutTimeline(entries(QStringLiteral("-60 online 203.0.113.9")), kFrom,
                                                     to, width, QTimeZone::utc());
        QVERIFY(layout.bands.isEmpty());
        QVERIFY(layout.ticks.isEmpty());
    }

    // The online share of a day counts only the time somebody watched: a
    // machine switched off for an hour is neither online nor offline.
    void onlineShareCountsObservedTimeOnly_data()
    {
        QTest::addColumn<QString>("history");
        QTest::addColumn<double>("share");    // -1: nothing observed
        // QtTest needs the streamed type to be that of the column, hence the qint64 around the
        // numbers in the rows.
        QTest::addColumn<qint64>("observed"); // minutes
        QTest::newRow("online all day") << QStringLiteral("-300 online 203.0.113.9") << 1.0 << qint64(1440);
        QTest::newRow("an hour offline")
            << QStringLiteral("-300 online 203.0.113.9; 600 offline; 660 online 1.2.3.4") << 23.0 / 24.0
            << qint64(1440);
        // The unwatched hour leaves both sides of the division: 23 hours online of 23 observed
        // give 1.0, and 23 * 60 = 1380 minutes.
        QTest::newRow("an hour not watched")
            << QStringLiteral("-300 online 203.0.113.9; 600 stopped; 660 started") << 1.0 << qint64(1380);
        // The online entry in the same minute as the start is needed, since the line would
        // otherwise go on as offline. That leaves 22 hours online of 23 observed.
        QTest::newRow("an hour offline, an hour not watched") << QStringLiteral(
            "-300 online 203.0.113.9; 600 offline; 660 stopped; 720 started; 720 online 1.2.3.4")
                                                              << 22.0 / 23.0 << qint64(1380);
        // Time before the first entry does not count as observed, so half the range remains and
        // all of it is online.
        QTest::newRow("known only from noon")
            << QStringLiteral("720 online 203.0.113.9") << 1.0 << qint64(720);
        QTest::newRow("no history") << QString() << -1.0 << qint64(0);
    }

    void onlineShareCountsObservedTimeOnly()
    {
        QFETCH(QString, history);
        QFETCH(double, share);
        QFETCH(qint64, observed);
        const std::optional<double> got = onlineShare(entries(history), kFrom, kTo);
        // A negative share in the table stands for an empty result, which differs from 0.0, a line
        // that was offline whenever it was watched.
        if (share < 0)
            QVERIFY(!got);
        else
            QVERIFY2(got && qAbs(*got - share) < 1e-9, qPrintable(QString::number(got.value_or(-1))));
        QCOMPARE(observedSeconds(entries(history), kFrom, kTo) / 60, observed);
    }

    // A label is centred on its mark and then moved inside the area. Where two would come too
    // close the newer one is kept, so the choice goes from the newest mark back to the oldest.
    void markLabels_data()
    {
        // "x/width" per mark, oldest first; "mark@left" per label written.
        QTest::addColumn<QString>("marks");
        QTest::addColumn<int>("area");
        QTest::addColumn<QString>("labels");
        // Half of 60 is 30, so the labels start at 50 - 30 = 20 and 150 - 30 = 120.
        QTest::newRow("apart: both written") << "50/60 150/60" << 300 << "0@20 1@120";
        // They would cover 70 to 130 and 80 to 140, so the older one is left out.
        QTest::newRow("close: the newest is written") << "100/60 110/60" << 300 << "1@80";
        // Mark 1 gives way to mark 2, which starts at 130. Mark 0 would start at -10, is moved to
        // 0 and ends at 60, well clear of it.
        QTest::newRow("an older one with room left of it") << "20/60 150/60 160/60" << 240 << "0@0 2@130";
        // Centred, the newest would start at 195 and end at 275. It is moved to 240 - 80 = 160 and
        // then covers the place of the older one.
        QTest::newRow("the newest at the right edge, kept inside") << "200/60 235/80" << 240 << "1@160";
        // A label that cannot fit starts at the left edge and is still written.
        QTest::newRow("wider than the area") << "10/300" << 200 << "0@0";
        // The first label covers 0 to 60 and the second starts at 95 - 30 = 65, exactly the 5
        // pixels the test passes as the gap.
        QTest::newRow("just the gap between") << "30/60 95/60" << 300 << "0@0 1@65";
        QTest::newRow("one pixel short of the gap") << "30/60 94/60" << 300 << "1@64";
        QTest::newRow("no marks") << "" << 300 << "";
    }

    void markLabels()
    {
        QFETCH(QString, marks);
        QFETCH(int, area);
        QFETCH(QString, labels);
        QList<int> xs;
        QList<int> widths;
        for (const QString &mark : marks.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            xs << mark.section(QLatin1Char('/'), 0, 0).toInt();
            widths << mark.section(QLatin1Char('/'), 1, 1).toInt();
        }
        QStringList placed;
        // label.mark is the index into xs, so the result shows which marks were dropped as well as
        // where the others stand.
        for (const MarkLabel &label : placeMarkLabels(xs, widths, area, 5))
            placed << QStringLiteral("%1@%2").arg(label.mark).arg(label.left);
        QCOMPARE(placed.join(QLatin1Char(' ')), labels);
    }

    // The current state is added only if the history does not already end with it. A different
    // address counts as a change even when the state is the same.
    void currentStateJoinsTheHistory_data()
    {
        QTest::addColumn<QString>("history");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("count");
        QTest::newRow("file ends with it") << QStringLiteral("-60 offline; 60 online 203.0.113.9")
                                           << QStringLiteral("60 online 203.0.113.9") << 2;
        // The history lacks the change to online, so the current state supplies it as a second
        // entry.
        QTest::newRow("file could not be written")
            << QStringLiteral("-60 offline") << QStringLiteral("60 online 203.0.113.9") << 2;
        QTest::newRow("a new address")
            << QStringLiteral("60 online 203.0.113.9") << QStringLiteral("120 online 198.51.100.4") << 2;
        QTest::newRow("empty file") << QString() << QStringLiteral("60 unreachable") << 1;
    }

    void currentStateJoinsTheHistory()
    {
        QFETCH(QString, history);
        QFETCH(QString, current);
        QFETCH(int, count);
        const QList<HistoryEntry> joined = withCurrentState(entries(history), entries(current).first());
        QCOMPARE(joined.size(), count);
        // The last entry has to carry the current state and address whether it was added or
        // already there.
        QCOMPARE(joined.last().state, entries(current).first().state);
        QCOMPARE(joined.last().address, entries(current).first().address);
    }
};

// The moc output below has to follow the class, because Q_OBJECT is used in a source file and not
// in a header.
KORVELIN_TEST_MAIN(TimelineLayoutTest)
#include "tst_timeline_layout.moc"
