#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace korvelin {

QString executableDirectory()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

QString userStateDirectory()
{
    const QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        return QDir::homePath() + QStringLiteral("/.local/state");
    return base;
}

QString windowsDirectory()
{
    QString directory = qEnvironmentVariable("WINDIR");
    if (directory.isEmpty()) {
        // There is no Windows directory here; the monitor and this tool
        // agree on a per-user data directory instead.
        directory = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/Orvane/Windows");
        QDir().mkpath(directory);
    }
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    return directory;
}

} // namespace korvelin
