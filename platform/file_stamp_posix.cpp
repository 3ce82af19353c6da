/*
 * Reads a file's identity, size and times with stat or fstat and packs them into a FileStamp. The
 * wall clock goes through the same conversion to nanoseconds, so it compares directly with the
 * stamp's times.
 */
#include "platform/file_stamp.h"

#include <QFile>

#include <sys/stat.h>
#include <time.h>

namespace korvelin {

namespace {

std::int64_t nanoseconds(const timespec &time)
{
    return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileStamp stampOf(const struct stat &info)
{
    // The values are matched by position and must follow the field order of FileStamp; swapped
    // times would still compile.
    return FileStamp{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino),
                     std::int64_t(info.st_size), nanoseconds(info.st_mtim),
                     nanoseconds(info.st_ctim)};
}

} // namespace

std::optional<FileStamp> fileStampOf(const QString &path)
{
    struct stat info {};
    // stat follows symbolic links, so the stamp describes the link's target.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

std::optional<FileStamp> fileStampOf(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

std::int64_t wallClockNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

} // namespace korvelin
