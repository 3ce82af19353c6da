// The main window's first pictures are drawn at build time: every one the
// window asks for at start is there, at its size, with the very pixels the
// program would render, and other sizes are rendered as before.
#include "support/test_main.h"

#include "resources/prerendered.h"
#include "resources/raw_data.h"
#include "resources/resources.h"
#include "resources/svg_icon_engine.h"
#include "resources/svg_render.h"

using namespace korvelin;

namespace {

bool drawsSomething(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() > 0)
                return true;
        }
    }
    return false;
}

} // namespace

class StartPicturesTest : public QObject {
    Q_OBJECT

private slots:
    void everyStartPictureIsDrawnAheadAsTheProgramDrawsIt()
    {
        resources::init();
        const auto pictures = resources::startPictures();
        QVERIFY(pictures.size() > resources::kListImageCount);
        for (const auto &[path, size] : pictures) {
            const std::optional<QImage> ready = resources::prerendered(path, size);
            QVERIFY2(ready, qPrintable(path));
            QCOMPARE(ready->size(), size);
            QCOMPARE(*ready, resources::renderSvgImage(path, size));
            QVERIFY2(drawsSomething(*ready), qPrintable(path));
            QVERIFY2(!resources::prerendered(path, size + QSize(1, 1)), qPrintable(path));
        }
    }

    void otherSizesAreRenderedWhenAsked()
    {
        resources::init();
        const QString logo = resources::startPictures().constFirst().first;
        QVERIFY(!resources::prerendered(logo, QSize(176, 84)));
        const QPixmap large = resources::renderSvg(logo, QSize(176, 84));
        QCOMPARE(large.size(), QSize(176, 84));
        // Drawn by Qt's SVG image plugin: a picture, not an empty square.
        QVERIFY(drawsSomething(large.toImage()));
        QCOMPARE(large.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 resources::renderSvgImage(logo, QSize(176, 84)));
        QCOMPARE(resources::logo().size(), QSize(88, 42));
        QCOMPARE(resources::listImage(3).pixmap(32, 32).size(), QSize(32, 32));
    }
};

KORVELIN_TEST_MAIN(StartPicturesTest)
#include "tst_start_pictures.moc"
