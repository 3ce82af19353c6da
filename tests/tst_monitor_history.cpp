// The monitor's history and status files: lines read back as written, the
// reader takes what a timeline needs, and a full disk never leaves half a
// line or half a status behind.
#include "support/test_main.h"

#include "monitor/history.h"
#include "monitor/status_file.h"

#include <QDir>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/mount.h>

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
    while (filler.write(block) == block.size()) {
    }
    filler.close();
    if (pages > 0)
        QFile::remove(reserve);
}

} // namespace

class MonitorHistoryTest : public QObject {
    Q_OBJECT

private slots:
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
        QTest::newRow("cut short") << QByteArray("2026-12-16T18:40:07Z\tonl") << false << QByteArray() << QByteArray();
        QTest::newRow("unknown state word") << QByteArray("2026-12-16T18:40:07Z\tup\t-\n") << false << QByteArray()
                                            << QByteArray();
        QTest::newRow("no time") << QByteArray("yesterday\toffline\t-\n") << false << QByteArray() << QByteArray();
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
        TestEnvironment::writeFile(path, "2026-12-14T10:00:00Z\toffline\t-\n"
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

    void appendCreatesAPrivateFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("history.log"));
        QVERIFY(appendHistory(path, {at("2026-12-16T10:00:00Z"), LineState::Online, "203.0.113.2"}));
        QVERIFY(appendHistory(path, {at("2026-12-16T10:05:00Z"), LineState::Offline, {}}));
        QCOMPARE(TestEnvironment::readFile(path), QByteArray("2026-12-16T10:00:00Z\tonline\t203.0.113.2\n"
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
        const auto unmount = qScopeGuard([&dir]() { ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH); });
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

KORVELIN_TEST_MAIN(MonitorHistoryTest)
#include "tst_monitor_history.moc"
