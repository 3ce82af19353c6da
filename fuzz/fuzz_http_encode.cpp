// The upload encoder on any bytes: only letters, "*-.@_", "+" and "%XX" (upper
// case) come out, at most three bytes for each byte in, and decoding the
// result gives the input up to its first NUL. Each byte also comes out in the
// one form the rules give it.

#include "fuzz_support.h"

#include "upload/http_encode.h"

#include <cstdint>
#include <optional>

using korvelin::fuzz::printable;

namespace {

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isKept(char c)
{
    return isLetter(c) || c == '*' || c == '-' || c == '.' || c == '@' || c == '_';
}

int upperHexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "+" is a blank, "%XX" a byte, anything else itself. Empty optional when a
// "%" is not followed by two upper-case hex digits.
std::optional<QByteArray> decoded(const QByteArray &encoded)
{
    QByteArray text;
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '+') {
            text += ' ';
        } else if (c == '%') {
            if (i + 2 >= encoded.size())
                return std::nullopt;
            const int high = upperHexValue(encoded[i + 1]);
            const int low = upperHexValue(encoded[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            text += char(high * 16 + low);
            i += 2;
        } else {
            text += c;
        }
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray encoded = korvelin::upload::MyHttpEncode(text);
    // Built only when a check fails.
    const auto context = [&]() -> QByteArray {
        return "text: \"" + printable(text) + "\"\nencoded: \"" + printable(encoded) + '"';
    };

    FUZZ_CHECK(encoded.size() <= 3 * text.size(), context());
    for (const char c : encoded)
        FUZZ_CHECK(isKept(c) || c == '+' || c == '%' || upperHexValue(c) >= 0, context());

    const qsizetype nul = text.indexOf('\0');
    const QByteArray untilNul = nul < 0 ? text : text.first(nul);
    FUZZ_CHECK(decoded(encoded) == untilNul, context());

    // Decoding alone would let "%41" stand for "A", or "%20" for a blank.
    qsizetype at = 0;
    for (const char c : untilNul) {
        FUZZ_CHECK(at < encoded.size(), context());
        if (isKept(c)) {
            FUZZ_CHECK(encoded[at] == c, context());
            at += 1;
        } else if (c == ' ') {
            FUZZ_CHECK(encoded[at] == '+', context());
            at += 1;
        } else {
            FUZZ_CHECK(encoded[at] == '%', context());
            at += 3;
        }
    }
    FUZZ_CHECK(at == encoded.size(), context());
    return 0;
}
