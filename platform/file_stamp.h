#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace korvelin {

// What the file system says about a file's identity and last change. Two
// equal stamps mean "unchanged" except in one case: a program that rewrites
// the file in place, to the same size, within one tick of the file system's
// clock (a few milliseconds; whole seconds on some file systems) after the
// stamp was taken. settledAt() tells when that can no longer happen.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;  // contents last written
    std::int64_t changedNs = 0;   // contents, name or attributes last changed; no program can set it

    bool operator==(const FileStamp &) const = default;
};

// One stat of the path; nullopt when there is no file there or it cannot be
// looked at.
std::optional<FileStamp> fileStampOf(const QString &path);

// The stamp of an open file (one fstat).
std::optional<FileStamp> fileStampOf(int fd);

// The wall-clock time now, in the stamps' unit.
std::int64_t wallClockNs();

// Any change after this moment gives the file another stamp: the clock of
// the file system has moved on from its last change by more than the
// coarsest tick of the common file systems (two seconds, FAT).
inline std::int64_t settledAt(const FileStamp &stamp)
{
    constexpr std::int64_t kCoarsestTickNs = 2'000'000'000;
    return stamp.changedNs + kCoarsestTickNs;
}

} // namespace korvelin
