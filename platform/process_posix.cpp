#include "platform/process.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>

namespace korvelin {

namespace {

// The process list is read once at every start; plain system calls keep it
// to one or two per process (about a tenth of what the file classes need).
std::string_view baseName(std::string_view path)
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The base name of the executable a process runs, or of its command when the
// executable is hidden (another user's process; the kernel cuts the command
// name to 15 characters). Empty when neither can be read.
std::string executableBaseName(int procFd, const char *pid)
{
    char buffer[4096];
    const std::string entry = std::string(pid) + "/exe";
    const ssize_t length = ::readlinkat(procFd, entry.c_str(), buffer, sizeof buffer);
    if (length > 0 && length < ssize_t(sizeof buffer)) {
        std::string_view target(buffer, size_t(length));
        // A replaced or removed binary still runs under its old name.
        constexpr std::string_view deleted = " (deleted)";
        if (target.ends_with(deleted))
            target.remove_suffix(deleted.size());
        return std::string(baseName(target));
    }
    const std::string commPath = std::string(pid) + "/comm";
    const int comm = ::openat(procFd, commPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (comm < 0)
        return {};
    const ssize_t read = ::read(comm, buffer, sizeof buffer);
    ::close(comm);
    if (read <= 0)
        return {};
    std::string_view name(buffer, size_t(read));
    while (!name.empty() && (name.back() == '\n' || name.back() == ' '))
        name.remove_suffix(1);
    return std::string(name);
}

bool isPid(const char *name)
{
    if (*name == '\0')
        return false;
    for (const char *c = name; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    return true;
}

} // namespace

bool isExecutableRunning(const QString &executableName)
{
    const QByteArray wanted = QFile::encodeName(executableName);
    const std::string_view wantedView(wanted.constData(), size_t(wanted.size()));
    const std::unique_ptr<DIR, int (*)(DIR *)> proc(::opendir("/proc"), &::closedir);
    if (!proc)
        return false;
    const int procFd = ::dirfd(proc.get());
    while (const dirent *entry = ::readdir(proc.get())) {
        if (!isPid(entry->d_name))
            continue;
        const std::string name = executableBaseName(procFd, entry->d_name);
        if (name.empty())
            continue;
        if (name == wantedView || (name.size() == 15 && wantedView.starts_with(name)))
            return true;
    }
    return false;
}

} // namespace korvelin
