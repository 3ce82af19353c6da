// "Start with the desktop": the XDG autostart entry the tray menu writes and
// removes, its Exec line for awkward program paths, and a nearly full disk.

#include "lang/lang.h"
#include "monitor/autostart.h"
#include "platform/atomic_file.h"
#include "support/small_file_system.h"
#include "support/test_environment.h"
#include "support/test_main.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace korvelin;
using namespace korvelin::monitor;
using namespace korvelin::testing;

namespace {

// XDG_CONFIG_HOME pointed at a directory of the test's.
class ConfigHome {
public:
    // m_previous is initialised before the body overwrites the variable, so it holds the value
    // from before this object.
    explicit ConfigHome(const QString &path) : m_previous(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path));
    }
    // prepareTestProcess() has set the variable for the whole process, so there is a value to put
    // back.
    ~ConfigHome() { qputenv("XDG_CONFIG_HOME", m_previous); }
    ConfigHome(const ConfigHome &) = delete;
    ConfigHome &operator=(const ConfigHome &) = delete;

private:
    QByteArray m_previous;
};

// Returns the first Exec line with its prefix, or an empty array if there is none. The refused
// program below is recognised by that empty result.
QByteArray execLine(const QByteArray &entry)
{
    for (const QByteArray &line : entry.split('\n')) {
        if (line.startsWith("Exec="))
            return line;
    }
    return {};
}

// Switched off by Hidden=true, and different from the entry the program writes, so tests can tell
// whether it was kept or replaced.
const QByteArray kUsersOwnEntry =
    "[Desktop Entry]\nType=Application\nName=Mine\nExec=/usr/bin/tgwatch\nHidden=true\n";

} // namespace

class AutostartTest : public QObject {
    Q_OBJECT

private slots:
    void execLineQuotesTheProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("exec");
        // A path without special characters stays unquoted.
        QTest::newRow("plain") << QStringLiteral("/usr/bin/tgwatch") << QByteArray("Exec=/usr/bin/tgwatch");
        QTest::newRow("blank") << QStringLiteral("/home/a b/tgwatch")
                               << QByteArray("Exec=\"/home/a b/tgwatch\"");
        // A percent sign begins a field code in Exec, so a literal one is doubled. That alone does
        // not call for quotes.
        QTest::newRow("percent (field codes)")
            << QStringLiteral("/opt/100%/tgwatch") << QByteArray("Exec=/opt/100%%/tgwatch");
        // Two layers of escaping: quoting turns $ into \$, and the rule for strings in desktop
        // files then doubles the backslash, giving \\$ in the file. The C++ literal doubles each
        // backslash once more.
        QTest::newRow("dollar and quote")
            << QStringLiteral("/opt/$HOME/tg\"watch") << QByteArray("Exec=\"/opt/\\\\$HOME/tg\\\\\"watch\"");
        // One backslash in the path becomes two by quoting and four by the string rule, which is
        // why the literal has eight.
        QTest::newRow("backslash") << QStringLiteral("/opt/back\\slash/tgwatch")
                                   << QByteArray("Exec=\"/opt/back\\\\\\\\slash/tgwatch\"");
        QTest::newRow("umlaut") << QStringLiteral("/home/müller/tgwatch")
                                << QStringLiteral("Exec=/home/müller/tgwatch").toUtf8();
        // A line break cannot be kept inside the value: the rest of the path would become a line
        // of its own, here a second Exec. The expected result is no Exec line at all.
        QTest::newRow("line break") << QStringLiteral("/opt/a\nExec=/bin/evil") << QByteArray();
    }

    void execLineQuotesTheProgram()
    {
        QFETCH(QString, program);
        QFETCH(QByteArray, exec);
        const QByteArray entry = autostartEntry(program);
        QCOMPARE(execLine(entry), exec);
        // Where the program is refused there is no entry to describe, so the fixed lines are
        // checked only for the other rows.
        if (!exec.isEmpty()) {
            QVERIFY(entry.startsWith("[Desktop Entry]\n"));
            QVERIFY(entry.contains("\nType=Application\n"));
            QVERIFY(entry.contains("\nName=Trellgate - Monitor\n"));
        }
    }

    void switchOnAndOff()
    {
        QTemporaryDir dir;
        // Declared after dir and so destroyed before it: the variable is restored before the
        // directory it names is deleted.
        ConfigHome home(dir.path());
        const QString path = dir.filePath(QStringLiteral("autostart/tgwatch.desktop"));
        QCOMPARE(autostartPath(), path);
        // No file means off.
        QVERIFY(!isAutostartEnabled());

        QString error;
        // The directory "autostart" does not exist yet in the fresh configuration home, so
        // switching on has to create it as well.
        QVERIFY(setAutostart(true, QStringLiteral("/usr/bin/tgwatch"), &error));
        QVERIFY(isAutostartEnabled());
        QCOMPARE(TestEnvironment::readFile(path), autostartEntry(QStringLiteral("/usr/bin/tgwatch")));

        QVERIFY(setAutostart(false, QStringLiteral("/usr/bin/tgwatch"), &error));
        // Switching off deletes the file; it does not leave an entry with Hidden=true behind.
        QVERIFY(!QFile::exists(path));
        QVERIFY(!isAutostartEnabled());
        // Off when it is off already.
        QVERIFY(setAutostart(false, QStringLiteral("/usr/bin/tgwatch"), &error));
        // The same string was passed to all three calls, so this also covers switching off what is
        // off already.
        QVERIFY(error.isEmpty());
    }

    void programThatExecCannotHoldIsRefused()
    {
        QTemporaryDir dir;
        ConfigHome home(dir.path());
        // Country 49 selects German, which the check of the message's first words relies on.
        ScopedLangCountry language(49);
        QString error;
        QVERIFY(!setAutostart(true, QStringLiteral("/opt/a\nb"), &error));
        QVERIFY2(error.startsWith(QStringLiteral("Der Pfad")), qPrintable(error));
        // The refusal comes before anything is written, so not even an empty entry appears.
        QVERIFY(!QFile::exists(autostartPath()));
    }

    void switchedOffEntries_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("ours") << autostartEntry(QStringLiteral("/usr/bin/tgwatch")) << true;
        QTest::newRow("Hidden=true") << kUsersOwnEntry << false;
        // The value decides, not the presence of the key.
        QTest::newRow("Hidden=false") << QByteArray("[Desktop Entry]\nExec=tgwatch\nHidden=false\n") << true;
        QTest::newRow("switched off on GNOME")
            << QByteArray("[Desktop Entry]\nExec=tgwatch\nX-GNOME-Autostart-enabled=false\n") << false;
        // Only keys in [Desktop Entry] count. This Hidden belongs to the action's group and leaves
        // the entry on.
        QTest::newRow("Hidden in another group")
            << QByteArray("[Desktop Entry]\nExec=tgwatch\n[Desktop Action x]\nHidden=true\n") << true;
        // Blanks around the equals sign are not part of the key or the value, so this reads as
        // Hidden=true.
        QTest::newRow("blanks around the sign") << QByteArray("[Desktop Entry]\nHidden = true\n") << false;
    }

    void switchedOffEntries()
    {
        QFETCH(QByteArray, entry);
        QFETCH(bool, enabled);
        QTemporaryDir dir;
        ConfigHome home(dir.path());
        // writeFile() does not create directories and ends the test when it cannot open the file.
        QDir().mkpath(dir.filePath(QStringLiteral("autostart")));
        TestEnvironment::writeFile(autostartPath(), entry);
        QCOMPARE(isAutostartEnabled(), enabled);
    }

    void switchingOnReplacesASwitchedOffEntry()
    {
        QTemporaryDir dir;
        ConfigHome home(dir.path());
        QDir().mkpath(dir.filePath(QStringLiteral("autostart")));
        TestEnvironment::writeFile(autostartPath(), kUsersOwnEntry);
        QString error;
        QVERIFY(setAutostart(true, QStringLiteral("/usr/bin/tgwatch"), &error));
        // The old entry held Hidden=true, so this can only hold if that line is gone: switching on
        // must not stop at finding a file there.
        QVERIFY(isAutostartEnabled());
    }

    void relativeConfigHomeIsIgnored()
    {
        // The XDG rules demand absolute paths, so a relative one counts as unset and the default
        // below the home directory applies. Only the path is asked for, and nothing is written to
        // the real home.
        ConfigHome home(QStringLiteral("relative/config"));
        QCOMPARE(autostartPath(), QDir::homePath() + QStringLiteral("/.config/autostart/tgwatch.desktop"));
    }

    void nearlyFullDisk_data()
    {
        QTest::addColumn<int>("freePages");
        QTest::addColumn<bool>("existing");
        // Each amount of free space runs twice, since replacing an entry must keep the old one on
        // failure, while a first write must leave nothing.
        for (int pages : {0, 1, 2}) {
            QTest::addRow("%d free pages, no entry yet", pages) << pages << false;
            QTest::addRow("%d free pages, the user's entry", pages) << pages << true;
        }
    }

    void nearlyFullDisk()
    {
        // Whole or not at all: the entry is ours, or the one before, never
        // a part, and no sibling stays behind.
        QFETCH(int, freePages);
        QFETCH(bool, existing);
        ScopedLangCountry language(1);
        QTemporaryDir dir;
        const QString config = dir.filePath(QStringLiteral("config"));
        QDir().mkpath(config);
        // Declared after dir, so it is destroyed first, while the directory it is mounted over
        // still exists.
        SmallFileSystem disk;
        if (!disk.mountOver(config))
            QSKIP("cannot mount a small file system here");
        ConfigHome home(config);
        // Must follow the mount, which hides what the directory held before, and precede fill(),
        // which leaves only freePages for the write under test.
        QDir().mkpath(config + QStringLiteral("/autostart"));
        if (existing)
            TestEnvironment::writeFile(autostartPath(), kUsersOwnEntry);
        disk.fill(freePages);

        QString error;
        const bool written = setAutostart(true, QStringLiteral("/usr/bin/tgwatch"), &error);
        // A missing file and an empty one both give an empty array here, which matches the
        // expected value when there was no entry before.
        const QByteArray now =
            QFile::exists(autostartPath()) ? TestEnvironment::readFile(autostartPath()) : QByteArray();
        if (written) {
            QCOMPARE(now, autostartEntry(QStringLiteral("/usr/bin/tgwatch")));
            QVERIFY(isAutostartEnabled());
        } else {
            QCOMPARE(now, existing ? kUsersOwnEntry : QByteArray());
            // True in both failure cases: either there is no file, or the user's own entry is back
            // with its Hidden=true.
            QVERIFY(!isAutostartEnabled());
            QCOMPARE(error,
                     QStringLiteral("The autostart entry %1 could not be written.").arg(autostartPath()));
        }
        // The checks above accept either outcome as long as it is whole. This one fixes which must
        // occur: with no free page the write fails, and a single page is already enough.
        if (freePages == 0)
            QVERIFY(!written);
        else
            QVERIFY(written);
        const QStringList left = QDir(config + QStringLiteral("/autostart")).entryList(QDir::Files);
        // A failed write over the user's entry still leaves one name, a failed first write none,
        // so the expected list follows from whether the entry exists.
        QCOMPARE(left,
                 QFile::exists(autostartPath()) ? QStringList{QStringLiteral("tgwatch.desktop")}
                                                : QStringList());
    }
};

KORVELIN_TEST_MAIN(AutostartTest)
#include "tst_autostart.moc"
