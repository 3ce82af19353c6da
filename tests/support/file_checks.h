#pragma once

#include "support/test_environment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace korvelin::testing {

// What a directory holds, hidden entries too: shows a temporary file left
// behind.
inline QStringList entriesOf(const QString &directory)
{
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                     QDir::Name);
}

inline void writeExecutable(const QString &path, const QByteArray &script)
{
    TestEnvironment::writeFile(path, script);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// What tells whether a file was left alone: the same inode (it was not
// replaced), the same modification time (not written in place), the same
// bytes.
struct FileState {
    ino_t inode = 0;
    qint64 modifiedNs = -1;
    qint64 size = -1;
    QByteArray digest;

    bool operator==(const FileState &) const = default;
};

inline FileState fileState(const QString &path)
{
    FileState state;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return state;
    state.inode = info.st_ino;
    state.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    state.size = info.st_size;
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (file.open(QIODevice::ReadOnly) && hash.addData(&file))
        state.digest = hash.result();
    return state;
}

} // namespace korvelin::testing
