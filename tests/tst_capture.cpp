// Running the monitor and reading its captures back: the wait that keeps the
// window alive, a program that cannot start, and a capture's line ends and
// header lines.
#include "support/file_checks.h"
#include "support/small_file_system.h"
#include "support/test_main.h"

#include "lang/lang.h"
#include "monitor/capture.h"
#include "monitor/monitor_contract.h"
#include "platform/child_process.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>

using namespace korvelin;
using korvelin::testing::TestEnvironment;
using korvelin::testing::writeExecutable;

namespace {

// Qt Test cases that run real child processes through runAndWait and monitor::runMonitor, and
// check on exact bytes how withCrLfLineEnds, withoutFirstLines and loadCapture treat text. A slot
// ending in _data fills a table, and the slot of the same name runs once for each row and fetches
// its columns. Monitor tests set up a TestEnvironment first, put a script into its Windows or
// program directory, run it and then read the capture back. Tests of the wait queue a zero timer
// before calling runAndWait, so the handler runs in time only if the wait itself processes events.
const QString kShell = QStringLiteral("/bin/sh");

// Builds the expected text from the same errno value the failed start should report, so the test
// does not depend on the wording or language of the C library.
QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// A shell command that ends once the file exists. It gives up after a while
// so that a wait that never handles messages fails the test instead of
// hanging it; whoever created the file then tells the two apart.
QStringList waitForFile(const QString &path)
{
    // After -c and the script, the shell takes the next word as $0 and the one after it as $1. The
    // "sh" entry is therefore needed: without it the path would become $0 and the loop would test
    // an empty name. The limit is 1500 rounds of 0.02 s, so at least 30 seconds, and the loop ends
    // in the same way whether the file came or not.
    return {QStringLiteral("-c"),
            QStringLiteral("i=0; while [ ! -e \"$1\" ] && [ $i -lt 1500 ]; do sleep 0.02; "
                           "i=$((i+1)); done"),
            QStringLiteral("sh"), path};
}

// SIGCHLD ignored for the guard's lifetime: the kernel then collects ended
// children itself and nobody can wait for them.
class IgnoredChildSignal {
public:
    // Installs SIG_IGN and keeps the former disposition in the same sigaction call, so there is no
    // moment at which the old setting is lost. The setting holds for the whole process, so the
    // guard has to live around the complete run under test.
    IgnoredChildSignal()
    {
        // The empty braces zero the structure, sa_flags included; only the handler and the mask
        // are then set explicitly.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGCHLD, &ignore, &m_previous);
    }
    // Puts the former disposition back even when a failed check returns early from the test.
    // Copying is deleted because a second guard would restore the same state again at some other
    // time.
    ~IgnoredChildSignal() { sigaction(SIGCHLD, &m_previous, nullptr); }
    IgnoredChildSignal(const IgnoredChildSignal &) = delete;
    IgnoredChildSignal &operator=(const IgnoredChildSignal &) = delete;

private:
    // Filled by the constructor's sigaction call and read only by the destructor.
    struct sigaction m_previous {};
};

// Stands in for the monitor: writes the capture its argument names, with
// four header lines and a page that tells what it was given.
const QByteArray kFakeMonitor =
    "#!/bin/sh\n"
    "case \"$1\" in\n"
    "  unconnected) file=tgwatch_unc.txt ;;\n"
    "  connected) file=tgwatch_con.txt ;;\n"
    "  *) exit 2 ;;\n"
    "esac\n"
    "printf 'fake monitor\\r\\ntime\\r\\nurl\\r\\nresult\\r\\nargs=%s argument=%s\\n' \"$#\" \"$1\" "
    "> \"$(dirname \"$0\")/$file\"\n";

} // namespace

// Qt Test calls a slot anew for every row, and those that need files build them in a local
// TestEnvironment or QTemporaryDir, so nothing left by one row can satisfy the next. QVERIFY and
// QCOMPARE return from the slot on failure, so later checks may rely on earlier ones.
class CaptureTest : public QObject {
    Q_OBJECT

private slots:
    // CR LF counts as one line end, and a CR or LF outside such a pair counts as one of its own.
    // No end is added to a last line that has none.
    void lineEndsBecomeCrLf_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("no line end") << QByteArray("abc") << QByteArray("abc");
        QTest::newRow("CR LF stays") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
        QTest::newRow("lone LF") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n");
        QTest::newRow("lone CR") << QByteArray("a\rb\r") << QByteArray("a\r\nb\r\n");
        // The first CR is not followed by LF and stands alone, the second pairs with the LF: two
        // ends, not one and not three.
        QTest::newRow("CR CR LF is two") << QByteArray("a\r\r\nb") << QByteArray("a\r\n\r\nb");
        QTest::newRow("LF CR is two") << QByteArray("a\n\rb") << QByteArray("a\r\n\r\nb");
        // Read from the left this is LF, CR LF, CR, which makes three ends out of four bytes.
        QTest::newRow("only line ends") << QByteArray("\n\r\n\r") << QByteArray("\r\n\r\n\r\n");
        // The lengths are given because a QByteArray built from a bare literal would stop at the
        // NUL. The input has 5 bytes, and the expected text has 6 because the lone LF gains a CR.
        QTest::newRow("NUL and high bytes kept")
            << QByteArray("a\0\nb\xff", 5) << QByteArray("a\0\r\nb\xff", 6);
    }

    void lineEndsBecomeCrLf()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(monitor::withCrLfLineEnds(text), expected);
    }

    // The inputs use CR LF throughout, the form withCrLfLineEnds produces. A line is dropped
    // together with its end, and asking for more lines than exist gives an empty result, not an
    // error.
    void firstLinesAreDropped_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("one line with its end") << QByteArray("a\r\nb\r\n") << 1 << QByteArray("b\r\n");
        // "a" is the first line and the unfinished "b" counts as the second, so nothing is left.
        QTest::newRow("last line without end goes whole") << QByteArray("a\r\nb") << 2 << QByteArray();
        QTest::newRow("empty lines count") << QByteArray("\r\n\r\nx") << 1 << QByteArray("\r\nx");
        QTest::newRow("more than there are") << QByteArray("a\r\nb\r\n") << 4 << QByteArray();
        QTest::newRow("from empty") << QByteArray() << 4 << QByteArray();
        QTest::newRow("none") << QByteArray("a\r\n") << 0 << QByteArray("a\r\n");
    }

    void firstLinesAreDropped()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, count);
        QFETCH(QByteArray, expected);
        QCOMPARE(monitor::withoutFirstLines(text, count), expected);
    }

    // The expected pages show both steps combined: line ends become CR LF and four lines go. A
    // file with four lines or fewer yields an empty page without an error.
    void captureIsReadWithoutItsFourHeaderLines_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("page");
        QTest::newRow("CR LF") << QByteArray("1\r\n2\r\n3\r\n4\r\npage\r\nend\r\n")
                               << QByteArray("page\r\nend\r\n");
        QTest::newRow("lone LF") << QByteArray("1\n2\n3\n4\npage\nend") << QByteArray("page\r\nend");
        QTest::newRow("lone CR") << QByteArray("1\r2\r3\r4\rpage\rend\r") << QByteArray("page\r\nend\r\n");
        QTest::newRow("mixed") << QByteArray("1\r\n2\n3\r4\r\na\nb\rc\r\n") << QByteArray("a\r\nb\r\nc\r\n");
        // The stray CR makes an empty second line, so the four dropped lines are "1", "", "2" and
        // "3", and the "4" line is left at the head of the page.
        QTest::newRow("CR CR LF ends two lines")
            << QByteArray("1\r\r\n2\r\n3\r\n4\r\nx") << QByteArray("4\r\nx");
        QTest::newRow("exactly five lines, no final end")
            << QByteArray("1\r\n2\r\n3\r\n4\r\nfive") << QByteArray("five");
        QTest::newRow("four lines") << QByteArray("1\r\n2\r\n3\r\n4\r\n") << QByteArray();
        QTest::newRow("four lines, no final end") << QByteArray("1\r\n2\r\n3\r\n4") << QByteArray();
        QTest::newRow("three lines") << QByteArray("1\n2\n3\n") << QByteArray();
        QTest::newRow("empty file") << QByteArray() << QByteArray();
        QTest::newRow("empty header lines") << QByteArray("\n\n\n\npage") << QByteArray("page");
        // Only the first four lines go, so the two empty lines after them belong to the page and
        // come back as two CR LF pairs.
        QTest::newRow("blank lines of the page kept")
            << QByteArray("1\n2\n3\n4\n\n\npage") << QByteArray("\r\n\r\npage");
        // Eight header bytes plus a, NUL, b and 0x80 make 12; the last four must come back
        // unchanged.
        QTest::newRow("NUL and high bytes kept")
            << QByteArray("1\n2\n3\n4\na\0b\x80", 12) << QByteArray("a\0b\x80", 4);
    }

    // The file is written under the environment's Windows directory but loaded by its bare name,
    // so this also checks that loadCapture looks in that directory.
    void captureIsReadWithoutItsFourHeaderLines()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, page);
        TestEnvironment env;
        TestEnvironment::writeFile(env.windowsFile(monitor::kOnlineCapture), file);
        QCOMPARE(monitor::loadCapture(monitor::kOnlineCapture), page);
    }

    // A directory of that name exists but cannot be read as a file, so a mere test for existence
    // would not be enough to pass both rows.
    void unreadableCaptureNamesItsFullPath_data()
    {
        QTest::addColumn<bool>("directory");
        QTest::newRow("missing") << false;
        QTest::newRow("a directory of that name") << true;
    }

    void unreadableCaptureNamesItsFullPath()
    {
        QFETCH(bool, directory);
        TestEnvironment env;
        const QString path = env.windowsFile(monitor::kOfflineCapture);
        if (directory)
            QVERIFY(QDir().mkpath(path));
        // loadCapture reports failure by throwing PlatformError. QFAIL covers the case where it
        // returns normally, since without it the test would pass with nothing checked.
        try {
            monitor::loadCapture(monitor::kOfflineCapture);
            QFAIL("an unreadable capture must raise an error");
        } catch (const PlatformError &error) {
            QCOMPARE(error.message(), QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(path));
        }
    }

    void windowMessagesAreHandledWhileWaiting()
    {
        QTemporaryDir dir;
        const QString flag = dir.filePath(QStringLiteral("flag"));
        bool fired = false;
        // The handler creates the file the shell is waiting for, so the child ends early only if
        // runAndWait lets the timer fire. Otherwise the loop runs out, the call still returns, and
        // fired is false.
        QTimer::singleShot(0, this, [&] {
            fired = true;
            TestEnvironment::writeFile(flag, "timer");
        });

        const ChildRun run = runAndWait(kShell, waitForFile(flag));
        QVERIFY(run.started);
        QCOMPARE(run.errorText, QString());
        // Nothing handled messages between the wait and here.
        QVERIFY(fired);
    }

    // The inner run starts from a timer handler inside the outer wait, so its call sits above the
    // outer one on the stack and has to return first. The inner shell creates the flag that ends
    // the outer shell, which ties the two runs together.
    void secondRunInsideTheWaitIsWaitedForFirst()
    {
        // The user presses Detect again while the first capture runs.
        QTemporaryDir dir;
        const QString flag = dir.filePath(QStringLiteral("flag"));
        QStringList ended;
        ChildRun inner;
        QTimer::singleShot(0, this, [&] {
            inner = runAndWait(
                kShell, {QStringLiteral("-c"), QStringLiteral("touch \"$1\""), QStringLiteral("sh"), flag});
            ended.append(QStringLiteral("inner"));
        });

        const ChildRun outer = runAndWait(kShell, waitForFile(flag));
        ended.append(QStringLiteral("outer"));
        QVERIFY(outer.started);
        QVERIFY(inner.started);
        // The order proves the nesting: had the timer not fired during the outer wait, the list
        // would hold "outer" alone.
        QCOMPARE(ended, (QStringList{QStringLiteral("inner"), QStringLiteral("outer")}));
        QVERIFY(QFile::exists(flag));
    }

    // With SIGCHLD ignored, waiting for the ended child fails with ECHILD instead of giving a
    // status. The wait has to take that as the end and return; only started is checked, since no
    // exit status can be collected.
    void waitEndsWhenTheProgramCannotBeWaitedFor()
    {
        IgnoredChildSignal ignored;
        QTemporaryDir dir;
        const QString flag = dir.filePath(QStringLiteral("flag"));
        QTimer::singleShot(0, this, [&] { TestEnvironment::writeFile(flag, "timer"); });

        // Still running at the first test, then gone without a trace.
        const ChildRun run = runAndWait(kShell, waitForFile(flag));
        QVERIFY(run.started);
    }

    // The kernel refuses a file without execute permission and a directory with the same code,
    // EACCES, while a name that does not exist gives ENOENT.
    void programThatCannotStartGivesTheSystemText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        QTest::newRow("missing") << "missing" << ENOENT;
        QTest::newRow("not executable") << "plain file" << EACCES;
        QTest::newRow("a directory") << "directory" << EACCES;
    }

    void programThatCannotStartGivesTheSystemText()
    {
        QFETCH(QString, kind);
        QFETCH(int, error);
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("program"));
        // The "missing" row matches neither branch, so the path stays unused in a fresh directory.
        if (kind == QLatin1String("plain file"))
            TestEnvironment::writeFile(program, "#!/bin/sh\n");
        else if (kind == QLatin1String("directory"))
            QVERIFY(QDir().mkpath(program));

        const ChildRun run = runAndWait(program, {monitor::kOfflineArgument});
        QVERIFY(!run.started);
        // runAndWait passes the system's text on as it is; the readable wording for a missing
        // monitor is checked on runMonitor further down.
        QCOMPARE(run.errorText, systemText(error));
    }

    void monitorInTheWindowsDirectoryWritesItsCapture_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("captureName");
        QTest::newRow("offline") << monitor::kOfflineArgument << monitor::kOfflineCapture;
        QTest::newRow("online") << monitor::kOnlineArgument << monitor::kOnlineCapture;
    }

    // The script writes beside its own $0 and reports how many arguments it got, so the page
    // proves that it ran from the Windows directory with exactly one argument.
    void monitorInTheWindowsDirectoryWritesItsCapture()
    {
        QFETCH(QString, argument);
        QFETCH(QString, captureName);
        TestEnvironment env;
        writeExecutable(env.windowsFile(monitor::kExecutableName), kFakeMonitor);

        const ChildRun run = monitor::runMonitor(argument);
        QVERIFY(run.started);
        // The script ends its page line with a bare LF; the CR LF expected here comes from
        // loadCapture, which also removes the four header lines.
        QCOMPARE(monitor::loadCapture(captureName),
                 QByteArray("args=1 argument=") + argument.toLatin1() + "\r\n");
    }

    // Only the program directory holds the monitor at the start. Because the script writes its
    // capture beside itself, finding that capture in the Windows directory shows that the copy was
    // run, not the shipped file.
    void monitorShippedWithTheProgramIsPutInPlaceAtFirstUse()
    {
        TestEnvironment env;
        writeExecutable(env.programFile(monitor::kExecutableName), kFakeMonitor);

        const ChildRun run = monitor::runMonitor(monitor::kOnlineArgument);
        QVERIFY(run.started);
        QVERIFY(QFileInfo(env.windowsFile(monitor::kExecutableName)).isExecutable());
        QCOMPARE(monitor::loadCapture(monitor::kOnlineCapture),
                 QByteArray("args=1 argument=") + monitor::kOnlineArgument.toLatin1() + "\r\n");
    }

    // The monitor in the Windows directory is brought up to date with the
    // one shipped beside the program when it is an older build of ours;
    // a foreign monitor, or a newer one of ours, is never replaced.
    void monitorInPlaceIsReplacedOnlyWhenAnOlderBuildOfOurs_data()
    {
        QTest::addColumn<QByteArray>("installedMark");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("foreign") << QByteArray() << false;
        QTest::newRow("ours, older version") << QByteArray("KORVELIN-MONITOR-BUILD 2.1.0.0") << true;
        // The mark equals the shipped one, but the file's bytes differ, and that is enough for a
        // replacement.
        QTest::newRow("ours, same version, other build")
            << QByteArray("KORVELIN-MONITOR-BUILD 3.0.0.2") << true;
        QTest::newRow("ours, newer version") << QByteArray("KORVELIN-MONITOR-BUILD 3.1.0.0") << false;
        // A mark whose version cannot be read counts like a foreign monitor and stays.
        QTest::newRow("mark without a version") << QByteArray("KORVELIN-MONITOR-BUILD x") << false;
    }

    void monitorInPlaceIsReplacedOnlyWhenAnOlderBuildOfOurs()
    {
        QFETCH(QByteArray, installedMark);
        QFETCH(bool, replaced);
        TestEnvironment env;
        const QByteArray shipped = kFakeMonitor + "# KORVELIN-MONITOR-BUILD 3.0.0.2\n";
        const QByteArray installed = "#!/bin/sh\n# " + installedMark + "\nexit 7\n";
        writeExecutable(env.programFile(monitor::kExecutableName), shipped);
        writeExecutable(env.windowsFile(monitor::kExecutableName), installed);

        const ChildRun run = monitor::runMonitor(monitor::kOfflineArgument);
        QVERIFY(run.started);
        QCOMPARE(TestEnvironment::readFile(env.windowsFile(monitor::kExecutableName)),
                 replaced ? shipped : installed);
        // The installed script does nothing but exit with 7, so the exit code tells which of the
        // two really ran, apart from what the file holds afterwards.
        QCOMPARE(run.exitCode, replaced ? 0 : 7);
        QVERIFY(QFileInfo(env.windowsFile(monitor::kExecutableName)).isExecutable());
    }

    void missingMonitorIsNamedWithTheReason_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << 1 << QStringLiteral("The monitor %1 could not be started: not found.");
        QTest::newRow("German") << 49
                                << QStringLiteral(
                                       "Der Monitor %1 konnte nicht gestartet werden: nicht gefunden.");
    }

    // Neither directory holds a monitor here. The message has to follow the country in force and
    // name the path in the Windows directory, and the failed start must not leave a capture
    // behind.
    void missingMonitorIsNamedWithTheReason()
    {
        QFETCH(int, country);
        QFETCH(QString, text);
        TestEnvironment env;
        const ScopedLangCountry language(country);
        const ChildRun run = monitor::runMonitor(monitor::kOnlineArgument);
        QVERIFY(!run.started);
        QCOMPARE(run.errorText, text.arg(env.windowsFile(monitor::kExecutableName)));
        QVERIFY(!QFile::exists(env.windowsFile(monitor::kOnlineCapture)));
    }

    // The monitor shipped with the program does not fit into a full Windows
    // directory: the user reads why, in German in the German interface, not
    // the system's English words for a missing file.
    void monitorThatCannotBeCopiedSaysWhy()
    {
        TestEnvironment env;
        const ScopedLangCountry german(49);
        korvelin::testing::SmallFileSystem fileSystem;
        if (!fileSystem.mountOver(env.windowsDir()))
            QSKIP("mounting a small file system needs the right to mount");
        // The extra 8192 bytes follow the script's last newline as one long comment, so they make
        // the file larger without changing what it does.
        writeExecutable(env.programFile(monitor::kExecutableName), kFakeMonitor + QByteArray(8192, '#'));
        fileSystem.fill(0);

        const ChildRun run = monitor::runMonitor(monitor::kOnlineArgument);
        QVERIFY(!run.started);
        QCOMPARE(run.errorText,
                 QStringLiteral("Der Monitor konnte nicht nach %1 kopiert werden: Datenträger voll.")
                     .arg(env.windowsFile(monitor::kExecutableName)));
        // A copy that broke off must not stay behind, or a later run would find a damaged monitor
        // in place.
        QVERIFY(!QFile::exists(env.windowsFile(monitor::kExecutableName)));
    }
};

KORVELIN_TEST_MAIN(CaptureTest)
#include "tst_capture.moc"
