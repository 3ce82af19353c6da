#include "platform/whole_file.h"

#include <cerrno>
#include <cstdint>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvelin {

namespace {

constexpr qsizetype kLargePage = 2 * 1024 * 1024;
constexpr qsizetype kChunk = 64 * 1024;

// Only the whole large pages inside the buffer can be backed by them.
void preferLargePages(char *data, qsizetype size)
{
#ifdef MADV_HUGEPAGE
    const auto begin =
        (reinterpret_cast<std::uintptr_t>(data) + kLargePage - 1) & ~std::uintptr_t(kLargePage - 1);
    const auto end =
        (reinterpret_cast<std::uintptr_t>(data) + std::uintptr_t(size)) & ~std::uintptr_t(kLargePage - 1);
    if (end > begin)
        (void)::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

} // namespace

std::optional<QByteArray> readWholeFile(int fd)
{
    struct stat info {};
    const qsizetype expected = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? qsizetype(info.st_size) : 0;
    // One byte more than the size, so that the end is seen without growing.
    QByteArray bytes(expected + 1, Qt::Uninitialized);
    if (expected >= 2 * kLargePage)
        preferLargePages(bytes.data(), bytes.size());
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() + std::max(kChunk, bytes.size() / 2));
        const ssize_t count = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        filled += count;
    }
    bytes.truncate(filled);
    return bytes;
}

} // namespace korvelin
