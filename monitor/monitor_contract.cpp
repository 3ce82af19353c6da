/*
 * Finds the version that follows the build mark in an executable's bytes, and answers whether the
 * monitor runs through a function pointer that a guard can swap.
 */
#include "monitor/monitor_contract.h"

#include "platform/paths.h"
#include "platform/process.h"

#include <cctype>

namespace korvelin::monitor {

namespace {

bool systemRunningCheck()
{
    return isExecutableRunning(kExecutableName);
}

ScopedRunningCheck::Check g_check = &systemRunningCheck;

} // namespace

std::optional<QList<int>> monitorBuildVersion(const QByteArray &executable)
{
    const QByteArray mark = QByteArray(kMonitorBuildMark) + ' ';
    const qsizetype at = executable.indexOf(mark);
    if (at < 0)
        return std::nullopt;
    // Digits and dots up to the first other byte (the string's end).
    qsizetype end = at + mark.size();
    // The 64 counts from the start of the mark: mark and blank take 23 bytes, so at most 41 are
    // left for the version. The cast keeps bytes above 127 from reaching isdigit as negative
    // values.
    while (end < executable.size() && end - at < 64
           && (std::isdigit(static_cast<unsigned char>(executable.at(end))) || executable.at(end) == '.'))
        ++end;
    QList<int> version;
    // "1.4.2" gives {1, 4, 2}. An empty part, as in "1..2" or with nothing after the mark, is no
    // number and gives nullopt.
    for (const QByteArray &part : executable.mid(at + mark.size(), end - at - mark.size()).split('.')) {
        bool isNumber = false;
        version.append(part.toInt(&isNumber));
        if (!isNumber)
            return std::nullopt;
    }
    return version;
}

QString executablePath()
{
    return joinPath(windowsDirectory(), kExecutableName);
}

bool isRunning()
{
    return g_check();
}

ScopedRunningCheck::ScopedRunningCheck(Check check) : ScopedOverride(g_check, check)
{
}

} // namespace korvelin::monitor
