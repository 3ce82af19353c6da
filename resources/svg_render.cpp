#include "resources/svg_render.h"

#include <QImageReader>

namespace korvelin::resources {

QImage renderSvgImage(const QString &path, QSize size)
{
    // Through Qt's SVG image plugin, which draws with the SVG module: loaded
    // only where a picture is needed at a size not drawn ahead, instead of
    // with every start.
    QImageReader reader(path, "svg");
    reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.size() != size) {
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace korvelin::resources
