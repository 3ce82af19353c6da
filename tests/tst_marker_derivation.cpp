// Pairing the two scans and cutting the marker texts around the address.
#include "support/test_main.h"

#include "wizard/ip_scanner.h"
#include "wizard/marker_derivation.h"

using namespace korvelin;
using namespace korvelin::wizard;

namespace {

const QByteArray kForty(40, 'x');
const QByteArray kOfflineExample = kForty + "status:disconnected<br>wanip:0.0.0.0<br>mask:0.0.0.0<br>";
const QByteArray kOnlineExample = kForty + "status:connected<br>wanip:203.0.113.30<br>mask:255.255.255.0<br>";

QByteArray letters(int count, char first = 'a')
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += char(first + i % 26);
    return text;
}

} // namespace

class MarkerDerivationTest : public QObject {
    Q_OBJECT

private slots:
    void zerosOfflineAndAnAddressOnline()
    {
        const QList<QByteArray> offline = scanDottedAddresses(kOfflineExample);
        const QList<QByteArray> online = scanDottedAddresses(kOnlineExample);
        QCOMPARE(offline, QList<QByteArray>(4, "0.0.0.0"));
        QCOMPARE(online, (QList<QByteArray>{"203.0.113.30", "255.255.255.0"}));

        const QList<Candidate> pairs = candidates(offline, online);
        QCOMPARE(pairs.size(), 2);
        QCOMPARE(pairs[0].address, QByteArray("203.0.113.30"));
        QCOMPARE(pairs[0].index, 0);
        QCOMPARE(pairs[1].index, 1);

        const Markers m = deriveMarkers(kOfflineExample, kOnlineExample, offline[0], online[0], 0);
        QCOMPARE(m.beforeIp, QByteArray("connected<br>wanip:"));
        QCOMPARE(m.afterIp, QByteArray("<"));
        QCOMPARE(m.notOnlineCheck, QByteArray("connected<br>wanip:0.0.0.0"));
        QCOMPARE(m.isOnlineCheck, QByteArray("connecte"));
    }

    void candidatesNeedAnOnlineEntryAtTheSameIndex_data()
    {
        QTest::addColumn<QList<QByteArray>>("offline");
        QTest::addColumn<QList<QByteArray>>("online");
        QTest::addColumn<QList<int>>("indexes");
        QTest::newRow("one address, doubled offline")
            << QList<QByteArray>{"0.0.0.0", "0.0.0.0"} << QList<QByteArray>{"203.0.113.137"} << QList<int>{0};
        QTest::newRow("no online entry at the index")
            << QList<QByteArray>{"1.2.3.4", "0.0.0.0"} << QList<QByteArray>{"203.0.113.137"} << QList<int>{};
        QTest::newRow("offline list is Error")
            << QList<QByteArray>{"Error"} << QList<QByteArray>{"203.0.113.137"} << QList<int>{};
        QTest::newRow("other offline addresses are skipped")
            << QList<QByteArray>{"192.168.1.1", "0.0.0.0", "0.0.0.0"}
            << QList<QByteArray>{"192.168.1.1", "80.1.2.3", "80.1.2.3"} << QList<int>{1, 2};
    }

    void candidatesNeedAnOnlineEntryAtTheSameIndex()
    {
        QFETCH(QList<QByteArray>, offline);
        QFETCH(QList<QByteArray>, online);
        QFETCH(QList<int>, indexes);
        QList<int> found;
        for (const Candidate &c : candidates(offline, online))
            found.append(c.index);
        QCOMPARE(found, indexes);
    }

    void windows_data()
    {
        QTest::addColumn<QByteArray>("offlineText");
        QTest::addColumn<QByteArray>("onlineText");
        QTest::addColumn<QByteArray>("onlineAddress");
        QTest::addColumn<int>("isOnlineLength");
        QTest::addColumn<QByteArray>("beforeIp");
        QTest::addColumn<QByteArray>("afterIp");
        QTest::addColumn<QByteArray>("notOnlineCheck");
        QTest::addColumn<QByteArray>("isOnlineCheck");

        const QByteArray same = letters(60);
        const QByteArray last50 = same.right(50);
        QTest::newRow("equal windows: nothing dropped")
            << same + "0.0.0.0<" << same + "198.51.100.7<" << QByteArray("198.51.100.7") << 0
            << last50 << QByteArray("<") << last50 + "0.0.0.0" << last50.left(8);
        QTest::newRow("difference right before the address")
            << same + "0.0.0.0<" << same.left(59) + "#198.51.100.7<" << QByteArray("198.51.100.7") << 0
            << QByteArray() << QByteArray("<") << QByteArray("0.0.0.0") << QByteArray("0.0.0.0");
        QTest::newRow("address ends the online text")
            << same + "0.0.0.0<" << same + "198.51.100.7" << QByteArray("198.51.100.7") << 0
            << last50 << QByteArray() << last50 + "0.0.0.0" << last50.left(8);
        // Within the first 50 characters the window is the text's first 50
        // and reaches past the address: what differs in the addresses
        // themselves is dropped with everything before it.
        const QByteArray tail = "<" + letters(60, 'A');
        QTest::newRow("address near the start, same length")
            << QByteArray("ip:0.0.0.0") + tail << QByteArray("ip:1.2.3.4") + tail << QByteArray("1.2.3.4") << 0
            << tail.left(40) << QByteArray("<") << tail.left(40) + "0.0.0.0" << tail.left(8);
        QTest::newRow("address near the start, other length")
            << QByteArray("ip:0.0.0.0") + tail << QByteArray("ip:198.51.100.7") + tail
            << QByteArray("198.51.100.7") << 0
            << QByteArray() << QByteArray("<") << QByteArray("0.0.0.0") << QByteArray("0.0.0.0");
        // An offline text of fewer than 50 characters next to a longer
        // online one: the positions only the online window reaches count as
        // differences, so nothing is left of either window, not even the
        // offline address.
        QTest::newRow("short offline text, long online text")
            << QByteArray("a>0.0.0.0<") << letters(60) + "x>80.1.2.3<" << QByteArray("80.1.2.3") << 0
            << QByteArray() << QByteArray("<") << QByteArray() << QByteArray();
        QTest::newRow("second run, field of 8")
            << kOfflineExample << kOnlineExample << QByteArray("203.0.113.30") << 8
            << QByteArray("connected<br>wanip:") << QByteArray("<")
            << QByteArray("connected<br>wanip:0.0.0.0") << QByteArray("connecte");
        QTest::newRow("second run, field of 20 typed by the user")
            << kOfflineExample << kOnlineExample << QByteArray("203.0.113.30") << 20
            << QByteArray("connected<br>wanip:") << QByteArray("<")
            << QByteArray("connected<br>wanip:0.0.0.0") << QByteArray("r>wanip:");
        // A catalogue value cannot hold a line break: the markers keep what
        // follows the last one.
        QTest::newRow("line breaks in the windows")
            << kForty + "<table>\r\n<tr><td>WAN</td><td>0.0.0.0</td>"
            << kForty + "<table>\r\n<tr><td>WAN</td><td>80.1.2.3</td>"
            << QByteArray("80.1.2.3") << 0
            << QByteArray("<tr><td>WAN</td><td>") << QByteArray("<")
            << QByteArray("<tr><td>WAN</td><td>0.0.0.0") << QByteArray("<tr><td>");
    }

    void windows()
    {
        QFETCH(QByteArray, offlineText);
        QFETCH(QByteArray, onlineText);
        QFETCH(QByteArray, onlineAddress);
        QFETCH(int, isOnlineLength);
        const Markers m = deriveMarkers(offlineText, onlineText, "0.0.0.0", onlineAddress, isOnlineLength);
        QTEST(m.beforeIp, "beforeIp");
        QTEST(m.afterIp, "afterIp");
        QTEST(m.notOnlineCheck, "notOnlineCheck");
        QTEST(m.isOnlineCheck, "isOnlineCheck");
    }
};

KORVELIN_TEST_MAIN(MarkerDerivationTest)
#include "tst_marker_derivation.moc"
