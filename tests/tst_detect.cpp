// Detect through the wizard, with a stand-in monitor script in the Windows
// directory that hands out prepared captures.
#include "support/test_main.h"
#include "support/window_driver.h"

#include "lang/lang.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"
#include "wizard/twizard.h"

#include <QLineEdit>
#include <QTabWidget>

using namespace Qt::StringLiterals;

using namespace korvelin;
using namespace korvelin::testing;

namespace {

const QByteArray kHeader = "Trellgate-Monitor\r\n2002-03-05 10:00\r\nhttp://192.168.2.1/st.htm\r\nHTTP 200\r\n";
const QByteArray kForty(40, 'x');
const QByteArray kOfflinePage = kForty + "status:disconnected<br>wanip:0.0.0.0<br>mask:0.0.0.0<br>";
const QByteArray kOnlinePage = kForty + "status:connected<br>wanip:203.0.113.30<br>mask:255.255.255.0<br>";

const QString kOfflineWarning = QStringLiteral("Please make sure, that your router is currently offline!");
const QString kOnlineWarning = QStringLiteral("Please make sure, that your router is currently online!");

// Member order matters: the environment and the language must exist before the window is built,
// and destruction runs in reverse, so the window goes first while both are still in place.
struct Wizard {
    TestEnvironment env;
    ScopedLangCountry english{1};
    std::unique_ptr<TWizard> wizard;

    Wizard()
    {
        wizard = std::make_unique<TWizard>();
        // Router address and status page are filled in for every case; user name and password stay
        // empty unless a case sets them.
        edit(1)->setText(QStringLiteral("192.168.2.1"));
        edit(4)->setText(QStringLiteral("st.htm"));
    }
    QLineEdit *edit(int n) { return control<QLineEdit>(*wizard, QStringLiteral("Edit%1").arg(n)); }

    // A monitor that copies the prepared page for its argument into place;
    // a page that is not prepared is not written.
    void monitorServes(const QByteArray &offlineCapture, const QByteArray &onlineCapture)
    {
        // Null and empty differ here: QByteArray() leaves the page out, while an empty but
        // non-null array would still be written and copied as an empty capture.
        if (!offlineCapture.isNull())
            TestEnvironment::writeFile(env.windowsFile(QStringLiteral("unc.page")), offlineCapture);
        if (!onlineCapture.isNull())
            TestEnvironment::writeFile(env.windowsFile(QStringLiteral("con.page")), onlineCapture);
        const QString script = env.windowsFile(QStringLiteral("tgwatch"));
        // The script changes to its own directory first, so the relative names work whatever
        // directory it is started from. It logs its argument before looking for a page, and it
        // ends with 0 even when there is none, so a missing page shows only as a missing capture
        // file and not as a failed run.
        TestEnvironment::writeFile(script,
                                   "#!/bin/sh\n"
                                   "cd \"$(dirname \"$0\")\"\n"
                                   "echo \"$1\" >> runs.log\n"
                                   "case \"$1\" in\n"
                                   "  unconnected) [ -f unc.page ] && cp unc.page tgwatch_unc.txt ;;\n"
                                   "  connected) [ -f con.page ] && cp con.page tgwatch_con.txt ;;\n"
                                   "esac\n"
                                   "exit 0\n");
        // A freshly written file is not executable; without this step the script could not be
        // started.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QByteArray runs() const { return TestEnvironment::readFile(env.windowsFile(QStringLiteral("runs.log"))); }

    // Calls the handler directly. Queue the answers before this, since the results are checked as
    // soon as it returns.
    void detect() { wizard->BitBtn1Click(); }
    int page() { return control<QTabWidget>(*wizard, QStringLiteral("PageControl1"))->currentIndex(); }
    QStringList markers() { return {edit(5)->text(), edit(6)->text(), edit(7)->text(), edit(8)->text()}; }
};

} // namespace

class DetectTest : public QObject {
    Q_OBJECT

private slots:
    void workedExample()
    {
        Wizard w;
        w.edit(2)->setText(QStringLiteral("admin"));
        w.edit(3)->setText(QStringLiteral("geheim"));
        w.monitorServes(kHeader + kOfflinePage, kHeader + kOnlinePage);
        w.env.dialogs().answer(DialogButton::Ok);
        w.env.dialogs().answer(DialogButton::Ok);
        w.env.dialogs().answer(DialogButton::Yes);
        w.detect();

        const auto shown = w.env.dialogs().shown();
        QCOMPARE(w.env.dialogs().shownTexts(),
                 (QStringList{kOfflineWarning, kOnlineWarning, QStringLiteral("Is 203.0.113.30 your current IP?")}));
        QCOMPARE(shown[0].icon, DialogIcon::Warning);
        // Title and text do not share a language: the title is expected in German although the
        // country is set to 1 and the message is English.
        QCOMPARE(shown[0].title, QStringLiteral("Warnung"));
        QCOMPARE(shown[0].buttons, (QList<DialogButton>{DialogButton::Ok, DialogButton::Abort}));
        QCOMPARE(shown[2].buttons, (QList<DialogButton>{DialogButton::Yes, DialogButton::No}));
        QCOMPARE(w.runs(), QByteArray("unconnected\nconnected\n"));
        // User name and password are put in front of the address as name:password@address; with
        // both fields empty the value is the bare address, as the aborted online step shows.
        QCOMPARE(TrellgateKey::readString(QStringLiteral("LanIP")), QStringLiteral("admin:geheim@192.168.2.1"));
        QCOMPARE(IniProfile(QStringLiteral("TgWatch.ini")).readString("Trellgate", "StatusSite", ""), QByteArray("st.htm"));
        // The loaded texts equal the pages without kHeader, so the four header lines have been
        // dropped by then.
        QCOMPARE(w.wizard->offlineText(), kOfflinePage);
        QCOMPARE(w.wizard->onlineText(), kOnlinePage);
        // Going back from the address, both pages agree on the 19 characters
        // "connected<br>wanip:"; before them stands "s" offline and ":" online, which ends the
        // match. The third marker is that text plus the offline address, the fourth its first
        // eight characters.
        QCOMPARE(w.markers(), (QStringList{u"connected<br>wanip:"_s, u"<"_s, u"connected<br>wanip:0.0.0.0"_s, u"connecte"_s}));
        QCOMPARE(w.page(), 1);
    }

    // One run is enough here: the long text put into Edit8 plays the part of an earlier result.
    // With 20 characters in the field, the cut gives the last eight of "connected<br>wanip:" where
    // an empty field gives the first eight, "connecte".
    void secondRunCutsIsOnlineCheckByTheFieldsLength()
    {
        Wizard w;
        w.monitorServes(kHeader + kOfflinePage, kHeader + kOnlinePage);
        w.edit(8)->setText(QStringLiteral("12345678901234567890"));
        for (DialogButton b : {DialogButton::Ok, DialogButton::Ok, DialogButton::Yes})
            w.env.dialogs().answer(b);
        w.detect();
        QCOMPARE(w.edit(8)->text(), QStringLiteral("r>wanip:"));
    }

    void oneCandidateNeedsNoQuestion()
    {
        Wizard w;
        // 40 filler characters and the 11 of "WAN-IP: <b>" make 51 before the address, one more
        // than the window holds, so the expected marker has only 39 of the filler.
        w.monitorServes(kHeader + kForty + "WAN-IP: <b>0.0.0.0</b>", kHeader + kForty + "WAN-IP: <b>203.100.113.137</b>");
        w.env.dialogs().answer(DialogButton::Ok);
        w.env.dialogs().answer(DialogButton::Ok);
        w.detect();
        QCOMPARE(w.env.dialogs().shown().size(), 2);
        // Equal windows: all 50 characters before the address are kept.
        QCOMPARE(w.edit(5)->text(), QString(39, QLatin1Char('x')) + QStringLiteral("WAN-IP: <b>"));
        QCOMPARE(w.edit(6)->text(), QStringLiteral("<"));
        QCOMPARE(w.page(), 1);
    }

    // The first warning comes before any write, so Abort must leave no registry value, no profile
    // and no monitor run.
    void abortingTheOfflineWarningWritesNothing()
    {
        Wizard w;
        w.monitorServes(kHeader + kOfflinePage, kHeader + kOnlinePage);
        w.env.dialogs().answer(DialogButton::Abort);
        w.detect();
        QVERIFY(!TrellgateKey::readString(QStringLiteral("LanIP")));
        QVERIFY(!QFile::exists(w.env.windowsFile(QStringLiteral("TgWatch.ini"))));
        QVERIFY(w.runs().isEmpty());
    }

    // Abort at the second warning undoes nothing: the access data and the offline capture stay,
    // the monitor has run once, and the wizard remains on its first tab.
    void abortingTheOnlineWarningKeepsWhatWasDone()
    {
        Wizard w;
        w.monitorServes(kHeader + kOfflinePage, kHeader + kOnlinePage);
        w.env.dialogs().answer(DialogButton::Ok);
        w.env.dialogs().answer(DialogButton::Abort);
        w.detect();
        QCOMPARE(TrellgateKey::readString(QStringLiteral("LanIP")), QStringLiteral("192.168.2.1"));
        QCOMPARE(IniProfile(QStringLiteral("TgWatch.ini")).readString("Trellgate", "StatusSite", ""), QByteArray("st.htm"));
        QCOMPARE(w.runs(), QByteArray("unconnected\n"));
        QVERIFY(QFile::exists(w.env.windowsFile(QStringLiteral("tgwatch_unc.txt"))));
        QCOMPARE(w.page(), 0);
    }

    void outcomes_data()
    {
        QTest::addColumn<QByteArray>("offlinePage");
        QTest::addColumn<QByteArray>("onlinePage");
        QTest::addColumn<QList<DialogButton>>("answers");  // after the two warnings
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<DialogButton>>("buttons");
        QTest::newRow("no address online")
            << kHeader + kOfflinePage << kHeader + "keine Adresse" << QList<DialogButton>{}
            << "There was an error! Pleas check your entries." << QList<DialogButton>{DialogButton::Ok, DialogButton::Abort};
        // With nothing after the header there is no address to find, so the outcome is the same as
        // for a page without one.
        QTest::newRow("online capture of four lines")
            << kHeader + kOfflinePage << kHeader << QList<DialogButton>{}
            << "There was an error! Pleas check your entries." << QList<DialogButton>{DialogButton::Ok, DialogButton::Abort};
        QTest::newRow("router was online in the first step")
            << kHeader + kOnlinePage << kHeader + kOnlinePage << QList<DialogButton>{}
            << "The router was not offline in the first step!" << QList<DialogButton>{DialogButton::Ok};
        QTest::newRow("no online entry at the offline index")
            << kHeader + "x>1.2.3.4< x>0.0.0.0<" << kHeader + "x>203.0.113.9<" << QList<DialogButton>{}
            << "The router was not offline in the first step!" << QList<DialogButton>{DialogButton::Ok};
        // Two candidates need two No answers before the run gives up.
        QTest::newRow("no Yes to any candidate")
            << kHeader + kOfflinePage << kHeader + kOnlinePage << QList<DialogButton>{DialogButton::No, DialogButton::No}
            << "You have not pressed \"Yes\" on your IP!" << QList<DialogButton>{DialogButton::Ok};
    }

    void outcomes()
    {
        QFETCH(QByteArray, offlinePage);
        QFETCH(QByteArray, onlinePage);
        QFETCH(QList<DialogButton>, answers);
        QFETCH(QString, message);
        QFETCH(QList<DialogButton>, buttons);
        Wizard w;
        w.monitorServes(offlinePage, onlinePage);
        w.env.dialogs().answer(DialogButton::Ok);
        w.env.dialogs().answer(DialogButton::Ok);
        for (DialogButton b : answers)
            w.env.dialogs().answer(b);
        w.detect();
        // Only the final dialog is compared, as the two warnings and any questions come before it.
        const auto last = w.env.dialogs().shown().last();
        QCOMPARE(last.text, message);
        QCOMPARE(last.icon, DialogIcon::Error);
        QCOMPARE(last.title, QStringLiteral("Fehler"));
        QCOMPARE(last.buttons, buttons);
        // A failed run must leave all four marker fields empty and not move on to the next tab.
        QCOMPARE(w.markers(), QStringList(4, QString()));
        QCOMPARE(w.page(), 0);
    }

    void missingCaptureIsReported()
    {
        Wizard w;
        // The null online page makes the script log its second run without writing
        // tgwatch_con.txt, so the failure comes from opening the file.
        w.monitorServes(kHeader + kOfflinePage, QByteArray());
        w.env.dialogs().answer(DialogButton::Ok);
        w.env.dialogs().answer(DialogButton::Ok);
        w.detect();
        QCOMPARE(w.env.dialogs().shown().last().title, QStringLiteral("Korvelin"));
        QCOMPARE(w.env.dialogs().shown().last().text,
                 QStringLiteral("Datei %1 kann nicht geöffnet werden.").arg(w.env.windowsFile(QStringLiteral("tgwatch_con.txt"))));
        // The offline capture was loaded before.
        QCOMPARE(w.wizard->offlineText(), kOfflinePage);
    }

    void monitorThatCannotBeStarted()
    {
        Wizard w;  // no monitor in the Windows directory
        // One answer is enough, because the run stops after the offline warning. The wording of
        // the start error is left open; it only has to be there.
        w.env.dialogs().answer(DialogButton::Ok);
        w.detect();
        const auto shown = w.env.dialogs().shown();
        QCOMPARE(shown.size(), 2);  // the online warning never comes
        QCOMPARE(shown[1].icon, DialogIcon::None);
        QCOMPARE(shown[1].buttons, QList<DialogButton>{DialogButton::Ok});
        QVERIFY(!shown[1].text.isEmpty());
    }
};

KORVELIN_TEST_MAIN(DetectTest)
#include "tst_detect.moc"
