#pragma once

#include "platform/scoped_override.h"

#include <QString>

namespace korvelin {

// Joins a directory and a file name with exactly one separator: one is added
// only when the directory does not already end with one.
QString joinPath(const QString &directory, const QString &fileName);

// The directory of the running executable; Routers.ini and Routers.txt lie
// there. Also known before the application object exists.
QString programDirectory();

// The running executable's directory as the system tells it, without the
// application object.
QString executableDirectory();

// Where the monitor's executable, profile and captures lie: on Windows the
// system's Windows directory; elsewhere $WINDIR when it is set, else a
// per-user data directory (created on first use). Always ends with a
// separator, as the monitor contract wants.
QString windowsDirectory();

// The user's directory for state that programs keep between runs:
// $XDG_STATE_HOME when it is an absolute path, else ~/.local/state.
QString userStateDirectory();

// Points programDirectory() somewhere else for the guard's lifetime (tests).
class ScopedProgramDirectory : public ScopedOverride<QString> {
public:
    explicit ScopedProgramDirectory(const QString &directory);
};

} // namespace korvelin
