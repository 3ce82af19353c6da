#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace korvelin::resources {

// Renders an SVG picture into a transparent premultiplied ARGB32 image of
// that size. The program and the build's picture renderer both draw with it,
// so a picture drawn ahead at build time is the one the program would draw.
QImage renderSvgImage(const QString &path, QSize size);

} // namespace korvelin::resources
