// The small platform services: text conversion, the error box rule, the
// registry key, the directories and the running check.
#include "support/test_main.h"

#include "monitor/monitor_contract.h"
#include "platform/ansi.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <unistd.h>

using namespace korvelin;
using korvelin::testing::TestEnvironment;

class PlatformTest : public QObject {
    Q_OBJECT

private slots:
    void everyByteSurvivesTheWidgetRoundTrip()
    {
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        QCOMPARE(toAnsi(fromAnsi(all)), all);

        // Through a real text field, as a caption or a marker travels. A
        // single-line field holds no line breaks; everything else survives.
        QLineEdit edit;
        QByteArray singleLine = all;
        singleLine.remove(13, 1).remove(10, 1);
        edit.setText(fromAnsi(singleLine));
        QCOMPARE(toAnsi(edit.text()), singleLine);
    }

    void windows1252IsNotLatin1()
    {
        QCOMPARE(fromAnsi("\x80"), QStringLiteral("€"));
        QCOMPARE(fromAnsi("\xFC"), QStringLiteral("ü"));
        QCOMPARE(toAnsi(QStringLiteral("Überarbeitet")), QByteArray("\xDC" "berarbeitet"));
    }

    void errorBoxAppendsADotAfterLettersAndDigits_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Connection refused" << "Connection refused.";
        QTest::newRow("digit") << "Error 5" << "Error 5.";
        QTest::newRow("quote sorts before dot") << "nicht setzen'" << "nicht setzen'";
        QTest::newRow("closing parenthesis") << "refused (Error #111)" << "refused (Error #111)";
        QTest::newRow("already a dot") << "Fertig." << "Fertig.";
        QTest::newRow("slash sorts after dot") << "http://a/" << "http://a/.";
        QTest::newRow("umlaut") << "geöffnet werden ä" << "geöffnet werden ä.";
        QTest::newRow("empty") << "" << "";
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
            TrellgateKey::writeString(QStringLiteral("Version"), QStringLiteral("NewSelection"), false);
            QFAIL("a write into a missing key must fail");
        } catch (const PlatformError &e) {
            QCOMPARE(e.message(), QStringLiteral("Konnte Daten für 'Version' nicht setzen"));
        }
        QVERIFY(!TrellgateKey::exists());

        TrellgateKey::writeString(QStringLiteral("Korvelin"), QStringLiteral("3.0.0.2"), true);
        QVERIFY(TrellgateKey::exists());
        TrellgateKey::writeString(QStringLiteral("Version"), QStringLiteral("NewSelection"), false);
        QCOMPARE(TrellgateKey::readString(QStringLiteral("Version")), QStringLiteral("NewSelection"));
        QCOMPARE(TrellgateKey::readString(QStringLiteral("LanIP")), std::nullopt);

        env.removeRegistryKey();
        QVERIFY(!TrellgateKey::exists());
        QCOMPARE(TrellgateKey::readString(QStringLiteral("Version")), std::nullopt);
    }

    void registryValueThatIsNotTextIsRefused()
    {
        TestEnvironment env;
        {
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

    void windowsDirectoryEndsWithOneSeparator_data()
    {
        QTest::addColumn<QString>("windir");
        QTest::addColumn<QString>("expected");
        QTest::newRow("without separator") << "/tmp/win" << "/tmp/win/";
        QTest::newRow("with separator") << "/tmp/win/" << "/tmp/win/";
    }

    void windowsDirectoryEndsWithOneSeparator()
    {
        QFETCH(QString, windir);
        QFETCH(QString, expected);
        TestEnvironment env;
        qputenv("WINDIR", windir.toLocal8Bit());
        QCOMPARE(windowsDirectory(), expected);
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
        QVERIFY(QFileInfo(dir).isDir());
    }

    // The running check on a process table of the test's own: which
    // processes count as a monitor of this user.
    void runningCheck_data()
    {
        QTest::addColumn<QString>("executable");  // where "exe" points; empty: hidden
        QTest::addColumn<QByteArray>("command");  // "comm"
        QTest::addColumn<QByteArray>("arguments"); // "cmdline", "|" ending each
        QTest::addColumn<bool>("otherUser");
        QTest::addColumn<bool>("counts");
        const QByteArray none;
        QTest::newRow("monitor of this user") << QStringLiteral("/usr/local/bin/tgwatch") << QByteArray("tgwatch")
                                              << QByteArray("tgwatch|watch|") << false << true;
        QTest::newRow("removed binary") << QStringLiteral("/opt/k/tgwatch (deleted)") << QByteArray("tgwatch") << none
                                        << false << true;
        QTest::newRow("another program") << QStringLiteral("/usr/bin/sleep") << QByteArray("sleep")
                                         << QByteArray("sleep|30|") << false << false;
        QTest::newRow("a name that only begins alike") << QStringLiteral("/usr/bin/tgwatc") << QByteArray("tgwatc")
                                                       << none << false << false;
        QTest::newRow("a longer name") << QStringLiteral("/usr/bin/tgwatchdog") << QByteArray("tgwatchdog") << none
                                       << false << false;
        QTest::newRow("monitor of another user") << QStringLiteral("/usr/local/bin/tgwatch") << QByteArray("tgwatch")
                                                 << none << true << false;
        QTest::newRow("Windows monitor under Wine") << QStringLiteral("/usr/lib/wine/wine64-preloader")
                                                    << QByteArray("tgwatch.exe")
                                                    << QByteArray("C:\\windows\\tgwatch.exe|") << false << true;
        QTest::newRow("Wine, by its argument only") << QStringLiteral("/usr/lib/wine/wine-preloader")
                                                    << QByteArray("wine-preloader")
                                                    << QByteArray("C:\\WINDOWS\\TgWatch.EXE|") << false << true;
        QTest::newRow("Windows monitor of another user") << QStringLiteral("/usr/lib/wine/wine64-preloader")
                                                         << QByteArray("tgwatch.exe")
                                                         << QByteArray("C:\\windows\\tgwatch.exe|") << true << false;
        QTest::newRow("another Windows program") << QStringLiteral("/usr/lib/wine/wine64-preloader")
                                                 << QByteArray("notepad.exe")
                                                 << QByteArray("C:\\windows\\notepad.exe|") << false << false;
        QTest::newRow("executable hidden, command name") << QString() << QByteArray("tgwatch") << none << false << true;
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
        if (!executable.isEmpty())
            QVERIFY(QFile::link(executable, entry + QStringLiteral("/exe")));
        TestEnvironment::writeFile(entry + QStringLiteral("/comm"), command + '\n');
        TestEnvironment::writeFile(entry + QStringLiteral("/cmdline"), QByteArray(arguments).replace('|', '\0'));
        if (otherUser && ::chown(QFile::encodeName(entry).constData(), ::geteuid() + 4242, ::getegid()) != 0)
            QSKIP("cannot give the entry to another user (not root)");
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
        QVERIFY(QFile::link(QStringLiteral("/proc/") + pid, table.filePath(pid)));
        ScopedProcessTableRoot root(table.path());
        QVERIFY(isExecutableRunning(monitor::kExecutableName));
        QVERIFY(!isExecutableRunning(QStringLiteral("tgwatc")));
        // An update that removes the file under the running monitor.
        QVERIFY(QFile::remove(fake));
        QVERIFY(isExecutableRunning(monitor::kExecutableName));

        process.kill();
        process.waitForFinished();
        QVERIFY(!isExecutableRunning(monitor::kExecutableName));
    }
};

KORVELIN_TEST_MAIN(PlatformTest)
#include "tst_platform.moc"
