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
    // QSaveFile buffers what is written and does not look at whether its
    // buffer reached the disk: on a full disk commit() would report success
    // and rename an empty or cut temporary file over the old one. flush()
    // does report it.
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace korvelin
