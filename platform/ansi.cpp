#include "platform/ansi.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace korvelin {

namespace {

// The five bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the C1 control characters of the same value, as Windows does;
// so every byte has a character and comes back unchanged.
constexpr const char *kCodec = "windows-1252";

} // namespace

QString fromAnsi(QByteArrayView bytes)
{
    QStringDecoder decoder(kCodec);
    return decoder.decode(bytes);
}

QByteArray toAnsi(const QString &text)
{
    QStringEncoder encoder(kCodec);
    return encoder.encode(text);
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

} // namespace korvelin
