// The monitor's history and status files: lines read back as written, the
// reader takes what a timeline needs, and a full disk never leaves half a
// line or half a status behind.
#include "support/test_main.h"

#include "lang/lang.h"
#include "monitor/history.h"
#include "monitor/iso_time.h"
#include "monitor/status_file.h"

#include <QDir>
#include <QScopeGuard>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <ctime>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace korvelin;
using namespace korvelin::monitor;
using korvelin::testing::TestEnvironment;

namespace {

QDateTime at(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// A 64 KB tmpfs over a directory, in a mount namespace of this process's
// own; false when this process may not mount (not root).
bool mountSmall(const QString &directory)
{
    static const bool entered =
        ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return entered
        && ::mount("tmpfs", QFile::encodeName(directory).constData(), "tmpfs", 0, "size=64k,mode=0700") == 0;
}

// Fills the file system but for `pages` free pages.
void fill(const QString &directory, int pages)
{
    const QString reserve = QDir(directory).filePath(QStringLiteral("reserve"));
    if (pages > 0)
        TestEnvironment::writeFile(reserve, QByteArray(pages * 4096, 'r'));
    QFile filler(QDir(directory).filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        qFatal("cannot create the filler");
    const QByteArray block(512, 'f');
    while (filler.write(block) == block.size()) {}
    filler.close();
    if (pages > 0)
        QFile::remove(reserve);
}

// A day of flapping: offline and online by turns, a new address each time.
QList<HistoryEntry> flaps(int count)
{
    QList<HistoryEntry> entries;
    QDateTime time = at("2026-01-01T00:00:00Z");
    for (int i = 0; i < count; ++i) {
        time = time.addSecs(1800);
        entries.append(
            i % 2 ? HistoryEntry{time, LineState::Online, "198.51.100." + QByteArray::number(i % 250)}
                  : HistoryEntry{time, LineState::UnreachableByPage, {}});
    }
    return entries;
}

bool sameEntries(const QList<HistoryEntry> &a, const QList<HistoryEntry> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (historyLine(a[i]) != historyLine(b[i]))
            return false;
    }
    return true;
}

// The child of the kill test: one append, with the rotation at `bytes`.
int appendChild(char **argv)
{
    const HistoryEntry entry{at(argv[3]), stateFromWord(argv[4]).value_or(LineState::Unknown),
                             QByteArray(argv[5]) == "-" ? QByteArray() : QByteArray(argv[5])};
    return appendHistory(QFile::decodeName(argv[2]), entry, QByteArray(argv[6]).toLongLong()) ? 0 : 1;
}

} // namespace

class MonitorHistoryTest : public QObject {
    Q_OBJECT

private slots:
    // The files' times are written and read without Qt's date formatting,
    // exactly as Qt::ISODate writes and reads them.
    void timesAreWrittenAsQtWritesThem_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::newRow("a change in the history") << QDateTime(QDate(2002, 6, 18), QTime(7, 13, 5), Qt::UTC);
        QTest::newRow("with milliseconds") << QDateTime(QDate(2026, 12, 17), QTime(23, 59, 59, 999), Qt::UTC);
        QTest::newRow("the epoch") << QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        QTest::newRow("before the epoch") << QDateTime::fromMSecsSinceEpoch(-1500, Qt::UTC);
        QTest::newRow("leap day") << QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC);
        QTest::newRow("local time") << QDateTime(QDate(2026, 7, 1), QTime(2, 30), Qt::LocalTime);
        QTest::newRow("an offset") << QDateTime(QDate(2026, 1, 1), QTime(0, 30), Qt::OffsetFromUTC, 3600);
        QTest::newRow("invalid") << QDateTime();
    }

    void timesAreWrittenAsQtWritesThem()
    {
        QFETCH(QDateTime, time);
        const QByteArray text = monitor::isoUtcText(time);
        QCOMPARE(text, time.toUTC().toString(Qt::ISODate).toLatin1());
        if (time.isValid())
            QCOMPARE(monitor::parseIsoTime(text), time.toUTC().addMSecs(-time.time().msec()));
    }

    // What `watch` and `status` print for people: the local time with its
    // offset, in zones east and west, with half and three-quarter hours,
    // in summer and in winter (POSIX rules: no zone files needed).
    void localTimesAreWrittenAsQtWritesThem_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("time");
        const QDateTime winter(QDate(2026, 1, 15), QTime(23, 30, 5), Qt::UTC);
        const QDateTime summer(QDate(2026, 7, 1), QTime(0, 15), Qt::UTC);
        for (const char *zone :
             {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "NST3:30NDT,M3.2.0,M11.1.0", "<+0545>-5:45", "<-10>10"}) {
            QTest::addRow("%s, winter", zone) << QByteArray(zone) << winter;
            QTest::addRow("%s, summer", zone) << QByteArray(zone) << summer;
        }
        QTest::newRow("invalid") << QByteArray("UTC0") << QDateTime();
    }

    void localTimesAreWrittenAsQtWritesThem()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, time);
        const bool wasSet = qEnvironmentVariableIsSet("TZ");
        const QByteArray saved = qgetenv("TZ");
        const auto restore = qScopeGuard([wasSet, &saved] {
            if (wasSet)
                qputenv("TZ", saved);
            else
                qunsetenv("TZ");
            tzset();
        });
        qputenv("TZ", zone);
        tzset();
        const QDateTime local = time.toLocalTime();
        QCOMPARE(monitor::isoLocalText(time),
                 local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate).toLatin1());
    }

    void timesAreReadAsQtReadsThem_data()
    {
        QTest::addColumn<QByteArray>("text");
        for (const char *text : {"2026-12-17T18:42:24Z", "2002-06-18T07:13:05Z", "2026-12-17T19:42:24+01:00",
                                 "2026-12-17T18:42:24.123Z", "2026-12-17T18:42:24", "2026-02-30T00:00:00Z",
                                 "2026-12-17T24:00:00Z", "2026-12-17T18:42:60Z", "2026-1x-17T18:42:24Z",
                                 "2026-12-17 18:42:24Z", "", "gestern"})
            QTest::newRow(text) << QByteArray(text);
    }

    void timesAreReadAsQtReadsThem()
    {
        QFETCH(QByteArray, text);
        const QDateTime read = monitor::parseIsoTime(text);
        const QDateTime qt = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
        QCOMPARE(read.isValid(), qt.isValid());
        if (qt.isValid()) {
            QCOMPARE(read, qt);
            QCOMPARE(read.toMSecsSinceEpoch(), qt.toMSecsSinceEpoch());
        }
    }

    void lines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QByteArray>("address");
        QTest::newRow("online") << QByteArray("2026-12-16T18:40:07Z\tonline\t203.0.113.9\n") << true
                                << QByteArray("online") << QByteArray("203.0.113.9");
        QTest::newRow("no address") << QByteArray("2026-12-16T18:40:07Z\tunreachable-by-page\t-\n") << true
                                    << QByteArray("unreachable-by-page") << QByteArray();
        QTest::newRow("CR LF from an editor") << QByteArray("2026-12-16T18:40:07Z\toffline\t-\r\n") << true
                                              << QByteArray("offline") << QByteArray();
        QTest::newRow("cut short") << QByteArray("2026-12-16T18:40:07Z\tonl") << false << QByteArray()
                                   << QByteArray();
        QTest::newRow("source and class")
            << QByteArray("2026-12-16T18:40:07Z\tonline\t100.72.14.9\tupnp-igd\tshared\n") << true
            << QByteArray("online") << QByteArray("100.72.14.9");
        QTest::newRow("offline from the page") << QByteArray("2026-12-16T18:40:07Z\toffline\t-\tpage\tnone\n")
                                               << true << QByteArray("offline") << QByteArray();
        QTest::newRow("unknown class word")
            << QByteArray("2026-12-16T18:40:07Z\tonline\t100.72.14.9\tupnp-igd\tcarrier\n") << false
            << QByteArray() << QByteArray();
        QTest::newRow("source without class")
            << QByteArray("2026-12-16T18:40:07Z\tonline\t100.72.14.9\tupnp-igd\n") << false << QByteArray()
            << QByteArray();
        QTest::newRow("unknown state word")
            << QByteArray("2026-12-16T18:40:07Z\tup\t-\n") << false << QByteArray() << QByteArray();
        QTest::newRow("no time") << QByteArray("yesterday\toffline\t-\n") << false << QByteArray()
                                 << QByteArray();
        QTest::newRow("empty") << QByteArray() << false << QByteArray() << QByteArray();
    }

    void lines()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, valid);
        QFETCH(QByteArray, state);
        QFETCH(QByteArray, address);
        const std::optional<HistoryEntry> entry = parseHistoryLine(line);
        QCOMPARE(entry.has_value(), valid);
        if (!entry)
            return;
        QCOMPARE(stateWord(entry->state), state);
        QCOMPARE(entry->address, address);
        QCOMPARE(historyLine(*entry), QByteArray(line).replace("\r\n", "\n"));
    }

    // The reader gives the period asked for and the state it began with,
    // and skips what is not a whole line (one being written, one edited).
    void reader()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.log"));
        TestEnvironment::writeFile(path,
                                   "2026-12-14T10:00:00Z\toffline\t-\n"
                                   "2026-12-15T10:00:00Z\tonline\t203.0.113.1\n"
                                   "garbage\n"
                                   "2026-12-16T09:00:00Z\tonline\t203.0.113.2\n"
                                   "2026-12-16T10:00:00Z\tunreachable\t-\n"
                                   "2026-12-16T11:00:00Z\tonl");
        const QList<HistoryEntry> entries = readHistory(path, at("2026-12-16T00:00:00Z"));
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].address, QByteArray("203.0.113.1"));
        QCOMPARE(entries[2].state, LineState::RouterUnreachable);
        // Only the tail of a long file is read; its first, partial line is
        // left out.
        const QList<HistoryEntry> tail = readHistory(path, at("2026-12-16T00:00:00Z"), 110);
        QCOMPARE(tail.size(), 2);
        QCOMPARE(tail[0].address, QByteArray("203.0.113.2"));
        QVERIFY(readHistory(dir.filePath(QStringLiteral("missing")), at("2026-12-16T00:00:00Z")).isEmpty());
    }

    // Past its size the file becomes the previous one (one is kept), and
    // the reader reads across the two.
    void rotation()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.log"));
        const QList<HistoryEntry> all = flaps(60);
        for (const HistoryEntry &entry : all)
            QVERIFY(appendHistory(path, entry, 600));
        const QByteArray current = TestEnvironment::readFile(path);
        const QByteArray previous = TestEnvironment::readFile(previousHistoryPath(path));
        QVERIFY(current.size() <= 600 && previous.size() <= 600);
        QVERIFY(previous.size() > 600 - 60);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".2")));
        QCOMPARE(QFileInfo(previousHistoryPath(path)).permissions() & 0x0077, QFileDevice::Permissions());
        // Both hold whole lines, the newest last.
        QVERIFY(current.endsWith(historyLine(all.constLast())) && previous.endsWith('\n'));
        const qsizetype kept = current.count('\n') + previous.count('\n');

        // The whole of both, the state before a period that begins in the
        // previous file, and a period in the current file alone.
        QVERIFY(sameEntries(readHistory(path, at("2000-01-01T00:00:00Z")), all.mid(all.size() - kept)));
        const QDateTime since = all[all.size() - kept + 3].time;
        QVERIFY(sameEntries(readHistory(path, since), all.mid(all.size() - kept + 2)));
        QVERIFY(sameEntries(readHistory(path, all.constLast().time), all.mid(all.size() - 2)));
    }

    // What a kill between the steps of a rotation leaves: the full file
    // renamed and no new one yet, or a new one still empty. The reader
    // finds every line either way.
    void readerAfterAnInterruptedRotation()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.log"));
        const QList<HistoryEntry> all = flaps(10);
        for (const HistoryEntry &entry : all)
            QVERIFY(appendHistory(path, entry));
        QVERIFY(QFile::rename(path, previousHistoryPath(path)));
        QVERIFY(sameEntries(readHistory(path, at("2000-01-01T00:00:00Z")), all));
        TestEnvironment::writeFile(path, QByteArray());
        QVERIFY(sameEntries(readHistory(path, all[5].time), all.mid(4)));
    }

    // A year at a flap an hour (two lines), with the longest state word
    // and address, fits into the current file alone.
    void aYearOfFlapsFits()
    {
        const qint64 longest = historyLine({at("2026-12-16T18:40:07Z"), LineState::UnreachableByPage,
                                            "255.255.255.255", HistoryEntry::Kind::Change, "upnp-igd"})
                                   .size();
        QVERIFY2(longest * 2 * 24 * 366 <= kHistoryRotateBytes, qPrintable(QString::number(longest)));
    }

    // A kill at each step of a rotation (strace stops the writing child at
    // the system call): the lines read back are the old ones, or the old
    // ones and the new one, never fewer.
    void killAtEachStepOfARotation_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("newLineMayBeThere");
        QTest::addColumn<bool>("rotated"); // where the kill landed
        QTest::newRow("before the size is looked at") << QStringLiteral("newfstatat") << false << false;
        QTest::newRow("at the rename") << QStringLiteral("rename") << false << false;
        QTest::newRow("at the new file's opening") << QStringLiteral("openat") << false << true;
        QTest::newRow("at the write") << QStringLiteral("write") << false << true;
        QTest::newRow("at the sync") << QStringLiteral("fdatasync") << true << true;
        QTest::newRow("at the close") << QStringLiteral("close") << true << true;
    }

    void killAtEachStepOfARotation()
    {
        QFETCH(QString, fault);
        QFETCH(bool, newLineMayBeThere);
        QFETCH(bool, rotated);
        if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
            QSKIP("strace is not installed");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.log"));
        const HistoryEntry added{at("2026-12-16T18:40:07Z"), LineState::Online, "203.0.113.99"};
        // Filled up to where the next line goes past 1000 bytes: it rotates.
        for (const HistoryEntry &entry : flaps(100)) {
            if (QFileInfo(path).size() + historyLine(added).size() > 1000)
                break;
            QVERIFY(appendHistory(path, entry, 1000));
        }
        const QList<HistoryEntry> before = readHistory(path, at("2000-01-01T00:00:00Z"));
        QVERIFY(before.size() > 20);

        // Only the calls on the history's own files count (-P): the
        // program's start opens and writes others.
        QProcess child;
        child.start(QStringLiteral("strace"),
                    {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                     QStringLiteral("/dev/null"), QStringLiteral("-P"), path, QStringLiteral("-P"),
                     previousHistoryPath(path), QStringLiteral("-e"),
                     QStringLiteral("inject=%1:signal=KILL:when=1").arg(fault),
                     QCoreApplication::applicationFilePath(), QStringLiteral("--append"), path,
                     QStringLiteral("2026-12-16T18:40:07Z"), QStringLiteral("online"),
                     QStringLiteral("203.0.113.99"), QStringLiteral("1000")});
        QVERIFY(child.waitForFinished(30000));
        // strace ends itself with the signal that ended the child.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.exitCode(), SIGKILL);
        QCOMPARE(QFileInfo::exists(previousHistoryPath(path)), rotated);
        QCOMPARE(QFileInfo::exists(path), fault != QLatin1String("openat"));

        QList<HistoryEntry> after = readHistory(path, at("2000-01-01T00:00:00Z"));
        const bool newLine = !after.isEmpty() && historyLine(after.constLast()) == historyLine(added);
        if (newLine)
            after.removeLast();
        QVERIFY(sameEntries(after, before));
        QVERIFY(newLine <= newLineMayBeThere);
        // The next write after the kill goes on where it stopped.
        QVERIFY(appendHistory(path, added, 1000));
        QVERIFY(historyLine(readHistory(path, at("2000-01-01T00:00:00Z")).constLast()) == historyLine(added));
    }

    // A status file is the running monitor's word only while its writer
    // lives, runs and keeps its promise to rewrite it.
    void statusWriterAnswers_data()
    {
        QTest::addColumn<qint64>("pid"); // 0: this process
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("why");
        QTest::newRow("fresh") << qint64(0) << 0 << true << QString();
        QTest::newRow("within the promise and three polls") << qint64(0) << 78 + 30 << true << QString();
        QTest::newRow("older than that") << qint64(0) << 78 + 31 << false << QStringLiteral("s old");
        QTest::newRow("writer gone") << qint64(0x3ffffff) << 0 << false << QStringLiteral("has ended");
        QTest::newRow("no writer named") << qint64(-1) << 0 << false << QStringLiteral("no process");
    }

    void statusWriterAnswers()
    {
        QFETCH(qint64, pid);
        QFETCH(int, ageSeconds);
        QFETCH(bool, answers);
        QFETCH(QString, why);
        ScopedLangCountry english(1);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("status"));
        MonitorStatus status;
        status.state = LineState::Online;
        status.address = "203.0.113.9";
        status.checked = status.since = QDateTime::currentDateTimeUtc();
        QVERIFY(writeStatus(path, status, {10, 78}));
        std::optional<StatusFile> file = readStatusFile(path);
        QVERIFY(file);
        QCOMPARE(file->pid, qint64(::getpid()));
        QCOMPARE(file->promise.intervalSeconds, 10);
        QCOMPARE(file->promise.refreshSeconds, 78);
        QCOMPARE(file->status.address, QByteArray("203.0.113.9"));
        if (pid != 0)
            file->pid = pid;
        const std::optional<QString> notAnswering =
            writerNotAnswering(*file, file->written.addSecs(ageSeconds));
        QCOMPARE(!notAnswering, answers);
        if (notAnswering)
            QVERIFY2(notAnswering->contains(why), qPrintable(*notAnswering));
    }

    void appendCreatesAPrivateFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.log"));
        QVERIFY(appendHistory(path, {at("2026-12-16T10:00:00Z"), LineState::Online, "203.0.113.2"}));
        QVERIFY(appendHistory(path, {at("2026-12-16T10:05:00Z"), LineState::Offline, {}}));
        QCOMPARE(TestEnvironment::readFile(path),
                 QByteArray("2026-12-16T10:00:00Z\tonline\t203.0.113.2\n"
                            "2026-12-16T10:05:00Z\toffline\t-\n"));
        QCOMPARE(QFileInfo(path).permissions() & 0x0077, QFileDevice::Permissions());
        QVERIFY(!appendHistory(dir.filePath(QStringLiteral("no/such/dir/history.log")),
                               {at("2026-12-16T10:00:00Z"), LineState::Online, "203.0.113.2"}));
    }

    // With 0, 1 or 2 pages free: a line is added whole or not at all, and
    // the status file is the new one or the old one.
    void nearlyFullDisk_data()
    {
        QTest::addColumn<int>("freePages");
        QTest::newRow("0 pages free") << 0;
        QTest::newRow("1 page free") << 1;
        QTest::newRow("2 pages free") << 2;
    }

    void nearlyFullDisk()
    {
        QFETCH(int, freePages);
        QTemporaryDir dir;
        if (!mountSmall(dir.path()))
            QSKIP("cannot mount a small file system here (needs root)");
        const auto unmount =
            qScopeGuard([&dir]() { ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH); });
        const QString history = dir.filePath(QStringLiteral("history.log"));
        const QString status = dir.filePath(QStringLiteral("status"));
        // The old history ends just before a page boundary, so a new line
        // needs a new page.
        QByteArray old;
        while (old.size() < 4096 - 40)
            old += historyLine({at("2026-12-16T10:00:00Z"), LineState::Offline, {}});
        TestEnvironment::writeFile(history, old);
        MonitorStatus before;
        before.state = LineState::Offline;
        QVERIFY(writeStatus(status, before));
        const QByteArray oldStatus = TestEnvironment::readFile(status);
        fill(dir.path(), freePages);

        int added = 0;
        for (int i = 0; i < 200; ++i) {
            if (appendHistory(history, {at("2026-12-16T11:00:00Z"), LineState::Online, "203.0.113.250"}))
                ++added;
        }
        const QByteArray now = TestEnvironment::readFile(history);
        QVERIFY(now.startsWith(old));
        QByteArray expected = old;
        for (int i = 0; i < added; ++i)
            expected += historyLine({at("2026-12-16T11:00:00Z"), LineState::Online, "203.0.113.250"});
        QCOMPARE(now, expected);
        QVERIFY(added < 200);

        MonitorStatus after;
        after.state = LineState::Online;
        after.address = "203.0.113.250";
        after.reason = QString(3000, QLatin1Char('x'));
        const bool written = writeStatus(status, after);
        const std::optional<MonitorStatus> read = readStatus(status);
        QVERIFY(read);
        QCOMPARE(read->state, written ? LineState::Online : LineState::Offline);
        if (!written)
            QCOMPARE(TestEnvironment::readFile(status), oldStatus);
    }
};

int main(int argc, char **argv)
{
    if (argc == 7 && qstrcmp(argv[1], "--append") == 0)
        return appendChild(argv);
    korvelin::testing::prepareTestProcess();
    KORVELIN_TEST_APPLICATION(argc, argv)
    MonitorHistoryTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_monitor_history.moc"
