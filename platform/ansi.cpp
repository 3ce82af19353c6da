#include "platform/ansi.h"

#include <QStringEncoder>

#include <array>

namespace korvelin {

namespace {

// Windows-1252: bytes below 0x80 and from 0xA0 are the Unicode characters of
// the same value; 0x80 to 0x9F are these. The five bytes that Windows-1252
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control
// characters of the same value, as Windows does; so every byte has a
// character and comes back unchanged. The table does what the system's
// "windows-1252" converter does (tst_ansi compares them) without loading that
// converter, which costs a program that runs all day a megabyte.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t characterOf(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : char16_t(byte);
}

// The byte of a character that has one.
std::optional<char> byteOf(char16_t character)
{
    if (character < 0x80 || (character >= 0xA0 && character < 0x100))
        return char(character);
    for (size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == character)
            return char(0x80 + i);
    }
    return std::nullopt;
}

} // namespace

QString fromAnsi(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes)
        *out++ = QChar(characterOf(static_cast<unsigned char>(byte)));
    return text;
}

QByteArray toAnsi(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (const QChar unit : text) {
        const std::optional<char> byte = byteOf(unit.unicode());
        if (!byte) {
            // A character without a byte: the system's converter decides
            // what stands for it (0x1A, or nothing for the invisible ones
            // it drops, and it keeps a surrogate at the end back).
            QStringEncoder encoder("windows-1252");
            return encoder.encode(text);
        }
        *out++ = *byte;
    }
    return bytes;
}

std::optional<char32_t> firstCharacterOutsideAnsi(QStringView text)
{
    // The 256 characters that have a byte, looked up by their UTF-16 unit.
    static const std::array<bool, 0x10000> hasByte = [] {
        std::array<bool, 0x10000> table{};
        for (int byte = 0; byte < 256; ++byte) {
            const char c = char(byte);
            table[fromAnsi(QByteArrayView(&c, 1)).at(0).unicode()] = true;
        }
        return table;
    }();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        // A character beyond the first 65536 has no byte; a lone surrogate
        // is named by its own code.
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            return QChar::surrogateToUcs4(unit, text.at(i + 1));
        if (!hasByte[unit.unicode()])
            return char32_t(unit.unicode());
    }
    return std::nullopt;
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace korvelin
