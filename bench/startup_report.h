#pragma once

#include <QFile>
#include <cstdio>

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
