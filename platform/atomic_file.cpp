#include "platform/atomic_file.h"

#include <QFileInfo>
#include <QSaveFile>

namespace korvelin {

bool isReadOnlyFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
}

bool writeFileAtomically(const QString &path, QByteArrayView bytes)
{
    if (isReadOnlyFile(path))
        return false;
    // QSaveFile writes a sibling temporary file, copies the permissions of
    // the file it replaces, and renames it over that file on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes.data(), bytes.size()) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace korvelin
