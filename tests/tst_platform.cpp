// The small platform services: text conversion, the error box rule, the
// registry key, the directories and the running check.
#include "support/test_main.h"

#include "monitor/monitor_contract.h"
#include "platform/ansi.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"

#include <QLineEdit>
#include <QProcess>
#include <QSettings>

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

    void runningMonitorIsFoundByItsExecutable()
    {
        QTemporaryDir dir;
        const QString fake = dir.filePath(monitor::kExecutableName);
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), fake));
        QVERIFY(!isExecutableRunning(monitor::kExecutableName));

        QProcess process;
        process.start(fake, {QStringLiteral("30")});
        QVERIFY(process.waitForStarted());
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
