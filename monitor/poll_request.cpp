#include "monitor/poll_request.h"

#include "monitor/monitor_contract.h"
#include "monitor/monitor_engine.h"
#include "platform/signal_events.h"

#include <QFile>
#include <QPointer>

#include <csignal>
#include <unistd.h>

namespace korvelin::monitor {

void pollWhenAsked(MonitorEngine *engine)
{
    onSignals({SIGUSR1}, [guarded = QPointer<MonitorEngine>(engine)] {
        if (guarded)
            guarded->pollNow();
    });
}

bool askMonitorToPoll(qint64 pid)
{
    if (pid <= 0)
        return false;
    // The id may have gone to another program since: only ours is asked
    // (SIGUSR1 ends a program that does not expect it).
    QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!name.open(QIODevice::ReadOnly) || name.readAll().trimmed() != kExecutableName.toLocal8Bit().left(15))
        return false;
    return ::kill(pid_t(pid), SIGUSR1) == 0;
}

} // namespace korvelin::monitor
