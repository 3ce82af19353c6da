#include "monitor/poll_request.h"

#include "monitor/monitor_contract.h"
#include "monitor/monitor_engine.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace korvelin::monitor {

namespace {

int g_pipe[2] = {-1, -1};
QPointer<MonitorEngine> g_engine;

void onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void pollWhenAsked(MonitorEngine *engine)
{
    g_engine = engine;
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, []() {
        char bytes[16];
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {}
        if (g_engine)
            g_engine->pollNow();
    });
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, nullptr);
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
