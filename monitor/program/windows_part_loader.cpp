#include "windows_part_loader.h"

#include "windows_part.h"

#include "lang/lang.h"
#include "monitor/terminal_line.h"

#include <QString>

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

// Set by the generated windows_part_bytes.cpp.
extern "C" const char tgwatchWindowsPartStart[];
extern "C" const char tgwatchWindowsPartEnd[];

namespace tgwatch {

namespace {

using korvelin::monitor::printLine;

// The part as a file in memory that only this process sees (closed on exec,
// so no hook inherits it); -1 with errno set where it cannot be made.
int partInMemory()
{
    const int fd = ::memfd_create("tgwatch-windows", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    const char *at = tgwatchWindowsPartStart;
    while (at < tgwatchWindowsPartEnd) {
        const ssize_t written = ::write(fd, at, size_t(tgwatchWindowsPartEnd - at));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : ENOSPC;
            ::close(fd);
            errno = error;
            return -1;
        }
        at += written;
    }
    return fd;
}

// The part's entry, or nothing with the reason in `reason`.
TgwatchRunWindows loadPart(QString *reason)
{
    const int fd = partInMemory();
    if (fd < 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    // The loader maps the part; the descriptor is not needed after that.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    void *part = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ::close(fd);
    if (!part) {
        *reason = QString::fromLocal8Bit(::dlerror());
        return nullptr;
    }
    void *entry = ::dlsym(part, TGWATCH_WINDOWS_ENTRY);
    if (!entry) {
        *reason = QString::fromLocal8Bit(::dlerror());
        return nullptr;
    }
    return reinterpret_cast<TgwatchRunWindows>(entry);
}

} // namespace

int runWindowsPart(int &argc, char **argv)
{
    // Without a display QApplication would abort with Qt's own words; say
    // what to do instead.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        printLine(
            stderr,
            korvelin::LangText(QStringLiteral("tgwatch: there is no display for the monitor's windows; "
                                              "\"tgwatch watch\" runs the monitor without them."),
                               QStringLiteral("tgwatch: Für die Fenster des Monitors gibt es keine Anzeige; "
                                              "\"tgwatch watch\" führt den Monitor ohne sie aus.")));
        return 2;
    }
    QString reason;
    const TgwatchRunWindows run = loadPart(&reason);
    if (!run) {
        printLine(stderr,
                  korvelin::LangText(QStringLiteral("tgwatch: the monitor's windows cannot be loaded: %1"),
                                     QStringLiteral("tgwatch: Die Fenster des Monitors lassen sich nicht "
                                                    "laden: %1"))
                      .arg(reason));
        return 2;
    }
    return run(&argc, argv);
}

} // namespace tgwatch
