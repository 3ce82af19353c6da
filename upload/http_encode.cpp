/*
 * Turns text into a form value in one pass over its bytes, with a short list of kept characters
 * and a hex table.
 */
#include "upload/http_encode.h"

namespace korvelin::upload {

namespace {

bool isKept(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '*' || c == '-' || c == '.' || c == '@'
        || c == '_';
}

} // namespace

QByteArray MyHttpEncode(QByteArrayView text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray encoded;
    encoded.reserve(text.size() * 3);
    for (const char c : text) {
        if (c == '\0')
            break;
        if (isKept(c)) {
            encoded += c;
        } else if (c == ' ') {
            encoded += '+';
        } else {
            // The byte must be unsigned before the shift: where char is signed, 0xE4 would be
            // negative and index outside kHex. As 228 it gives 14 and 4, so "%E4".
            const auto byte = static_cast<unsigned char>(c);
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

} // namespace korvelin::upload
