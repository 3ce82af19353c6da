#include "resources/resources.h"

#include "resources/svg_icon_engine.h"

#include <QDir>
#include <QFile>

namespace korvelin::resources {

namespace {

const QString kLogoPath = QStringLiteral(":/icons/logo.svg");
const QSize kLogoSize(88, 42);
const QString kApplicationIconPath = QStringLiteral(":/icons/korvelin.svg");
const QSize kSmallIcon(16, 16);

QString listImagePath(int index)
{
    return QStringLiteral(":/icons/list/list_%1.svg").arg(index, 2, 10, QLatin1Char('0'));
}

QString glyphPath(const QString &name)
{
    return QStringLiteral(":/icons/glyphs/") + name + QStringLiteral(".svg");
}

// The sizes a window manager commonly asks for; others are drawn on demand.
QList<QSize> applicationIconSizes()
{
    return {QSize(16, 16), QSize(32, 32), QSize(48, 48)};
}

// The pictures are drawn on a 16-unit grid and rendered at the size asked
// for, which keeps them crisp: the start's from the pictures drawn at build
// time, any other by Qt's SVG image plugin when it is first needed.
QIcon iconFromSvg(const QString &path, const QString &disabledPath = {},
                  QList<QSize> sizes = {QSize(16, 16), QSize(32, 32)})
{
    return QIcon(new SvgIconEngine(path, disabledPath, std::move(sizes)));
}

} // namespace

QIcon listImage(int index)
{
    return iconFromSvg(listImagePath(index));
}

QIcon glyph(const QString &name)
{
    const QString disabled = glyphPath(name + QStringLiteral("_disabled"));
    return iconFromSvg(glyphPath(name), QFile::exists(disabled) ? disabled : QString());
}

QPixmap logo()
{
    return renderSvg(kLogoPath, kLogoSize);
}

QIcon applicationIcon()
{
    return iconFromSvg(kApplicationIconPath, {}, applicationIconSizes());
}

QList<std::pair<QString, QSize>> startPictures()
{
    // In the order the main window needs them: the logo while it is built,
    // its icon when it is shown, then the glyphs and the list in its paint.
    QList<std::pair<QString, QSize>> pictures{{kLogoPath, kLogoSize}};
    for (const QSize size : applicationIconSizes())
        pictures.append({kApplicationIconPath, size});
    // All glyphs, normal and disabled: the few the wizard alone uses cost
    // the warm-up little and spare a second list of names.
    const QDir glyphs(QStringLiteral(":/icons/glyphs"));
    for (const QString &file : glyphs.entryList({QStringLiteral("*.svg")}, QDir::Files))
        pictures.append({glyphs.filePath(file), kSmallIcon});
    for (int i = 0; i < kListImageCount; ++i)
        pictures.append({listImagePath(i), kSmallIcon});
    return pictures;
}

QIcon wizardIcon()
{
    return iconFromSvg(QStringLiteral(":/icons/wizard.svg"));
}

} // namespace korvelin::resources
