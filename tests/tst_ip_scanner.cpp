/*
 * Tests the scanner that collects dotted addresses from a text, and the integer test it applies to
 * the pieces between the dots. Fixed tables state the expected entries, and each scan row is also
 * put to a simple model, which then serves as the reference for seeded random texts. Those texts
 * range from a few characters to about a megabyte and are built so that strings cut around a dot
 * often occur only far away from it. The scan rows run a second time through one scanner object
 * kept between rows, to show that no state from an earlier scan leaks into the next.
 */
#include "support/ip_scanner_model.h"
#include "support/test_main.h"
#include "wizard/ip_scanner.h"

#include <QRandomGenerator>

#include <algorithm>

using korvelin::DottedAddress;
using korvelin::DottedAddressScanner;
using korvelin::passesIntegerTest;
using korvelin::scanDottedAddresses;
using namespace korvelin::testing::scanner_model;

namespace {

// ---------------------------------------------------------------------------
// Seeded random texts.

QByteArray randomText(QRandomGenerator &random, const QByteArray &alphabet, qsizetype length)
{
    QByteArray text(length, Qt::Uninitialized);
    // Each position is drawn independently, so a character listed more than once in the alphabet
    // comes up more often: in "0.1." every second character is a dot on average.
    for (qsizetype i = 0; i < length; ++i)
        text[i] = alphabet.at(random.bounded(int(alphabet.size())));
    return text;
}

// A few short random pieces, repeated in random order with filler between
// them: entries that are not found next to their dot then often occur far
// away in another copy, which is the case a shortcut is most likely to get
// wrong.
QByteArray repeatedFragmentsText(QRandomGenerator &random, const QByteArray &alphabet,
                                 qsizetype length, int fragmentCount)
{
    QList<QByteArray> fragments;
    // Each piece is 4 to 19 characters long.
    for (int i = 0; i < fragmentCount; ++i)
        fragments.append(randomText(random, alphabet, 4 + random.bounded(16)));
    QByteArray text;
    // Stops only after the length is reached, so the text can be up to 57 characters longer than
    // asked. The filler is 0 to 39 times "z", a character that none of the alphabets used here
    // contains; with no filler two pieces touch and form new combinations.
    while (text.size() < length) {
        text += QByteArray(random.bounded(40), 'z');
        text += fragments.at(random.bounded(int(fragments.size())));
    }
    return text;
}

QByteArray printable(const QByteArray &text)
{
    QByteArray shown;
    for (char c : text) {
        // Everything outside the visible ASCII range is shown as two hex digits, a line feed as
        // \\x0a. The cast to uchar keeps bytes from 0x80 up from turning into negative numbers.
        if (c >= 32 && c < 127)
            shown += c;
        else
            shown += "\\x" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
    }
    return shown;
}

// Whether the scanner finds in the text what the model finds; shows both
// and the text when not.
bool scanMatchesModel(const QByteArray &text)
{
    // The lists are compared as they stand, so order and repeated entries count as well.
    const QList<QByteArray> actual = scanDottedAddresses(text);
    const QList<QByteArray> expected = modelScan(text);
    if (actual == expected)
        return true;
    qWarning() << "text:    " << printable(text);
    qWarning() << "scanner: " << actual;
    qWarning() << "model:   " << expected;
    return false;
}

QList<QByteArray> repeated(const QByteArray &entry, int times)
{
    return QList<QByteArray>(times, entry);
}

} // namespace

// scan_data() feeds two tests, so a row added there is checked against the free function, the
// model and a used scanner at once.
class IpScannerTest : public QObject {
    Q_OBJECT

private slots:
    void integerTest_data();
    void integerTest();
    void integerTestAgreesWithPatternOnShortPieces();

    void scan_data();
    void scan();
    void scanWithScannerUsedBefore_data() { scan_data(); }
    void scanWithScannerUsedBefore();
    void scanMatchesModelOnRandomTexts_data();
    void scanMatchesModelOnRandomTexts();
    void scanMatchesModelWhenEntriesOccurFarAway_data();
    void scanMatchesModelWhenEntriesOccurFarAway();
    void scanMatchesModelOnLargeText();
};

void IpScannerTest::integerTest_data()
{
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<bool>("passes");

    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("one space") << QByteArray(" ") << false;
    QTest::newRow("spaces only") << QByteArray("   ") << false;

    QTest::newRow("zero") << QByteArray("0") << true;
    QTest::newRow("leading zeros") << QByteArray("007") << true;
    QTest::newRow("three digits") << QByteArray("999") << true;
    QTest::newRow("leading spaces") << QByteArray("  1") << true;
    QTest::newRow("space before sign") << QByteArray(" -1") << true;
    QTest::newRow("tab is not skipped") << QByteArray("\t1") << false;
    QTest::newRow("line end is not skipped") << QByteArray("\n1") << false;
    // The literal is split because a hex escape takes all hex digits that follow: "\\xa01" would
    // be a single escape and not a byte followed by the digit 1.
    QTest::newRow("no-break space is not skipped") << QByteArray("\xa0" "1") << false;
    QTest::newRow("trailing space") << QByteArray("1 ") << false;
    // The length is given because the constructor would otherwise stop at the NUL and the piece
    // would be a plain "1".
    QTest::newRow("trailing NUL") << QByteArray("1\0", 2) << false;
    QTest::newRow("dot inside") << QByteArray("1.2") << false;
    QTest::newRow("letter after digits") << QByteArray("12a") << false;

    QTest::newRow("plus") << QByteArray("+12") << true;
    QTest::newRow("minus") << QByteArray("-12") << true;
    QTest::newRow("sign alone") << QByteArray("-") << false;
    QTest::newRow("two signs") << QByteArray("+-1") << false;
    QTest::newRow("space after sign") << QByteArray("- 1") << false;
    QTest::newRow("sign before dollar") << QByteArray("-$1") << false;
    QTest::newRow("sign before x") << QByteArray("+x1") << false;
    // A sign allows decimal digits only; none of the hex marks may follow it.
    QTest::newRow("sign before 0x") << QByteArray("-0x1") << false;
    QTest::newRow("sign before hex digits") << QByteArray("-1f") << false;

    QTest::newRow("dollar") << QByteArray("$1f") << true;
    QTest::newRow("lower x") << QByteArray("xFF") << true;
    QTest::newRow("upper X") << QByteArray("Xab") << true;
    QTest::newRow("0x") << QByteArray("0x1") << true;
    QTest::newRow("0X") << QByteArray("0XA") << true;
    QTest::newRow("spaces before mark") << QByteArray(" x1") << true;
    QTest::newRow("dollar alone") << QByteArray("$") << false;
    QTest::newRow("x alone") << QByteArray("x") << false;
    QTest::newRow("0x alone") << QByteArray("0x") << false;
    QTest::newRow("0X alone") << QByteArray("0X") << false;
    QTest::newRow("not a hex digit") << QByteArray("$g") << false;
    QTest::newRow("two marks") << QByteArray("$x1") << false;
    QTest::newRow("hex digits without mark") << QByteArray("ff") << false;
    // The mark may have one zero in front, not two.
    QTest::newRow("00x is no mark") << QByteArray("00x1") << false;

    QTest::newRow("largest") << QByteArray("2147483647") << true;
    QTest::newRow("one above largest") << QByteArray("2147483648") << false;
    QTest::newRow("smallest") << QByteArray("-2147483648") << true;
    QTest::newRow("one below smallest") << QByteArray("-2147483649") << false;
    // The value decides and not the number of digits, so leading zeros cannot push a piece out of
    // range.
    QTest::newRow("many leading zeros") << QByteArray("000000000000002147483647") << true;
    // This is 2^64 + 1. Summed up in 64 bits without a check it would wrap round to 1 and pass.
    QTest::newRow("far too large does not wrap") << QByteArray("18446744073709551617") << false;
    QTest::newRow("largest hex") << QByteArray("$7FFFFFFF") << true;
    // 0x80000000 is 2147483648, one above the largest value. It is not read as the bit pattern of
    // a negative number.
    QTest::newRow("hex above largest") << QByteArray("0x80000000") << false;
}

void IpScannerTest::integerTest()
{
    QFETCH(QByteArray, piece);
    QFETCH(bool, passes);
    QCOMPARE(passesIntegerTest(piece), passes);
}

// Every piece of up to three characters over the characters that matter,
// against the pattern the model uses: the scanner only ever tests such pieces.
void IpScannerTest::integerTestAgreesWithPatternOnShortPieces()
{
    // The length is given because the last of the 18 characters is a NUL.
    const QByteArray alphabet(" \t+-$xX0129afAFg.\0", 18);
    QList<QByteArray> pieces{QByteArray()};
    for (int length = 1; length <= 3; ++length) {
        // A copy, because the list grows inside the loop. Only pieces one character shorter are
        // extended, so each piece arises once: 1 + 18 + 324 + 5832 = 6175 in all.
        const QList<QByteArray> shorter = pieces;
        for (const QByteArray &start : shorter) {
            if (start.size() != length - 1)
                continue;
            for (char c : alphabet)
                pieces.append(start + c);
        }
    }
    for (const QByteArray &piece : pieces) {
        if (passesIntegerTest(piece) != modelIntegerTest(piece))
            QFAIL(("disagreement on \"" + printable(piece) + '"').constData());
    }
}

void IpScannerTest::scan_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("expected");

    // A text without an address gives a list with this one entry and not an empty list.
    const QList<QByteArray> error{"Error"};

    QTest::newRow("empty text") << QByteArray() << error;
    QTest::newRow("no dot") << QByteArray("no address") << error;
    QTest::newRow("only dots") << QByteArray("....") << error;

    QTest::newRow("address in a cell")
        << QByteArray("<td>203.0.113.137</td>") << QList<QByteArray>{"203.0.113.137"};
    QTest::newRow("second dot yields the address again")
        << QByteArray("xx>0.0.0.0<") << repeated("0.0.0.0", 2);
    // Two entries come from each address, as in the row above, and a fifth from the third dot.
    QTest::newRow("window of the third dot reaches the next address")
        << QByteArray("<b>0.0.0.0</b><b>0.0.0.0</b>") << repeated("0.0.0.0", 5);
    QTest::newRow("tail of the address found inside it")
        << QByteArray("ip:10.0.0.1<") << QList<QByteArray>{"10.0.0.1", "0.0.0.1"};
    QTest::newRow("two addresses")
        << QByteArray("ab>192.168.1.1<td>10.0.0.1")
        << QList<QByteArray>{"192.168.1.1", "10.0.0.1", "0.0.0.1"};
    QTest::newRow("zero address then another")
        << QByteArray("x>0.0.0.0<x>80.1.2.3<")
        << QList<QByteArray>{"0.0.0.0", "0.0.0.0", "80.1.2.3"};

    // Positions are counted from 1. An address whose first dot stands at position 2 or 3 is not
    // found, while the same address moved on by one character, to position 4, is.
    QTest::newRow("first dot at position 2") << QByteArray("1.2.3.4") << error;
    QTest::newRow("first dot at position 3") << QByteArray(">1.2.3.4<") << error;
    QTest::newRow("first dot at position 4 after text")
        << QByteArray("x>1.2.3.4<") << QList<QByteArray>{"1.2.3.4"};
    QTest::newRow("first dot at position 4 after digits")
        << QByteArray("123.4.5.6") << QList<QByteArray>{"123.4.5.6"};
    // Position 1 is looked at twice: both looks yield the same entry.
    QTest::newRow("dot at position 1 is looked at twice")
        << QByteArray(".12x.3.4 12.12.3.4")
        << QList<QByteArray>{"12.12.3.4", "12.12.3.4", " 12.12.3.4", "12.12.3.4"};

    // The integer test accepts blanks in front, so " 1" passes and the entry keeps its blank. A
    // trailing blank fails the test.
    QTest::newRow("leading space kept in the first part")
        << QByteArray("a 1.2.3.4 b") << QList<QByteArray>{" 1.2.3.4"};
    QTest::newRow("six parts give the first four")
        << QByteArray(">10.1.2.3.4.5<") << QList<QByteArray>{"10.1.2.3"};
    QTest::newRow("long first part keeps its last three digits")
        << QByteArray("x>1234.5.6.7<") << QList<QByteArray>{"234.5.6.7"};
    QTest::newRow("long last part keeps its first three digits")
        << QByteArray("x>1.2.3.45678<") << QList<QByteArray>{"1.2.3.456"};

    QTest::newRow("no range check")
        << QByteArray(">999.999.999.999<") << QList<QByteArray>{"999.999.999.999"};
    QTest::newRow("sign") << QByteArray(">-1.2.3.4<") << QList<QByteArray>{"-1.2.3.4"};
    QTest::newRow("dollar hex") << QByteArray(">$1f.2.3.4<") << QList<QByteArray>{"$1f.2.3.4"};
    QTest::newRow("0x hex") << QByteArray("x>0x1.2.3.4<") << QList<QByteArray>{"0x1.2.3.4"};
    QTest::newRow("three parts only") << QByteArray(">1.2.3<") << error;

    QTest::newRow("NUL and line ends are ordinary characters")
        << QByteArray("x>1.2.3.4\r\n\0x>5.6.7.8", 22) << QList<QByteArray>{"1.2.3.4", "5.6.7.8"};

    // The two captures of the wizard's worked example: the offline entries
    // "0.0.0.0" are paired with the online entries at the same index.
    const QByteArray forty(40, 'x');
    // Each address yields two entries, which makes four. The nine characters "<br>mask:" keep the
    // two far enough apart that no fifth appears, unlike the "</b><b>" above.
    QTest::newRow("offline status page")
        << forty + "status:disconnected<br>wanip:0.0.0.0<br>mask:0.0.0.0<br>"
        << repeated("0.0.0.0", 4);
    QTest::newRow("online status page")
        << forty + "status:connected<br>wanip:203.0.113.30<br>mask:255.255.255.0<br>"
        << QList<QByteArray>{"203.0.113.30", "255.255.255.0"};
}

void IpScannerTest::scan()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, expected);
    QCOMPARE(scanDottedAddresses(text), expected);
    QCOMPARE(modelScan(text), expected);  // keeps the model honest
}

// A scanner keeps its buffers for the next scan; a big text with many entries
// that only occur far away fills them before each row.
void IpScannerTest::scanWithScannerUsedBefore()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, expected);

    // Static, so the same scanner and its buffers live on from row to row, not just within one.
    static DottedAddressScanner scanner;
    QRandomGenerator random(9);
    const QByteArray before = repeatedFragmentsText(random, "0123456789....x> $-", 1 << 16, 50);
    // Makes sure that the first scan really left many entries behind; otherwise the row would
    // prove nothing about reuse.
    QVERIFY(scanner.scan(before).size() > 100);

    QList<QByteArray> entries;
    // An entry is resolved against the text it was found in, so it must be given this text and not
    // the one scanned before.
    for (const DottedAddress &entry : scanner.scan(text))
        entries.append(entry.in(text).toByteArray());
    // The scanner itself reports no address as an empty list, while the table expects "Error";
    // this makes the two comparable.
    if (entries.isEmpty())
        entries.append("Error");
    QCOMPARE(entries, expected);
}

void IpScannerTest::scanMatchesModelOnRandomTexts_data()
{
    QTest::addColumn<QByteArray>("alphabet");
    QTest::addColumn<bool>("repeatFragments");
    QTest::addColumn<quint32>("seed");

    QTest::newRow("digits, dots and markup") << QByteArray("0123456789.x> $-") << false << 1u;
    QTest::newRow("dense dots") << QByteArray("0.1.") << false << 2u;
    // The length is given because the alphabet contains a NUL that must be drawn too.
    QTest::newRow("marks, signs and blanks")
        << QByteArray("0x$X+-af9. \t\r\n\0.", 16) << false << 3u;
    QTest::newRow("repeated fragments") << QByteArray("0123456789.x> $-") << true << 4u;
    QTest::newRow("repeated dense fragments") << QByteArray("01..2") << true << 5u;
}

void IpScannerTest::scanMatchesModelOnRandomTexts()
{
    QFETCH(QByteArray, alphabet);
    QFETCH(bool, repeatFragments);
    QFETCH(quint32, seed);

    // The seed is fixed for each row, so a failing round comes back with the same text on the next
    // run.
    QRandomGenerator random(seed);
    for (int round = 0; round < 3000; ++round) {
        // Lengths start at 0, so empty texts occur as well.
        const qsizetype length = random.bounded(repeatFragments ? 200 : 60);
        const QByteArray text = repeatFragments ? repeatedFragmentsText(random, alphabet, length, 2 + random.bounded(6))
                                                : randomText(random, alphabet, length);
        if (!scanMatchesModel(text))
            QFAIL(qPrintable(QStringLiteral("differs from the model in round %1").arg(round)));
    }
}

void IpScannerTest::scanMatchesModelWhenEntriesOccurFarAway_data()
{
    QTest::addColumn<QByteArray>("alphabet");
    QTest::addColumn<quint32>("seed");

    QTest::newRow("digits and dots") << QByteArray("0123456789..") << 7u;
    QTest::newRow("marks, signs and blanks") << QByteArray("0x$X+- 19af.") << 8u;
}

// Most strings cut around a dot that are not found right there occur nowhere
// at all. Here a random piece is joined with copies, far off and in random
// surroundings, of the strings cut from it, and with copies that miss by one
// character, so that the search of the whole text decides every case.
void IpScannerTest::scanMatchesModelWhenEntriesOccurFarAway()
{
    QFETCH(QByteArray, alphabet);
    QFETCH(quint32, seed);

    QRandomGenerator random(seed);
    const QByteArray farApart(50, 'z');  // more than the scanner looks around a dot
    for (int round = 0; round < 3000; ++round) {
        const QByteArray piece = randomText(random, alphabet, 8 + random.bounded(32));
        QList<QByteArray> parts{piece};
        // Taken by value, because the copy may be altered below.
        for (QByteArray copy : modelCandidates(piece)) {
            // About one copy in four has one character drawn anew, which can also happen to be the
            // same one. About two in three copies are then used, with up to three random
            // characters on either side.
            if (random.bounded(4) == 0)
                copy[random.bounded(int(copy.size()))] = alphabet.at(random.bounded(int(alphabet.size())));
            if (random.bounded(3) != 0)
                parts.append(randomText(random, alphabet, random.bounded(4)) + copy
                             + randomText(random, alphabet, random.bounded(4)));
        }
        // Puts the original piece at any place among its copies, so that matches lie before it as
        // well as after it.
        std::shuffle(parts.begin(), parts.end(), random);
        // Copies also at the very start or end of the text now and then.
        const QByteArray text = (random.bounded(2) ? farApart : QByteArray())
            + parts.join(farApart) + (random.bounded(2) ? farApart : QByteArray());
        if (!scanMatchesModel(text))
            QFAIL(qPrintable(QStringLiteral("differs from the model in round %1").arg(round)));
    }
}

// A capture-sized text, so that the one pass that settles entries not found
// near their dot runs over many dots and many such entries.
void IpScannerTest::scanMatchesModelOnLargeText()
{
    QRandomGenerator random(6);
    const QByteArray text = repeatedFragmentsText(random, "0123456789....x> $-", 1 << 20, 300);
    const QList<QByteArray> actual = scanDottedAddresses(text);
    // Guards against a text with hardly any addresses, for which the comparison would say little.
    QVERIFY(actual.size() > 1000);
    QCOMPARE(actual, modelScan(text));
}

KORVELIN_TEST_MAIN(IpScannerTest)
#include "tst_ip_scanner.moc"
