/*
 * Keeps one process-wide pointer to the shell in use; installing and the guard only swap it and
 * own nothing, so an implementation must outlive its use.
 */
#include "platform/shell.h"

namespace korvelin {

namespace {

class NoShell : public Shell {
public:
    bool open(const QString &documentOrUrl) override
    {
        qWarning("Nothing here opens %s", qUtf8Printable(documentOrUrl));
        return false;
    }
};

Shell *g_current = nullptr;

} // namespace

Shell &shell()
{
    if (!g_current) {
        static NoShell noShell;
        g_current = &noShell;
    }
    return *g_current;
}

void installShell(Shell &implementation)
{
    g_current = &implementation;
}

ScopedShell::ScopedShell(Shell &replacement) : m_previous(g_current)
{
    g_current = &replacement;
}

ScopedShell::~ScopedShell()
{
    // May be null again; the next shell() call then picks the fallback.
    g_current = m_previous;
}

} // namespace korvelin
