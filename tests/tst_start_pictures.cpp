// The main window's first pictures, drawn ahead on a second thread at start:
// the same pixels the window would draw itself, each handed over once, and
// nothing handed over for a size it was not drawn at.
#include "support/test_main.h"

#include "resources/picture_warmup.h"
#include "resources/resources.h"
#include "resources/svg_icon_engine.h"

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
    void warmUpDrawsWhatTheWindowWouldDraw()
    {
        {
            resources::PictureWarmUp warmUp;
        } // done when it goes
        const auto pictures = resources::startPictures();
        QVERIFY(pictures.size() > resources::kListImageCount);
        for (const auto &[path, size] : pictures) {
            QVERIFY2(!resources::takePrerendered(path, size + QSize(1, 1)), qPrintable(path));
            const std::optional<QImage> ready = resources::takePrerendered(path, size);
            QVERIFY2(ready, qPrintable(path));
            QCOMPARE(*ready, resources::renderSvgImage(path, size));
            QVERIFY2(drawsSomething(*ready), qPrintable(path));
            QVERIFY2(!resources::takePrerendered(path, size), qPrintable(path));
        }
    }

    void windowPicturesComeFromTheWarmUp()
    {
        {
            resources::PictureWarmUp warmUp;
        }
        // Taken by the window's own calls, at the sizes it asks for; what no
        // one asked for is still there.
        QCOMPARE(resources::logo().size(), QSize(88, 42));
        QCOMPARE(resources::listImage(3).pixmap(16, 16).size(), QSize(16, 16));
        const auto pictures = resources::startPictures();
        const auto entry = [&pictures](const QString &name) {
            for (const auto &picture : pictures) {
                if (picture.first.endsWith(name))
                    return picture;
            }
            return std::pair<QString, QSize>{};
        };
        for (const char *taken : {"logo.svg", "list_03.svg"}) {
            const auto [path, size] = entry(QLatin1String(taken));
            QVERIFY2(!path.isEmpty() && !resources::takePrerendered(path, size), taken);
        }
        const auto [untouched, size] = entry(QStringLiteral("list_04.svg"));
        QVERIFY(resources::takePrerendered(untouched, size));
    }
};

KORVELIN_TEST_MAIN(StartPicturesTest)
#include "tst_start_pictures.moc"
