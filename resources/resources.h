#pragma once

#include "resources/raw_data.h"

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <utility>

namespace korvelin::resources {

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
// size it is drawn at on a screen without scaling: the build draws these
// ahead (resources/CMakeLists.txt lists the same).
QList<std::pair<QString, QSize>> startPictures();

} // namespace korvelin::resources
