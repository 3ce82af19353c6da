// Detect when the capture cannot work: the real stand-in monitor against a
// router on 127.0.0.1 that refuses the connection, the password or the page,
// and a wizard whose router address or status page is empty. Each case
// tells the user why at once, in the user's language, before the online
// step, and makes no definition.
#include "support/local_http_server.h"
#include "support/refusing_port.h"
#include "support/stand_in_monitor.h"
#include "support/test_main.h"
#include "support/window_driver.h"

#include "catalogue/catalogue.h"
#include "lang/lang.h"
#include "monitor/monitor_contract.h"
#include "platform/registry.h"
#include "wizard/twizard.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <memory>

using namespace korvelin;
using namespace korvelin::testing;

namespace {

enum class Router { Refuses, WantsPassword, HasNoSuchPage };

const QString kOfflineWarningEn = QStringLiteral("Please make sure, that your router is currently offline!");
const QString kOfflineWarningDe = QStringLiteral("Bitte sorgen Sie dafür, dass Ihr Router jetzt offline ist!");

} // namespace

// Makes the enum usable as a column type in the test table. The macro specialises a Qt template,
// so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Router)

class DetectFeedbackTest : public QObject {
    Q_OBJECT

private slots:
    // Country 1 stands for English, while 49, 43 and 41 all have to give German, so the German
    // rows also cover three different codes.
    void captureFailureIsExplainedAtOnce_data()
    {
        QTest::addColumn<Router>("router");
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("message");  // %1 the router address

        QTest::newRow("refused connection, English")
            << Router::Refuses << 1
            << QStringLiteral("The status page could not be captured.\r\rThe router at %1 refused the connection. Please check the router address.");
        QTest::newRow("refused connection, German")
            << Router::Refuses << 49
            << QStringLiteral("Die Statusseite konnte nicht abgerufen werden.\r\rDer Router unter %1 hat die Verbindung abgelehnt. Bitte prüfen Sie die Router-Adresse.");
        QTest::newRow("401, English")
            << Router::WantsPassword << 1
            << QStringLiteral("The status page could not be captured.\r\rThe router did not accept the user name or the password. Please check both.");
        QTest::newRow("401, German")
            << Router::WantsPassword << 43
            << QStringLiteral("Die Statusseite konnte nicht abgerufen werden.\r\rDer Router hat den Benutzernamen oder das Passwort nicht angenommen. Bitte prüfen Sie beides.");
        // The message quotes the page as typed, with its blank, although the request carries it
        // percent-encoded.
        QTest::newRow("wrong path, English")
            << Router::HasNoSuchPage << 1
            << QStringLiteral("The status page could not be captured.\r\rThe router has no page \"stat us.htm\". Please check the status page.");
        QTest::newRow("wrong path, German")
            << Router::HasNoSuchPage << 41
            << QStringLiteral("Die Statusseite konnte nicht abgerufen werden.\r\rDer Router hat keine Seite \"stat us.htm\". Bitte prüfen Sie die Statusseite.");
    }

    void captureFailureIsExplainedAtOnce()
    {
        QFETCH(Router, router);
        QFETCH(int, country);
        QFETCH(QString, message);

        TestEnvironment env;
        ScopedLangCountry language(country);
        const StandInMonitor monitor(env);
        QVERIFY(monitor.installed());
        // Arbitrary but recognisable contents; comparing the bytes at the end shows that the
        // failed run did not touch the catalogue.
        const QByteArray catalogueBytes = "[Alt]\r\nBrand=x\r\n";
        TestEnvironment::writeFile(catalogue::path(), catalogueBytes);

        // Both ends are set up for every row, but the address chosen below decides which one the
        // monitor reaches.
        RefusingPort refusing;
        LocalHttpServer server;
        // The handler ignores what was sent: the password row gets 401 whatever the credentials
        // are, and otherwise the answer is 404. In the row with the refused connection it is not
        // reached, as the address points to the other port.
        server.setHandler([router](const LocalHttpServer::Request &) {
            if (router == Router::WantsPassword)
                return LocalHttpServer::answer(401, "Unauthorized", "<h1>401</h1>",
                                               {"WWW-Authenticate: Basic realm=\"router\""});
            return LocalHttpServer::answer(404, "Not Found", "<h1>404</h1>");
        });
        // The port is known only at run time, so the expected text carries %1 and is completed
        // with this same address further down.
        const QString address = router == Router::Refuses ? refusing.hostAndPort() : server.hostAndPort();

        TWizard wizard;
        const auto edit = [&](int n) { return control<QLineEdit>(wizard, QStringLiteral("Edit%1").arg(n)); };
        edit(1)->setText(address);
        edit(2)->setText(QStringLiteral("admin"));
        edit(3)->setText(QStringLiteral("falsch"));
        // A blank in the path reaches the router percent-encoded.
        edit(4)->setText(QStringLiteral("stat us.htm"));
        // Only the offline warning gets an answer. The error that follows is the second dialog,
        // and a third would mean that the run had gone on to the online step.
        env.dialogs().answer(DialogButton::Ok);
        wizard.BitBtn1Click();

        const auto shown = env.dialogs().shown();
        QCOMPARE(shown.size(), 2);  // no online warning after a failed capture
        QCOMPARE(shown[0].text, country == 1 ? kOfflineWarningEn : kOfflineWarningDe);
        // Only the texts for the refused connection contain %1; arg() leaves the others as they
        // are.
        QCOMPARE(shown[1].text, message.arg(address));
        QCOMPARE(shown[1].icon, DialogIcon::Error);
        QCOMPARE(shown[1].buttons, QList<DialogButton>{DialogButton::Ok});
        // The refused connection leaves no request on the server to look at. In the other rows
        // there must be exactly one, so neither 401 nor 404 leads to a second try.
        if (router != Router::Refuses) {
            QCOMPARE(server.requests().size(), 1);
            QCOMPARE(server.requests().first().target, QByteArray("/stat%20us.htm"));
        }

        // No definition: the fields stay empty, the catalogue as it was.
        for (int n : {5, 6, 7, 8})
            QCOMPARE(edit(n)->text(), QString());
        QCOMPARE(control<QTabWidget>(wizard, QStringLiteral("PageControl1"))->currentIndex(), 0);
        QCOMPARE(TestEnvironment::readFile(catalogue::path()), catalogueBytes);
        // The capture is over: Detect works again, the status text is gone.
        QVERIFY(control<QAbstractButton>(wizard, QStringLiteral("BitBtn1"))->isEnabled());
        QCOMPARE(control<QLabel>(wizard, QStringLiteral("Label16"))->text(), QString());
    }

    // Empty access data would wipe the monitor's working settings: Detect
    // refuses before it asks anything, and writes nothing.
    void emptyAccessDataIsRefused_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("statusPage");
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("message");
        const QString english = QStringLiteral("Please enter the router's IP address and its status page first.");
        const QString german = QStringLiteral("Bitte geben Sie zuerst die IP-Adresse des Routers und seine Statusseite ein.");
        QTest::newRow("no address") << QString() << QStringLiteral("st.htm") << 1 << english;
        // Blanks alone count as no address, so a plain test for an empty field would not be
        // enough.
        QTest::newRow("blank address") << QStringLiteral("  ") << QStringLiteral("st.htm") << 1 << english;
        QTest::newRow("no status page") << QStringLiteral("192.168.2.1") << QString() << 1 << english;
        QTest::newRow("neither, German") << QString() << QString() << 49 << german;
    }

    void emptyAccessDataIsRefused()
    {
        QFETCH(QString, address);
        QFETCH(QString, statusPage);
        QFETCH(int, country);
        QFETCH(QString, message);

        TestEnvironment env;
        ScopedLangCountry language(country);
        const StandInMonitor monitor(env);
        // The stored page alt.htm differs from the st.htm in the table, so a write of the entered
        // page would change these bytes.
        const QByteArray profile = "[Trellgate]\r\nStatusSite=alt.htm\r\n";
        TestEnvironment::writeFile(env.windowsFile(QStringLiteral("TgWatch.ini")), profile);
        // The address is stored beforehand as well, so a blank one written over it would be
        // noticed.
        TrellgateKey::writeString(monitor::kLanIpValue, QStringLiteral("192.168.2.1"), true);

        TWizard wizard;
        // The Detect button stays enabled once enabled; the fields are then
        // emptied.
        QVERIFY(control<QAbstractButton>(wizard, QStringLiteral("BitBtn1"))->isEnabled());
        control<QLineEdit>(wizard, QStringLiteral("Edit1"))->setText(address);
        control<QLineEdit>(wizard, QStringLiteral("Edit4"))->setText(statusPage);
        // No answer is queued, and the click goes through the button itself. The list of dialogs
        // must then hold the refusal alone, without the offline warning.
        click(wizard, QStringLiteral("BitBtn1"));

        QCOMPARE(env.dialogs().shownTexts(), QStringList{message});
        QCOMPARE(env.dialogs().shown().first().icon, DialogIcon::Error);
        QCOMPARE(TrellgateKey::readString(monitor::kLanIpValue), QStringLiteral("192.168.2.1"));
        QCOMPARE(TestEnvironment::readFile(env.windowsFile(QStringLiteral("TgWatch.ini"))), profile);
        QVERIFY(!QFile::exists(env.windowsFile(monitor::kOfflineCapture)));
    }

    // While the monitor captures, the wizard shows that it works and stays
    // closable.
    void captureShowsThatItWorks()
    {
        TestEnvironment env;
        ScopedLangCountry english(1);
        const QString script = env.windowsFile(monitor::kExecutableName);
        // The script sleeps for 30 seconds and writes nothing, so the capture is certain to be
        // still going when the timer fires, and the wizard can end early only by giving up the
        // wait.
        TestEnvironment::writeFile(script, "#!/bin/sh\nsleep 30\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        TWizard wizard;
        control<QLineEdit>(wizard, QStringLiteral("Edit1"))->setText(QStringLiteral("192.168.2.1"));
        control<QLineEdit>(wizard, QStringLiteral("Edit4"))->setText(QStringLiteral("st.htm"));
        // The window has to be shown first; otherwise the later check that it is no longer visible
        // would hold without any closing.
        wizard.show();
        auto *detect = control<QAbstractButton>(wizard, QStringLiteral("BitBtn1"));
        auto *status = control<QLabel>(wizard, QStringLiteral("Label16"));
        bool sawBusy = false;
        // Armed before Detect is called, because that call does not return until the capture ends.
        // The timer can fire only if Detect keeps handling events while it waits. The captured
        // locals outlive it, since the test is still inside BitBtn1Click then.
        QTimer::singleShot(300, &wizard, [&] {
            // The state is read before Cancel is clicked, as closing the wizard brings back the
            // button, the cursor and the status text.
            sawBusy = !detect->isEnabled() && wizard.cursor().shape() == Qt::WaitCursor
                && status->text() == QStringLiteral("Capturing the status page (router offline)...");
            click(wizard, QStringLiteral("BitBtn2"));  // Cancel
        });
        env.dialogs().answer(DialogButton::Ok);
        QElapsedTimer timer;
        timer.start();
        wizard.BitBtn1Click();
        // Stays false if the timer did not fire during the capture or if one of the three signs of
        // work was absent.
        QVERIFY(sawBusy);
        // Ten seconds lie well above the 300 ms until Cancel and well below the 30 seconds of the
        // script, so a slow machine passes but waiting for the script does not.
        QVERIFY(timer.elapsed() < 10000);
        // Cancel leaves 1 here; a definition that was inserted leaves 2, as the end-to-end test
        // expects.
        QCOMPARE(wizard.WizardResult, 1);
        QVERIFY(!wizard.isVisible());
        // The wizard object lives on after closing, so its controls must be back in their idle
        // state for the next time it is shown.
        QVERIFY(detect->isEnabled());
        QCOMPARE(wizard.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(status->text(), QString());
        QCOMPARE(env.dialogs().shown().size(), 1);  // no message: the user closed it
    }
};

KORVELIN_TEST_MAIN(DetectFeedbackTest)
#include "tst_detect_feedback.moc"
