#include "resources/prerendered.h"

#include <QResource>

namespace korvelin::resources {

std::optional<QImage> prerendered(const QString &path, QSize size)
{
    if (!path.startsWith(QLatin1String(":/")) || size.isEmpty())
        return std::nullopt;
    const QResource resource(QStringLiteral(":/prerendered/") + path.mid(2) + QLatin1Char('@')
                             + QString::number(size.width()) + QLatin1Char('x')
                             + QString::number(size.height()) + QStringLiteral(".argb"));
    const qint64 bytesPerLine = qint64(size.width()) * 4;
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression
        || resource.size() != bytesPerLine * size.height())
        return std::nullopt;
    // The embedded bytes live as long as the program; the image only reads
    // them (a painter on it would copy first).
    return QImage(resource.data(), size.width(), size.height(), bytesPerLine,
                  QImage::Format_ARGB32_Premultiplied);
}

} // namespace korvelin::resources
