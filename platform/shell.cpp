#include "platform/shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace korvelin {

namespace {

class DesktopShell : public Shell {
public:
    bool open(const QString &documentOrUrl) override
    {
        // A path on disk opens as a document, anything else as an address.
        const QUrl url = QFileInfo::exists(documentOrUrl)
                             ? QUrl::fromLocalFile(documentOrUrl)
                             : QUrl(documentOrUrl, QUrl::TolerantMode);
        return QDesktopServices::openUrl(url);
    }
};

Shell *g_current = nullptr;

} // namespace

Shell &shell()
{
    if (!g_current) {
        static DesktopShell desktopShell;
        g_current = &desktopShell;
    }
    return *g_current;
}

ScopedShell::ScopedShell(Shell &replacement) : m_previous(g_current)
{
    g_current = &replacement;
}

ScopedShell::~ScopedShell()
{
    g_current = m_previous;
}

} // namespace korvelin
