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

        const Markers m = deriveMarkers(kOfflineExample, kOnlineExample, online[0], 0);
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
        // "IP: 0.0.0.0" scans as " 0.0.0.0": the router was offline all the
        // same, and the blank belongs to the text before the address.
        QTest::newRow("blanks in front of entries")
            << QList<QByteArray>{" 0.0.0.0", "  0.0.0.0"} << QList<QByteArray>{" 80.1.2.3"} << QList<int>{0};
    }

    void candidatesNeedAnOnlineEntryAtTheSameIndex()
    {
        QFETCH(QList<QByteArray>, offline);
        QFETCH(QList<QByteArray>, online);
        QFETCH(QList<int>, indexes);
        QList<int> found;
        for (const Candidate &c : candidates(offline, online)) {
            found.append(c.index);
            QCOMPARE(c.address, online.at(c.index).trimmed());
        }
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
            << same + "0.0.0.0<" << same + "198.51.100.7<" << QByteArray("198.51.100.7") << 0 << last50
            << QByteArray("<") << last50 + "0.0.0.0" << last50.left(8);
        // Nothing but the address differs from the text before it: nothing
        // stands before the address on both pages.
        QTest::newRow("difference right before the address")
            << same + "0.0.0.0<" << same.left(59) + "#198.51.100.7<" << QByteArray("198.51.100.7") << 0
            << QByteArray() << QByteArray("<") << QByteArray("0.0.0.0") << QByteArray();
        QTest::newRow("address ends the online text")
            << same + "0.0.0.0<" << same + "198.51.100.7" << QByteArray("198.51.100.7") << 0 << last50
            << QByteArray() << last50 + "0.0.0.0" << last50.left(8);
        // Within the first 50 characters the window is the text before the
        // address only, never past it.
        const QByteArray tail = "<" + letters(60, 'A');
        QTest::newRow("address near the start, same length")
            << QByteArray("ip:0.0.0.0") + tail << QByteArray("ip:1.2.3.4") + tail << QByteArray("1.2.3.4")
            << 0 << QByteArray("ip:") << QByteArray("<") << QByteArray("ip:0.0.0.0") << QByteArray("ip:");
        QTest::newRow("address near the start, other length")
            << QByteArray("ip:0.0.0.0") + tail << QByteArray("ip:198.51.100.7") + tail
            << QByteArray("198.51.100.7") << 0 << QByteArray("ip:") << QByteArray("<")
            << QByteArray("ip:0.0.0.0") << QByteArray("ip:");
        QTest::newRow("short offline text, long online text")
            << QByteArray("a>0.0.0.0<") << letters(60) + "x>80.1.2.3<" << QByteArray("80.1.2.3") << 0
            << QByteArray(">") << QByteArray("<") << QByteArray(">0.0.0.0") << QByteArray(">");
        QTest::newRow("second run, field of 8")
            << kOfflineExample << kOnlineExample << QByteArray("203.0.113.30") << 8
            << QByteArray("connected<br>wanip:") << QByteArray("<")
            << QByteArray("connected<br>wanip:0.0.0.0") << QByteArray("connecte");
        QTest::newRow("second run, field of 20 typed by the user")
            << kOfflineExample << kOnlineExample << QByteArray("203.0.113.30") << 20
            << QByteArray("connected<br>wanip:") << QByteArray("<")
            << QByteArray("connected<br>wanip:0.0.0.0") << QByteArray("r>wanip:");
        // A catalogue value cannot hold a line end: "BeforeIP" and
        // "NotOnlineCheck" keep what follows the last one; "IsOnlineCheck"
        // holds none here and stays as cut.
        QTest::newRow("line end in the windows")
            << kForty + "<table>\r\n<tr><td>WAN</td><td>0.0.0.0</td>"
            << kForty + "<table>\r\n<tr><td>WAN</td><td>80.1.2.3</td>" << QByteArray("80.1.2.3") << 0
            << QByteArray("<tr><td>WAN</td><td>") << QByteArray("<")
            << QByteArray("<tr><td>WAN</td><td>0.0.0.0") << QByteArray(21, 'x').left(8);
        // A line end fewer than 8 characters before the address: the
        // 8 characters are cut from the text before the line end was
        // dropped, so they never run into "0.0.0.0", which the online page
        // does not hold.
        QTest::newRow("line end just before the address")
            << letters(45) + "\r\nIP=0.0.0.0;" << letters(45) + "\r\nIP=80.1.2.3;" << QByteArray("80.1.2.3")
            << 0 << QByteArray("IP=") << QByteArray(";") << QByteArray("IP=0.0.0.0")
            << QByteArray("abcdefgh");
        // Where the cut itself holds a line end (or reaches into the
        // address), its longest line before the address is taken.
        QTest::newRow("line end inside the cut")
            << letters(5) + "\r\nIP=0.0.0.0;" << letters(5) + "\r\nIP=80.1.2.3;" << QByteArray("80.1.2.3")
            << 0 << QByteArray("IP=") << QByteArray(";") << QByteArray("IP=0.0.0.0") << QByteArray("abcde");
        QTest::newRow("line end inside the cut, field typed by the user")
            << letters(30) + "status\r\nIP=0.0.0.0;" << letters(30) + "status\r\nIP=80.1.2.3;"
            << QByteArray("80.1.2.3") << 41 << QByteArray("IP=") << QByteArray(";")
            << QByteArray("IP=0.0.0.0") << QByteArray("atus");
        QTest::newRow("cut reaches into the address")
            << QByteArray("<b>WAN:0.0.0.0</b>") << QByteArray("<b>WAN:80.1.2.3</b>") << QByteArray("80.1.2.3")
            << 0 << QByteArray("<b>WAN:") << QByteArray("<") << QByteArray("<b>WAN:0.0.0.0")
            << QByteArray("<b>WAN:");
        // The address starts its line: the line above marks it, and a line
        // end after it reads back as the empty "AfterIP".
        QTest::newRow("address alone on its line")
            << kForty + "<pre>\r\nWAN IP address:\r\n0.0.0.0\r\n</pre>"
            << kForty + "<pre>\r\nWAN IP address:\r\n198.51.100.7\r\n</pre>" << QByteArray("198.51.100.7")
            << 0 << QByteArray("WAN IP address:") << QByteArray() << QByteArray("0.0.0.0")
            << QByteArray(kForty.right(27).left(8));
        QTest::newRow("lines above differ, address starts its line")
            << QByteArray("Status: down\r\n0.0.0.0\r\nDNS: 0.0.0.0\r\n")
            << QByteArray("Status: up\r\n198.51.100.7\r\nDNS: 0.0.0.0\r\n") << QByteArray("198.51.100.7") << 0
            << QByteArray("Status: up") << QByteArray() << QByteArray("Status: down")
            << QByteArray("Status: up").right(8);
        // Blanks read back trimmed; the monitor allows blanks between
        // "BeforeIP" and the address.
        QTest::newRow("blank before the address")
            << QByteArray("IP: 0.0.0.0 (getrennt)") << QByteArray("IP: 198.51.100.7 (verbunden)")
            << QByteArray("198.51.100.7") << 0 << QByteArray("IP:") << QByteArray()
            << QByteArray("IP: 0.0.0.0") << QByteArray("IP:");
        // The 8 characters begin and end with a blank: they are kept as
        // they read back, without them.
        QTest::newRow("blanks at the ends of the cut")
            << QByteArray("down wan ip address:0.0.0.0<") << QByteArray("up wan ip address:80.1.2.3<")
            << QByteArray("80.1.2.3") << 0 << QByteArray("wan ip address:") << QByteArray("<")
            << QByteArray("wan ip address:0.0.0.0") << QByteArray("wan ip");
        // Eight quotes lose a pair each time they are read back and stored
        // again, until nothing is left: the check is taken from before the
        // address instead.
        QTest::newRow("quotes only in the cut")
            << QByteArray("a\"\"\"\"\"\"\"\"\"\"ip:0.0.0.0<")
            << QByteArray("b\"\"\"\"\"\"\"\"\"\"ip:80.1.2.3<") << QByteArray("80.1.2.3") << 0
            << QByteArray("\"\"\"\"\"\"\"\"\"\"ip:") << QByteArray("<")
            << QByteArray("\"\"\"\"\"\"\"\"\"\"ip:0.0.0.0") << QByteArray("\"\"\"\"\"ip:");
        // Quotes at both ends would come off when read back, and with them
        // the quote that stands before the address.
        QTest::newRow("JSON value in quotes")
            << QByteArray("{\"state\":\"down\",\"wan_ip\":\"0.0.0.0\"}")
            << QByteArray("{\"state\":\"up\",\"wan_ip\":\"198.51.100.7\"}") << QByteArray("198.51.100.7") << 0
            << QByteArray(",\"wan_ip\":\"") << QByteArray("\"") << QByteArray("\",\"wan_ip\":\"0.0.0.0")
            << QByteArray("\",\"wan_i");
        // Of several offline "0.0.0.0" the one that stands where the online
        // address stands.
        QTest::newRow("gateway before the address")
            << QByteArray("<td>Gateway</td><td>0.0.0.0</td><td>WAN</td><td>0.0.0.0</td>")
            << QByteArray("<td>Gateway</td><td>198.51.100.1</td><td>WAN</td><td>198.51.100.7</td>")
            << QByteArray("198.51.100.7") << 0 << QByteArray("</td><td>WAN</td><td>") << QByteArray("<")
            << QByteArray("</td><td>WAN</td><td>0.0.0.0") << QByteArray("</td><td");
    }

    void windows()
    {
        QFETCH(QByteArray, offlineText);
        QFETCH(QByteArray, onlineText);
        QFETCH(QByteArray, onlineAddress);
        QFETCH(int, isOnlineLength);
        const Markers m = deriveMarkers(offlineText, onlineText, onlineAddress, isOnlineLength);
        QTEST(m.beforeIp, "beforeIp");
        QTEST(m.afterIp, "afterIp");
        QTEST(m.notOnlineCheck, "notOnlineCheck");
        QTEST(m.isOnlineCheck, "isOnlineCheck");
    }
};

KORVELIN_TEST_MAIN(MarkerDerivationTest)
#include "tst_marker_derivation.moc"
