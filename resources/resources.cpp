#include "resources/resources.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

static void initKorvelinResources()
{
    Q_INIT_RESOURCE(korvelin);
}

namespace korvelin::resources {

namespace {

// The SVG pictures are drawn on a 16-unit grid; rendering them ourselves at
// each size keeps them crisp and needs no image-format plugin at run time.
QPixmap renderSvg(const QString &path, QSize size, qreal devicePixelRatio = 1.0)
{
    QSvgRenderer renderer(path);
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    return pixmap;
}

QIcon iconFromSvg(const QString &path, const QString &disabledPath = {})
{
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(renderSvg(path, QSize(16, 16), ratio), QIcon::Normal);
        if (!disabledPath.isEmpty())
            icon.addPixmap(renderSvg(disabledPath, QSize(16, 16), ratio), QIcon::Disabled);
    }
    return icon;
}

} // namespace

void init()
{
    initKorvelinResources();
}

QByteArray rawData(const QString &name)
{
    QFile file(QStringLiteral(":/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QIcon listImage(int index)
{
    return iconFromSvg(QStringLiteral(":/icons/list/list_%1.svg").arg(index, 2, 10, QLatin1Char('0')));
}

QIcon glyph(const QString &name)
{
    const QString base = QStringLiteral(":/icons/glyphs/") + name;
    const QString disabled = base + QStringLiteral("_disabled.svg");
    return iconFromSvg(base + QStringLiteral(".svg"),
                       QFile::exists(disabled) ? disabled : QString());
}

QPixmap logo()
{
    const QString path = QStringLiteral(":/icons/logo.svg");
    QSvgRenderer renderer(path);
    const QSize size = renderer.isValid() ? renderer.defaultSize() : QSize(88, 42);
    return renderSvg(path, size);
}

QIcon applicationIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addPixmap(renderSvg(QStringLiteral(":/icons/korvelin.svg"), QSize(size, size)));
    return icon;
}

QIcon wizardIcon()
{
    return iconFromSvg(QStringLiteral(":/icons/wizard.svg"));
}

} // namespace korvelin::resources
