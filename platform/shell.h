#pragma once

#include "platform/scoped_override.h"

#include <QString>

namespace korvelin {

// Opens a document or a web address with the user's program for it (the
// shell's "open" verb). The result is not examined: a failure shows nothing.
class Shell {
public:
    virtual ~Shell() = default;
    virtual void open(const QString &documentOrUrl) = 0;
};

// The shell in use: the one installed last, else one that opens nothing (a
// process without windows has nowhere to show a document).
Shell &shell();

// Makes this the shell in use for the rest of the process. The program
// installs the desktop's shell once QApplication exists.
void installShell(Shell &implementation);

// Replaces the shell for the guard's lifetime (tests never start a browser).
class ScopedShell : public ScopedOverride<Shell *> {
public:
    explicit ScopedShell(Shell &replacement);
};

} // namespace korvelin
