#include "platform/child_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace korvelin {

namespace {

constexpr int kWaitStepMs = 50;
// How long a program that is asked to terminate may take before it is
// killed. Short: the user has just closed the window that waited for it.
constexpr int kTerminateGraceMs = 500;

QString systemErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// A descriptor that becomes readable when the process ends, so that a test
// returns as soon as it ends instead of after a full step. -1 where the
// kernel has none; the step is then slept through.
int openProcessDescriptor(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    Q_UNUSED(pid);
    return -1;
#endif
}

enum class ChildState { Running, Ended, Lost };

// Waits up to `ms` for the process to end; an ended process is collected
// and its exit code, when it ended by itself, goes to *exitCode.
ChildState waitFor(pid_t pid, int processDescriptor, int ms, int *exitCode = nullptr)
{
    if (processDescriptor >= 0) {
        pollfd fd{processDescriptor, POLLIN, 0};
        ::poll(&fd, 1, ms);
    } else {
        ::usleep(useconds_t(ms) * 1000);
    }
    int status = 0;
    const pid_t result = ::waitpid(pid, &status, WNOHANG);
    if (result == pid) {
        if (exitCode && WIFEXITED(status))
            *exitCode = WEXITSTATUS(status);
        return ChildState::Ended;
    }
    if (result == 0 || (result < 0 && errno == EINTR))
        return ChildState::Running;
    // ECHILD: collected elsewhere (SIGCHLD ignored, another reaper); there
    // is nothing left to wait for.
    return ChildState::Lost;
}

// The program leads a process group of its own (see runAndWait), so a
// signal to the group also reaches what it started: a shell script's
// commands, a helper it forked.
bool groupRemains(pid_t leader)
{
    return ::kill(-leader, 0) == 0 || errno == EPERM;
}

// Ends a program nobody waits for any more: first asks it (and its group)
// to terminate, kills what is left after the grace, and collects the
// program so that no zombie stays behind.
void stopChild(pid_t pid, int processDescriptor)
{
    ::kill(-pid, SIGTERM);
    const QDeadlineTimer grace(kTerminateGraceMs);
    bool collected = false;
    while (!grace.hasExpired()) {
        const int step = int(qBound(qint64(1), grace.remainingTime(), qint64(kWaitStepMs)));
        if (!collected) {
            collected = waitFor(pid, processDescriptor, step) != ChildState::Running;
        } else {
            if (!groupRemains(pid))
                return;
            ::usleep(useconds_t(qMin(step, 10)) * 1000);
        }
    }
    ::kill(-pid, SIGKILL);
    if (!collected) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
}

} // namespace

ChildRun runAndWait(const QString &program, const QStringList &arguments, const StopWaiting &stopWaiting)
{
    // posix_spawn reports a failed exec (missing file, no permission) as its
    // own result, which gives the system's text for it.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &bytes : storage)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    // A process group of its own, so that stopping the program also stops
    // whatever it started. (A Ctrl-C in the terminal that started this tool
    // then no longer reaches the program; it finishes on its own.)
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, argv.front(), nullptr, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return ChildRun{false, systemErrorText(error), false, -1, error};

    // Everything about this child lives on this stack frame, so a second run
    // started from the message handling below has nothing to trample on.
    const int processDescriptor = openProcessDescriptor(pid);
    ChildRun run{true, QString()};
    while (waitFor(pid, processDescriptor, kWaitStepMs, &run.exitCode) == ChildState::Running) {
        QCoreApplication::processEvents();
        if (stopWaiting && stopWaiting()) {
            stopChild(pid, processDescriptor);
            run.stopped = true;
            break;
        }
    }
    if (processDescriptor >= 0)
        ::close(processDescriptor);
    return run;
}

} // namespace korvelin
