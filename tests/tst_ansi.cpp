// Windows-1252 text: our table against the system's "windows-1252"
// converter, character by character, and the texts where the two could part:
// characters beyond the first 65536, lone surrogates, the invisible
// characters the converter drops, the undefined bytes.
#include "support/test_main.h"

#include "platform/ansi.h"

#include <QStringDecoder>
#include <QStringEncoder>

using namespace korvelin;

namespace {

// A new converter for each call, so no state from one text can influence the next. The same holds
// for systemEncode, where a text may end in half a surrogate pair.
QString systemDecode(QByteArrayView bytes)
{
    QStringDecoder decoder("windows-1252");
    return decoder.decode(bytes);
}

QByteArray systemEncode(const QString &text)
{
    QStringEncoder encoder("windows-1252");
    return encoder.encode(text);
}

} // namespace

class AnsiTest : public QObject {
    Q_OBJECT

private slots:
    void everyByteAsTheSystemReadsIt()
    {
        QByteArray all;
        for (int byte = 0; byte < 256; ++byte)
            all.append(char(byte));
        // All 256 bytes go through in one array, the zero byte included, so decoding must go by
        // length and not stop at a terminator.
        QCOMPARE(fromAnsi(all), systemDecode(all));
        // The round trip shows that no two bytes share a character, the undefined ones included.
        QCOMPARE(toAnsi(fromAnsi(all)), all);
        QCOMPARE(fromAnsi(QByteArrayView()), QString());
    }

    void everyCharacterAsTheSystemWritesIt()
    {
        // One by one, so that a difference names its character.
        for (char32_t unit = 0; unit < 0x10000; ++unit) {
            // The counter is wider than 16 bits because a char16_t would wrap from 0xFFFF to 0 and
            // the loop would never end. The range includes the surrogates, each tested here as a
            // lone unit.
            const QString text{QChar(char16_t(unit))};
            const QByteArray ours = toAnsi(text);
            if (ours != systemEncode(text))
                QFAIL(qPrintable(QStringLiteral("U+%1: ours %2, the system's %3")
                                     .arg(uint(unit), 4, 16, QLatin1Char('0'))
                                     .arg(QString::fromLatin1(ours.toHex()),
                                          QString::fromLatin1(systemEncode(text).toHex()))));
        }
    }

    void textsWhereTheTwoCouldPart_data()
    {
        QTest::addColumn<QString>("text");
        // This character takes two UTF-16 units, 0xD83D and 0xDE00. The rows with lone surrogates
        // below use the same two halves, separately or in the wrong order.
        QTest::newRow("a character beyond the first 65536")
            << QStringLiteral("Router ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral(" ok");
        QTest::newRow("two of them") << QString::fromUcs4(U"\U00010000\U0010FFFF");
        QTest::newRow("a lone high surrogate") << QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b");
        QTest::newRow("a lone low surrogate") << QStringLiteral("a") + QChar(0xDE00) + QStringLiteral("b");
        QTest::newRow("a high surrogate at the end") << QStringLiteral("ab") + QChar(0xD83D);
        // Both halves are present, but in this order they form no pair and count as two lone
        // surrogates.
        QTest::newRow("low before high") << QString(QChar(0xDE00)) + QChar(0xD83D);
        QTest::newRow("German and the euro") << QStringLiteral("Überprüfung: 5 € – „fertig“");
        QTest::newRow("the undefined bytes as characters")
            << QString(QChar(0x81)) + QChar(0x8D) + QChar(0x8F) + QChar(0x90) + QChar(0x9D);
        QTest::newRow("Polish, Greek and a byte order mark")
            << QStringLiteral("łódź αβγ") + QChar(0xFEFF) + QChar(0xFFFD);
        QTest::newRow("a zero-width space and a joiner")
            << QStringLiteral("a") + QChar(0x200B) + QChar(0x034F) + QStringLiteral("b");
    }

    void textsWhereTheTwoCouldPart()
    {
        QFETCH(QString, text);
        // The expected bytes come from the converter and are not written down here, so replacing
        // or dropping a character is right exactly when the converter does the same.
        QCOMPARE(toAnsi(text), systemEncode(text));
    }
};

KORVELIN_TEST_MAIN(AnsiTest)
#include "tst_ansi.moc"
