#pragma once

#include <QString>

namespace korvelin {

// Opens a document or a web address with the user's program for it (the
// shell's "open" verb). False when no program could be started for it (on
// Linux: no xdg-open, or it could not run), so the caller can tell the user.
class Shell {
public:
    virtual ~Shell() = default;
    virtual bool open(const QString &documentOrUrl) = 0;
};

// The shell in use: the one installed last, else one that opens nothing (a
// process without windows has nowhere to show a document).
Shell &shell();

// Makes this the shell in use for the rest of the process. The program
// installs the desktop's shell once QApplication exists.
void installShell(Shell &implementation);

// Replaces the shell for the guard's lifetime (tests never start a browser).
class ScopedShell {
public:
    explicit ScopedShell(Shell &replacement);
    ~ScopedShell();
    ScopedShell(const ScopedShell &) = delete;
    ScopedShell &operator=(const ScopedShell &) = delete;

private:
    Shell *m_previous;
};

} // namespace korvelin
