#pragma once

#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <unistd.h>

// Peak resident memory of this process so far, from /proc/self/status.
inline void reportPeakMemory(const char *who)
{
    if (qEnvironmentVariableIsEmpty("KORVELIN_REPORT_MEMORY"))
        return;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            std::fprintf(stderr, "%s peak memory: %s\n", who, line.mid(6).trimmed().constData());
    }
}

// Ends the process the moment its window is on the screen, so that a timing
// of the whole process is the time from start to window shown and nothing
// of the tear-down. Grabbing one pixel of the screen waits for the display
// server to have carried out every request sent before, the painted window
// included.
[[noreturn]] inline void endWhenOnScreen(const char *who)
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0, 0, 0, 1, 1);
    reportPeakMemory(who);
    std::fflush(stderr);
    ::_exit(0);
}
