#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>
#include <thread>

namespace korvelin::resources {

// Renders the pictures that the main window shows first, at the sizes a
// screen without scaling asks for, on a second thread while the window
// thread builds the windows. The pictures are taken from here when they are
// ready; a picture that is not ready, or is asked for at another size, is
// rendered where it is needed, so nothing ever waits for the warm-up.
// Needs the application object (painting does); registers the embedded
// resources first.
class PictureWarmUp {
public:
    PictureWarmUp();
    ~PictureWarmUp();
    PictureWarmUp(const PictureWarmUp &) = delete;
    PictureWarmUp &operator=(const PictureWarmUp &) = delete;

private:
    std::thread m_thread;
};

// A picture the warm-up has rendered at exactly that size, handed over once.
std::optional<QImage> takePrerendered(const QString &path, QSize size);

} // namespace korvelin::resources
