/*
 * Renders the start pictures on a worker thread and hands each finished image to whoever asks for
 * it first. The worker and takePrerendered share one process-wide store, guarded by its mutex and
 * keyed by path and size. Destroying the PictureWarmUp waits for the worker to finish its whole
 * list.
 */
#include "resources/picture_warmup.h"

#include "resources/resources.h"
#include "resources/svg_icon_engine.h"

#include <QHash>

#include <mutex>
#include <system_error>

namespace korvelin::resources {

namespace {

struct PrerenderedPictures {
    std::mutex mutex;
    QHash<QString, QImage> images;
};

PrerenderedPictures &prerendered()
{
    static PrerenderedPictures pictures;
    return pictures;
}

QString keyFor(const QString &path, QSize size)
{
    return path + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x')
        + QString::number(size.height());
}

} // namespace

PictureWarmUp::PictureWarmUp()
{
    // Must come before the thread starts, since the worker looks up its pictures in the embedded
    // resources.
    init();
    const auto renderAll = [] {
        for (const auto &[path, size] : startPictures()) {
            QImage image = renderSvgImage(path, size);
            PrerenderedPictures &store = prerendered();
            // Locked only after the rendering, so a caller is held up for one insertion at most,
            // not for a drawing.
            const std::lock_guard lock(store.mutex);
            store.images.insert(keyFor(path, size), std::move(image));
        }
    };
    // Without a thread every picture is simply rendered where it is needed.
    try {
        m_thread = std::thread(renderAll);
    } catch (const std::system_error &) {
    }
}

PictureWarmUp::~PictureWarmUp()
{
    // Destroying a thread that is still joinable would end the program; it is not joinable when
    // starting it failed.
    if (m_thread.joinable())
        m_thread.join();
}

std::optional<QImage> takePrerendered(const QString &path, QSize size)
{
    PrerenderedPictures &store = prerendered();
    const std::lock_guard lock(store.mutex);
    if (store.images.isEmpty())
        return std::nullopt;
    const auto found = store.images.constFind(keyFor(path, size));
    if (found == store.images.constEnd())
        return std::nullopt;
    QImage image = *found;
    // A second request for the same path and size finds nothing.
    store.images.erase(found);
    return image;
}

} // namespace korvelin::resources
