#pragma once

#include "support/test_environment.h"

#include <QDir>
#include <QFile>

#include <sched.h>
#include <sys/mount.h>

namespace korvelin::testing {

// A small tmpfs mounted over a directory for the lifetime of the object, in
// a mount namespace of the test's own thread (and of the processes it
// starts), so nothing outside the test sees it. Needs the right to mount;
// tests skip without it.
class SmallFileSystem {
public:
    static constexpr qint64 kSize = 64 * 1024;
    static constexpr qint64 kPage = 4096;

    explicit SmallFileSystem(qint64 size = kSize) : m_size(size) {}
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;
    ~SmallFileSystem()
    {
        if (!m_directory.isEmpty())
            ::umount2(QFile::encodeName(m_directory).constData(), MNT_DETACH);
    }

    // False when this process may not mount.
    bool mountOver(const QString &directory, const char *mode = "0755")
    {
        if (!privateMounts())
            return false;
        const QByteArray options = "size=" + QByteArray::number(m_size) + ",mode=" + mode;
        if (::mount("tmpfs", QFile::encodeName(directory).constData(), "tmpfs", 0, options.constData()) != 0)
            return false;
        m_directory = directory;
        return true;
    }

    // Makes the mounted file system read-only.
    bool makeReadOnly()
    {
        return ::mount(nullptr, QFile::encodeName(m_directory).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                       nullptr)
            == 0;
    }

    // Fills the file system, leaving `pages` whole pages free.
    void fill(qint64 pages)
    {
        const QString reserve = QDir(m_directory).filePath(QStringLiteral("reserve"));
        if (pages > 0)
            TestEnvironment::writeFile(reserve, QByteArray(pages * kPage, 'r'));
        QFile filler(QDir(m_directory).filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            qFatal("cannot create the filler");
        const QByteArray block(kPage, 'f');
        while (filler.write(block) == block.size()) {}
        filler.close();
        if (pages > 0)
            QFile::remove(reserve);
    }

private:
    static bool privateMounts()
    {
        // Only this thread (the one that runs the tests and starts the
        // children) enters the namespace.
        static const bool entered =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return entered;
    }

    qint64 m_size;
    QString m_directory;
};

} // namespace korvelin::testing
