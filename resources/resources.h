#pragma once

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <utility>

namespace korvelin::resources {

// Registers the embedded resources. A static library's resources are dropped
// by the linker unless someone calls this; main() and every test do.
void init();

// The raw-data resources, byte for byte: the default catalogue "INIFILE"
// and the info document "INFO".
QByteArray rawData(const QString &name);

// The number of pictures in the router list's image list.
inline constexpr int kListImageCount = 23;

// Picture i (0..22) of the router list, 16 by 16.
QIcon listImage(int index);

// A button glyph by name ("activate", "exit", ...): its normal picture and,
// where there is one, the grey picture shown while the button is disabled.
QIcon glyph(const QString &name);

QPixmap logo();
QIcon applicationIcon();
QIcon wizardIcon();

// The pictures the main window shows when it first appears, each with the
// size it is drawn at on a screen without scaling.
QList<std::pair<QString, QSize>> startPictures();

} // namespace korvelin::resources
