#include "platform/ansi.h"

#include <QStringDecoder>
#include <QStringEncoder>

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

} // namespace korvelin
