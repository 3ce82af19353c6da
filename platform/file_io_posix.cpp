/*
 * Writes a buffer at a given file position and flushes a directory to disk through plain POSIX
 * calls, keeping no state between them.
 */
#include "platform/file_io.h"

#include "platform/descriptor.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace korvelin {

bool writeAllAt(int fd, QByteArrayView bytes, off_t offset)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::pwrite(fd, data, size_t(left), offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return false;
        // Without this exit a write that makes no progress would repeat forever.
        if (written == 0) {
            errno = EIO;
            return false;
        }
        // After a short write of 3000 out of 8192 bytes, the next round writes the other 5192 at
        // offset + 3000.
        data += written;
        left -= written;
        offset += written;
    }
    return true;
}

void syncDirectory(const QString &directory)
{
    const Descriptor fd(::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        ::fsync(fd.get());
}

} // namespace korvelin
