#include "platform/atomic_file.h"

#include "platform/descriptor.h"
#include "platform/file_io.h"
#include "platform/undo_copy.h"
#include "platform/whole_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <linux/falloc.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvelin {

namespace {

const QString kSiblingMark = QStringLiteral(".korvelin-");
const QString kSiblingEnd = QStringLiteral(".tmp");

// A sibling older than this whose writer cannot be told apart from a
// running process (another pid namespace, a reused pid) is stale too.
constexpr time_t kStaleAfterSeconds = 60;

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// The bytes are on the disk and the file holds exactly them.
bool syncedAndChecked(int fd, qsizetype size)
{
    if (::fdatasync(fd) != 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size == off_t(size))
        return true;
    errno = EIO;
    return false;
}

qint64 modifiedMs(const struct stat &info)
{
    return qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

// Makes the new file's modification time later than the old one's, in
// whole milliseconds: two writes within the same millisecond that leave the
// same size would otherwise look unchanged to a reader that caches a file by
// size and time (QSettings does).
void makeLaterThan(int fd, const struct stat &old)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0 || modifiedMs(info) > modifiedMs(old))
        return;
    const qint64 later = modifiedMs(old) + 1;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(later / 1000);
    times[1].tv_nsec = long((later % 1000) * 1000000);
    ::futimens(fd, times);
}

bool writerIsGone(const QString &siblingName, const QString &target)
{
    // "<target>.korvelin-<pid>-<random>.tmp"
    const QString middle = siblingName.mid(target.size() + kSiblingMark.size());
    bool isNumber = false;
    const qint64 pid = middle.left(middle.indexOf(QLatin1Char('-'))).toLongLong(&isNumber);
    if (!isNumber || pid <= 0)
        return true;
    if (pid == qint64(::getpid()))
        return true; // this process writes one file at a time
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Removes the siblings of earlier writes of this file whose writer was
// killed before it could rename or remove them. A writer holds a lock on its
// sibling until it is done with it, so a locked one is never touched.
void removeStaleSiblings(const QString &directory, const QString &target)
{
    // The names are compared as they are, without a wildcard filter: that
    // would build and compile a regular expression at every start, only to
    // let through names that the exact comparison then drops.
    QDirIterator entries(directory, QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        const QString entry = entries.nextFileInfo().fileName();
        if (!isWriteSiblingOf(entry, target))
            continue;
        const QByteArray path = encoded(QDir(directory).filePath(entry));
        const Descriptor fd(::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        if (!fd.valid() || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        struct stat info {};
        const bool old =
            ::fstat(fd.get(), &info) == 0 && info.st_mtim.tv_sec + kStaleAfterSeconds < ::time(nullptr);
        if (old || writerIsGone(entry, target))
            ::unlink(path.constData());
    }
}

// Creates a new sibling with the given mode (less the umask), locked for
// as long as it is open. -1 (and errno) when it cannot be made.
int createSibling(const QString &directory, const QString &target, mode_t mode, QString &siblingPath)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = target + kSiblingMark + QString::number(::getpid()) + QLatin1Char('-')
            + QString::number(QRandomGenerator::global()->generate(), 36) + kSiblingEnd;
        siblingPath = QDir(directory).filePath(name);
        const int fd = ::open(encoded(siblingPath).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Rewrites the file itself: for a file that may be written in a directory
// that may not. Room for the new bytes is reserved before the first byte
// changes, so a full disk fails with the old contents intact; the old bytes
// are kept as an undo copy first (undo_copy.h), so that a kill at any point
// leaves a file that reads as all old or all new. Where no undo copy can be
// kept the file is not touched.
bool writeInPlace(const QString &path, QByteArrayView bytes, const struct stat &old, FileAccess access)
{
    undo_copy::settle(path);
    Descriptor fd(::open(encoded(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid())
        return false;
    struct stat now {};
    if (::fstat(fd.get(), &now) != 0)
        return false;
    const std::optional<QByteArray> oldBytes = readWholeFile(fd.get());
    if (!oldBytes) {
        errno = EIO;
        return false;
    }
    // Reserved beyond the end without moving it: a kill before the new
    // bytes are written must not leave the old file longer.
    if (off_t(bytes.size()) > now.st_size
        && ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0 && errno != EOPNOTSUPP
        && errno != ENOSYS)
        return false;
    std::optional<undo_copy::Keeper> undo = undo_copy::keep(path, *oldBytes, now.st_dev, now.st_ino);
    if (!undo)
        return false;
    // A failure after the first byte changed puts the old bytes back; where
    // even that fails, the undo copy stays for the next reader.
    const auto putBack = [&] {
        const ErrnoKept kept;
        if (writeAllAt(fd.get(), *oldBytes, 0) && ::ftruncate(fd.get(), off_t(oldBytes->size())) == 0
            && ::fdatasync(fd.get()) == 0)
            undo->discard();
        return false;
    };
    if (!writeAllAt(fd.get(), bytes, 0) || ::ftruncate(fd.get(), off_t(bytes.size())) != 0)
        return putBack();
    if (access == FileAccess::OwnerOnly)
        ::fchmod(fd.get(), 0600);
    makeLaterThan(fd.get(), old);
    if (!syncedAndChecked(fd.get(), bytes.size()) || !undo->drop())
        return putBack();
    return fd.close();
}

} // namespace

bool isReadOnlyFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !(info.permissions() & QFileDevice::WriteOwner);
}

bool isWriteSiblingOf(const QString &fileName, const QString &target)
{
    return fileName.size() > target.size() + kSiblingMark.size() + kSiblingEnd.size()
        && fileName.startsWith(target + kSiblingMark) && fileName.endsWith(kSiblingEnd);
}

void tidyUnfinishedWrites(const QStringList &paths)
{
    undo_copy::settleAll();
    for (const QString &path : paths) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        const QFileInfo info(canonical.isEmpty() ? path : canonical);
        removeStaleSiblings(info.absolutePath(), info.fileName());
    }
}

bool writeFileAtomically(const QString &path, QByteArrayView bytes, FileAccess access)
{
    // A symbolic link stays a link: the file it points to is replaced.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString target = canonical.isEmpty() ? path : canonical;
    const QFileInfo targetInfo(target);
    const QString directory = targetInfo.absolutePath();
    const QString name = targetInfo.fileName();

    struct stat oldInfo {};
    const bool exists = ::stat(encoded(target).constData(), &oldInfo) == 0;
    if (!exists && errno != ENOENT)
        return false;
    if (exists && (!S_ISREG(oldInfo.st_mode) || !(oldInfo.st_mode & S_IWUSR))) {
        errno = S_ISREG(oldInfo.st_mode) ? EACCES : EISDIR;
        return false;
    }

    removeStaleSiblings(directory, name);

    // The sibling is the owner's alone until it has the final mode; only a
    // new file that anyone may read starts out with what the umask leaves.
    const bool keepsUsualMode = !exists && access == FileAccess::AsUsual;
    QString siblingPath;
    Descriptor fd(createSibling(directory, name, keepsUsualMode ? 0666 : 0600, siblingPath));
    if (!fd.valid()) {
        const bool directoryRefused = errno == EACCES || errno == EPERM;
        if (directoryRefused && exists && ::access(encoded(target).constData(), W_OK) == 0)
            return writeInPlace(target, bytes, oldInfo, access);
        return false;
    }
    const QByteArray sibling = encoded(siblingPath);
    const auto fail = [&] {
        const ErrnoKept kept;
        ::unlink(sibling.constData());
        return false;
    };

    if (!writeAllAt(fd.get(), bytes, 0))
        return fail();
    if (exists && ::fchown(fd.get(), oldInfo.st_uid, oldInfo.st_gid) != 0) {
        // Not allowed to give the file away: keep at least its group when
        // this process belongs to it; else it becomes this process's own.
        ::fchown(fd.get(), uid_t(-1), oldInfo.st_gid);
    }
    if (!keepsUsualMode) {
        const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : oldInfo.st_mode & 07777;
        if (::fchmod(fd.get(), mode) != 0)
            return fail();
    }
    if (exists)
        makeLaterThan(fd.get(), oldInfo);
    if (!syncedAndChecked(fd.get(), bytes.size()) || !fd.close())
        return fail();
    if (::rename(sibling.constData(), encoded(target).constData()) != 0)
        return fail();
    syncDirectory(directory);
    return true;
}

} // namespace korvelin
