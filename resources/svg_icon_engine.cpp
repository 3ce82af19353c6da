/*
 * Draws icons from SVG pictures on demand, at the pixel size asked for. Painting scales the target
 * rectangle to device pixels and calls pixmap(), which picks the path for the mode, tries the
 * shared pixmap cache and otherwise renders and stores the result. Rendering prefers a picture
 * drawn ahead at that exact size. The on/off state has no influence, and modes other than disabled
 * share the normal picture.
 */
#include "resources/svg_icon_engine.h"

#include "resources/prerendered.h"
#include "resources/svg_render.h"

#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QApplication>

namespace korvelin::resources {

QPixmap renderSvg(const QString &path, QSize size)
{
    if (std::optional<QImage> ready = prerendered(path, size))
        return QPixmap::fromImage(*ready);
    return QPixmap::fromImage(renderSvgImage(path, size));
}

SvgIconEngine::SvgIconEngine(QString path, QString disabledPath, QList<QSize> sizes)
    : m_path(std::move(path)), m_disabledPath(std::move(disabledPath)), m_sizes(std::move(sizes))
{
}

QString SvgIconEngine::pathFor(QIcon::Mode mode) const
{
    return mode == QIcon::Disabled && !m_disabledPath.isEmpty() ? m_disabledPath : m_path;
}

QPixmap SvgIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State)
{
    if (size.isEmpty())
        return {};
    const QString path = pathFor(mode);
    // The last field is 1 for a picture greyed by the style: it has the same path and size as the
    // normal one, and without the flag either could be returned for the other. A separate disabled
    // picture already differs by its path.
    const QString cacheKey = QStringLiteral("korvelin-svg:%1:%2x%3:%4")
                                 .arg(path)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(mode == QIcon::Disabled && m_disabledPath.isEmpty() ? 1 : 0);
    QPixmap result;
    if (QPixmapCache::find(cacheKey, &result))
        return result;
    result = renderSvg(path, size);
    // Without a picture of its own, a disabled icon looks as the style
    // greys any picture out.
    if (mode == QIcon::Disabled && m_disabledPath.isEmpty()) {
        QStyleOption option;
        result = QApplication::style()->generatedIconPixmap(QIcon::Disabled, result, &option);
    }
    QPixmapCache::insert(cacheKey, result);
    return result;
}

void SvgIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // At ratio 2 a 16x16 rectangle asks for a 32x32 pixmap, which the ratio set below maps back to
    // 16x16 logical units, pixel for pixel. The ratio is set on this copy, so the cached pixmap
    // keeps its own.
    QPixmap pm = pixmap(rect.size() * ratio, mode, state);
    pm.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect, pm);
}

QSize SvgIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State)
{
    // Any size can be rendered, so the request is granted unchanged, even when it is not among
    // m_sizes.
    return size;
}

QList<QSize> SvgIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    return m_sizes;
}

QIconEngine *SvgIconEngine::clone() const
{
    return new SvgIconEngine(m_path, m_disabledPath, m_sizes);
}

QString SvgIconEngine::key() const
{
    return QStringLiteral("KorvelinSvgIconEngine");
}

} // namespace korvelin::resources
