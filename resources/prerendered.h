#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace korvelin::resources {

// The picture at that resource path (":/icons/...svg") as drawn at build
// time at exactly that size, mapped from the embedded resources without a
// copy, or nullopt where none was drawn at that size.
std::optional<QImage> prerendered(const QString &path, QSize size);

} // namespace korvelin::resources
