#pragma once

#include <QString>

namespace korvelin {

// Whether a process of the current machine runs the executable of that file
// name (compared with the executable's base name, case-sensitively as the
// file system does).
bool isExecutableRunning(const QString &executableName);

} // namespace korvelin
