#include "platform/child_process.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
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

// Waits up to one step for the process to end.
ChildState waitOneStep(pid_t pid, int processDescriptor)
{
    if (processDescriptor >= 0) {
        pollfd fd{processDescriptor, POLLIN, 0};
        ::poll(&fd, 1, kWaitStepMs);
    } else {
        ::usleep(kWaitStepMs * 1000);
    }
    int status = 0;
    const pid_t result = ::waitpid(pid, &status, WNOHANG);
    if (result == pid)
        return ChildState::Ended;
    if (result == 0 || (result < 0 && errno == EINTR))
        return ChildState::Running;
    // ECHILD: collected elsewhere (SIGCHLD ignored, another reaper); there
    // is nothing left to wait for.
    return ChildState::Lost;
}

} // namespace

ChildRun runAndWait(const QString &program, const QStringList &arguments)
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

    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, argv.front(), nullptr, nullptr, argv.data(), environ);
    if (error != 0)
        return ChildRun{false, systemErrorText(error)};

    // Everything about this child lives on this stack frame, so a second run
    // started from the message handling below has nothing to trample on.
    const int processDescriptor = openProcessDescriptor(pid);
    while (waitOneStep(pid, processDescriptor) == ChildState::Running)
        QCoreApplication::processEvents();
    if (processDescriptor >= 0)
        ::close(processDescriptor);
    return ChildRun{true, QString()};
}

} // namespace korvelin
