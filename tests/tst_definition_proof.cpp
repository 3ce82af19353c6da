// The wizard's proof of a new definition: the markers cut from an offline
// and an online capture are read back with the monitor's own evaluation
// before they are offered, lengthened where "BeforeIP" is not unique, and
// refused where nothing reads both pages right. Every router page pair of
// the corpus (tests/data/router_pages) goes through it as Detect takes it.
#include "support/test_main.h"

#include "lang/lang.h"
#include "monitor/page_evaluation.h"
#include "wizard/definition_proof.h"
#include "wizard/ip_scanner.h"
#include "wizard/marker_derivation.h"

#include <QDir>

using namespace korvelin;
using namespace korvelin::wizard;
using korvelin::testing::TestEnvironment;

namespace {

QString pagesDir()
{
    return qEnvironmentVariable("KORVELIN_SOURCE_DIR") + QStringLiteral("/tests/data/router_pages/");
}

// What Detect offers for a pair where the user confirms `address`: proved
// markers, or nothing (a refusal).
std::optional<Markers> detect(const QByteArray &offline, const QByteArray &online, const QByteArray &address)
{
    const DottedAddresses offlineIps(offline);
    const DottedAddresses onlineIps(online);
    const QList<Candidate> pairs = candidates(offlineIps, onlineIps);
    if (pairs.isEmpty()) {
        if (!addressesWithoutZero(offline, online).contains(address))
            return std::nullopt;
        return markersWithoutZero(offline, online, address);
    }
    for (const Candidate &pair : pairs) {
        if (pair.address != address)
            continue;
        const Markers derived = deriveMarkers(offline, online, address, 8);
        if (derived.noDefinition())
            return std::nullopt;
        return provedMarkers(offline, online, address, derived);
    }
    return std::nullopt;
}

monitor::PageEvaluation read(const QByteArray &page, const Markers &m)
{
    monitor::RouterDefinition d;
    d.beforeIp = m.beforeIp;
    d.afterIp = m.afterIp;
    d.notOnlineCheck = m.notOnlineCheck;
    d.isOnlineCheck = m.isOnlineCheck;
    return monitor::evaluatePage(page, d);
}

// A status page whose rows put each label on the line before its value:
// "LAN" / "IP: 192.168.1.1" first, then "WAN" / "IP: <address>".
QByteArray labelAboveValuePage(const QByteArray &wan, const QByteArray &state)
{
    return "<html><head><title>Router status</title></head><body>\r\n<table>\r\n"
           "<tr><td>Firmware</td><td>1.02</td></tr>\r\n"
           "<tr><td>LAN</td></tr>\r\n<tr><td>IP: 192.168.1.1</td></tr>\r\n"
           "<tr><td>Mask: 255.255.255.0</td></tr>\r\n"
           "<tr><td>WAN</td></tr>\r\n<tr><td>Status: "
        + state + "</td></tr>\r\n<tr><td>IP: " + wan
        + "</td></tr>\r\n"
          "<tr><td>Gateway: 0.0.0.0</td></tr>\r\n<tr><td>DNS: 0.0.0.0</td></tr>\r\n"
          "</table></body></html>\r\n";
}

} // namespace

class DefinitionProofTest : public QObject {
    Q_OBJECT

private slots:
    // Each router's offline and online page as the two captures: a
    // definition that reads both right, with the WAN address, or a refusal.
    // Never one that reads the LAN address, a DNS server's, or the online
    // page as offline.
    void corpusPairs_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QByteArray>("wan");
        const QDir dir(pagesDir());
        for (const QString &folder : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QByteArray online =
                TestEnvironment::readFile(dir.filePath(folder + QStringLiteral("/online.htm")));
            // The WAN address: the page's public address (the corpus shows
            // one, the rest are LAN, mask and zero addresses... or DNS).
            const QList<QByteArray> addresses = scanDottedAddresses(online);
            QByteArray wan;
            for (const QByteArray &entry : addresses) {
                const QByteArray address = withoutLeadingBlanks(entry);
                if (monitor::isPublicAddress(address)) {
                    wan = address;
                    break;
                }
            }
            QTest::newRow(folder.toLatin1().constData()) << folder << wan;
        }
    }

    void corpusPairs()
    {
        QFETCH(QString, folder);
        QFETCH(QByteArray, wan);
        const QByteArray offline =
            TestEnvironment::readFile(pagesDir() + folder + QStringLiteral("/offline.htm"));
        const QByteArray online =
            TestEnvironment::readFile(pagesDir() + folder + QStringLiteral("/online.htm"));
        QVERIFY(!wan.isEmpty());
        const std::optional<Markers> m = detect(offline, online, wan);
        if (!m) {
            qInfo("%s: refused", qPrintable(folder));
            return;
        }
        QVERIFY(markersReadRight(offline, online, wan, *m));
        QCOMPARE(monitor::stateWord(read(offline, *m).state), QByteArray("offline"));
        const monitor::PageEvaluation onlineRead = read(online, *m);
        QCOMPARE(monitor::stateWord(onlineRead.state), QByteArray("online"));
        QCOMPARE(onlineRead.address, wan);
        for (const QByteArray *value : {&m->beforeIp, &m->notOnlineCheck, &m->isOnlineCheck})
            QVERIFY(!value->contains('\r') && !value->contains('\n'));
        qInfo("%s: BeforeIP \"%s\"", qPrintable(folder), m->beforeIp.constData());
    }

    // Each label on the line before its address, the LAN block first: the
    // derived "BeforeIP" ("IP:") stands before the LAN address too. Detect
    // gives the WAN address or refuses; never the LAN address.
    void labelAboveValue_data()
    {
        QTest::addColumn<QByteArray>("wan");
        QTest::newRow("public WAN address") << QByteArray("203.0.113.45");
        QTest::newRow("private WAN address behind another router") << QByteArray("10.0.3.17");
    }

    void labelAboveValue()
    {
        QFETCH(QByteArray, wan);
        const QByteArray offline = labelAboveValuePage("0.0.0.0", "down");
        const QByteArray online = labelAboveValuePage(wan, "up");
        const std::optional<Markers> m = detect(offline, online, wan);
        if (m) {
            QCOMPARE(read(online, *m).address, wan);
            QCOMPARE(monitor::stateWord(read(offline, *m).state), QByteArray("offline"));
        }
        // The derivation alone cuts "IP:", which occurs twice: not offered.
        const Markers derived = deriveMarkers(offline, online, wan, 8);
        QVERIFY(!markersReadRight(offline, online, wan, derived));
    }

    // The LAN block first with the same markup on the same line: a longer
    // "BeforeIP" cannot tell the two rows apart, so Detect refuses.
    void sameMarkupOnOneLineIsRefused()
    {
        const QByteArray offline =
            TestEnvironment::readFile(pagesDir() + QStringLiteral("draytek-rigel-2200-fw-2.1/offline.htm"));
        const QByteArray online =
            TestEnvironment::readFile(pagesDir() + QStringLiteral("draytek-rigel-2200-fw-2.1/online.htm"));
        QVERIFY(!detect(offline, online, "203.0.113.103"));
        QVERIFY(unprovedText("203.0.113.103").contains(QStringLiteral("203.0.113.103")));
    }

    // A table on one line: the derivation looks at most 50 characters back,
    // which both rows share. More of the line makes the place unique.
    void beforeIpIsLengthened()
    {
        const QByteArray cell = "</td><td class=\"value-of-a-row-in-the-wan-interface-table\">";
        const auto page = [&](const QByteArray &address) {
            return "<table><tr><td>Line 1 IP" + cell + "192.168.7.1</td></tr><tr><td>Line 2 IP" + cell
                + address + "</td></tr><tr><td>Status" + cell + (address == "0.0.0.0" ? "down" : "up")
                + "</td></tr></table>\r\n";
        };
        const QByteArray offline = page("0.0.0.0");
        const QByteArray online = page("198.51.100.60");
        const Markers derived = deriveMarkers(offline, online, "198.51.100.60", 8);
        QVERIFY(online.count(derived.beforeIp) > 1);
        const std::optional<Markers> m = detect(offline, online, "198.51.100.60");
        QVERIFY(m);
        QCOMPARE(m->beforeIp, "2 IP" + cell);
        QCOMPARE(m->notOnlineCheck, "2 IP" + cell + "0.0.0.0");
    }

    // Insert: texts changed by hand after Detect that read another address
    // on the captured page than the proved one are refused.
    void insertRefusesAnotherAddress()
    {
        const QByteArray online = "<tr><td>IP</td><td>192.168.1.1</td></tr>\r\n"
                                  "<tr><td>WAN IP</td><td>10.0.0.5</td></tr>\r\n<tr><td>up</td></tr>\r\n";
        const Markers edited{"IP</td><td>", "<", "IP</td><td>0.0.0.0", "up"};
        ScopedLangCountry english(1);
        const std::optional<QString> refused = wrongAddressText(online, "10.0.0.5", edited);
        QVERIFY(refused);
        QVERIFY2(refused->contains(QStringLiteral("192.168.1.1"))
                     && refused->contains(QStringLiteral("10.0.0.5")),
                 qPrintable(*refused));
        const Markers proved{"WAN IP</td><td>", "<", "WAN IP</td><td>0.0.0.0", "up"};
        QVERIFY(!wrongAddressText(online, "10.0.0.5", proved));
        // Without a Detect (texts typed by hand) there is nothing to compare.
        QVERIFY(!wrongAddressText(online, QByteArray(), edited));
    }

    // The offline page shows the place empty, as dashes or as a word.
    void offlineWithoutZero_data()
    {
        QTest::addColumn<QByteArray>("empty");
        QTest::newRow("dashes") << QByteArray("---");
        QTest::newRow("a word") << QByteArray("(none)");
        QTest::newRow("nothing") << QByteArray();
    }

    void offlineWithoutZero()
    {
        QFETCH(QByteArray, empty);
        const auto page = [](const QByteArray &state, const QByteArray &address, const QByteArray &since) {
            return "<html><body><h2>Internet</h2><table>\r\n<tr><td>LAN "
                   "address</td><td>192.168.178.1</td></tr>\r\n"
                   "<tr><td>Connection</td><td>"
                + state + "</td></tr>\r\n<tr><td>Public address</td><td>" + address
                + "</td></tr>\r\n<tr><td>Since</td><td>" + since + "</td></tr>\r\n"
                + "<tr><td>DNS</td><td>192.168.178.1</td></tr>\r\n</table></body></html>\r\n";
        };
        const QByteArray offline = page("not established", empty, "-");
        const QByteArray online = page("established", "192.0.2.201", "17.12.2002 09:12");
        QCOMPARE(addressesWithoutZero(offline, online), QList<QByteArray>{"192.0.2.201"});
        const std::optional<Markers> m = detect(offline, online, "192.0.2.201");
        QVERIFY(m);
        QCOMPARE(monitor::stateWord(read(offline, *m).state), QByteArray("offline"));
        QCOMPARE(read(online, *m).address, QByteArray("192.0.2.201"));
    }

    // Nothing tells the pages apart but the address: refused, in both
    // languages.
    void notLearnable()
    {
        const QByteArray offline = "IP: ---\r\n";
        const QByteArray online = "IP: 192.0.2.201\r\n";
        QVERIFY(!markersWithoutZero(offline, online, "192.0.2.201"));
        {
            ScopedLangCountry english(1);
            QVERIFY(notLearnableText().startsWith(QStringLiteral("This page cannot be learned")));
        }
        ScopedLangCountry german(49);
        QVERIFY(notLearnableText().startsWith(QStringLiteral("Diese Seite")));
    }
};

KORVELIN_TEST_MAIN(DefinitionProofTest)
#include "tst_definition_proof.moc"
