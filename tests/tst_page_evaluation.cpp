// The monitor's judge: state, WAN address and connection type read from one
// status page with the keys of a definition.
#include "support/test_main.h"

#include "monitor/page_evaluation.h"
#include "platform/ini_document.h"
#include "resources/raw_data.h"
#include "support/test_environment.h"

using namespace korvelin;
using namespace korvelin::monitor;
using korvelin::testing::TestEnvironment;

namespace {

// A definition written as the key lines of a [Trellgate] section.
RouterDefinition definition(const QByteArray &keyLines)
{
    // replace() edits in place, so the const argument is copied first. Key lines are written with
    // a bare \n and get their \r here; a line that already ended in \r\n would come out as \r\r\n.
    const IniDocument profile("[Trellgate]\r\n" + QByteArray(keyLines).replace("\n", "\r\n"));
    return definitionFromSection(profile, "Trellgate");
}

// Filler in front of the wizard's pages, so that their markers do not start at the first byte.
const QByteArray kForty(40, 'x');
const QByteArray kExample = "BeforeIP=connected<br>wanip:\nAfterIP=<\n"
                            "NotOnlineCheck=connected<br>wanip:0.0.0.0\nIsOnlineCheck=connecte\n";
// Every marker is in use but IsStaticCheck, whose ~~ means "not used". Rows built on this one can
// therefore expect dsl, dynamic or unknown as a type, but not static.
const QByteArray kPlain = "BeforeIP=WAN IP:\nAfterIP=<\nNotOnlineCheck=Status: offline\n"
                          "IsOnlineCheck=Status: online\nIsDSLCheck=PPPoE\nIsStaticCheck=~~\n"
                          "IsDynamicCheck=DHCP\nIsDynamicOffline=0.0.0.0\n"
                          "IsDynamicReconf=reconfiguring...\nIsUnreachCheck=unreachable\n"
                          "IsDialing=dialing\nIsError=dialupfail\n";
// With AfterIP empty, the end of the address has to be found from its own characters. There are no
// texts for dialing, error or the types either, so these cannot decide a row that uses this
// definition.
const QByteArray kNoAfter = "BeforeIP=WAN IP:\nAfterIP=\nNotOnlineCheck=Status: offline\n"
                            "IsOnlineCheck=Status: online\n";

// A page the catalogue definition must read as offline, or as online with
// `address`: the definition's own markers in a plain table, as a router of
// its kind shows them.
QByteArray madePage(const RouterDefinition &d, const QByteArray &address)
{
    // An empty address selects the offline page, so callers pass no separate flag.
    const bool online = !address.isEmpty();
    QByteArray page = "<html><head><title>Status</title></head><body><table>\r\n";
    const QByteArray &state = online ? d.isOnlineCheck : d.notOnlineCheck;
    // A definition without this marker gets no status row, and the address row alone has to carry
    // the state.
    if (isUsed(state))
        page += "<tr><td>Status</td><td>" + state + "</td></tr>\r\n";
    const QByteArray after = isUsed(d.afterIp) ? d.afterIp : QByteArray("\r\n");
    page += "<tr>" + d.beforeIp + (online ? address : QByteArray("0.0.0.0")) + after + "/td></tr>\r\n";
    // A second dotted number that does not stand behind BeforeIP. It must not turn up as the
    // address.
    page += "<tr><td>Mask</td><td>255.255.255.0</td></tr>\r\n";
    // Only the first type marker in use is written, in the order DSL, static, dynamic.
    // expectedType() follows the same order, so the two have to be changed together.
    for (const QByteArray *type : {&d.isDslCheck, &d.isStaticCheck, &d.isDynamicCheck}) {
        if (isUsed(*type)) {
            page += "<tr><td>Type</td><td>" + *type + "</td></tr>\r\n";
            break;
        }
    }
    return page + "</table></body></html>\r\n";
}

// Gives the type that a page from madePage() must be read as. With IsDSLCheck unused and both
// others in use it returns Static, because madePage() stops after writing the static text.
ConnectionType expectedType(const RouterDefinition &d)
{
    if (isUsed(d.isDslCheck))
        return ConnectionType::Dsl;
    if (isUsed(d.isStaticCheck))
        return ConnectionType::Static;
    if (isUsed(d.isDynamicCheck))
        return ConnectionType::Dynamic;
    return ConnectionType::Unknown;
}

} // namespace

// Qt Test pairs each slot with the one of the same name plus "_data": the data slot fills a table
// and the test slot runs once for each row. QFETCH finds a column by its name and type, so a
// column has to be renamed in both slots.
class PageEvaluationTest : public QObject {
    Q_OBJECT

private slots:
    // A row holds the definition's key lines, the page, and the expected state word, address and
    // type word. An address is expected only with "online"; with any other state the address has
    // to come back empty, even if the page shows one.
    void evaluate_data()
    {
        QTest::addColumn<QByteArray>("keys");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<QByteArray>("type");

        // The wizard's markers for its example pages: the offline page also
        // holds "connecte", so NotOnlineCheck has to decide first.
        QTest::newRow("wizard example, offline")
            << kExample << kForty + "status:disconnected<br>wanip:0.0.0.0<br>mask:0.0.0.0<br>"
            << QByteArray("offline") << QByteArray() << QByteArray("unknown");
        QTest::newRow("wizard example, online")
            << kExample << kForty + "status:connected<br>wanip:203.0.113.30<br>mask:255.255.255.0<br>"
            << QByteArray("online") << QByteArray("203.0.113.30") << QByteArray("unknown");
        // A public address with the online text is online even where the
        // offline text stands elsewhere on the page (full pages below).
        QTest::newRow("a public address wins over NotOnlineCheck")
            << kPlain << QByteArray("Status: offline (Status: online at 10:00) WAN IP:203.0.113.9<")
            << QByteArray("online") << QByteArray("203.0.113.9") << QByteArray("unknown");
        // Same page as the row above but for a "-" where the address stood. With no address to
        // outrank it, the offline text decides although the online text is there too.
        QTest::newRow("NotOnlineCheck without an address")
            << kPlain << QByteArray("Status: offline (Status: online at 10:00) WAN IP:-<")
            << QByteArray("offline") << QByteArray() << QByteArray("unknown");
        QTest::newRow("the wizard's NotOnlineCheck decides first")
            << kExample << kForty + "status:connected<br>wanip:0.0.0.0<br>wanip:203.0.113.30<br>"
            << QByteArray("offline") << QByteArray() << QByteArray("unknown");

        // 0.0.0.0 where the address goes is offline without NotOnlineCheck.
        QTest::newRow("0.0.0.0, other offline text")
            << kPlain << QByteArray("Status: Offline WAN IP:0.0.0.0<") << QByteArray("offline")
            << QByteArray() << QByteArray("unknown");
        // The online text does not help against a zero address: a line counts as online only with
        // a usable one.
        QTest::newRow("0.0.0.0 with the online text")
            << kPlain << QByteArray("Status: online WAN IP:0.0.0.0<") << QByteArray("offline") << QByteArray()
            << QByteArray("unknown");
        // A zero address is recognised even though "&nbsp;" stands between it and AfterIP. Other
        // addresses are held to AfterIP more strictly, see "AfterIP missing after the address".
        QTest::newRow("0.0.0.0 before something else than AfterIP")
            << kPlain << QByteArray("WAN IP: 0.0.0.0&nbsp;<") << QByteArray("offline") << QByteArray()
            << QByteArray("unknown");
        QTest::newRow("zeros written long") << kPlain << QByteArray("WAN IP:000.00.0.0<")
                                            << QByteArray("offline") << QByteArray() << QByteArray("unknown");
        // The zeros belong to the DNS entry, not to a place behind BeforeIP, so they say nothing
        // about the line.
        QTest::newRow("0.0.0.0 only elsewhere")
            << kPlain << QByteArray("Status: online WAN IP:203.0.113.9< DNS 2: 0.0.0.0<")
            << QByteArray("online") << QByteArray("203.0.113.9") << QByteArray("unknown");
        QTest::newRow("0.0.0.01 is no zero address")
            << kNoAfter << QByteArray("Status: online WAN IP:0.0.0.01\r\n") << QByteArray("online")
            << QByteArray("0.0.0.1") << QByteArray("unknown");

        // Where the address stands.
        QTest::newRow("blanks and line ends before the address")
            << kPlain << QByteArray("Status: online WAN IP:\r\n \t 203.0.113.9<") << QByteArray("online")
            << QByteArray("203.0.113.9") << QByteArray("unknown");
        // Blanks and line ends may stand between the address and AfterIP, and they do not become
        // part of the returned address.
        QTest::newRow("blanks before AfterIP")
            << kPlain << QByteArray("Status: online WAN IP:203.0.113.9 \r\n<") << QByteArray("online")
            << QByteArray("203.0.113.9") << QByteArray("unknown");
        QTest::newRow("no AfterIP: up to the last digit")
            << kNoAfter << QByteArray("Status: online WAN IP:203.0.113.9\r\nMask:255.0.0.0")
            << QByteArray("online") << QByteArray("203.0.113.9") << QByteArray("unknown");
        // The dot behind the 9 is followed by a blank, so it starts no fifth part. It is left out
        // of the address and does not spoil it.
        QTest::newRow("no AfterIP: a full stop after the address")
            << kNoAfter << QByteArray("Status: online WAN IP: 203.0.113.9. Mask") << QByteArray("online")
            << QByteArray("203.0.113.9") << QByteArray("unknown");
        // Without an AfterIP the end of the page closes the address as well as a line end does.
        QTest::newRow("no AfterIP: the address ends the page")
            << kNoAfter << QByteArray("Status: online WAN IP:203.0.113.9") << QByteArray("online")
            << QByteArray("203.0.113.9") << QByteArray("unknown");
        // Only blanks and line ends are skipped behind BeforeIP. Here a "<td>" tag comes between,
        // so no address is found, and "up" alone is not enough for online while the definition has
        // a BeforeIP.
        QTest::newRow("address alone on its line after BeforeIP")
            << QByteArray("BeforeIP=<td>WAN IP</td>\nAfterIP=\nIsOnlineCheck=up\n")
            << QByteArray("<td>WAN IP</td>\r\n<td>\r\n203.0.113.9\r\n</td> up") << QByteArray("unknown")
            << QByteArray() << QByteArray("unknown");
        // The search does not stop at the first BeforeIP. "<i>none</i>" is no address, so the next
        // place is tried.
        QTest::newRow("the first BeforeIP followed by an address counts")
            << kPlain << QByteArray("Status: online WAN IP:<i>none</i> WAN IP:203.0.113.9<")
            << QByteArray("online") << QByteArray("203.0.113.9") << QByteArray("unknown");
        QTest::newRow("a part above 255 is no address")
            << kPlain << QByteArray("Status: online WAN IP:999.1.2.3<") << QByteArray("unknown")
            << QByteArray() << QByteArray("unknown");
        // The counterpart to 999 above: 255 is the highest value a part may have.
        QTest::newRow("255 is a part")
            << kPlain << QByteArray("Status: online WAN IP:255.254.0.1<") << QByteArray("online")
            << QByteArray("255.254.0.1") << QByteArray("unknown");

        // Only addresses are addresses: the address goes to the hook's
        // command line, where "-1.2.3.4" reads as an option. Text that the
        // wizard's scanner takes for an address (a sign, a hex mark, a blank
        // inside) is "no address" to the monitor. Zeros in front of a part
        // are read as decimal and dropped, so no program reads them as octal.
        for (const QByteArray &keys : {kPlain, kNoAfter}) {
            // The text behind the address fits the definition: "<" where AfterIP asks for it, a
            // line end where there is none. Each case below thus tests both ways of finding the
            // end of the address.
            const QByteArray after = keys == kPlain ? "<" : "\r\n";
            const QByteArray name = keys == kPlain ? ", AfterIP" : ", no AfterIP";
            // The return type has to be spelled out as a reference. A plain auto would deduce a
            // value, while the << chain has to fill the row that lives in the table. The suffix in
            // `name` keeps the rows of the two passes apart in the output.
            const auto row = [&](const char *what) -> QTestData & {
                return QTest::newRow((what + name).constData());
            };
            // In these rows + binds tighter than <<, so `after` is joined to the page text before
            // the whole goes into the row.
            row("sign in front") << keys << "Status: online WAN IP:-1.2.3.4" + after << QByteArray("unknown")
                                 << QByteArray() << QByteArray("unknown");
            row("letter after") << keys << "Status: online WAN IP:1.2.3.4x" + after << QByteArray("unknown")
                                << QByteArray() << QByteArray("unknown");
            row("blank inside") << keys << "Status: online WAN IP:1. 2.3.4" + after << QByteArray("unknown")
                                << QByteArray() << QByteArray("unknown");
            row("hex mark") << keys << "Status: online WAN IP:$1.2.3.4" + after << QByteArray("unknown")
                            << QByteArray() << QByteArray("unknown");
            row("hex part") << keys << "Status: online WAN IP:1.x2.3.4" + after << QByteArray("unknown")
                            << QByteArray() << QByteArray("unknown");
            row("zero in front") << keys << "Status: online WAN IP:01.2.3.4" + after << QByteArray("online")
                                 << QByteArray("1.2.3.4") << QByteArray("unknown");
            // Part by part 080 is 80, 012 is 12, 005 is 5 and 001 is 1. Read as octal, 012 would
            // be 10 and 080 no number at all, which is why the zeros are dropped before the
            // address is handed on.
            row("zero-padded throughout")
                << keys << "Status: online WAN IP:080.012.005.001" + after << QByteArray("online")
                << QByteArray("80.12.5.1") << QByteArray("unknown");
        }
        // Each of the four parts is wrong in its own way: a sign, a hex mark, an x, and a blank
        // with a plus. The online text is on the page, so only the refused address keeps the state
        // at unknown.
        QTest::newRow("the hook example: sign, hex, letter and blank")
            << QByteArray("BeforeIP=wanip:<b>\nAfterIP=</b>\nIsOnlineCheck=connected\n")
            << QByteArray("status: connected<br>wanip:<b>-1.$ff.x1. +2</b>") << QByteArray("unknown")
            << QByteArray() << QByteArray("unknown");
        // Neither the first four parts nor the last four may be picked out of the five.
        QTest::newRow("five parts are no address")
            << kPlain << QByteArray("Status: online WAN IP:10.1.2.3.4<") << QByteArray("unknown")
            << QByteArray() << QByteArray("unknown");
        // The part must not be shortened to three digits to make it fit.
        QTest::newRow("a part of four digits is no address")
            << kPlain << QByteArray("Status: online WAN IP:1234.1.2.3<") << QByteArray("unknown")
            << QByteArray() << QByteArray("unknown");
        QTest::newRow("three parts are no address")
            << kPlain << QByteArray("Status: online WAN IP:10.1.2<") << QByteArray("unknown") << QByteArray()
            << QByteArray("unknown");
        // The counterpart of "the address ends the page": once a definition has an AfterIP, the
        // end of the page does not stand in for it.
        QTest::newRow("AfterIP missing after the address")
            << kPlain << QByteArray("Status: online WAN IP:203.0.113.9") << QByteArray("unknown")
            << QByteArray() << QByteArray("unknown");
        // The "<" does come later, but with an x in front of it. Finding AfterIP somewhere further
        // down the page does not close the address.
        QTest::newRow("AfterIP far behind the address")
            << kPlain << QByteArray("Status: online WAN IP:203.0.113.9" + QByteArray(100, ' ') + "x<")
            << QByteArray("unknown") << QByteArray() << QByteArray("unknown");

        // Markers that are not used.
        QTest::newRow("no IsOnlineCheck: an address is online")
            << QByteArray("BeforeIP=WAN IP:\nAfterIP=<\nIsOnlineCheck=~~\nNotOnlineCheck=\n")
            << QByteArray("WAN IP:203.0.113.9<") << QByteArray("online") << QByteArray("203.0.113.9")
            << QByteArray("unknown");
        // Without an online text an address is the only sign of an online line. With "-" in its
        // place there is nothing left to decide by.
        QTest::newRow("no IsOnlineCheck and no address")
            << QByteArray("BeforeIP=WAN IP:\nAfterIP=<\nIsOnlineCheck=~~\n") << QByteArray("WAN IP:-<")
            << QByteArray("unknown") << QByteArray() << QByteArray("unknown");
        QTest::newRow("no BeforeIP: online without an address")
            << QByteArray("BeforeIP=~~\nIsOnlineCheck=Link up\n") << QByteArray("Link up 203.0.113.9")
            << QByteArray("online") << QByteArray() << QByteArray("unknown");
        // An empty text is contained in every page, so a bare contains() would match here. Unused
        // markers have to be sorted out before the page is searched.
        QTest::newRow("an empty NotOnlineCheck matches nothing")
            << QByteArray("BeforeIP=WAN IP:\nAfterIP=<\nNotOnlineCheck=\nIsOnlineCheck=up\n")
            << QByteArray("up WAN IP:203.0.113.9<") << QByteArray("online") << QByteArray("203.0.113.9")
            << QByteArray("unknown");
        // The page really contains "~~". If it were searched for as text, IsDSLCheck would match
        // and the type would be dsl instead of unknown.
        QTest::newRow("~~ on the page is no marker")
            << QByteArray("BeforeIP=WAN IP:\nAfterIP=<\nNotOnlineCheck=~~\nIsOnlineCheck=up\nIsDSLCheck=~~\n")
            << QByteArray("up ~~ WAN IP:203.0.113.9<") << QByteArray("online") << QByteArray("203.0.113.9")
            << QByteArray("unknown");
        QTest::newRow("markers compare with case")
            << kPlain << QByteArray("STATUS: OFFLINE Status: online WAN IP:203.0.113.9<")
            << QByteArray("online") << QByteArray("203.0.113.9") << QByteArray("unknown");

        // The further states, when the line is neither offline nor online.
        QTest::newRow("dialupfail") << kPlain << QByteArray("Status: dialupfail WAN IP:-<")
                                    << QByteArray("error") << QByteArray() << QByteArray("unknown");
        QTest::newRow("dialing") << kPlain << QByteArray("Status: dialing... WAN IP:<")
                                 << QByteArray("dialing") << QByteArray() << QByteArray("unknown");
        // The page holds neither a BeforeIP nor an online or offline text; the state's word
        // decides alone. The type is found independently of it, from "DHCP".
        QTest::newRow("reconfiguring")
            << kPlain << QByteArray("DHCP reconfiguring...") << QByteArray("reconfiguring") << QByteArray()
            << QByteArray("dynamic");
        QTest::newRow("peer unreachable")
            << kPlain << QByteArray("PPPoE peer unreachable") << QByteArray("unreachable-by-page")
            << QByteArray() << QByteArray("dsl");
        // The words of the help text are searched for only when there is no online result, so they
        // cannot turn a working line into a dialing one.
        QTest::newRow("online wins over a further state's word")
            << kPlain << QByteArray("Status: online WAN IP:203.0.113.9< Help: dialing, dialupfail")
            << QByteArray("online") << QByteArray("203.0.113.9") << QByteArray("unknown");
        // Both offline signs are present, NotOnlineCheck and the zero address, and the dialing
        // text outranks them. A router that is dialing has no address yet and often still shows
        // its offline text.
        QTest::newRow("a further state's word wins over offline")
            << kPlain << QByteArray("Status: offline (dialing) WAN IP:0.0.0.0<") << QByteArray("dialing")
            << QByteArray() << QByteArray("unknown");
        // The time stands in the same table row as "dialing", which makes the row a log entry.
        // With that word discounted, the offline text decides.
        QTest::newRow("a state word in a time-stamped row is history")
            << kPlain
            << QByteArray(
                   "Status: offline WAN IP:0.0.0.0<\r\n<tr><td>12.03.2002 10:14:02</td><td>dialing</td></tr>")
            << QByteArray("offline") << QByteArray() << QByteArray("unknown");
        // There are no table rows inside <pre>, so here the line of text is the unit: a time in
        // front of the word makes it an old event.
        QTest::newRow("a log line with its time first is history")
            << kPlain
            << QByteArray(
                   "Status: offline WAN IP:0.0.0.0<\r\n<pre>\r\nDec 13 10:14:02 ppp: dialupfail\r\n</pre>")
            << QByteArray("offline") << QByteArray() << QByteArray("unknown");
        // "0:00:12" shares the row with the word as a log time would, yet the word has to count.
        // It shows how long the present state has lasted.
        QTest::newRow("a duration in the state's row is no time stamp")
            << kPlain << QByteArray("<tr><td>WAN</td><td>dialing</td><td>0:00:12</td></tr> WAN IP:0.0.0.0<")
            << QByteArray("dialing") << QByteArray() << QByteArray("unknown");

        // Private addresses: a line behind another router has one; a LAN
        // block shown first has one too.
        QTest::newRow("a private address at the first place, no 0.0.0.0")
            << kPlain << QByteArray("Status: online WAN IP:10.0.3.17< LAN IP:192.168.1.1<")
            << QByteArray("online") << QByteArray("10.0.3.17") << QByteArray("unknown");
        // The private address may be that of the LAN block, and the zero at the later place speaks
        // for a line that is down. As neither can be relied on, the result is unknown, and no
        // address is returned.
        QTest::newRow("a private address at the first place, 0.0.0.0 at another")
            << kPlain << QByteArray("Status: online WAN IP:192.168.1.1< WAN IP:0.0.0.0<")
            << QByteArray("unknown") << QByteArray() << QByteArray("unknown");
        // "n/a" is passed over, and of the two private addresses the first one is taken, as there
        // is no public one to prefer.
        QTest::newRow("a private address at a later place only")
            << kPlain << QByteArray("Status: online WAN IP:n/a< WAN IP:192.168.1.1< WAN IP:10.0.0.1<")
            << QByteArray("online") << QByteArray("192.168.1.1") << QByteArray("unknown");
        // A public address wins over a private one whatever their order on the page, so a LAN
        // block in front does no harm.
        QTest::newRow("the public address at a later place")
            << kPlain << QByteArray("Status: online WAN IP:192.168.1.1< WAN IP:203.0.113.9<")
            << QByteArray("online") << QByteArray("203.0.113.9") << QByteArray("unknown");
        QTest::newRow("loopback, link-local and shared addresses are not public")
            << kPlain
            << QByteArray(
                   "Status: online WAN IP:0.0.0.0< WAN IP:127.0.0.1< WAN IP:169.254.3.4< WAN IP:100.64.0.1<")
            << QByteArray("offline") << QByteArray() << QByteArray("unknown");
        // There is no BeforeIP on this page. The zero address is found as the IsDynamicOffline
        // text, which counts because "DHCP" marks the line as dynamic.
        QTest::newRow("IsDynamicOffline on a dynamic line")
            << kPlain << QByteArray("DHCP lease 0.0.0.0") << QByteArray("offline") << QByteArray()
            << QByteArray("dynamic");
        // The same zero address with "PPPoE" in place of "DHCP": the line is dsl, so
        // IsDynamicOffline is not consulted and the state stays unknown.
        QTest::newRow("IsDynamicOffline on another line")
            << kPlain << QByteArray("PPPoE 0.0.0.0") << QByteArray("unknown") << QByteArray()
            << QByteArray("dsl");
        // Compare "no BeforeIP: online without an address": here the definition says where an
        // address should be, and its absence keeps the online text from deciding.
        QTest::newRow("online marker, no address")
            << kPlain << QByteArray("Status: online WAN IP:n/a<") << QByteArray("unknown") << QByteArray()
            << QByteArray("unknown");
        QTest::newRow("every marker empty or ~~")
            << QByteArray("BeforeIP=~~\nAfterIP=<\nNotOnlineCheck=\nIsOnlineCheck=~~\nIsDialing=~~\n")
            << QByteArray("online WAN IP:203.0.113.9<") << QByteArray("unknown") << QByteArray()
            << QByteArray("unknown");
        QTest::newRow("no marker") << kPlain << QByteArray("<html>Login</html>") << QByteArray("unknown")
                                   << QByteArray() << QByteArray("unknown");
        QTest::newRow("empty page") << kPlain << QByteArray() << QByteArray("unknown") << QByteArray()
                                    << QByteArray("unknown");

        // Connection type: the first of DSL, static, dynamic on the page.
        QTest::newRow("DSL before dynamic")
            << kPlain << QByteArray("Status: online DHCP PPPoE WAN IP:203.0.113.9<") << QByteArray("online")
            << QByteArray("203.0.113.9") << QByteArray("dsl");
        // This definition has no online text, so the address alone makes the line online. The
        // static text is tried before the dynamic one.
        QTest::newRow("static") << QByteArray(
            "BeforeIP=IP:\nAfterIP=<\nIsStaticCheck=Fixed IP\nIsDynamicCheck=DHCP\n")
                                << QByteArray("Fixed IP IP:203.0.113.9<") << QByteArray("online")
                                << QByteArray("203.0.113.9") << QByteArray("static");
    }

    // No router address is passed to evaluatePage(), so no private address is skipped as the
    // router's own. State and type are compared as words, which keeps a failure readable and
    // checks the word functions along the way.
    void evaluate()
    {
        QFETCH(QByteArray, keys);
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, state);
        QFETCH(QByteArray, address);
        QFETCH(QByteArray, type);
        const PageEvaluation result = evaluatePage(page, definition(keys));
        QCOMPARE(stateWord(result.state), state);
        QCOMPARE(result.address, address);
        QCOMPARE(connectionTypeWord(result.type), type);
    }

    // Whole pages of catalogue routers, which hold much more than the
    // markers: the other ports' and channels' words, the LAN block first
    // with the markup of the WAN block, a log of past events.
    void fullPages_data()
    {
        QTest::addColumn<QByteArray>("section");
        // Qt Test stores a bare string literal in a row as a QString. That suits this column,
        // while the byte columns need their values wrapped in QByteArray, or the types would not
        // match.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("replace"); // "from|to" in the page, or empty
        // The router's own address, which the evaluation leaves out when it looks for the WAN
        // address. Empty means that it is not known.
        QTest::addColumn<QByteArray>("routerHost");
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QByteArray>("address");
        // The rule that gave the result, so that a row cannot pass with the right state for the
        // wrong reason. Kept as an int, it needs no metatype for the enum.
        QTest::addColumn<int>("decision");

        // "<td>Down</td>" of an unused LAN port once made this offline.
        QTest::newRow("online, idle LAN ports show the offline text")
            << QByteArray("Netgear FR-220 (FW 3.26)") << "netgear-fr-220/online.htm" << QByteArray()
            << QByteArray() << QByteArray("online") << QByteArray("192.0.2.77")
            << int(Decision::PublicAddress);
        QTest::newRow("online, the idle B channel shows the offline text")
            << QByteArray("ZyXEL Presto 260 ISDN") << "zyxel-presto-260-isdn/online.htm" << QByteArray()
            << QByteArray() << QByteArray("online") << QByteArray("192.0.2.212")
            << int(Decision::PublicAddress);
        QTest::newRow("online, \"Downstream\" holds the offline text")
            << QByteArray("ZyXEL Presto 240 (FW 2.50)") << "zyxel-presto-240-fw-2.50/online.htm"
            << QByteArray() << QByteArray() << QByteArray("online") << QByteArray("203.0.113.131")
            << int(Decision::PublicAddress);
        // The LAN block comes first with the same markup: its address once
        // was taken for the WAN address.
        QTest::newRow("online, LAN block first")
            << QByteArray("DrayTek Rigel 2200 (FW 2.1)") << "draytek-rigel-2200-fw-2.1/online.htm"
            << QByteArray() << QByteArray() << QByteArray("online") << QByteArray("203.0.113.103")
            << int(Decision::PublicAddress);
        // The companion of the row above: the LAN address in front must not keep the offline text
        // from deciding.
        QTest::newRow("offline, LAN block first")
            << QByteArray("DrayTek Rigel 2200 (FW 2.1)") << "draytek-rigel-2200-fw-2.1/offline.htm"
            << QByteArray() << QByteArray() << QByteArray("offline") << QByteArray()
            << int(Decision::NotOnlineCheck);
        QTest::newRow("behind another router: private WAN address after the LAN block")
            << QByteArray("Edimax ER-6104 (FW 1.7)") << "edimax-er-6104-fw-1.7/online.htm"
            << QByteArray("203.0.113.18|10.0.3.17") << QByteArray("192.168.2.1") << QByteArray("online")
            << QByteArray("10.0.3.17") << int(Decision::FirstAddress);
        // The same page without the router's address. Nothing tells the two private addresses
        // apart, so the first one, from the LAN block, is returned.
        QTest::newRow("behind another router, the router's own address unknown: the LAN block is read")
            << QByteArray("Edimax ER-6104 (FW 1.7)") << "edimax-er-6104-fw-1.7/online.htm"
            << QByteArray("203.0.113.18|10.0.3.17") << QByteArray() << QByteArray("online")
            << QByteArray("192.168.2.1") << int(Decision::FirstAddress);
        QTest::newRow("offline, the router's own address skipped")
            << QByteArray("Edimax ER-6104 (FW 1.7)") << "edimax-er-6104-fw-1.7/offline.htm"
            << QByteArray("PPPoE: Disconnected|PPPoE: down") << QByteArray("192.168.2.1")
            << QByteArray("offline") << QByteArray() << int(Decision::ZeroAddress);
        // Dialing still shows the Connect button and the offline words.
        QTest::newRow("dialing, with the offline text and 0.0.0.0")
            << QByteArray("Elsa Lancom DSL/I-10 (DSL)") << "elsa-lancom-dsl-i-10/dialing.htm" << QByteArray()
            << QByteArray() << QByteArray("dialing") << QByteArray() << int(Decision::IsDialing);
        QTest::newRow("dialupfail, with the offline text and 0.0.0.0")
            << QByteArray("Linksys") << "linksys/error.htm" << QByteArray() << QByteArray()
            << QByteArray("error") << QByteArray() << int(Decision::IsError);
        // The event log names "dialing" and "dialupfail" of earlier calls.
        QTest::newRow("offline, the event log holds dialing and dialupfail")
            << QByteArray("ZEK Trellgate 4Port DSL") << "zek-trellgate-4port-dsl/offline.htm" << QByteArray()
            << QByteArray() << QByteArray("offline") << QByteArray() << int(Decision::NotOnlineCheck);
        QTest::newRow("offline, the syslog rows hold dialing and dialupfail")
            << QByteArray("Bintec BR-2 Office") << "bintec-br-2-office/offline.htm" << QByteArray()
            << QByteArray() << QByteArray("offline") << QByteArray() << int(Decision::NotOnlineCheck);
    }

    // The definition comes from the catalogue built into the program and the page from the source
    // tree, so KORVELIN_SOURCE_DIR has to be set in the environment. `replace` changes the page in
    // memory only.
    void fullPages()
    {
        QFETCH(QByteArray, section);
        QFETCH(QString, file);
        QFETCH(QByteArray, replace);
        QFETCH(QByteArray, routerHost);
        QFETCH(QByteArray, state);
        QFETCH(QByteArray, address);
        QFETCH(int, decision);
        const IniDocument catalogue(resources::rawData(QStringLiteral("INIFILE")));
        const RouterDefinition d = definitionFromSection(catalogue, section);
        QByteArray page = TestEnvironment::readFile(qEnvironmentVariable("KORVELIN_SOURCE_DIR")
                                                    + QStringLiteral("/tests/data/router_pages/") + file);
        // An empty page would evaluate to unknown; stopping here shows that the file is the
        // trouble and not the evaluation.
        QVERIFY(!page.isEmpty());
        if (!replace.isEmpty()) {
            // The text in front of the "|" is looked for and the text behind it is put in, so
            // neither may contain a "|" itself.
            const QList<QByteArray> fromTo = replace.split('|');
            // If the stored page no longer held the text, replace() would quietly change nothing
            // and the row would test the wrong page.
            QVERIFY(page.contains(fromTo[0]));
            page.replace(fromTo[0], fromTo[1]);
        }
        const PageEvaluation result = evaluatePage(page, d, routerHost);
        // QVERIFY2 instead of QCOMPARE, so that a wrong state is reported together with the rule
        // that decided it.
        QVERIFY2(stateWord(result.state) == state, decisionText(result.decidedBy).constData());
        QCOMPARE(result.address, address);
        QCOMPARE(int(result.decidedBy), decision);
    }

    // A page made to cost: "BeforeIP" 10,000 times, each followed by junk
    // that is almost an address, on a definition with every state text. The
    // evaluation ends (its cost grows with the page, not with the places).
    void manyPlacesOfJunk()
    {
        QByteArray page;
        // Each round adds about 70 bytes, some 700 KB in all, without a single line end. The first
        // part runs from 0 to 255 and is always valid; the forty x behind the last part are what
        // spoil the address, so each place is read almost to its end before it is refused.
        // "9.9.9." adds three more parts that lead nowhere.
        for (int i = 0; i < 10000; ++i)
            page +=
                "WAN IP:" + QByteArray::number(i % 256) + ".1.2.3" + QByteArray(40, 'x') + " dialing9.9.9.";
        const PageEvaluation result = evaluatePage(page, definition(kPlain));
        QCOMPARE(stateWord(result.state), QByteArray("dialing"));
        // The same page, but this definition has no IsDialing. With no address, no online text and
        // no offline text either, nothing decides.
        const PageEvaluation noAfter = evaluatePage(page, definition(kNoAfter));
        QCOMPARE(stateWord(noAfter.state), QByteArray("unknown"));
        // The same with the state text in time-stamped rows only.
        QByteArray log;
        // Here each "dialing" has its own row with a time from 10:14:00 to 10:14:09, so all 10,000
        // hits have to be looked at and discounted before the answer can be unknown.
        for (int i = 0; i < 10000; ++i)
            log += "<tr><td>10:14:0" + QByteArray::number(i % 10)
                + "</td><td>dialing</td><td>WAN IP:junk</td></tr>\n";
        QCOMPARE(stateWord(evaluatePage(log, definition(kPlain)).state), QByteArray("unknown"));
    }

    // `zero` is false for every invalid text, so isZeroAddress() has to refuse such a text itself
    // and may be called without isDottedAddress() first.
    void dottedAddress_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("zero");
        QTest::newRow("plain") << QByteArray("203.0.113.9") << true << false;
        QTest::newRow("zero") << QByteArray("0.0.0.0") << true << true;
        QTest::newRow("highest") << QByteArray("255.255.255.255") << true << false;
        QTest::newRow("zeros in front") << QByteArray("001.02.3.000") << true << false;
        // One above the highest part allowed.
        QTest::newRow("256") << QByteArray("1.2.3.256") << false << false;
        QTest::newRow("hex and sign, which the scanner takes")
            << QByteArray("$1f.-1.+2.x3") << false << false;
        // Each part would be zero if hex were read. As hex is not accepted, this is neither an
        // address nor the zero address.
        QTest::newRow("hex zero") << QByteArray("0x0.$0.00.0") << false << false;
        QTest::newRow("zeros written long") << QByteArray("000.00.0.0") << true << true;
        QTest::newRow("blank inside a part") << QByteArray("1. 2.3.4") << false << false;
        // These functions take the bare address. Skipping the blanks around it on a page is left
        // to evaluatePage(), which accepts them in the rows above.
        QTest::newRow("blank in front") << QByteArray(" 1.2.3.4") << false << false;
        QTest::newRow("blank after a part") << QByteArray("1.2 .3.4") << false << false;
        QTest::newRow("empty part") << QByteArray("1..3.4") << false << false;
        // Refused here, though a page may have a full stop behind the address: there the dot is
        // left off before the text is judged.
        QTest::newRow("trailing dot") << QByteArray("1.2.3.4.") << false << false;
        QTest::newRow("letters") << QByteArray("a.b.c.d") << false << false;
        QTest::newRow("empty") << QByteArray() << false << false;
    }

    void dottedAddress()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(bool, zero);
        QCOMPARE(isDottedAddress(text), valid);
        QCOMPARE(isZeroAddress(text), zero);
    }

    // Every row expects a definition, even for an empty profile, because a built-in one steps in
    // when the profile has none.
    void activeDefinition_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("direct");
        QTest::addColumn<QByteArray>("statusSite");
        QTest::newRow("key names without case")
            << QByteArray("[TRELLGATE]\r\nstatussite=s.htm\r\n") << true << false << QByteArray("s.htm");
        QTest::newRow("the wizard's spelling")
            << QByteArray("[Trellgate]\r\nStatussite=w.htm\r\n") << true << false << QByteArray("w.htm");
        // NoRouter=1 makes the connection direct, and Exclude is read from [Direct] as well. The
        // router's own keys are still read, which is why the old StatusSite is expected.
        QTest::newRow("direct connection") << QByteArray(
            "[Trellgate]\r\nBrand=NIC\r\nStatusSite=old.htm\r\n[Direct]\r\nNoRouter=1\r\nExclude=192\r\n")
                                           << true << true << QByteArray("old.htm");
        // The section's presence is not enough; with NoRouter=0 the router definition is used as
        // usual.
        QTest::newRow("[Direct] without NoRouter")
            << QByteArray("[Trellgate]\r\nStatusSite=s.htm\r\n[Direct]\r\nNoRouter=0\r\n") << true << false
            << QByteArray("s.htm");
        // The monitor's own default (the fixed entry at position 0 removes
        // [Trellgate]): the built-in definition of the maker's router.
        QTest::newRow("neither section: the built-in definition")
            << QByteArray("[Other]\r\nStatusSite=s.htm\r\n") << true << false << QByteArray("cgi-bin/status");
        QTest::newRow("empty profile: the built-in definition")
            << QByteArray() << true << false << QByteArray("cgi-bin/status");
    }

    void activeDefinition()
    {
        QFETCH(QByteArray, profile);
        QFETCH(bool, present);
        QFETCH(bool, direct);
        QFETCH(QByteArray, statusSite);
        // The namespace has to be written out: inside this class the plain name finds the test
        // slot, which hides the function.
        const std::optional<RouterDefinition> d = monitor::activeDefinition(IniDocument(profile));
        // Compared before the value is used. The return below then keeps a row that expects no
        // definition from reading an empty optional.
        QCOMPARE(d.has_value(), present);
        if (!d)
            return;
        QCOMPARE(d->direct, direct);
        QCOMPARE(d->statusSite, statusSite);
        // Only the direct row sets Exclude, so its value is written here and not in a column of
        // its own.
        if (direct)
            QCOMPARE(d->exclude, QByteArray("192"));
    }

    // Every definition the default catalogue ships works with the monitor:
    // offline on an offline page made to match it, online with the right
    // address on an online one.
    void catalogueDefinitions_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<bool>("online");
        const IniDocument catalogue(resources::rawData(QStringLiteral("INIFILE")));
        const QList<QByteArray> sections = catalogue.sectionNames();
        // A lower bound, not the exact number, so the catalogue can grow freely. A catalogue that
        // did not load would otherwise give no rows, and the test would prove nothing.
        QVERIFY(sections.size() >= 20);
        for (const QByteArray &section : sections) {
            // The joined name is a temporary that lives until the end of the statement, long
            // enough for newRow(). The prefix keeps the two rows of a section apart.
            QTest::newRow(("offline: " + section).constData()) << section << false;
            QTest::newRow(("online: " + section).constData()) << section << true;
        }
    }

    void catalogueDefinitions()
    {
        QFETCH(QByteArray, section);
        QFETCH(bool, online);
        const IniDocument catalogue(resources::rawData(QStringLiteral("INIFILE")));
        const RouterDefinition d = definitionFromSection(catalogue, section);
        // The address has to be a public one; a private one would be judged by the weaker rules
        // for lines behind another router.
        const QByteArray address = online ? QByteArray("203.0.113.77") : QByteArray();
        const QByteArray page = madePage(d, address);
        const PageEvaluation result = evaluatePage(page, d);
        // The message carries the state, the deciding rule and the whole page, since the page is
        // made at run time and cannot be looked up in a file.
        QVERIFY2(result.state == (online ? LineState::Online : LineState::Offline),
                 (stateWord(result.state) + ", " + decisionText(result.decidedBy) + ", page:\n" + page)
                     .constData());
        QCOMPARE(result.address, address);
        // The type is checked on the offline page too: it comes from its own markers and does not
        // depend on the state.
        QCOMPARE(result.type, expectedType(d));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so the code that moc generates for it has to be
// included here, after the class is complete. Without the include the test would not link.
KORVELIN_TEST_MAIN(PageEvaluationTest)
#include "tst_page_evaluation.moc"
