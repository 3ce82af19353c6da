#include "platform/undo_copy.h"

#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/whole_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace korvelin::undo_copy {

namespace {

const QByteArray kMagic = QByteArrayLiteral("KORVELIN-UNDO 1\n");
const QString kCopyEnd = QStringLiteral(".undo");
const QString kPartEnd = QStringLiteral(".part");

// A reader waits this long for a running rewrite before it reads anyway.
constexpr int kWaitForWriterMs = 5000;

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

QString baseName(std::uint64_t device, std::uint64_t inode)
{
    return QString::number(device) + QLatin1Char('-') + QString::number(inode);
}

bool lockWaiting(int fd)
{
    for (int waited = 0; waited < kWaitForWriterMs; waited += 10) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const struct timespec tenMs {
            0, 10'000'000
        };
        ::nanosleep(&tenMs, nullptr);
    }
    return false;
}

struct Copy {
    QByteArray path;
    QByteArray bytes;
};

// The copy's path and old bytes; nothing when it is not a whole copy.
std::optional<Copy> parse(const QByteArray &contents)
{
    if (!contents.startsWith(kMagic))
        return std::nullopt;
    qsizetype at = kMagic.size();
    QByteArray fields[3];
    for (QByteArray &field : fields) {
        const qsizetype end = contents.indexOf('\n', at);
        if (end < 0)
            return std::nullopt;
        field = contents.mid(at, end - at);
        at = end + 1;
    }
    bool isNumber = false;
    const qsizetype size = fields[1].toLongLong(&isNumber);
    if (!isNumber || size != contents.size() - at)
        return std::nullopt;
    Copy copy{fields[0], contents.mid(at)};
    if (QCryptographicHash::hash(copy.bytes, QCryptographicHash::Sha256).toHex() != fields[2])
        return std::nullopt;
    return copy;
}

// Puts the old bytes back into the file (which must still be the one the
// copy belongs to) and removes the copy; the copy's lock is held.
void restore(const QString &copyPath, int copyFd, const QString &filePath, std::uint64_t device,
             std::uint64_t inode)
{
    struct stat copyInfo {};
    // Settled by someone else while this one waited.
    if (::fstat(copyFd, &copyInfo) != 0 || copyInfo.st_nlink == 0)
        return;
    ::lseek(copyFd, 0, SEEK_SET);
    const std::optional<QByteArray> contents = readWholeFile(copyFd);
    const std::optional<Copy> copy = contents ? parse(*contents) : std::nullopt;
    if (!copy) {
        ::unlink(encoded(copyPath).constData());
        return;
    }
    const Descriptor file(::open(encoded(filePath).constData(), O_WRONLY | O_CLOEXEC));
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0 || std::uint64_t(info.st_dev) != device
        || std::uint64_t(info.st_ino) != inode)
        return;
    // Left as it is when this fails: the next reader tries again.
    if (!writeAllAt(file.get(), copy->bytes, 0) || ::ftruncate(file.get(), off_t(copy->bytes.size())) != 0
        || ::fdatasync(file.get()) != 0)
        return;
    ::unlink(encoded(copyPath).constData());
    syncDirectory(directory());
}

} // namespace

QString directory()
{
    return userStateDirectory() + QStringLiteral("/Orvane/undo");
}

bool Keeper::drop()
{
    if (::unlink(encoded(m_path).constData()) != 0)
        return false;
    syncDirectory(directory());
    m_fd.close();
    return true;
}

void Keeper::discard()
{
    const ErrnoKept kept;
    ::unlink(encoded(m_path).constData());
    m_fd.close();
}

std::optional<Keeper> keep(const QString &path, QByteArrayView oldBytes, std::uint64_t device,
                           std::uint64_t inode)
{
    const QString dir = directory();
    if (!QDir().mkpath(dir))
        return std::nullopt;
    ::chmod(encoded(dir).constData(), 0700);
    const QString name = baseName(device, inode);
    const QString part =
        QDir(dir).filePath(name + QLatin1Char('.') + QString::number(::getpid()) + QLatin1Char('-')
                           + QString::number(QRandomGenerator::global()->generate(), 36) + kPartEnd);
    Descriptor fd(
        ::open(encoded(part).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.valid())
        return std::nullopt;
    const auto fail = [&part] {
        const ErrnoKept kept;
        ::unlink(encoded(part).constData());
        return std::nullopt;
    };
    // Held from before the copy gets its name until the rewrite is done: a
    // reader never takes a running rewrite for a cut-short one.
    if (::flock(fd.get(), LOCK_EX) != 0)
        return fail();
    const QByteArray header = kMagic + encoded(path) + '\n' + QByteArray::number(oldBytes.size()) + '\n'
        + QCryptographicHash::hash(oldBytes, QCryptographicHash::Sha256).toHex() + '\n';
    if (!writeAllAt(fd.get(), header, 0) || !writeAllAt(fd.get(), oldBytes, off_t(header.size()))
        || ::fdatasync(fd.get()) != 0)
        return fail();
    // link, not rename: a copy that is there already belongs to a rewrite
    // that runs, or to one that was cut short and not yet settled.
    const QString copyPath = QDir(dir).filePath(name + kCopyEnd);
    if (::link(encoded(part).constData(), encoded(copyPath).constData()) != 0) {
        if (errno == EEXIST)
            errno = EBUSY;
        return fail();
    }
    ::unlink(encoded(part).constData());
    syncDirectory(dir);
    return Keeper(std::move(fd), copyPath);
}

void settle(const QString &path)
{
    struct stat info {};
    if (::stat(encoded(path).constData(), &info) != 0)
        return;
    const QString copyPath = QDir(directory()).filePath(baseName(info.st_dev, info.st_ino) + kCopyEnd);
    const Descriptor fd(::open(encoded(copyPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid())
        return;
    const ErrnoKept kept;
    if (!lockWaiting(fd.get()))
        return;
    restore(copyPath, fd.get(), path, info.st_dev, info.st_ino);
}

namespace {

// The names in a directory, every kind but directories. Read with readdir:
// the monitor settles the copies at every start, and Qt's directory listing
// would stay mapped in it for that alone.
QStringList entriesOf(const QString &path)
{
    QStringList names;
    DIR *listing = ::opendir(encoded(path).constData());
    if (!listing)
        return names;
    while (const dirent *entry = ::readdir(listing)) {
        if (entry->d_type == DT_DIR)
            continue;
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        names.append(QFile::decodeName(name.toByteArray()));
    }
    ::closedir(listing);
    return names;
}

} // namespace

void settleAll()
{
    const QDir dir(directory());
    for (const QString &entry : entriesOf(dir.path())) {
        const QString entryPath = dir.filePath(entry);
        const Descriptor fd(
            ::open(encoded(entryPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        // A locked one belongs to a rewrite that runs now.
        if (!fd.valid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        if (entry.endsWith(kPartEnd)) {
            ::unlink(encoded(entryPath).constData());
            continue;
        }
        if (!entry.endsWith(kCopyEnd))
            continue;
        const std::optional<QByteArray> contents = readWholeFile(fd.get());
        const std::optional<Copy> copy = contents ? parse(*contents) : std::nullopt;
        struct stat info {};
        const QString filePath = copy ? QFile::decodeName(copy->path) : QString();
        if (!copy || ::stat(copy->path.constData(), &info) != 0
            || entry != baseName(info.st_dev, info.st_ino) + kCopyEnd) {
            // Its file is gone or was replaced since: nothing to put back.
            ::unlink(encoded(entryPath).constData());
            continue;
        }
        restore(entryPath, fd.get(), filePath, info.st_dev, info.st_ino);
    }
}

} // namespace korvelin::undo_copy
