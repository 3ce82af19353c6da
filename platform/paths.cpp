/*
 * Finds the program's directory, from an override if one is set, and joins file names onto
 * directories.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>

namespace korvelin {

namespace {

QString g_programDirectoryOverride;

} // namespace

QString joinPath(const QString &directory, const QString &fileName)
{
    if (directory.endsWith(QDir::separator()) || directory.endsWith(QLatin1Char('/')))
        return directory + fileName;
    return directory + QLatin1Char('/') + fileName;
}

QString programDirectory()
{
    // An empty override counts as none, so a guard given an empty string leaves the real directory
    // in force.
    if (!g_programDirectoryOverride.isEmpty())
        return g_programDirectoryOverride;
    // applicationDirPath() needs the application object and gives an empty string without it.
    if (!QCoreApplication::instance())
        return executableDirectory();
    return QCoreApplication::applicationDirPath();
}

ScopedProgramDirectory::ScopedProgramDirectory(const QString &directory)
    : ScopedOverride(g_programDirectoryOverride, directory)
{
}

} // namespace korvelin
