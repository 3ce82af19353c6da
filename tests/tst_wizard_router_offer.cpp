// Where Detect cannot capture the status page (here: the router wants a
// password the user does not have), the wizard asks the router itself. A
// gateway on 127.0.0.1 answers by UPnP-IGD, parsed by the real library; the
// capture is made by the real stand-in monitor. Where the router tells an
// address online, the wizard offers that source; Yes makes the monitor use
// it and inserts nothing, No changes nothing, and a router that says nothing
// usable gets no offer.
#include "support/fake_igd.h"
#include "support/local_http_server.h"
#include "support/stand_in_monitor.h"
#include "support/test_main.h"
#include "support/window_driver.h"

#include "catalogue/catalogue.h"
#include "lang/lang.h"
#include "monitor/monitor_contract.h"
#include "platform/ini_profile.h"
#include "platform/scoped_override.h"
#include "wizard/router_offer.h"
#include "wizard/twizard.h"

#include <QLineEdit>
#include <QTabWidget>

using namespace korvelin;
using namespace korvelin::testing;

namespace {

// %1 is the address, %2 a note that is empty for a public address. The note brings its own leading
// blank, so an empty one leaves no gap before the line break.
const QString kOfferEn = QStringLiteral(
    "Your router tells its address itself: the monitor can use that. It says %1.%2\r\rShall the monitor "
    "ask the router instead of reading a status page? Nothing is inserted into the router list.");
const QString kOfferDe = QStringLiteral(
    "Ihr Router nennt seine Adresse selbst: der Monitor kann sie verwenden. Er nennt %1.%2\r\rSoll der "
    "Monitor den Router fragen, statt eine Statusseite zu lesen? In die Routerliste wird nichts eingefügt.");

} // namespace

// Lets the nested type travel through the QVariant behind QTest::addColumn and QFETCH. The macro
// has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(FakeIgd::Answer)

class WizardRouterOfferTest : public QObject {
    Q_OBJECT

private slots:
    void routerAnswerIsOfferedWhenThePageCannotServe_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<FakeIgd::Answer>("igdAnswer");
        QTest::addColumn<QByteArray>("connection");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<DialogButton>("reply"); // to the offer
        QTest::addColumn<QString>("offer");      // empty: none is made
        QTest::addColumn<QByteArray>("source");  // [Monitor] Source afterwards

        QTest::newRow("public address, Yes, English")
            << 1 << FakeIgd::Answer::Normal << QByteArray("Connected") << QByteArray("84.133.17.201")
            << DialogButton::Yes << kOfferEn.arg(QStringLiteral("84.133.17.201"), QString())
            << QByteArray("upnp");
        QTest::newRow("shared address, Yes, German")
            << 49 << FakeIgd::Answer::Normal << QByteArray("Connected") << QByteArray("100.64.12.7")
            << DialogButton::Yes
            << kOfferDe.arg(QStringLiteral("100.64.12.7"),
                            QStringLiteral(" Keine öffentliche IPv4-Adresse: der Anbieter teilt eine."))
            << QByteArray("upnp");
        QTest::newRow("public address, No")
            << 1 << FakeIgd::Answer::Normal << QByteArray("Connected") << QByteArray("84.133.17.201")
            << DialogButton::No << kOfferEn.arg(QStringLiteral("84.133.17.201"), QString()) << QByteArray();
        // The Yes in this row and the next is not queued, because an empty offer means that no
        // third dialog is expected.
        QTest::newRow("line down: no offer")
            << 1 << FakeIgd::Answer::Normal << QByteArray("Disconnected") << QByteArray() << DialogButton::Yes
            << QString() << QByteArray();
        // The gateway has a good address set but answers with a fault, so an address offered in
        // spite of the fault would be noticed.
        QTest::newRow("SOAP fault: no offer")
            << 1 << FakeIgd::Answer::SoapFault << QByteArray("Connected") << QByteArray("84.133.17.201")
            << DialogButton::Yes << QString() << QByteArray();
    }

    void routerAnswerIsOfferedWhenThePageCannotServe()
    {
        QFETCH(int, country);
        QFETCH(FakeIgd::Answer, igdAnswer);
        QFETCH(QByteArray, connection);
        QFETCH(QByteArray, address);
        QFETCH(DialogButton, reply);
        QFETCH(QString, offer);
        QFETCH(QByteArray, source);

        TestEnvironment env;
        ScopedLangCountry language(country);
        const StandInMonitor monitor(env);
        QVERIFY(monitor.installed());
        // Kept in a variable to compare the file byte for byte at the end: even a rewrite with the
        // same entries but other formatting would show.
        const QByteArray catalogueBytes = "[Alt]\r\nBrand=x\r\n";
        TestEnvironment::writeFile(catalogue::path(), catalogueBytes);

        LocalHttpServer router;
        // Each request gets a 401, so the offline capture fails and Detect turns to the router.
        router.setHandler([](const LocalHttpServer::Request &) {
            return LocalHttpServer::answer(401, "Unauthorized",
                                           "<html><head><title>401 Unauthorized</title></head><body><h1>"
                                           "Unauthorized</h1><p>Please log in.</p></body></html>",
                                           {"WWW-Authenticate: Basic realm=\"HR-3200\""});
        });
        FakeIgd igd;
        igd.set(igdAnswer, connection, address);
        int asked = 0;
        // Replaces the asker, which asks nobody in a test environment, until the scope ends. The
        // real askRouter runs, but it is given the fake gateway's description URL and NAT-PMP is
        // off, so the answer has to come by UPnP.
        const ScopedOverride<wizard::WizardRouterAsker> asker(wizard::wizardRouterAsker(), [&] {
            ++asked;
            monitor::RouterAnswerOptions options;
            options.descriptionUrl = igd.descriptionUrl();
            options.natPmp = false;
            options.answerMs = 2000;
            return std::optional<monitor::RouterAnswer>(monitor::askRouter(options));
        });

        TWizard wizard;
        const auto edit = [&](int n) { return control<QLineEdit>(wizard, QStringLiteral("Edit%1").arg(n)); };
        edit(1)->setText(router.hostAndPort());
        edit(4)->setText(QStringLiteral("status.htm"));
        env.dialogs().answer(DialogButton::Ok); // offline warning
        env.dialogs().answer(DialogButton::Ok); // why the capture failed
        // Queued only where an offer is due, so that the check for unused answers also holds for
        // the rows without one.
        if (!offer.isEmpty())
            env.dialogs().answer(reply);
        wizard.BitBtn1Click();

        // One question in each row, also without an offer: this tells a router that was asked and
        // gave nothing usable from one that was not asked.
        QCOMPARE(asked, 1);
        const auto shown = env.dialogs().shown();
        const bool taken = !offer.isEmpty() && reply == DialogButton::Yes;
        // Two boxes come in each row, the offline warning and the reason for the failure. An offer
        // adds a third and a Yes the notice after it: 4 for Yes, 3 for No, 2 without an offer.
        QCOMPARE(shown.size(), offer.isEmpty() ? 2 : taken ? 4 : 3);
        if (!offer.isEmpty()) {
            QCOMPARE(shown[2].text, offer);
            QCOMPARE(shown[2].buttons, (QList<DialogButton>{DialogButton::Yes, DialogButton::No}));
        }
        if (taken)
            QCOMPARE(shown[3].text, wizard::routerOfferTakenText());
        QCOMPARE(env.dialogs().unusedAnswers(), 0);
        // After a No, or without an offer, no source has been stored, so the empty default comes
        // back.
        QCOMPARE(IniProfile(monitor::kProfileName).readString("Monitor", "Source", {}), source);

        // Nothing inserted, no definition offered.
        QCOMPARE(TestEnvironment::readFile(catalogue::path()), catalogueBytes);
        for (int n : {5, 6, 7, 8})
            QCOMPARE(edit(n)->text(), QString());
        QCOMPARE(control<QTabWidget>(wizard, QStringLiteral("PageControl1"))->currentIndex(), 0);
        QVERIFY(control<QAbstractButton>(wizard, QStringLiteral("BitBtn1"))->isEnabled());
    }

    // Where asking is switched off (TGWATCH_ROUTER_INTERFACE=none, as in
    // every test environment), the wizard asks nobody.
    void switchedOffAsksNobody()
    {
        TestEnvironment env;
        // The first call returns the asker itself, the second runs it; an empty optional means
        // that there is no answer. env must exist by then, as it brings the switch.
        QVERIFY(!wizard::wizardRouterAsker()());
    }
};

KORVELIN_TEST_MAIN(WizardRouterOfferTest)
#include "tst_wizard_router_offer.moc"
