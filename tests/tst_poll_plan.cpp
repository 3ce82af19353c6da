// What one poll fetches, from the monitor profile and "LanIP": the router's
// status page, the outside check service of a leased line, or the monitor's
// own default when the profile holds no router definition.
#include "support/test_main.h"

#include "monitor/monitor_poll.h"
#include "platform/ini_document.h"

using namespace korvelin;
using namespace korvelin::monitor;

class PollPlanTest : public QObject {
    Q_OBJECT

private slots:
    void whatIsFetched_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("brand");

        // The leased-line entry: no status page, the check service instead.
        QTest::newRow("leased line: the check service")
            << QByteArray("[Trellgate]\r\nBrand=Standleitung\r\nForceIP=checkip.orvane.example\r\n"
                          "StatusSite=\r\nBeforeIP=Current IP Address:\r\n")
            << QByteArray("http://checkip.orvane.example/") << QByteArray("Standleitung");
        // Activation never clears [Trellgate]: a later router definition
        // keeps the leased line's "ForceIP". The router is asked all the same.
        QTest::newRow("a ForceIP left by an earlier activation")
            << QByteArray("[Trellgate]\r\nForceIP=checkip.orvane.example\r\nBrand=FR-220\r\n"
                          "StatusSite=sys_status.htm\r\nBeforeIP=<td width=40%>WAN IP Address</td><td>\r\n")
            << QByteArray("http://192.168.0.1/sys_status.htm") << QByteArray("FR-220");
        QTest::newRow("the wizard's spelling of the status page")
            << QByteArray("[Trellgate]\r\nForceIP=checkip.orvane.example\r\nStatussite=st.htm\r\nBrand=W\r\n")
            << QByteArray("http://192.168.0.1/st.htm") << QByteArray("W");
        QTest::newRow("ForceIP not used")
            << QByteArray("[Trellgate]\r\nForceIP=~~\r\nStatusSite=\r\nBrand=X\r\n")
            << QByteArray("http://192.168.0.1/") << QByteArray("X");
        // The fixed entry at position 0 removes [Trellgate].
        QTest::newRow("no [Trellgate]: the maker's router, built in")
            << QByteArray("[Monitor]\r\nInterval=5\r\n") << QByteArray("http://192.168.0.1/cgi-bin/status")
            << QByteArray("Trellgate");
        QTest::newRow("no profile at all")
            << QByteArray() << QByteArray("http://192.168.0.1/cgi-bin/status") << QByteArray("Trellgate");
    }

    void whatIsFetched()
    {
        QFETCH(QByteArray, profile);
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, brand);
        const IniDocument document(profile);
        const PollPlan plan =
            planPoll(document, QStringLiteral("admin:secret@192.168.0.1"), readMonitorSettings(document));
        QVERIFY(plan.definition);
        QCOMPARE(plan.definition->brand, brand);
        QVERIFY(!plan.outcome);
        QVERIFY(plan.request);
        QCOMPARE(plan.request->url, url);
        // The check service never gets the router's access data.
        const bool service = url.contains("checkip");
        QCOMPARE(plan.request->password.isEmpty(), service);
        QCOMPARE(plan.definition->routerHost, service ? QByteArray() : QByteArray("192.168.0.1"));
    }
};

KORVELIN_TEST_MAIN(PollPlanTest)
#include "tst_poll_plan.moc"
