// A new definition from start to finish: the real windows, the stand-in
// monitor fetching a status page served on 127.0.0.1 that goes from offline
// to online between the two captures, Insert, and the new list entry.
#include "support/local_http_server.h"
#include "support/test_main.h"
#include "support/window_driver.h"

#include "app/form1.h"
#include "catalogue/catalogue.h"
#include "lang/lang.h"
#include "platform/ini_profile.h"
#include "platform/registry.h"
#include "wizard/twizard.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <atomic>

using namespace korvelin;
using namespace korvelin::testing;

namespace {

// Runs the whole path of a new definition, from the main window's button through both captures to
// the saved catalogue section and the new list row. The test's thread starts the wizard with a
// click that waits for it to close, so the steps inside the wizard are queued beforehand and run
// from a timer. The local server supplies the change from offline to online by counting requests,
// and the monitor finds its settings through an environment variable shared with this process. The
// two pages differ only in the status word and the address.
const QByteArray kOffline =
    "<html><body><table><tr><td>Status</td><td>getrennt</td></tr>\r\n"
    "<tr><td>WAN-IP-Adresse</td><td>0.0.0.0</td></tr></table></body></html>\r\n";
const QByteArray kOnline =
    "<html><body><table><tr><td>Status</td><td>verbunden</td></tr>\r\n"
    "<tr><td>WAN-IP-Adresse</td><td>198.51.100.23</td></tr></table></body></html>\r\n";

} // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void newDefinitionReachesTheList()
    {
        TestEnvironment env;
        ScopedLangCountry english(1);
        const QString standIn = qEnvironmentVariable("KORVELIN_BINARY_DIR") + QStringLiteral("/tools/tgwatch");
        QVERIFY2(QFile::exists(standIn), qPrintable(standIn));
        QVERIFY(QFile::copy(standIn, env.windowsFile(QStringLiteral("tgwatch"))));
        // The stand-in reads the same registry store as this process.
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        // Child processes inherit the environment as it is when they start, so this must be set
        // before Detect launches the monitor.
        qputenv("XDG_CONFIG_HOME", env.configDir().toLocal8Bit());

        LocalHttpServer router;
        // Atomic, so the count holds whichever thread the handler is called on.
        std::atomic<int> served{0};
        router.setHandler([&served](const LocalHttpServer::Request &) {
            // The postfix increment yields the old value: the first request sees 0 and gets the
            // offline page, the second sees 1 and gets the online one. An extra request in between
            // would shift the pages, which is why the total is checked to be two.
            return LocalHttpServer::answer(200, "OK", served++ == 0 ? kOffline : kOnline,
                                           {"Content-Type: text/html"});
        });

        TForm1 form;
        TWizard wizard;
        form.setWizard(&wizard);
        showWindow(form);
        auto *list = control<QListWidget>(form, QStringLiteral("ListView1"));
        // Rows count from 0, so the old count is also the index of the row to be added.
        const int before = list->count();

        env.dialogs().answer(DialogButton::Ok);  // router offline
        env.dialogs().answer(DialogButton::Ok);  // router online
        // Has to be queued before the click on BitBtn4, which returns only after the wizard is
        // finished.
        QTimer::singleShot(0, &wizard, [&] {
            const auto edit = [&](int n) { return control<QLineEdit>(wizard, QStringLiteral("Edit%1").arg(n)); };
            edit(1)->setFocus();
            QTest::keyClicks(edit(1), router.hostAndPort());
            QTest::keyClicks(edit(4), QStringLiteral("status.htm"));
            click(wizard, QStringLiteral("BitBtn1"));
            QCOMPARE(control<QTabWidget>(wizard, QStringLiteral("PageControl1"))->currentIndex(), 1);
            // "BeforeIP" and "NotOnlineCheck" keep what follows the last
            // line end; "IsOnlineCheck" holds none and stays as cut.
            QCOMPARE(edit(5)->text(), QStringLiteral("<tr><td>WAN-IP-Adresse</td><td>"));
            QCOMPARE(edit(6)->text(), QStringLiteral("<"));
            QCOMPARE(edit(7)->text(), QStringLiteral("<tr><td>WAN-IP-Adresse</td><td>0.0.0.0"));
            // "getrennt" and "verbunden" end in different letters, so the text common to both
            // pages starts right after them, with "</td></tr>" and the line end. This marker is
            // the first eight characters of that text.
            QCOMPARE(edit(8)->text(), QStringLiteral("</td></t"));
            QTest::keyClicks(edit(10), QStringLiteral("Testbox"));
            // This text becomes both the label of the list row and the name of the catalogue
            // section read below.
            QTest::keyClicks(edit(11), QStringLiteral("Testbox 3000 (FW 1.0)"));
            QTest::keyClicks(edit(12), QStringLiteral("www.testbox.example"));
            control<QComboBox>(wizard, QStringLiteral("ComboBox1"))->setCurrentIndex(2);
            click(wizard, QStringLiteral("BitBtn3"));
        });
        click(form, QStringLiteral("BitBtn4"));

        QCOMPARE(router.requests().size(), 2);
        QCOMPARE(wizard.WizardResult, 2);
        // The row may appear only after further events have been handled, so the count is polled
        // for up to five seconds instead of being compared once.
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), before + 1, 5000);
        QCOMPARE(list->item(before)->text(), QStringLiteral("Testbox 3000 (FW 1.0)"));
        const IniProfile catalogueFile(catalogue::path());
        QCOMPARE(catalogueFile.readString("Testbox 3000 (FW 1.0)", "IsDynamicCheck", ""), QByteArray("</td></t"));
        QCOMPARE(catalogueFile.readString("Testbox 3000 (FW 1.0)", "Statussite", ""), QByteArray("status.htm"));

        // Selecting it offers the upload.
        clickEntry(list, before);
        // The button is offered only for user-made definitions, so the new entry must have been
        // stored as one.
        QVERIFY(control<QAbstractButton>(form, QStringLiteral("BitBtn5"))->isVisible());
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }
};

KORVELIN_TEST_MAIN(EndToEndTest)
#include "tst_end_to_end.moc"
