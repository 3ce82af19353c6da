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

std::uintptr_t roundUp(const char *at, std::uintptr_t unit)
{
    return (reinterpret_cast<std::uintptr_t>(at) + unit - 1) & ~(unit - 1);
}

std::uintptr_t roundDown(const char *at, std::uintptr_t unit)
{
    return reinterpret_cast<std::uintptr_t>(at) & ~(unit - 1);
}

// The whole large pages inside the buffer may be backed by them, and all of
// it is faulted in with one call rather than one fault a page: where page
// faults are dear (a virtual machine), that is most of the cost of reading
// a large file.
void prepareBuffer(char *data, qsizetype size)
{
#ifdef MADV_HUGEPAGE
    const std::uintptr_t largeBegin = roundUp(data, kLargePage);
    const std::uintptr_t largeEnd = roundDown(data + size, kLargePage);
    if (largeEnd > largeBegin)
        (void)::madvise(reinterpret_cast<void *>(largeBegin), largeEnd - largeBegin, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    const auto pageSize = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = roundUp(data, pageSize);
    const std::uintptr_t end = roundDown(data + size, pageSize);
    // Not known to older kernels; then the pages come one fault at a time.
    if (end > begin)
        (void)::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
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
        prepareBuffer(bytes.data(), bytes.size());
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
