#include "platform/process.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <string_view>

namespace korvelin {

namespace {

QString g_processTableRoot = QStringLiteral("/proc");

// The process list is read once at every start; plain system calls keep it
// to a few per process (about a tenth of what the file classes need).
std::string_view baseName(std::string_view path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x))
                   == std::tolower(static_cast<unsigned char>(y));
           });
}

// A small file of the process's entry, without its trailing line end.
std::string readEntry(int procFd, const char *pid, const char *name)
{
    const std::string path = std::string(pid) + '/' + name;
    const int fd = ::openat(procFd, path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[4096];
    const ssize_t read = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (read <= 0)
        return {};
    std::string text(buffer, size_t(read));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The base name of the executable a process runs; empty when it is hidden
// (another user's process) or gone.
std::string executableBaseName(int procFd, const char *pid)
{
    char buffer[4096];
    const std::string entry = std::string(pid) + "/exe";
    const ssize_t length = ::readlinkat(procFd, entry.c_str(), buffer, sizeof buffer);
    if (length <= 0 || length >= ssize_t(sizeof buffer))
        return {};
    std::string_view target(buffer, size_t(length));
    // A replaced or removed binary still runs under its old name.
    constexpr std::string_view deleted = " (deleted)";
    if (target.ends_with(deleted))
        target.remove_suffix(deleted.size());
    return std::string(baseName(target));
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

// Wine's loaders: "wine", "wine64", "wine-preloader", "wine64-preloader"
// (and a packaging's variants of these names).
bool isWineLoader(std::string_view executable)
{
    return executable.starts_with("wine");
}

bool runsMonitor(int procFd, const char *pid, std::string_view wanted, std::string_view windowsName)
{
    const std::string executable = executableBaseName(procFd, pid);
    if (!executable.empty()) {
        if (executable == wanted)
            return true;
        // A Windows program runs in a process of Wine's loader; any other
        // executable is not the monitor, whatever it calls itself. Reading
        // its command and arguments too would triple the cost of the check,
        // which grows with every process of the user's desktop.
        if (!isWineLoader(executable))
            return false;
    }
    // The command name (cut to 15 characters by the kernel) and the first
    // argument: Wine sets both to the Windows program ("tgwatch.exe",
    // "C:\windows\tgwatch.exe") while the executable is its loader.
    const std::string command = readEntry(procFd, pid, "comm");
    if (executable.empty() && !command.empty()
        && (command == wanted || (command.size() == 15 && wanted.starts_with(command))))
        return true;
    if (equalNoCase(command, windowsName)
        || (command.size() == 15 && windowsName.size() > 15
            && equalNoCase(command, windowsName.substr(0, 15))))
        return true;
    const std::string arguments = readEntry(procFd, pid, "cmdline");
    const std::string_view first(arguments.c_str());
    return !first.empty() && equalNoCase(baseName(first), windowsName);
}

} // namespace

bool isExecutableRunning(const QString &executableName)
{
    const QByteArray wanted = QFile::encodeName(executableName);
    const std::string_view wantedView(wanted.constData(), size_t(wanted.size()));
    const QByteArray windows = wanted.endsWith(".exe") ? wanted : wanted + ".exe";
    const std::string_view windowsView(windows.constData(), size_t(windows.size()));
    const QByteArray root = QFile::encodeName(g_processTableRoot);
    const std::unique_ptr<DIR, int (*)(DIR *)> proc(::opendir(root.constData()), &::closedir);
    if (!proc)
        return false;
    const int procFd = ::dirfd(proc.get());
    const uid_t user = ::geteuid();
    while (const dirent *entry = ::readdir(proc.get())) {
        if (!isPid(entry->d_name))
            continue;
        // The entry belongs to the user the process runs as.
        struct stat owner {};
        if (::fstatat(procFd, entry->d_name, &owner, 0) != 0 || owner.st_uid != user)
            continue;
        if (runsMonitor(procFd, entry->d_name, wantedView, windowsView))
            return true;
    }
    return false;
}

ScopedProcessTableRoot::ScopedProcessTableRoot(const QString &root) : m_previous(g_processTableRoot)
{
    g_processTableRoot = root;
}

ScopedProcessTableRoot::~ScopedProcessTableRoot()
{
    g_processTableRoot = m_previous;
}

} // namespace korvelin
