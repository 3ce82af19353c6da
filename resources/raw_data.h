#pragma once

#include <QByteArray>
#include <QString>

namespace korvelin::resources {

// Registers the embedded resources. A static library's resources are dropped
// by the linker unless someone calls this; main() and every test do.
void init();

// The raw-data resources, byte for byte: the default catalogue "INIFILE"
// and the info document "INFO".
QByteArray rawData(const QString &name);

} // namespace korvelin::resources
