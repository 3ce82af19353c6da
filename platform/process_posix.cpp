#include "platform/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korvelin {

namespace {

QString executableBaseName(const QString &procEntry)
{
    QString target = QFileInfo(procEntry + QStringLiteral("/exe")).symLinkTarget();
    if (!target.isEmpty()) {
        // A replaced or removed binary still runs under its old name.
        target.remove(QStringLiteral(" (deleted)"));
        return QFileInfo(target).fileName();
    }
    // Another user's process hides its executable; its command name (cut to
    // 15 characters by the kernel) is still readable.
    QFile comm(procEntry + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly))
        return QString::fromLocal8Bit(comm.readAll()).trimmed();
    return {};
}

} // namespace

bool isExecutableRunning(const QString &executableName)
{
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        entry.toUInt(&isPid);
        if (!isPid)
            continue;
        const QString name = executableBaseName(proc.filePath(entry));
        if (name == executableName || (name.size() == 15 && executableName.startsWith(name)))
            return true;
    }
    return false;
}

} // namespace korvelin
