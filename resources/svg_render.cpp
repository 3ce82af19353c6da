#include "resources/svg_render.h"

#include <QPainter>
#include <QSvgRenderer>

namespace korvelin::resources {

QImage renderSvgImage(const QString &path, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    if (renderer.isValid()) {
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    return image;
}

} // namespace korvelin::resources
