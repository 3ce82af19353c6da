#include "monitor/history.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvelin::monitor {

QByteArray historyLine(const HistoryEntry &entry)
{
    return entry.time.toUTC().toString(Qt::ISODate).toLatin1() + '\t' + stateWord(entry.state) + '\t'
        + (entry.address.isEmpty() ? QByteArray("-") : entry.address) + '\n';
}

std::optional<HistoryEntry> parseHistoryLine(QByteArrayView line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    const QList<QByteArray> fields = line.toByteArray().split('\t');
    if (fields.size() != 3)
        return std::nullopt;
    HistoryEntry entry;
    entry.time = QDateTime::fromString(QString::fromLatin1(fields[0]), Qt::ISODate);
    const std::optional<LineState> state = stateFromWord(fields[1]);
    if (!entry.time.isValid() || !state || fields[2].isEmpty())
        return std::nullopt;
    entry.state = *state;
    entry.address = fields[2] == "-" ? QByteArray() : fields[2];
    return entry;
}

bool appendHistory(const QString &path, const HistoryEntry &entry)
{
    const QByteArray line = historyLine(entry);
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    ssize_t written = 0;
    do {
        written = ::write(fd, line.constData(), size_t(line.size()));
    } while (written < 0 && errno == EINTR);
    bool ok = written == ssize_t(line.size()) && ::fdatasync(fd) == 0;
    if (written >= 0 && written < ssize_t(line.size()) && sized) {
        // A full disk took part of the line: the next reader would see half
        // a line glued to the next one.
        [[maybe_unused]] const int ignored = ::ftruncate(fd, before.st_size);
        ok = false;
    }
    ::close(fd);
    return ok;
}

QList<HistoryEntry> readHistory(const QString &path, const QDateTime &since, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    bool partialFirst = false;
    if (size > maxBytes) {
        file.seek(size - maxBytes);
        partialFirst = true;
    }
    const QByteArray bytes = file.read(maxBytes);
    QList<HistoryEntry> entries;
    std::optional<HistoryEntry> before;
    qsizetype start = 0;
    if (partialFirst) {
        const qsizetype lineEnd = bytes.indexOf('\n');
        start = lineEnd < 0 ? bytes.size() : lineEnd + 1;
    }
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            break; // a line still being written
        const std::optional<HistoryEntry> entry =
            parseHistoryLine(QByteArrayView(bytes).sliced(start, end - start));
        start = end + 1;
        if (!entry)
            continue;
        if (entry->time < since)
            before = entry;
        else
            entries.append(*entry);
    }
    if (before)
        entries.prepend(*before);
    return entries;
}

} // namespace korvelin::monitor
