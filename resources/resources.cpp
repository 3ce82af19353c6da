#include "resources/resources.h"

#include "resources/svg_icon_engine.h"

#include <QFile>

static void initKorvelinResources()
{
    Q_INIT_RESOURCE(korvelin);
}

namespace korvelin::resources {

namespace {

// The pictures are drawn on a 16-unit grid and rendered by us at the size
// asked for, which keeps them crisp and needs no image-format plugin.
QIcon iconFromSvg(const QString &path, const QString &disabledPath = {},
                  QList<QSize> sizes = {QSize(16, 16), QSize(32, 32)})
{
    return QIcon(new SvgIconEngine(path, disabledPath, std::move(sizes)));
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
    return renderSvg(QStringLiteral(":/icons/logo.svg"), QSize(88, 42));
}

QIcon applicationIcon()
{
    // The sizes a window manager commonly asks for; others are drawn on
    // demand.
    return iconFromSvg(QStringLiteral(":/icons/korvelin.svg"), {},
                       {QSize(16, 16), QSize(32, 32), QSize(48, 48)});
}

QIcon wizardIcon()
{
    return iconFromSvg(QStringLiteral(":/icons/wizard.svg"));
}

} // namespace korvelin::resources
