#pragma once

#include "monitor/monitor_engine.h"

#include <QString>
#include <QStringList>

// The monitor's own commands:
//   tgwatch                    the monitor with its tray icon and status
//                              window; 1 when one runs for this user
//   tgwatch watch              the monitor without a window, until it is
//                              stopped; one line on standard output per
//                              change: time, state, address ("-"), reason
//   tgwatch status [--json]    the line's state once: from the running
//                              monitor, else (none runs, or it does not
//                              answer: stopped, gone, its status older
//                              than it promised) from one poll of its own
//   tgwatch connect|disconnect the active definition's command for the line
//   tgwatch setup              the router access, asked on the terminal
//                              (setup_command.h)
//
// Exit codes of `status`, by state: 0 online, 1 offline, 3 dialing or
// reconfiguring, 4 dialling failed or peer unreachable, 5 unknown,
// 6 router unreachable, 7 no definition active. Of `watch`: 1 when a
// monitor of this user already runs. Of `connect`/`disconnect`: 0 sent,
// 1 failed, 7 no such command. Wrong arguments: 2.
namespace tgwatch {

bool isMonitorCommand(const QString &argument);
int runMonitorCommand(const QStringList &arguments);
const char *monitorUsage();
// How the monitor polls: the engine's transport, for `watch` and the
// windowed part alike.
korvelin::monitor::MonitorEngine::Options monitorEngineOptions();

} // namespace tgwatch
