// The small platform services: text conversion, the error box rule, the
// registry key, the directories and the running check.
#include "support/test_main.h"

#include "monitor/monitor_contract.h"
#include "platform/ansi.h"
#include "platform/errors.h"
#include "platform/key_store_text.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <unistd.h>

using namespace korvelin;
using korvelin::testing::TestEnvironment;

// Calls the platform services directly and holds their answers against fixed texts, against what
// QSettings reads from the same file, or against a live process. Qt Test runs each private slot as
// a test of its own; a slot ending in _data fills the rows that its namesake fetches with QFETCH.
// Tests that need the registry store, the dialogs or the directories build a TestEnvironment first
// and reach that state through it. The running check is tried twice, on process table entries made
// by hand and on a real child process.
class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void everyByteSurvivesTheWidgetRoundTrip()
    {
        // Sized up front so that NUL is an ordinary element and not the end of the text. The loop
        // also covers 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which windows-1252 leaves undefined: a
        // converter that replaced them with a substitute character would lose them on the way
        // back.
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        QCOMPARE(toAnsi(fromAnsi(all)), all);

        // Through a real text field, as a caption or a marker travels. A
        // single-line field holds no line breaks; everything else survives.
        QLineEdit edit;
        QByteArray singleLine = all;
        // The higher index goes first. Taking out 10 first would move the carriage return to index
        // 12, and the second call would then drop byte 14 instead. 254 bytes remain.
        singleLine.remove(13, 1).remove(10, 1);
        edit.setText(fromAnsi(singleLine));
        QCOMPARE(toAnsi(edit.text()), singleLine);
    }

    void windows1252IsNotLatin1()
    {
        // This byte tells the two code pages apart: Latin-1 has a control character at 0x80,
        // windows-1252 the euro sign. 0xFC is the same letter in both.
        QCOMPARE(fromAnsi("\x80"), QStringLiteral("€"));
        QCOMPARE(fromAnsi("\xFC"), QStringLiteral("ü"));
        // The literal is split because a hex escape takes in all hex digits that follow: the b and
        // e of the next word would otherwise become part of the number.
        QCOMPARE(toAnsi(QStringLiteral("Überarbeitet")),
                 QByteArray("\xDC"
                            "berarbeitet"));
    }

    void errorBoxAppendsADotAfterLettersAndDigits_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Connection refused"
                                << "Connection refused.";
        QTest::newRow("digit") << "Error 5"
                               << "Error 5.";
        // The rule goes by character order, not by kind: a dot is added when the last character
        // sorts after the dot, code 46. The quote (39) and the closing parenthesis (41) sort
        // before it and stay as they are; the slash (47) gets a dot although it is no letter.
        QTest::newRow("quote sorts before dot") << "nicht setzen'"
                                                << "nicht setzen'";
        QTest::newRow("closing parenthesis") << "refused (Error #111)"
                                             << "refused (Error #111)";
        QTest::newRow("already a dot") << "Fertig."
                                       << "Fertig.";
        QTest::newRow("slash sorts after dot") << "http://a/"
                                               << "http://a/.";
        QTest::newRow("umlaut") << "geöffnet werden ä"
                                << "geöffnet werden ä.";
        // With no last character to judge, the text stays empty; a lone dot would be wrong.
        QTest::newRow("empty") << ""
                               << "";
    }

    void errorBoxAppendsADotAfterLettersAndDigits()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(errorBoxText(message), shown);
    }

    void errorBoxIsTheApplicationsOwn()
    {
        TestEnvironment env;
        // The handler throws and runHandler must turn that into a dialog; an exception that got
        // through would fail the test. The thrown text has no final dot, so the box text below
        // also shows that errorBoxText's rule is applied on this path.
        runHandler([] { throw PlatformError(QStringLiteral("nach x kann nicht geschrieben werden")); });
        QCOMPARE(env.dialogs().shown().size(), 1);
        const auto &box = env.dialogs().shown().first();
        QCOMPARE(box.title, QStringLiteral("Korvelin"));
        QCOMPARE(box.text, QStringLiteral("nach x kann nicht geschrieben werden."));
        QCOMPARE(box.icon, DialogIcon::Error);
        QCOMPARE(box.buttons, QList<DialogButton>{DialogButton::Ok});
    }

    void registryKeyIsOpenedWithoutCreating()
    {
        TestEnvironment env;
        QVERIFY(!TrellgateKey::exists());
        QCOMPARE(TrellgateKey::readString(QStringLiteral("LanIP")), std::nullopt);
        try {
            // The last argument decides whether a missing key may be created. With false the write
            // throws, and the message names the value, not the key.
            TrellgateKey::writeString(QStringLiteral("Version"), QStringLiteral("NewSelection"), false);
            QFAIL("a write into a missing key must fail");
        } catch (const PlatformError &e) {
            QCOMPARE(e.message(), QStringLiteral("Konnte Daten für 'Version' nicht setzen"));
        }
        // The refused write must not leave an empty key behind, since exists() would then report a
        // key that nobody set up.
        QVERIFY(!TrellgateKey::exists());

        TrellgateKey::writeString(QStringLiteral("Korvelin"), QStringLiteral("3.0.0.2"), true);
        QVERIFY(TrellgateKey::exists());
        // The same call that failed above succeeds once the key is there.
        TrellgateKey::writeString(QStringLiteral("Version"), QStringLiteral("NewSelection"), false);
        QCOMPARE(TrellgateKey::readString(QStringLiteral("Version")), QStringLiteral("NewSelection"));
        // A missing value in an existing key gives the same nullopt as a missing key, so a caller
        // tells the two apart with exists().
        QCOMPARE(TrellgateKey::readString(QStringLiteral("LanIP")), std::nullopt);

        env.removeRegistryKey();
        QVERIFY(!TrellgateKey::exists());
        QCOMPARE(TrellgateKey::readString(QStringLiteral("Version")), std::nullopt);
    }

    void registryValueThatIsNotTextIsRefused()
    {
        TestEnvironment env;
        {
            // The inner block matters: QSettings writes its changes out when it is destroyed, so
            // the file is complete before readString opens it. A byte array is stored in the typed
            // form @ByteArray(...), which comes back as bytes and not as a string.
            QSettings raw(env.registryFile(), QSettings::IniFormat);
            raw.setValue(QStringLiteral("LanIP"), QByteArray("\x01\x02", 2));
        }
        try {
            TrellgateKey::readString(QStringLiteral("LanIP"));
            QFAIL("raw bytes must not read as text");
        } catch (const PlatformError &e) {
            QCOMPARE(e.message(), QStringLiteral("Ungültiger Datentyp für 'LanIP'"));
        }
    }

    void registryStoreIsWhereQSettingsKeepsTheKey()
    {
        TestEnvironment env;
        // Other tests prepare the store by writing to registryFile() directly. If the two paths
        // differed, they would fill a file that TrellgateKey does not open.
        QCOMPARE(TrellgateKey::storeFile(), env.registryFile());
    }

    // The key's store as people and other programs leave it: every value
    // reads as QSettings reads it from the same file, or is refused alike.
    void registryValueReadsAsQSettingsReadsIt_data()
    {
        QTest::addColumn<QByteArray>("store");
        // Rows carry the store's bytes and no expected result; the test asks QSettings for that,
        // so a new row needs nothing but its text.
        const auto row = [](const char *name, const QByteArray &store) { QTest::newRow(name) << store; };
        const QByteArray others = "Korvelin=\"3.0.0.2\"\nVersion=SelectionTakenUp\n";
        row("as this tool writes it", "[General]\n" + others + "LanIP=\"admin:Pw-1@192.168.0.1\"\n");
        row("without quotes", "[General]\nLanIP=192.168.178.1:8080\n" + others);
        row("before any section", "LanIP=10.0.0.138\n\n[Other]\nLanIP=10.9.9.9\n");
        row("blanks around", "[General]\n  LanIP \t=   10.0.0.1  \t\n");
        row("blanks kept in quotes", "[General]\nLanIP=\" 10.0.0.1 \"\n");
        row("comma in quotes", "[General]\nLanIP=\"a,b\"\n");
        // A comma outside quotes makes QSettings return a string list, so this row and the next
        // end in the refusal; inside quotes, as in the row above, the comma is plain text.
        row("comma makes a list", "[General]\nLanIP=a, b\n");
        row("quoted parts make a list", "[General]\nLanIP=\"a\", \"b\"\n");
        // The doubled backslash puts the four characters \xfc into the file, and the reader has to
        // decode them to ü. The r that follows is no hex digit and ends the escape.
        row("hex escape", "[General]\nLanIP=\"B\\xfcro:geheim@10.0.0.1\"\n");
        row("escaped quote", "[General]\nLanIP=\"say \\\"hi\\\"\"\n");
        row("typed bytes", "[General]\nLanIP=@ByteArray(\\x1\\x2)\n");
        // A leading at sign introduces a typed value, so a text that really begins with one is
        // stored with two: this value reads as @home.
        row("doubled at sign", "[General]\nLanIP=\"@@home\"\n");
        row("at sign inside", "[General]\nLanIP=\"admin:p@ss@10.0.0.1\"\n");
        row("last line wins", "[General]\nLanIP=10.0.0.1\nLanIP=10.0.0.2\n");
        row("General twice", "[General]\nLanIP=10.0.0.1\n[X]\na=1\n[General]\nLanIP=10.0.0.3\n");
        row("only in another section", "[General]\n" + others + "[Router]\nLanIP=10.0.0.1\n");
        row("lower-case general", "[general]\nLanIP=10.0.0.1\n");
        // QSettings writes a group that is really called General with a percent sign, to keep it
        // apart from the section for keys without a group. The value therefore belongs to another
        // group and LanIP alone is not found.
        row("escaped section name", "[%General]\nLanIP=10.0.0.1\n");
        row("blanks in the section name", "[ General ]\nLanIP=10.0.0.1\n");
        row("text after the section name", "[General] ; the key\nLanIP=10.0.0.1\n");
        row("vertical tab before the name", "[General]\n\vLanIP=\"10.0.0.1\"\n");
        row("form feed in the section name", "[General\f]\nLanIP=10.0.0.1\n");
        row("no-break space after the name", "[General]\nLanIP\xc2\xa0=10.0.0.1\n");
        row("name in another case", "[General]\nlanip=10.0.0.1\n");
        // %49 is the escaped letter I, so names have to be decoded before they are compared.
        row("escaped name", "[General]\nLan%49P=10.0.0.5\n");
        row("continued line", "[General]\nLanIP=10.0.\\\n0.1\n");
        // The open quote carries Hook's value over the line end, so the second line is part of
        // that value and no LanIP exists. A reader that split the file at line ends first would
        // find one.
        row("quote open at the line's end", "[General]\nHook=\"a\nLanIP=10.0.0.1\"\n");
        row("windows line ends", "[General]\r\nLanIP=10.0.0.7\r\nVersion=x\r\n");
        row("empty value", "[General]\nLanIP=\n");
        row("empty quotes", "[General]\nLanIP=\"\"\n");
        row("UTF-8 text", "[General]\nLanIP=B\xc3\xbcrorouter\n");
        row("byte-order mark", "\xef\xbb\xbf[General]\nLanIP=10.0.0.1\n");
        row("comment line", "[General]\n;LanIP=1.2.3.4\n");
        row("semicolon in the value", "[General]\nLanIP=a;b\n");
        row("hash in the value", "[General]\nLanIP=a#b\n");
        row("line without equals", "[General]\nLanIP\n");
        row("no such value", "[General]\n" + others);
        row("empty store", QByteArray());
    }

    void registryValueReadsAsQSettingsReadsIt()
    {
        QFETCH(QByteArray, store);
        TestEnvironment env;
        // The file is put in place by hand, so its directory has to exist first; mkpath also
        // succeeds when it already does.
        QVERIFY(QDir().mkpath(QFileInfo(env.registryFile()).path()));
        TestEnvironment::writeFile(env.registryFile(), store);
        const QString name = QStringLiteral("LanIP");
        // Built only after the file is written, because QSettings loads the content when it is
        // constructed.
        const QSettings reference(env.registryFile(), QSettings::IniFormat);
        const QVariant expected = reference.value(name);
        try {
            const std::optional<QString> read = TrellgateKey::readString(name);
            // Three results are possible: no such name gives nullopt, a string gives the same
            // string, and another type has to throw.
            if (!reference.contains(name)) {
                QCOMPARE(read, std::nullopt);
            } else {
                // Reached only when readString returned normally. For "LanIP=a, b" the reference
                // holds a list, so a reader that returned text fails here instead of passing
                // unnoticed.
                QCOMPARE(expected.typeId(), int(QMetaType::QString));
                QCOMPARE(read, expected.toString());
            }
        } catch (const PlatformError &e) {
            // An exception is right only when the name exists with a type other than string;
            // thrown for a missing or a textual value it fails the test and prints its message.
            QVERIFY2(reference.contains(name) && expected.typeId() != QMetaType::QString,
                     qPrintable(e.message()));
            QCOMPARE(e.message(), QStringLiteral("Ungültiger Datentyp für 'LanIP'"));
        }
    }

    // What the monitor reads on every poll is read without QSettings, whose
    // reader would stay mapped in a watching monitor only for that.
    void registryValuesOfThisToolNeedNoQSettings()
    {
        using Outcome = key_store::ValueRead::Outcome;
        const QByteArray store = "[General]\nKorvelin=\"3.0.0.2\"\nLanIP=\"admin:Pw-1@192.168.0.1\"\n"
                                 "Version=SelectionTakenUp\n";
        // Quoted and unquoted values both count as plain; only the outcome is compared here.
        QCOMPARE(key_store::readPlainValue(store, "LanIP").outcome, Outcome::Plain);
        QCOMPARE(key_store::readPlainValue(store, "Version").outcome, Outcome::Plain);
        QCOMPARE(key_store::readPlainValue(store, "Hook").outcome, Outcome::Missing);
        // The escape is not decoded on this path. It must be reported as its own outcome, for
        // Missing would hide a value that exists.
        QCOMPARE(key_store::readPlainValue("[General]\nLanIP=\"B\\xfcro\"\n", "LanIP").outcome,
                 Outcome::NeedsFullReader);
    }

    void windowsDirectoryEndsWithOneSeparator_data()
    {
        QTest::addColumn<QString>("windir");
        QTest::addColumn<QString>("expected");
        QTest::newRow("without separator") << "/tmp/win"
                                           << "/tmp/win/";
        QTest::newRow("with separator") << "/tmp/win/"
                                        << "/tmp/win/";
    }

    void windowsDirectoryEndsWithOneSeparator()
    {
        QFETCH(QString, windir);
        QFETCH(QString, expected);
        TestEnvironment env;
        // Set after the TestEnvironment is built, so this value holds whatever its constructor did
        // to the variable.
        qputenv("WINDIR", windir.toLocal8Bit());
        QCOMPARE(windowsDirectory(), expected);
        // Both rows must lead to the same file: joinPath adds no second slash to a directory that
        // already ends with one.
        QCOMPARE(joinPath(windowsDirectory(), QStringLiteral("TgWatch.ini")),
                 QStringLiteral("/tmp/win/TgWatch.ini"));
    }

    void windowsDirectoryWithoutWindirIsPerUser()
    {
        TestEnvironment env;
        qunsetenv("WINDIR");
        const QString dir = windowsDirectory();
        QVERIFY(dir.endsWith(QLatin1Char('/')));
        QVERIFY(dir.startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
        // The directory has to exist as soon as the function returns, so a caller can write into
        // it without creating it.
        QVERIFY(QFileInfo(dir).isDir());
    }

    // The running check on a process table of the test's own: which
    // processes count as a monitor of this user.
    void runningCheck_data()
    {
        QTest::addColumn<QString>("executable");   // where "exe" points; empty: hidden
        QTest::addColumn<QByteArray>("command");   // "comm"
        QTest::addColumn<QByteArray>("arguments"); // "cmdline", "|" ending each
        QTest::addColumn<bool>("otherUser");
        QTest::addColumn<bool>("counts");
        const QByteArray none;
        QTest::newRow("monitor of this user")
            << QStringLiteral("/usr/local/bin/tgwatch") << QByteArray("tgwatch")
            << QByteArray("tgwatch|watch|") << false << true;
        // Linux appends " (deleted)" to the link target once the file is gone. The ending has to
        // be ignored, or a monitor would drop out of sight after an update.
        QTest::newRow("removed binary")
            << QStringLiteral("/opt/k/tgwatch (deleted)") << QByteArray("tgwatch") << none << false << true;
        QTest::newRow("another program") << QStringLiteral("/usr/bin/sleep") << QByteArray("sleep")
                                         << QByteArray("sleep|30|") << false << false;
        QTest::newRow("a name that only begins alike")
            << QStringLiteral("/usr/bin/tgwatc") << QByteArray("tgwatc") << none << false << false;
        QTest::newRow("a longer name")
            << QStringLiteral("/usr/bin/tgwatchdog") << QByteArray("tgwatchdog") << none << false << false;
        QTest::newRow("monitor of another user")
            << QStringLiteral("/usr/local/bin/tgwatch") << QByteArray("tgwatch") << none << true << false;
        // Under Wine the executable is the loader, so the program's name has to come from the
        // command name or the first argument.
        QTest::newRow("Windows monitor under Wine")
            << QStringLiteral("/usr/lib/wine/wine64-preloader") << QByteArray("tgwatch.exe")
            << QByteArray("C:\\windows\\tgwatch.exe|") << false << true;
        // Neither link nor command name helps here. The part after the last backslash of the
        // argument decides, compared without regard to case.
        QTest::newRow("Wine, by its argument only")
            << QStringLiteral("/usr/lib/wine/wine-preloader") << QByteArray("wine-preloader")
            << QByteArray("C:\\WINDOWS\\TgWatch.EXE|") << false << true;
        QTest::newRow("Windows monitor of another user")
            << QStringLiteral("/usr/lib/wine/wine64-preloader") << QByteArray("tgwatch.exe")
            << QByteArray("C:\\windows\\tgwatch.exe|") << true << false;
        QTest::newRow("another Windows program")
            << QStringLiteral("/usr/lib/wine/wine64-preloader") << QByteArray("notepad.exe")
            << QByteArray("C:\\windows\\notepad.exe|") << false << false;
        QTest::newRow("Wine without its preloader")
            << QStringLiteral("/usr/bin/wine64") << QByteArray("tgwatch.exe") << QByteArray("tgwatch.exe|")
            << false << true;
        // The Windows name counts only when the executable is Wine's; otherwise a process could
        // pass just by choosing its command name.
        QTest::newRow("a native program that calls itself the Windows monitor")
            << QStringLiteral("/usr/bin/python3.11") << QByteArray("tgwatch.exe")
            << QByteArray("tgwatch.exe|") << false << false;
        QTest::newRow("executable hidden, command name")
            << QString() << QByteArray("tgwatch") << none << false << true;
    }

    void runningCheck()
    {
        QFETCH(QString, executable);
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, arguments);
        QFETCH(bool, otherUser);
        QFETCH(bool, counts);
        QTemporaryDir table;
        // Noise every table has: entries that are no process, and a process
        // gone while the table is read.
        QDir(table.path()).mkpath(QStringLiteral("self"));
        QDir(table.path()).mkpath(QStringLiteral("99999"));
        const QString entry = table.filePath(QStringLiteral("4711"));
        QVERIFY(QDir().mkpath(entry));
        // The target need not exist, since a link can be read without following it. An empty
        // column makes no link, which stands for an executable that cannot be read.
        if (!executable.isEmpty())
            QVERIFY(QFile::link(executable, entry + QStringLiteral("/exe")));
        TestEnvironment::writeFile(entry + QStringLiteral("/comm"), command + '\n');
        // In the real file a NUL ends each argument. The rows use a bar instead, because a byte
        // array built from a plain literal would stop at the first NUL.
        TestEnvironment::writeFile(entry + QStringLiteral("/cmdline"),
                                   QByteArray(arguments).replace('|', '\0'));
        // The owner of the entry's directory says whose process it is. Only root can give it away,
        // so without those rights the row is skipped, not failed.
        if (otherUser && ::chown(QFile::encodeName(entry).constData(), ::geteuid() + 4242, ::getegid()) != 0)
            QSKIP("cannot give the entry to another user (not root)");
        // Declared after the table, so it is destroyed first and the root is given up before the
        // directory disappears.
        ScopedProcessTableRoot root(table.path());
        QCOMPARE(isExecutableRunning(monitor::kExecutableName), counts);
    }

    // The real process table, narrowed to one process: a copy of a program
    // under the monitor's name is found while it runs and not once it ended.
    void runningCheckOnARealProcess()
    {
        QTemporaryDir dir;
        const QString fake = dir.filePath(monitor::kExecutableName);
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), fake));
        QProcess process;
        process.start(fake, {QStringLiteral("30")});
        QVERIFY(process.waitForStarted());
        // Anywhere on the machine: this one at least.
        QVERIFY(isExecutableRunning(monitor::kExecutableName));

        QTemporaryDir table;
        const QString pid = QString::number(process.processId());
        // With a single linked entry, a monitor that happens to run on the machine cannot affect
        // the checks that follow.
        QVERIFY(QFile::link(QStringLiteral("/proc/") + pid, table.filePath(pid)));
        ScopedProcessTableRoot root(table.path());
        QVERIFY(isExecutableRunning(monitor::kExecutableName));
        QVERIFY(!isExecutableRunning(QStringLiteral("tgwatc")));
        // An update that removes the file under the running monitor.
        QVERIFY(QFile::remove(fake));
        QVERIFY(isExecutableRunning(monitor::kExecutableName));

        process.kill();
        // The wait also collects the ended child. Until then it would keep its entry under /proc
        // as a zombie, and the last check could still find it.
        process.waitForFinished();
        QVERIFY(!isExecutableRunning(monitor::kExecutableName));
    }
};

// The class with Q_OBJECT lives in a .cpp file, so its generated code has to be included after it,
// as the next line does.
KORVELIN_TEST_MAIN(PlatformTest)
#include "tst_platform.moc"
