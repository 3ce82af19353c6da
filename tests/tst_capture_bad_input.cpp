// Captures that are huge, hold NUL bytes, or do not fit on the disk: Detect
// derives the same markers as from a small page, keeps the whole page, and
// never takes a capture left from an earlier run.
#include "support/file_checks.h"
#include "support/local_http_server.h"
#include "support/small_file_system.h"
#include "support/test_main.h"
#include "support/wizard_fixture.h"

#include "catalogue/catalogue.h"
#include "monitor/monitor_contract.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"

#include <QScopeGuard>

using namespace korvelin;
using namespace korvelin::testing;

namespace {

const QString kOfflineWarning = QStringLiteral("Please make sure, that your router is currently offline!");
const QString kOnlineWarning = QStringLiteral("Please make sure, that your router is currently online!");
constexpr qint64 kMegabyte = 1024 * 1024;
// Room for the monitor profile and the stand-in's captures.
constexpr qint64 kWindowsDirectorySize = 256 * 1024;

const QByteArray kForty(40, 'x');
const QByteArray kOfflineTail = kForty + "status:disconnected<br>wanip:0.0.0.0<br>mask:0.0.0.0<br>";
const QByteArray kOnlineTail = kForty + "status:connected<br>wanip:203.0.113.30<br>mask:255.255.255.0<br>";

// Lines of markup without any dotted number, `size` bytes of them.
QByteArray fillerPage(qint64 size, const QByteArray &lineEnd)
{
    const QByteArray line = "<tr><td>Zeile</td><td>ohne Adresse</td></tr>" + lineEnd;
    QByteArray page;
    page.reserve(size + line.size());
    while (page.size() < size)
        page += line;
    return page;
}

} // namespace

class CaptureBadInputTest : public QObject {
    Q_OBJECT

private slots:
    void hugeOrNulCapture_data()
    {
        QTest::addColumn<qint64>("fillerSize");  // lines of markup before the page's end
        QTest::addColumn<QByteArray>("lineEnd"); // of the capture files
        QTest::addColumn<QByteArray>("offlineTail");
        QTest::addColumn<QByteArray>("onlineTail");
        QTest::addColumn<QList<QByteArray>>("markers");

        const QList<QByteArray> statusTable{"connected<br>wanip:", "<", "connected<br>wanip:0.0.0.0",
                                            "connecte"};
        QTest::newRow("50 MB") << 50 * kMegabyte << QByteArray("\r\n") << kOfflineTail << kOnlineTail
                               << statusTable;
        QTest::newRow("50 MB, LF only")
            << 50 * kMegabyte << QByteArray("\n") << kOfflineTail << kOnlineTail << statusTable;

        // NUL before, inside and right after the markers, and in the lines
        // the monitor writes before the page.
        const QByteArray nul(1, '\0');
        const QByteArray before = QByteArray("x\0x\0", 4) + QByteArray(36, 'x') + "\r\n" + kForty;
        QTest::newRow("NUL bytes") << 0LL << QByteArray("\r\n")
                                   << before + "status:discon" + nul + "nected<br>wan" + nul
                + "ip:0.0.0.0<br>mask:0.0.0.0<br>"
                                   << before + "status:con" + nul + "nected<br>wan" + nul + "ip:203.0.113.30"
                + nul + "<br>mask:255.255.255.0<br>"
                                   << QList<QByteArray>{"con" + nul + "nected<br>wan" + nul + "ip:", nul,
                                                        "con" + nul + "nected<br>wan" + nul + "ip:0.0.0.0",
                                                        "con" + nul + "nect"};
    }

    void hugeOrNulCapture()
    {
        QFETCH(qint64, fillerSize);
        QFETCH(QByteArray, lineEnd);
        QFETCH(QByteArray, offlineTail);
        QFETCH(QByteArray, onlineTail);
        QFETCH(QList<QByteArray>, markers);

        WizardFixture w;
        const QByteArray header = QByteArray("tgwatch\0capture", 15) + lineEnd + "Time: 2002-03-05" + lineEnd
            + "URL: http://192.168.2.1/st.htm" + lineEnd + "Result: 200" + lineEnd;
        const QByteArray filler = fillerPage(fillerSize, lineEnd);
        w.monitorServes(header + filler + offlineTail, header + filler + onlineTail);
        for (DialogButton answer : {DialogButton::Ok, DialogButton::Ok, DialogButton::Yes})
            w.env.dialogs().answer(answer);
        w.wizard.BitBtn1Click();

        QCOMPARE(w.env.dialogs().shownTexts(),
                 (QStringList{kOfflineWarning, kOnlineWarning,
                              QStringLiteral("Is 203.0.113.30 your current IP?")}));
        QCOMPARE(w.markers(), markers);
        QCOMPARE(w.page(), 1);
        // The whole page is kept, line ends made CR LF.
        const QByteArray crLfFiller =
            lineEnd == "\r\n" ? filler : QByteArray(filler).replace(lineEnd, "\r\n");
        QVERIFY(w.wizard.offlineText() == crLfFiller + offlineTail);
        QVERIFY(w.wizard.onlineText() == crLfFiller + onlineTail);

        // Insert carries the markers into the catalogue byte for byte.
        w.edit(10)->setText(QStringLiteral("Testbox"));
        w.edit(11)->setText(QStringLiteral("Testbox 3000"));
        w.edit(12)->setText(QStringLiteral("www.testbox.example"));
        click(w.wizard, QStringLiteral("BitBtn3"));
        const IniDocument written = IniProfile(catalogue::path()).load();
        QCOMPARE((QList<QByteArray>{written.readString("Testbox 3000", "BeforeIP", "-"),
                                    written.readString("Testbox 3000", "AfterIP", "-"),
                                    written.readString("Testbox 3000", "NotOnlineCheck", "-"),
                                    written.readString("Testbox 3000", "IsOnlineCheck", "-")}),
                 markers);
    }

    void captureThatDoesNotFitIsNotTakenFromAnEarlierRun_data()
    {
        QTest::addColumn<qint64>("pageSize");
        // Smaller than a file's write buffer, the page reaches the disk only
        // when the capture is closed; larger, already while it is written.
        QTest::newRow("12 KB page") << 12 * 1024LL;
        QTest::newRow("64 KB page") << 64 * 1024LL;
    }

    void captureThatDoesNotFitIsNotTakenFromAnEarlierRun()
    {
        QFETCH(qint64, pageSize);
        WizardFixture w;
        SmallFileSystem fileSystem(kWindowsDirectorySize);
        if (!fileSystem.mountOver(w.env.windowsDir()))
            QSKIP("mounting a small file system needs the right to mount");
        // The stand-in monitor reads the same registry store as this process.
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(w.env.configDir()));
        const auto restoreConfig = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", savedConfig); });
        const QString standIn =
            qEnvironmentVariable("KORVELIN_BINARY_DIR") + QStringLiteral("/tools/tgwatch");
        QVERIFY2(QFile::exists(standIn), qPrintable(standIn));
        QVERIFY(QFile::link(standIn, w.env.windowsFile(monitor::kExecutableName)));

        // A page larger than the room left, and captures of an earlier run.
        LocalHttpServer router;
        router.setHandler([pageSize](const LocalHttpServer::Request &) {
            return LocalHttpServer::answer(200, "OK", fillerPage(pageSize, "\r\n") + "0.0.0.0");
        });
        TestEnvironment::writeFile(w.env.windowsFile(QStringLiteral("TgWatch.ini")),
                                   "[Trellgate]\r\nStatusSite=alt.htm\r\n");
        TestEnvironment::writeFile(w.env.windowsFile(monitor::kOfflineCapture),
                                   "h\r\nh\r\nh\r\nh\r\n>0.0.0.0<");
        TestEnvironment::writeFile(w.env.windowsFile(monitor::kOnlineCapture),
                                   "h\r\nh\r\nh\r\nh\r\n>203.0.113.30<");
        fileSystem.fill(2);

        w.edit(1)->setText(router.hostAndPort());
        w.edit(4)->setText(QStringLiteral("status.htm"));
        w.env.dialogs().answer(DialogButton::Ok);
        w.wizard.BitBtn1Click();

        // The monitor's exit code says it could not write the capture: the
        // user learns it at once, before the online step.
        QCOMPARE(router.requests().size(), 1);
        QCOMPARE(w.env.dialogs().shownTexts(),
                 (QStringList{kOfflineWarning,
                              QStringLiteral("The status page could not be captured.\r\r"
                                             "The monitor could not write its capture file.")}));
        QCOMPARE(w.env.dialogs().shown().last().title, QStringLiteral("Fehler"));
        QCOMPARE(w.markers(), QList<QByteArray>(4));
        QCOMPARE(w.page(), 0);
        QVERIFY(w.wizard.offlineText().isEmpty());
        // The small profile still fitted and is whole; the old offline
        // capture is gone, the new one never came, the online step never ran
        // (its old capture is left, never read), and nothing half-written
        // stayed.
        QCOMPARE(IniProfile(QStringLiteral("TgWatch.ini")).readString("Trellgate", "StatusSite", ""),
                 QByteArray("status.htm"));
        QCOMPARE(entriesOf(w.env.windowsDir()),
                 (QStringList{QStringLiteral("TgWatch.ini"), QStringLiteral("filler"),
                              monitor::kExecutableName, monitor::kOnlineCapture}));
    }
};

KORVELIN_TEST_MAIN(CaptureBadInputTest)
#include "tst_capture_bad_input.moc"
