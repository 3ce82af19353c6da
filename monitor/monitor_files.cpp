/*
 * Builds the path of each monitor file from one of two base directories. Asking for a path also
 * creates its directory, so these calls touch the disk.
 */
#include "monitor/monitor_files.h"

#include "platform/paths.h"

#include <QDir>

#include <sys/stat.h>

namespace korvelin::monitor {

namespace {

QString ensured(const QString &directory)
{
    // Makes missing parents too. The mode is set on each call, so a directory that already existed
    // is narrowed as well.
    QDir().mkpath(directory);
    ::chmod(QFile::encodeName(directory).constData(), 0700);
    return directory;
}

} // namespace

QString stateDirectory()
{
    return ensured(userStateDirectory() + QStringLiteral("/tgwatch"));
}

QString runtimeDirectory()
{
    const QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The XDG rules ask for an absolute path; a relative one would depend on where the monitor was
    // started.
    if (base.isEmpty() || !QDir::isAbsolutePath(base) || !QFileInfo(base).isDir())
        return stateDirectory();
    return ensured(base + QStringLiteral("/tgwatch"));
}

QString historyPath()
{
    return joinPath(stateDirectory(), QStringLiteral("history.log"));
}

QString hookLogPath()
{
    return joinPath(stateDirectory(), QStringLiteral("hook.log"));
}

QString statusPath()
{
    return joinPath(runtimeDirectory(), QStringLiteral("status"));
}

QString lockPath()
{
    return joinPath(runtimeDirectory(), QStringLiteral("tgwatch.lock"));
}

QString windowSocketPath()
{
    return joinPath(runtimeDirectory(), QStringLiteral("window"));
}

} // namespace korvelin::monitor
