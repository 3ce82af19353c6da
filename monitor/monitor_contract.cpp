#include "monitor/monitor_contract.h"

#include "platform/paths.h"
#include "platform/process.h"

namespace korvelin::monitor {

namespace {

bool systemRunningCheck()
{
    return isExecutableRunning(kExecutableName);
}

ScopedRunningCheck::Check g_check = &systemRunningCheck;

} // namespace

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
