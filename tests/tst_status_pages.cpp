// Every pair of status pages under tests/data/status_pages through the whole
// road of a new definition: the real stand-in monitor captures the offline
// and then the online page from a router on 127.0.0.1, Detect derives the
// markers, Insert writes the definition, activation copies it into the
// monitor's profile, and the monitor's own evaluation reads both pages with
// it: offline on the offline page, online with the right address on the
// online page. Where no definition can be made, Detect says so.
#include "support/local_http_server.h"
#include "support/stand_in_monitor.h"
#include "support/test_main.h"
#include "support/window_driver.h"

#include "app/activation.h"
#include "app/router_list.h"
#include "catalogue/catalogue.h"
#include "lang/lang.h"
#include "monitor/monitor_contract.h"
#include "monitor/page_evaluation.h"
#include "monitor/router_definition.h"
#include "platform/ini_document.h"
#include "platform/ini_profile.h"
#include "wizard/twizard.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include <atomic>

using namespace korvelin;
using namespace korvelin::testing;

namespace {

// The monitor's reading of a page with the definition its profile makes
// active, and which rule decided, for the failure message.
QByteArray evaluateWithActiveDefinition(const QByteArray &page, QByteArray *address)
{
    const std::optional<monitor::RouterDefinition> definition =
        monitor::activeDefinition(IniProfile(monitor::kProfileName).load());
    if (!definition)
        return "no active definition";
    const monitor::PageEvaluation evaluation = monitor::evaluatePage(page, *definition);
    *address = evaluation.address;
    return monitor::stateWord(evaluation.state) + " (" + monitor::decisionText(evaluation.decidedBy) + ')';
}

QByteArray page(const QString &pair, const char *name)
{
    return TestEnvironment::readFile(qEnvironmentVariable("KORVELIN_SOURCE_DIR")
                                     + QStringLiteral("/tests/data/status_pages/") + pair
                                     + QLatin1Char('/') + QLatin1String(name));
}

} // namespace

class StatusPagesTest : public QObject {
    Q_OBJECT

private slots:
    void definitionFromPagesWorksWithTheMonitor_data()
    {
        QTest::addColumn<QString>("pair");        // folder under tests/data/status_pages
        QTest::addColumn<QString>("statusPage");  // as the user types it
        QTest::addColumn<QByteArray>("address");  // the online page's public address
        QTest::addColumn<QString>("message");     // when no definition can be made

        const QByteArray wan = "198.51.100.23";
        QTest::newRow("HTML table") << "html-table" << "status.htm" << wan << QString();
        QTest::newRow("frame") << "frames" << "frames/wan status.htm" << wan << QString();
        QTest::newRow("JavaScript variables") << "javascript-variables" << "status.js.htm" << wan << QString();
        QTest::newRow("JSON answer") << "json" << "api/status?get=wan" << wan << QString();
        QTest::newRow("short text, address near the start") << "short-text" << "wan.txt" << wan << QString();
        QTest::newRow("blank before the address") << "blank-before-address" << "adsl.cgi" << wan << QString();
        QTest::newRow("address at a line end") << "address-at-line-end" << "ppp.txt" << wan << QString();
        QTest::newRow("address alone on its line") << "address-alone-on-line" << "internet.htm" << wan << QString();
        QTest::newRow("address right after a line end") << "address-after-line-end" << "wan.txt" << wan << QString();
        QTest::newRow("several 0.0.0.0 candidates") << "several-zero-candidates" << "st_wan.htm" << wan << QString();
        QTest::newRow("Windows-1252 German page") << "windows-1252-german" << "übersicht.htm" << wan << QString();
        QTest::newRow("page over 100 KB") << "page-over-100kb" << "log.htm" << wan << QString();
        // The whole answer is the address: nothing on either page marks
        // where it stands.
        QTest::newRow("address alone, nothing before it")
            << "address-alone" << "ip.txt" << wan
            << QStringLiteral("No definition can be made from these pages: nothing stands before the address 198.51.100.23 that the monitor could find it by on both pages.");
    }

    void definitionFromPagesWorksWithTheMonitor()
    {
        QFETCH(QString, pair);
        QFETCH(QString, statusPage);
        QFETCH(QByteArray, address);
        QFETCH(QString, message);
        const QByteArray offlinePage = page(pair, "offline.htm");
        const QByteArray onlinePage = page(pair, "online.htm");
        QVERIFY(!offlinePage.isEmpty() && !onlinePage.isEmpty());

        TestEnvironment env;
        ScopedLangCountry english(1);
        const StandInMonitor monitor(env);
        QVERIFY(monitor.installed());
        TestEnvironment::writeFile(catalogue::path(), "[Alt]\r\nBrand=x\r\n");

        LocalHttpServer router;
        std::atomic<int> served{0};
        router.setHandler([&](const LocalHttpServer::Request &) {
            return LocalHttpServer::answer(200, "OK", served++ == 0 ? offlinePage : onlinePage);
        });

        // The warnings are confirmed; of several candidates only the
        // online page's public address gets a Yes.
        env.dialogs().onShow = [&](const ShownDialog &shown) {
            if (shown.buttons.contains(DialogButton::Yes))
                env.dialogs().answer(shown.text.contains(QString::fromLatin1(address + ' ')) ? DialogButton::Yes
                                                                                          : DialogButton::No);
            else if (shown.buttons.contains(DialogButton::Abort) && shown.icon == DialogIcon::Warning)
                env.dialogs().answer(DialogButton::Ok);
        };

        TWizard wizard;
        const auto edit = [&](int n) { return control<QLineEdit>(wizard, QStringLiteral("Edit%1").arg(n)); };
        edit(1)->setText(router.hostAndPort());
        edit(4)->setText(statusPage);
        click(wizard, QStringLiteral("BitBtn1"));
        QCOMPARE(router.requests().size(), 2);

        auto *pages = control<QTabWidget>(wizard, QStringLiteral("PageControl1"));
        if (!message.isEmpty()) {
            QCOMPARE(env.dialogs().shown().last().text, message);
            QCOMPARE(pages->currentIndex(), 0);
            return;
        }
        QCOMPARE(pages->currentIndex(), 1);
        for (int n : {5, 6, 7, 8})
            QVERIFY2(!edit(n)->text().contains(QLatin1Char('\r')) && !edit(n)->text().contains(QLatin1Char('\n')),
                     qPrintable(QString::number(n)));

        const QString name = QStringLiteral("Test ") + pair;
        edit(10)->setText(QStringLiteral("Test"));
        edit(11)->setText(name);
        edit(12)->setText(QStringLiteral("www.example.com"));
        control<QComboBox>(wizard, QStringLiteral("ComboBox1"))->setCurrentIndex(0);
        QVERIFY(control<QAbstractButton>(wizard, QStringLiteral("BitBtn3"))->isEnabled());
        click(wizard, QStringLiteral("BitBtn3"));
        QCOMPARE(wizard.WizardResult, 2);

        const QList<QByteArray> sections = catalogue::open().sectionNames();
        const int index = int(sections.indexOf(name.toLatin1())) + routerlist::kFirstCatalogueEntry;
        QVERIFY(index >= routerlist::kFirstCatalogueEntry);
        activateEntry(index, name.toLatin1());

        QByteArray found;
        const QByteArray offline = evaluateWithActiveDefinition(offlinePage, &found);
        QVERIFY2(offline.startsWith("offline "), offline.constData());
        const QByteArray online = evaluateWithActiveDefinition(onlinePage, &found);
        QVERIFY2(online.startsWith("online "), online.constData());
        QCOMPARE(found, address);
    }
};

KORVELIN_TEST_MAIN(StatusPagesTest)
#include "tst_status_pages.moc"
