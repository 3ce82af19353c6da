#include "platform/ini_cache.h"

#include "platform/descriptor.h"
#include "platform/file_stamp.h"
#include "platform/ini_document.h"
#include "platform/ini_lines.h"
#include "platform/ini_text.h"
#include "platform/undo_copy.h"
#include "platform/whole_file.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace korvelin::ini_cache {

namespace {

struct CachedFile {
    FileStamp stamp;
    std::shared_ptr<const IniDocument> document;
    // The file had not changed for a coarsest tick when it was read: an
    // equal stamp then proves equal bytes.
    bool settled = false;
};

// A handful of files in the program; the test programs open many.
constexpr qsizetype kMaxFiles = 16;

// The names a list buffer takes from the first part of a large file, kept
// under the same rule as a whole file.
struct CachedNames {
    FileStamp stamp;
    int bufferSize = 0;
    QList<QByteArray> names;
    bool settled = false;
};

QMutex mutex;
QHash<QString, CachedFile> files;
QHash<QString, CachedNames> leadingNames;
std::atomic<quint64> readCount{0};

const std::shared_ptr<const IniDocument> &emptyDocument()
{
    static const std::shared_ptr<const IniDocument> empty = std::make_shared<IniDocument>();
    return empty;
}

void remember(const QString &path, CachedFile file)
{
    if (files.size() >= kMaxFiles && !files.contains(path))
        files.clear();
    files.insert(path, std::move(file));
}

} // namespace

std::shared_ptr<const IniDocument> current(const QString &path)
{
    const std::optional<FileStamp> stamp = fileStampOf(path);
    QMutexLocker lock(&mutex);
    const auto cached = files.constFind(path);
    if (stamp && cached != files.cend() && cached->settled && cached->stamp == *stamp)
        return cached->document;

    // A file whose rewrite in place was cut short changed its stamp: its
    // old bytes go back before it is read.
    undo_copy::settle(path);
    const std::int64_t readAt = wallClockNs();
    // Plain system calls on one descriptor: the stamps before and after the
    // read are of the very file that was read, whatever replaces the path.
    const Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (!file.valid()) {
        files.remove(path);
        // A file that is there but cannot be read gives the defaults, as on
        // Windows, and a missing one is an empty one.
        if (QFileInfo::exists(path))
            return nullptr;
        return emptyDocument();
    }
    const std::optional<FileStamp> before = fileStampOf(file.get());
    const std::optional<QByteArray> read = readWholeFile(file.get());
    const std::optional<FileStamp> after = fileStampOf(file.get());
    ++readCount;
    // What cannot be read gives the defaults, as a file that cannot be
    // opened does.
    if (!read) {
        files.remove(path);
        return nullptr;
    }
    const QByteArray &bytes = *read;

    std::shared_ptr<const IniDocument> document;
    if (cached != files.cend() && cached->document->bytes() == bytes)
        document = cached->document;
    else
        document = std::make_shared<IniDocument>(bytes);
    // Bytes read while the file changed under us are used once, not kept.
    if (before && after && *before == *after)
        remember(path, CachedFile{*after, document, readAt >= settledAt(*after)});
    else
        files.remove(path);
    return document;
}

namespace {

// A file up to this size is read whole and kept for the next reader; of a
// larger one only the names are read, a window of the file at a time.
constexpr qsizetype kWholeReadSize = 1024 * 1024;
constexpr qsizetype kWindow = 64 * 1024;

// The section names of the file, cut as the buffer cuts them, read no
// further than until they are certain: once the names of the complete lines
// read so far fill the buffer, no later name can reach it. Nothing when the
// file cannot be read.
std::optional<QList<QByteArray>> leadingSectionNames(int fd, int bufferSize)
{
    // The window holds the line the last read cut short, then the next
    // part of the file; the parts end at multiples of the window's size.
    QByteArray window;
    qsizetype kept = 0;
    QList<QByteArray> found;
    qsizetype listSize = 0;
    for (;;) {
        window.resize(kept + kWindow);
        const ssize_t count = ::read(fd, window.data() + kept, size_t(kWindow));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        const char *text = window.constData();
        if (count == 0) {
            // The end of the file: what is left is its last line, without a
            // break, and every name of the file has been seen.
            ini::forEachHeader(text, 0, kept, [&](const ini::Line &, QByteArrayView name) {
                found.append(name.toByteArray());
            });
            const QList<QByteArrayView> names(found.cbegin(), found.cend());
            return ini::cutToListBuffer(names, bufferSize);
        }
        const qsizetype filled = kept + count;
        // Only complete lines: a header's name is whole once its line's
        // break has been read. The window starts at the start of a line.
        qsizetype complete = filled;
        while (complete > 0 && !ini::isLineBreak(text[complete - 1]))
            --complete;
        ini::forEachHeader(text, 0, complete, [&](const ini::Line &, QByteArrayView name) {
            found.append(name.toByteArray());
            listSize += name.size() + 1;
        });
        if (listSize + 1 >= bufferSize) {
            const QList<QByteArrayView> names(found.cbegin(), found.cend());
            return ini::cutToListBuffer(names, bufferSize);
        }
        kept = filled - complete;
        std::memmove(window.data(), text + complete, size_t(kept));
    }
}

} // namespace

QList<QByteArray> sectionNames(const QString &path, int bufferSize)
{
    const std::optional<FileStamp> stamp = fileStampOf(path);
    if (stamp) {
        QMutexLocker lock(&mutex);
        const auto cached = files.constFind(path);
        if (cached != files.cend() && cached->settled && cached->stamp == *stamp)
            return cached->document->sectionNames(bufferSize);
        const auto names = leadingNames.constFind(path);
        if (names != leadingNames.cend() && names->settled && names->stamp == *stamp
            && names->bufferSize == bufferSize)
            return names->names;
    }
    if (stamp && stamp->size > kWholeReadSize) {
        QMutexLocker lock(&mutex);
        undo_copy::settle(path);
        const std::int64_t readAt = wallClockNs();
        const Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
        if (file.valid()) {
            const std::optional<FileStamp> before = fileStampOf(file.get());
            std::optional<QList<QByteArray>> names = leadingSectionNames(file.get(), bufferSize);
            const std::optional<FileStamp> after = fileStampOf(file.get());
            ++readCount;
            // Read while the file changed: the whole file is read as every
            // other reader reads it.
            if (names && before && after && *before == *after) {
                if (leadingNames.size() >= kMaxFiles && !leadingNames.contains(path))
                    leadingNames.clear();
                leadingNames.insert(path,
                                    CachedNames{*after, bufferSize, *names, readAt >= settledAt(*after)});
                return *std::move(names);
            }
        }
        leadingNames.remove(path);
    }
    const std::shared_ptr<const IniDocument> document = current(path);
    return document ? document->sectionNames(bufferSize) : QList<QByteArray>();
}

void written(const QString &path, const QByteArray &bytes)
{
    written(path, IniDocument(bytes));
}

void written(const QString &path, IniDocument document)
{
    const std::optional<FileStamp> stamp = fileStampOf(path);
    QMutexLocker lock(&mutex);
    if (!stamp) {
        files.remove(path);
        return;
    }
    // Just written, so not settled: the next read compares the bytes and
    // keeps this parse when nobody else wrote in between.
    remember(path, CachedFile{*stamp, std::make_shared<IniDocument>(std::move(document)), false});
}

quint64 diskReads()
{
    return readCount.load();
}

} // namespace korvelin::ini_cache
