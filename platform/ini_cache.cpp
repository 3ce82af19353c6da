#include "platform/ini_cache.h"

#include "platform/descriptor.h"
#include "platform/file_stamp.h"
#include "platform/ini_document.h"
#include "platform/undo_copy.h"
#include "platform/whole_file.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <atomic>

#include <fcntl.h>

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

QMutex mutex;
QHash<QString, CachedFile> files;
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
    // Plain system calls, no file object: this runs on the read-ahead
    // thread before the application object exists, and the first thread
    // that makes a Qt object becomes Qt's main thread.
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
