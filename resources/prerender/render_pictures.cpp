// Draws the pictures the main window shows at start, at build time, as raw
// premultiplied ARGB32 pixels that the program maps straight from its
// embedded resources: rendering them from SVG at every start cost about a
// fifth of the start's CPU time.
//
//   render_pictures OUT-DIR SOURCE-DIR PICTURE@WxH...
//
// writes OUT-DIR/PICTURE@WxH.argb for each SOURCE-DIR/PICTURE (an SVG file,
// named by its path below the resources).
#include "resources/svg_render.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: render_pictures OUT-DIR SOURCE-DIR PICTURE@WxH...\n");
        return 2;
    }
    const QDir out(arguments.at(1));
    const QDir source(arguments.at(2));
    static const QRegularExpression entry(QStringLiteral("^(.+)@(\\d+)x(\\d+)$"));
    for (const QString &argument : arguments.mid(3)) {
        const QRegularExpressionMatch match = entry.match(argument);
        const QString svg = source.filePath(match.captured(1));
        if (!match.hasMatch() || !QFileInfo::exists(svg)) {
            std::fprintf(stderr, "render_pictures: no picture %s\n", qPrintable(argument));
            return 1;
        }
        const QSize size(match.captured(2).toInt(), match.captured(3).toInt());
        const QImage image = korvelin::resources::renderSvgImage(svg, size);
        const QString target = out.filePath(argument + QStringLiteral(".argb"));
        QDir().mkpath(QFileInfo(target).path());
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes())
                != image.sizeInBytes()
            || !file.commit()) {
            std::fprintf(stderr, "render_pictures: cannot write %s\n", qPrintable(target));
            return 1;
        }
    }
    return 0;
}
