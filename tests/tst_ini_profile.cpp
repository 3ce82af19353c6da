// The INI service on real files: where a name leads, that every call sees the
// file as it is on disk while an unchanged file is read once, what lands on
// disk, and what a refused or failed write leaves behind. The byte rules
// themselves are in tst_ini_document.cpp.
#include "support/test_main.h"

#include "catalogue/catalogue.h"
#include "platform/errors.h"
#include "platform/file_stamp.h"
#include "platform/ini_cache.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>

using korvelin::IniDocument;
using korvelin::IniProfile;
using korvelin::PlatformError;
using korvelin::testing::TestEnvironment;

namespace {

using Names = QList<QByteArray>;

// The message of the PlatformError the call raises; empty when it raises
// none.
template <typename Call> QString errorOf(Call &&call)
{
    // Only PlatformError is caught; any other exception leaves the test function. Because an empty
    // result means that nothing was raised, tests can compare it with QString() to demand success
    // and with the exact German text to demand one particular refusal.
    try {
        call();
    } catch (const PlatformError &error) {
        return error.message();
    }
    return {};
}

// Takes the write bits from the file alone. The directory stays writable, so a writer that puts a
// new file in place by renaming would not be stopped by the system; the tests using this demand
// that the service refuses or leaves the file alone all the same.
void makeReadOnly(const QString &path)
{
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
}

// Until the file's last change lies a coarsest file-system tick back, a kept
// copy is not trusted; the tests of the kept copy wait for that.
void waitUntilSettled(const QString &path)
{
    // A file that does not exist has no stamp, so the file must be written before this is called.
    const std::optional<korvelin::FileStamp> stamp = korvelin::fileStampOf(path);
    QVERIFY(stamp);
    // Both values are in nanoseconds, while usleep takes microseconds. With 3,999,999 ns left the
    // sleep is 3999 + 10,000 = 13,999 µs: the division drops a fraction of a microsecond, and the
    // extra 10 ms more than covers it. A file that has already settled costs no wait.
    const std::int64_t left = korvelin::settledAt(*stamp) - korvelin::wallClockNs();
    if (left > 0)
        QThread::usleep(static_cast<unsigned long>(left / 1000 + 10'000));
}

// Puts back the times of last access and last write that stat gave.
void restoreTimes(const QString &path, const struct stat &before)
{
    // The order is fixed by utimensat: last access first, last write second. The call itself sets
    // the file's status-change time to now, and that time cannot be put back this way, so a file
    // with restored times still differs from its earlier state.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Each oddity here is used by some test: blanks around "=" and after a value, a quoted value, a
// commented-out key, a blank line between sections, a lone LF after "[Direct]", and a last line
// without a break. Changing a byte changes the expected texts of the write tests, and "Arvo" must
// stay four characters long for the same-size replacements.
const QByteArray kProfile("; Monitor\r\n"
                          "[Trellgate]\r\n"
                          "Brand = Arvo \r\n"
                          "Hint=\"quoted\"\r\n"
                          ";Domain=none\r\n"
                          "\r\n"
                          "[Direct]\n"
                          "NoRouter=1");

} // namespace

// Qt Test runs init() before each test function and each data row, and cleanup() after it even
// when the row failed. So each row starts with an environment of its own, and files or permissions
// left by one row do not reach the next.
class IniProfileTest : public QObject {
    Q_OBJECT

private slots:
    void init() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    void bareNameLiesInTheWindowsDirectory()
    {
        // fileName() keeps the name as given, while path() is the resolved place. The error texts
        // expected further down use the name as given, so the two must stay separate.
        IniProfile profile(QStringLiteral("TgWatch.ini"));
        QCOMPARE(profile.fileName(), QStringLiteral("TgWatch.ini"));
        QCOMPARE(profile.path(), m_env->windowsFile(QStringLiteral("TgWatch.ini")));

        profile.writeString("Trellgate", "Brand", "NIC");
        // The file did not exist before, so the write has to create the section header as well as
        // the entry, both ended by CR LF.
        QCOMPARE(TestEnvironment::readFile(m_env->windowsFile(QStringLiteral("TgWatch.ini"))),
                 QByteArray("[Trellgate]\r\nBrand=NIC\r\n"));
    }

    // A bare name finds its file whatever the case, as the Windows
    // directory's listing would: anything but a directory, the first
    // spelling in the order of the names' characters.
    void bareNameFindsItsFileInAnyCase_data()
    {
        QTest::addColumn<QStringList>("files"); // "/" at the end: a directory; "@": a link to what follows
        QTest::addColumn<QString>("found");     // empty: the name as given
        QTest::newRow("none") << QStringList{QStringLiteral("Routers.ini")} << QString();
        QTest::newRow("as given") << QStringList{QStringLiteral("Tgwatch.ini")}
                                  << QStringLiteral("Tgwatch.ini");
        QTest::newRow("upper case") << QStringList{QStringLiteral("TGWATCH.INI")}
                                    << QStringLiteral("TGWATCH.INI");
        // Upper-case letters have lower character codes than lower-case ones: "T" is 0x54 and "t"
        // is 0x74. So "TgWatch.INI" comes before "tgwatch.ini", although it was created second.
        QTest::newRow("two spellings")
            << QStringList{QStringLiteral("tgwatch.ini"), QStringLiteral("TgWatch.INI")}
            << QStringLiteral("TgWatch.INI");
        // The directory's name would sort first, so this row shows that directories are passed
        // over before the first spelling is chosen, and not that the search ends at one.
        QTest::newRow("a directory of the name")
            << QStringList{QStringLiteral("TGWATCH.INI/"), QStringLiteral("tgwatch.ini")}
            << QStringLiteral("tgwatch.ini");
        // A link whose target is absent is no directory, so it still counts as the file of that
        // name.
        QTest::newRow("a broken link")
            << QStringList{QStringLiteral("TGWATCH.ini@nowhere")} << QStringLiteral("TGWATCH.ini");
        // The list is worked through in order, so "sub" exists before the link to it is made. The
        // link leads to a directory and is passed over like one, which leaves the name as given.
        QTest::newRow("a link to a directory")
            << QStringList{QStringLiteral("sub/"), QStringLiteral("TGWATCH.ini@sub")} << QString();
        QTest::newRow("longer name") << QStringList{QStringLiteral("Tgwatch.ini.bak")} << QString();
        // Ignoring case does not mean ignoring accents: "ä" does not match "a", so the file is not
        // taken for "Tgwatch.ini".
        QTest::newRow("umlaut is no letter of A-Z")
            << QStringList{QStringLiteral("Tgwätch.ini")} << QString();
    }

    void bareNameFindsItsFileInAnyCase()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, found);
        for (const QString &file : std::as_const(files)) {
            // Cuts the entry at "@": "TGWATCH.ini@sub" gives the path of "TGWATCH.ini" here and
            // the link target "sub" below. An entry without "@" is taken whole. The target is
            // relative, so the system resolves it from the directory that holds the link.
            const QString path = m_env->windowsFile(file.section(QLatin1Char('@'), 0, 0));
            if (file.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(path));
            else if (file.contains(QLatin1Char('@')))
                QVERIFY(QFile::link(file.section(QLatin1Char('@'), 1), path));
            else
                TestEnvironment::writeFile(path, "[Trellgate]\r\n");
        }
        // What the listing of the directory says.
        QStringList listed =
            QDir(m_env->windowsFile(QString())).entryList(QDir::Files | QDir::Hidden | QDir::System);
        // Sorted again by character code, since the order wanted is that of the characters and not
        // that of a listing made for display. The System filter above is what makes QDir list
        // broken links too.
        listed.sort(Qt::CaseSensitive);
        QString expected;
        for (const QString &entry : std::as_const(listed)) {
            if (entry.compare(QStringLiteral("Tgwatch.ini"), Qt::CaseInsensitive) == 0) {
                expected = entry;
                break;
            }
        }
        // Checks the table itself against an independent search of the directory, so that a wrong
        // row shows up here and not as a failure of the service.
        QCOMPARE(expected, found);
        const QString name = found.isEmpty() ? QStringLiteral("Tgwatch.ini") : found;
        // With no match the expected path ends in the spelling that was asked for, the one a later
        // write would create.
        QCOMPARE(IniProfile(QStringLiteral("Tgwatch.ini")).path(), m_env->windowsFile(name));
    }

    void pathWithDirectoryIsUsedAsGiven()
    {
        const QString path = m_env->programFile(QStringLiteral("Routers.ini"));
        QCOMPARE(IniProfile(path).path(), path);
        // One "/" is enough to make the name a path: the relative path comes back unchanged and is
        // not placed under the Windows directory.
        QCOMPARE(IniProfile(QStringLiteral("sub/Routers.ini")).path(), QStringLiteral("sub/Routers.ini"));
    }

    void missingFileReadsEmptyAndStaysMissing()
    {
        const QString path = m_env->programFile(QStringLiteral("Routers.ini"));
        const IniProfile profile(path);
        QCOMPARE(profile.sectionNames(), Names{});
        QCOMPARE(profile.keyNames("Trellgate"), Names{});
        // The default goes through the same trimming at its end as a value from the file: "none  "
        // comes back as "none".
        QCOMPARE(profile.readString("Trellgate", "Brand", "none  "), QByteArray("none"));
        QVERIFY(profile.load().bytes().isEmpty());
        // Checked last, after each kind of read, because none of them may create the file.
        QVERIFY(!QFile::exists(path));
    }

    void everyCallReadsTheFileAgain()
    {
        const QString path = m_env->programFile(QStringLiteral("Routers.ini"));
        TestEnvironment::writeFile(path, kProfile);
        const IniProfile profile(path);

        const IniDocument before = profile.load();
        QCOMPARE(before.sectionNames(), (Names{"Trellgate", "Direct"}));
        // Section names match whatever the case, and the names come back in the file's own
        // spelling. ";Domain=none" is a comment line and therefore not listed as a key.
        QCOMPARE(before.keyNames("trellgate"), (Names{"Brand", "Hint"}));
        // The quotes around the value in the file are taken off on reading.
        QCOMPARE(before.readString("TRELLGATE", "hint", ""), QByteArray("quoted"));
        // The line is "Brand = Arvo " with a blank on either side of the value; both are cut.
        QCOMPARE(profile.readString("Trellgate", "Brand", ""), QByteArray("Arvo"));

        // Another program changes the file.
        TestEnvironment::writeFile(path, "[Direct]\r\nNoRouter=0\r\n");
        // The profile object was made before the change and is not renewed, so it must not hold on
        // to the content it read earlier.
        QCOMPARE(profile.sectionNames(), Names{"Direct"});
        QCOMPARE(profile.keyNames("Direct"), Names{"NoRouter"});
        QCOMPARE(profile.readString("Trellgate", "Brand", "gone"), QByteArray("gone"));
        QCOMPARE(profile.readString("Direct", "NoRouter", ""), QByteArray("0"));
        // A loaded document is a snapshot.
        QCOMPARE(before.readString("Trellgate", "Brand", ""), QByteArray("Arvo"));
    }

    void unchangedFileIsReadOnce()
    {
        const QString path = m_env->programFile(QStringLiteral("Routers.ini"));
        TestEnvironment::writeFile(path, kProfile);
        // Without this wait the first read could not be kept, and the later calls would raise the
        // counter.
        waitUntilSettled(path);
        const IniProfile profile(path);

        QCOMPARE(profile.readString("Trellgate", "Brand", ""), QByteArray("Arvo"));
        // Taken after the first read, which may go to the disk. From here on the counter must
        // stand still.
        const quint64 reads = korvelin::ini_cache::diskReads();
        QCOMPARE(profile.sectionNames(), (Names{"Trellgate", "Direct"}));
        // A second profile object for the same path is served without a read too, so the kept copy
        // belongs to the path and not to the object.
        QCOMPARE(IniProfile(path).keyNames("trellgate"), (Names{"Brand", "Hint"}));
        QCOMPARE(profile.readString("Direct", "NoRouter", ""), QByteArray("1"));
        QCOMPARE(profile.load().bytes(), kProfile);
        QCOMPARE(korvelin::ini_cache::diskReads(), reads);
    }

    // Of a large catalogue only the part whose names fill the list buffer is
    // read for the list; the names are those of the whole file, cut alike,
    // wherever the parts of the read end (inside a name, between CR and LF)
    // and where the file's names never fill the buffer.
    void largeFileListsTheNamesOfTheWholeFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A definition of about 1 KB, as the catalogue's are: a dozen keys,
        // comments, a value with "[" inside and a second header after blanks.
        const auto definition = [](int i, const char *lineBreak) {
            const QByteArray br(lineBreak);
            QByteArray text = "[Arvo DSL " + QByteArray::number(i) + " FW 8." + QByteArray::number(i % 97)
                + "]" + br + "; Status page of the router" + br + "Brand=Arvo" + br
                + "URL=http://192.168.1.1/status.htm" + br + "Before=<td>WAN [IP]</td>" + br + "After=</td>"
                + br + "User=admin" + br + "Password=" + br + "Hint=Ändern unter System" + br
                + "  [Notes] = what follows the bracket is ignored" + br;
            // Each filler line adds 69 bytes with CR LF and 68 with a single break character, so a
            // definition ends up between 1000 and 1068 bytes long. The reserve of 1100 used
            // further down relies on this upper bound.
            while (text.size() < 1000)
                text += "Filler=" + QByteArray(60, 'x') + br;
            return text;
        };
        QByteArray crlf, lf, cr, few, brokenAtParts;
        // 3000 definitions of at least 1000 bytes make at least 3,000,000 bytes, above the
        // 2,097,152 that the test demands of each row.
        for (int i = 0; i < 3000; ++i) {
            crlf += definition(i, "\r\n");
            lf += definition(i, "\n");
            cr += definition(i, "\r");
        }
        // Large, but its names stay below the buffer: the whole file decides,
        // to its last line.
        for (int i = 0; i < 40; ++i)
            few += definition(i, "\r\n") + QByteArray(60 * 1024, ';') + "\r\n";
        // This header ends with the file and has no line break. It can be listed only if the read
        // goes to the very last byte.
        few += "[Last, without a break]";
        // The file is read in parts of 64 KB: at every other border a header
        // is cut, at the others a CR LF.
        constexpr qsizetype kPart = 64 * 1024;
        for (qsizetype border = kPart; border <= 40 * kPart; border += kPart) {
            // Odd multiples of the part size cut a header, even ones a line break: 65536 is the
            // first border and cuts "[Cut at 65536]", 393216 is the sixth and falls between CR and
            // LF.
            const bool cutHeader = border / kPart % 2 == 1;
            const QByteArray header = "[Cut at " + QByteArray::number(border) + "]";
            // For a cut header, three bytes, "[Cu", lie before the border. Otherwise the header
            // ends one byte early to leave room for the CR: "[Cut at 131072]" has 15 bytes and
            // starts at 131056, so its CR is byte 131071, the last of its part, and the LF is byte
            // 131072, the first of the next.
            const qsizetype headerAt = cutHeader ? border - 3 : border - 1 - header.size();
            // Stops while a definition of up to 1068 bytes would still fit before the header. At
            // least 33 bytes then remain, which keeps the number of dashes in the next line from
            // going negative.
            while (brokenAtParts.size() + 1100 < headerAt)
                brokenAtParts += definition(int(brokenAtParts.size() % 997), "\r\n");
            // Fills the gap exactly: one ";", the dashes and two bytes of line break add up to
            // headerAt minus the present size. The header therefore starts at headerAt, and as a
            // comment the filler adds no name.
            brokenAtParts += ";" + QByteArray(headerAt - brokenAtParts.size() - 3, '-') + "\r\n";
            brokenAtParts += header + "\r\nKey=v\r\n";
        }
        // Makes sure the row tests what it is meant to: one header of each kind must be among the
        // names that fit into the buffer, or the borders would lie beyond the part that matters.
        const Names listed = IniDocument(brokenAtParts).sectionNames(IniProfile::kListBufferSize);
        QVERIFY(listed.contains("Cut at 65536") && listed.contains("Cut at 393216"));
        QTest::newRow("CR LF") << crlf;
        QTest::newRow("LF") << lf;
        QTest::newRow("CR") << cr;
        QTest::newRow("few names in a large file") << few;
        QTest::newRow("parts end inside a header and a break") << brokenAtParts;
    }

    void largeFileListsTheNamesOfTheWholeFile()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(bytes.size() > 2 * 1024 * 1024);
        // The path has to be the catalogue's own, as the rule of reading only part of the file
        // concerns the catalogue.
        const QString path = korvelin::catalogue::path();
        TestEnvironment::writeFile(path, bytes);
        // The reference is a parse of the bytes in memory under the same size limit, so a list
        // that is cut off must be cut at the same name.
        const Names whole = IniDocument(bytes).sectionNames(IniProfile::kListBufferSize);
        QVERIFY(!whole.isEmpty());
        QCOMPARE(IniProfile(path).sectionNames(), whole);
        // Once the file has settled its names are read once, however often
        // they are asked for (the wizard asks at every keystroke).
        waitUntilSettled(path);
        // The list compared above was read while the file could still be too fresh to keep.
        // Counting starts after the wait, so two calls through two separate objects may cost one
        // read together.
        const quint64 reads = korvelin::ini_cache::diskReads();
        QCOMPARE(IniProfile(path).sectionNames(), whole);
        QCOMPARE(IniProfile(path).sectionNames(), whole);
        QCOMPARE(korvelin::ini_cache::diskReads(), reads + 1);
        // The same once a whole read was kept.
        QCOMPARE(IniProfile(path).load().bytes(), bytes);
        // Now the whole content has been loaded, and the list must not differ from the one gained
        // by reading only part of the file.
        QCOMPARE(IniProfile(path).sectionNames(), whole);
    }

    // A catalogue read once is kept: the next reader finds that read,
    // unless the file changed since.
    void catalogueReadIsKept_data()
    {
        QTest::addColumn<bool>("changedAfter");
        QTest::newRow("unchanged: read once") << false;
        QTest::newRow("changed after the first read: read again") << true;
    }

    void catalogueReadIsKept()
    {
        QFETCH(bool, changedAfter);
        const QString path = korvelin::catalogue::path();
        TestEnvironment::writeFile(path, kProfile);
        waitUntilSettled(path);
        const quint64 reads = korvelin::ini_cache::diskReads();
        (void)korvelin::ini_cache::current(path);
        // The direct call to the cache costs exactly one read, which fixes the starting point for
        // the count at the end.
        QCOMPARE(korvelin::ini_cache::diskReads(), reads + 1);
        if (changedAfter)
            TestEnvironment::writeFile(path, "[Neu]\r\nBrand=X\r\n");

        // Served either from the copy that current() left behind or, after the change, from a new
        // read.
        QCOMPARE(IniProfile(path).sectionNames(),
                 changedAfter ? Names{"Neu"} : (Names{"Trellgate", "Direct"}));
        // Two reads after a change, one without: the profile adds a read of its own only when the
        // kept copy no longer matches the file.
        QCOMPARE(korvelin::ini_cache::diskReads(), reads + (changedAfter ? 2 : 1));
    }

    // What another program may do to a file that the service has kept. Each
    // change keeps the old size and times where it can: only the stamp's
    // other parts tell it apart.
    void changeByAnotherProgramIsSeen_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArray>("brand");
        // "Brno" is as long as "Arvo", so the file keeps its size to the byte.
        QTest::newRow("rewritten in place, same size, old times put back")
            << QStringLiteral("in place") << QByteArray("Brno");
        QTest::newRow("replaced, same size, old times put back")
            << QStringLiteral("replaced") << QByteArray("Brno");
        QTest::newRow("grown") << QStringLiteral("grown") << QByteArray("Arvo Lindqvist");
        // With the file gone the reader has to fall back to the default given in the call, "none",
        // and must not answer from the kept copy.
        QTest::newRow("removed") << QStringLiteral("removed") << QByteArray("none");
    }

    void changeByAnotherProgramIsSeen()
    {
        QFETCH(QString, change);
        QFETCH(QByteArray, brand);

        const QString path = m_env->programFile(QStringLiteral("Routers.ini"));
        TestEnvironment::writeFile(path, kProfile);
        waitUntilSettled(path);
        const IniProfile profile(path);
        QCOMPARE(profile.readString("Trellgate", "Brand", "none"), QByteArray("Arvo"));

        struct stat before {};
        // Taken after the first read, when the copy is already kept, and before anything changes
        // the file.
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        QByteArray changed = kProfile;
        changed.replace("Arvo", brand);
        if (change == QLatin1String("in place")) {
            TestEnvironment::writeFile(path, changed);
            // Size and time of last write now equal those of the kept copy. What still differs is
            // the status-change time, which both the rewrite and this call move forward.
            restoreTimes(path, before);
        } else if (change == QLatin1String("replaced")) {
            // The sibling is written while the old file still exists, so the two cannot have the
            // same inode number. That difference survives the rename, whatever the times say.
            const QString sibling = path + QStringLiteral(".new");
            TestEnvironment::writeFile(sibling, changed);
            restoreTimes(sibling, before);
            // QFile::rename does not overwrite an existing file, so the old one has to go first.
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::rename(sibling, path));
        } else if (change == QLatin1String("grown")) {
            TestEnvironment::writeFile(path, changed);
        } else {
            QVERIFY(QFile::remove(path));
        }
        QCOMPARE(profile.readString("Trellgate", "Brand", "none"), brand);
    }

    // A rewrite in place within one tick of the file system's clock keeps
    // size and times: only the bytes tell it apart, so they are read again
    // for as long as the file changed too recently.
    void fileChangedJustNowIsReadOnEveryCall()
    {
        const QString path = m_env->programFile(QStringLiteral("Routers.ini"));
        TestEnvironment::writeFile(path, kProfile);
        const IniProfile profile(path);
        // There is no wait before this on purpose: the file has only just been written, so each of
        // the two calls below must go to the disk, which gives reads + 2.
        const quint64 reads = korvelin::ini_cache::diskReads();
        QCOMPARE(profile.readString("Trellgate", "Brand", ""), QByteArray("Arvo"));
        QCOMPARE(profile.readString("Trellgate", "Brand", ""), QByteArray("Arvo"));
        QCOMPARE(korvelin::ini_cache::diskReads(), reads + 2);
    }

    void writeThroughTheServiceUpdatesTheKeptCopy()
    {
        const QString path = m_env->programFile(QStringLiteral("Routers.ini"));
        TestEnvironment::writeFile(path, kProfile);
        waitUntilSettled(path);
        IniProfile profile(path);
        QCOMPARE(profile.readString("Direct", "NoRouter", ""), QByteArray("1"));

        profile.writeString("Direct", "NoRouter", "0");
        // The read follows the write at once, with no wait, and must see the new value.
        QCOMPARE(profile.readString("Direct", "NoRouter", ""), QByteArray("0"));
        profile.eraseSection("Direct");
        QCOMPARE(profile.sectionNames(), Names{"Trellgate"});
        // What the service hands out after its own writes must equal the bytes on disk, not merely
        // hold the same entries.
        QCOMPARE(profile.load().bytes(), TestEnvironment::readFile(path));
    }

    void writeCreatesMissingFile()
    {
        const QString path = m_env->programFile(QStringLiteral("Routers.ini"));
        IniProfile profile(path);
        // Blanks around the section and key names are cut, while the one inside the section name
        // stays.
        profile.writeString(" M\xFC"
                            "ller AG ",
                            " Brand ", "\x80 1");
        // Windows-1252 bytes, CR LF, no byte-order mark.
        QCOMPARE(TestEnvironment::readFile(path),
                 QByteArray("[M\xFC"
                            "ller AG]\r\nBrand=\x80 1\r\n"));
    }

    void writesChangeOnlyTheTouchedBytes()
    {
        const QString path = m_env->programFile(QStringLiteral("Routers.ini"));
        TestEnvironment::writeFile(path, kProfile);
        IniProfile profile(path);

        // Only what follows "=" is replaced: the file keeps its own spelling "Brand" and the blank
        // before "=", while the old value goes together with the blanks around it.
        profile.writeString("trellgate", "BRAND", "NIC");
        // ";Domain=none" is a comment, so this makes a new entry. It goes directly after the
        // section's last entry, "Hint", ahead of the comment and the blank line.
        profile.writeString("Trellgate", "Domain", "");
        profile.writeString("Trellgate", "Hint", "(Network Interface Card)");
        // "NoRouter=1" is the last line and has no break, so one is added first; otherwise both
        // entries would run together on one line. New breaks are CR LF, although "[Direct]" itself
        // ends in a lone LF, which stays.
        profile.writeString("Direct", "Exclude", "192");
        profile.writeString("New", "k", "v");
        QCOMPARE(TestEnvironment::readFile(path),
                 QByteArray("; Monitor\r\n"
                            "[Trellgate]\r\n"
                            "Brand =NIC\r\n"
                            "Hint=(Network Interface Card)\r\n"
                            "Domain=\r\n"
                            ";Domain=none\r\n"
                            "\r\n"
                            "[Direct]\n"
                            "NoRouter=1\r\n"
                            "Exclude=192\r\n"
                            "[New]\r\n"
                            "k=v\r\n"));

        // The name is trimmed and matched whatever the case. The header and its entries go, while
        // the comment and the blank line that stood among them remain.
        profile.eraseSection(" trellgate ");
        QCOMPARE(TestEnvironment::readFile(path),
                 QByteArray("; Monitor\r\n"
                            ";Domain=none\r\n"
                            "\r\n"
                            "[Direct]\n"
                            "NoRouter=1\r\n"
                            "Exclude=192\r\n"
                            "[New]\r\n"
                            "k=v\r\n"));
    }

    void refusedWriteLeavesTheFileAlone_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("message");

        const QString file = QStringLiteral("TgWatch.ini");
        // The "]" would end the name early: "[Trell]gate]" reads back as "Trell".
        QTest::newRow("section with ]")
            << QByteArray("Trell]gate") << QByteArray("Brand") << QByteArray("v")
            << QStringLiteral("Der Abschnittsname \"Trell]gate\" kann nicht nach %1 geschrieben "
                              "werden: er enthält \"]\" oder einen Zeilenumbruch")
                   .arg(file);
        // Written as it is, this name would put two header lines into the file. In the message the
        // break is shown as the visible characters \\r\\n, so the text stays on one line.
        QTest::newRow("section with a line break")
            << QByteArray("Trellgate\r\n[Direct") << QByteArray("Brand") << QByteArray("v")
            << QStringLiteral("Der Abschnittsname \"Trellgate\\r\\n[Direct\" kann nicht nach %1 "
                              "geschrieben werden: er enthält \"]\" oder einen Zeilenumbruch")
                   .arg(file);
        QTest::newRow("key with =") << QByteArray("Trellgate") << QByteArray("Br=and") << QByteArray("v")
                                    << QStringLiteral(
                                           "Der Schlüsselname \"Br=and\" kann nicht nach %1 geschrieben "
                                           "werden: er enthält \"=\" oder einen Zeilenumbruch oder beginnt "
                                           "mit \"[\" oder \";\"")
                                           .arg(file);
        // The blank in front does not hide the "[": the name is trimmed before it is checked, and
        // the message shows it trimmed.
        QTest::newRow("key that would be a header")
            << QByteArray("Trellgate") << QByteArray(" [Direct") << QByteArray("v")
            << QStringLiteral("Der Schlüsselname \"[Direct\" kann nicht nach %1 geschrieben "
                              "werden: er enthält \"=\" oder einen Zeilenumbruch oder beginnt "
                              "mit \"[\" oder \";\"")
                   .arg(file);
        // It would be written as a comment line that never reads back, and
        // every later write would add another copy.
        QTest::newRow("key that would be a comment")
            << QByteArray("Trellgate") << QByteArray("\t;Brand") << QByteArray("v")
            << QStringLiteral("Der Schlüsselname \";Brand\" kann nicht nach %1 geschrieben "
                              "werden: er enthält \"=\" oder einen Zeilenumbruch oder beginnt "
                              "mit \"[\" oder \";\"")
                   .arg(file);
        QTest::newRow("key with a line break")
            << QByteArray("Trellgate") << QByteArray("a\nb") << QByteArray("v")
            << QStringLiteral("Der Schlüsselname \"a\\nb\" kann nicht nach %1 geschrieben "
                              "werden: er enthält \"=\" oder einen Zeilenumbruch oder beginnt "
                              "mit \"[\" oder \";\"")
                   .arg(file);
        // A lone CR counts as a line break too, as it would let "[Direct]" begin a line of its
        // own. The message names the key and not the value, with the byte 0xE4 read as
        // Windows-1252 "ä".
        QTest::newRow("value with a line break")
            << QByteArray("Trellgate") << QByteArray("H\xE4nt") << QByteArray("1\r[Direct]")
            << QStringLiteral("Der Wert für \"Hänt\" kann nicht nach %1 geschrieben werden: er "
                              "enthält einen Zeilenumbruch")
                   .arg(file);
    }

    void refusedWriteLeavesTheFileAlone()
    {
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, message);

        const QString path = m_env->windowsFile(QStringLiteral("TgWatch.ini"));
        IniProfile profile(QStringLiteral("TgWatch.ini"));
        // The first attempt meets no file, and a refused write must not leave an empty one behind.
        QCOMPARE(errorOf([&] { profile.writeString(section, key, value); }), message);
        QVERIFY(!QFile::exists(path));

        TestEnvironment::writeFile(path, kProfile);
        // The second attempt meets an existing file and must give the same message and leave each
        // byte as it was.
        QCOMPARE(errorOf([&] { profile.writeString(section, key, value); }), message);
        QCOMPARE(TestEnvironment::readFile(path), kProfile);
        // The listing shows that no helper file is left beside the target.
        QCOMPARE(QDir(m_env->windowsDir()).entryList(QDir::Files),
                 QStringList{QStringLiteral("TgWatch.ini")});
    }

    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<bool>("erase");
        QTest::newRow("write") << false;
        QTest::newRow("erase") << true;
    }

    void failedWriteKeepsTheOldFile()
    {
        QFETCH(bool, erase);

        const QString path = m_env->windowsFile(QStringLiteral("TgWatch.ini"));
        TestEnvironment::writeFile(path, kProfile);
        makeReadOnly(path);

        IniProfile profile(QStringLiteral("TgWatch.ini"));
        // Both ways of changing a file must fail alike. The section and key exist in kProfile, so
        // each call has a real change to write and cannot end early as having nothing to do.
        const QString message = errorOf([&] {
            if (erase)
                profile.eraseSection("Direct");
            else
                profile.writeString("Direct", "NoRouter", "0");
        });
        QCOMPARE(message,
                 QStringLiteral("nach TgWatch.ini kann nicht geschrieben werden: Zugriff verweigert"));
        QCOMPARE(TestEnvironment::readFile(path), kProfile);
        QCOMPARE(QDir(m_env->windowsDir()).entryList(QDir::Files),
                 QStringList{QStringLiteral("TgWatch.ini")});
    }

    void writeIntoMissingDirectoryFails()
    {
        const QString path = m_env->programDir() + QStringLiteral("/missing/Routers.ini");
        IniProfile profile(path);
        // For a name given with a directory the message shows the whole path, unlike the bare file
        // name in the tests above.
        QCOMPARE(errorOf([&] { profile.writeString("s", "k", "v"); }),
                 QStringLiteral("nach %1 kann nicht geschrieben werden: nicht gefunden").arg(path));
        // The service creates a missing file but not a missing directory.
        QVERIFY(!QFileInfo::exists(m_env->programDir() + QStringLiteral("/missing")));
    }

    void fileThatCannotBeReadIsNotReplaced()
    {
        // A directory stands in for a file that is there but unreadable:
        // reads give the defaults, a write must not put a one-entry file in
        // its place.
        const QString path = m_env->programFile(QStringLiteral("Routers.ini"));
        QVERIFY(QDir().mkpath(path));
        IniProfile profile(path);
        QCOMPARE(profile.readString("s", "k", "d"), QByteArray("d"));
        QCOMPARE(errorOf([&] { profile.writeString("s", "k", "v"); }),
                 QStringLiteral("nach %1 kann nicht geschrieben werden: es ist ein Ordner").arg(path));
        QVERIFY(QFileInfo(path).isDir());
    }

    void erasingMissingSectionDoesNotTouchTheFile()
    {
        // A read-only file shows that nothing tries to write it.
        const QString path = m_env->windowsFile(QStringLiteral("TgWatch.ini"));
        IniProfile profile(QStringLiteral("TgWatch.ini"));
        // With no file there is nothing to erase, which counts as success and must not create the
        // file.
        QCOMPARE(errorOf([&] { profile.eraseSection("Direct"); }), QString());
        QVERIFY(!QFile::exists(path));

        TestEnvironment::writeFile(path, kProfile);
        makeReadOnly(path);
        // A name that writeString would refuse is not an error here: no section can be called
        // "Direct]", so nothing matches and nothing is written.
        QCOMPARE(errorOf([&] { profile.eraseSection("Direct]"); }), QString());
        QCOMPARE(errorOf([&] { profile.eraseSection("Router"); }), QString());
        QCOMPARE(TestEnvironment::readFile(path), kProfile);
    }

    void writeKeepsPermissions()
    {
        const QString path = m_env->programFile(QStringLiteral("Routers.ini"));
        TestEnvironment::writeFile(path, kProfile);
        // Owner and group may read and write, others nothing. A newly created file commonly gets
        // other bits, so a write that replaced the file without carrying its mode over would show.
        const QFile::Permissions permissions =
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup;
        QVERIFY(QFile::setPermissions(path, permissions));

        IniProfile profile(path);
        profile.writeString("Direct", "NoRouter", "0");
        // A second change through the other method, as both must keep the mode.
        profile.eraseSection("Trellgate");
        // The "user" bits say what this process may do, not the file's mode.
        const QFile::Permissions mode =
            QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        QCOMPARE(mode, permissions);
        QCOMPARE(profile.readString("Direct", "NoRouter", ""), QByteArray("0"));
    }

private:
    std::unique_ptr<TestEnvironment> m_env;
};

KORVELIN_TEST_MAIN(IniProfileTest)
#include "tst_ini_profile.moc"
