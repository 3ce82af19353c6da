#include "platform/desktop_shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace korvelin {

bool DesktopShell::open(const QString &documentOrUrl)
{
    // A path on disk opens as a document, anything else as an address.
    const QUrl url = QFileInfo::exists(documentOrUrl)
                         ? QUrl::fromLocalFile(documentOrUrl)
                         : QUrl(documentOrUrl, QUrl::TolerantMode);
    return QDesktopServices::openUrl(url);
}

} // namespace korvelin
