#pragma once

#include <QString>

namespace korvelin {

// Whether a process of the current user runs the executable of that file
// name: compared with the executable's base name (case-sensitively, as the
// file system does), or, for a Windows program under Wine, whose process
// runs the Wine loader, with the Windows name (name + ".exe", without
// regard to case) of its command. Processes of other users never count: a
// monitor watches the line for its own user only.
bool isExecutableRunning(const QString &executableName);

// Reads the process table from another directory for the guard's lifetime
// (tests build a table of their own instead of depending on what runs on
// the machine).
class ScopedProcessTableRoot {
public:
    explicit ScopedProcessTableRoot(const QString &root);
    ~ScopedProcessTableRoot();
    ScopedProcessTableRoot(const ScopedProcessTableRoot &) = delete;
    ScopedProcessTableRoot &operator=(const ScopedProcessTableRoot &) = delete;

private:
    QString m_previous;
};

} // namespace korvelin
