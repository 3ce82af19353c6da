#pragma once

#include <QtGlobal>

// `tgwatch connect` and `disconnect` run beside a running monitor and
// record nothing themselves: they ask the monitor to poll at once (SIGUSR1),
// so that its next poll, not a second monitor, records the change.
namespace korvelin::monitor {

class MonitorEngine;

// The engine polls when the process gets SIGUSR1 (one engine a process; the
// application object must exist).
void pollWhenAsked(MonitorEngine *engine);

// Asks the monitor with that process id to poll now; false when no monitor
// of ours runs under that id (gone, or the id taken by another program).
bool askMonitorToPoll(qint64 pid);

} // namespace korvelin::monitor
