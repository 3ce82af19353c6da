/*
 * Turns history entries into tab-separated lines and back, appends them to a file and reads a
 * period out of it. Appending formats the entry, moves a full file aside if needed, then writes
 * and syncs the line. Reading parses the tail of the current file and, if that does not reach back
 * far enough, of the previous one, and joins them oldest first. Nothing is kept in memory between
 * calls; the two files are the only shared state, so writer and reader must agree on the line
 * format and on the previous file's name.
 */
#include "monitor/history.h"

#include "monitor/address_class.h"
#include "monitor/iso_time.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvelin::monitor {

namespace {

const QByteArray kStoppedWord = QByteArrayLiteral("monitor-stopped");
const QByteArray kStartedWord = QByteArrayLiteral("monitor-started");

} // namespace

// The address class is worked out from the address on each call, since the entry does not store
// it. Markers for stopping and starting get "-" as address and no source or class, whatever the
// entry holds there.
QByteArray historyLine(const HistoryEntry &entry)
{
    const QByteArray word = entry.kind == HistoryEntry::Kind::MonitorStopped ? kStoppedWord
        : entry.kind == HistoryEntry::Kind::MonitorStarted                   ? kStartedWord
                                                                             : stateWord(entry.state);
    const QByteArray address = entry.isChange() && !entry.address.isEmpty() ? entry.address : QByteArray("-");
    QByteArray line = isoUtcText(entry.time) + '\t' + word + '\t' + address;
    if (entry.isChange() && !entry.source.isEmpty())
        line += '\t' + entry.source + '\t' + addressClassWord(classifyAddress(entry.address));
    return line + '\n';
}

std::optional<HistoryEntry> parseHistoryLine(QByteArrayView line)
{
    // LF goes before CR, so a line saved with CRLF ends by an editor still parses.
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    const QList<QByteArray> fields = line.toByteArray().split('\t');
    // Three fields are a line without source, five one with source and class; four can only be a
    // line cut short or edited.
    if (fields.size() != 3 && fields.size() != 5)
        return std::nullopt;
    HistoryEntry entry;
    entry.time = parseIsoTime(fields[0]);
    if (!entry.time.isValid() || fields[2].isEmpty())
        return std::nullopt;
    if (fields.size() == 5) {
        // The class word is only checked, not kept: historyLine derives it again from the address.
        if (fields[3].isEmpty() || !addressClassFromWord(fields[4]))
            return std::nullopt;
        entry.source = fields[3];
    }
    // The marker words are tested before stateFromWord; such an entry keeps the default state and
    // an empty address.
    if (fields[1] == kStoppedWord || fields[1] == kStartedWord) {
        entry.kind = fields[1] == kStoppedWord ? HistoryEntry::Kind::MonitorStopped
                                               : HistoryEntry::Kind::MonitorStarted;
        return entry;
    }
    const std::optional<LineState> state = stateFromWord(fields[1]);
    if (!state)
        return std::nullopt;
    entry.state = *state;
    // Undoes the "-" that historyLine writes for an empty address.
    entry.address = fields[2] == "-" ? QByteArray() : fields[2];
    return entry;
}

QString previousHistoryPath(const QString &path)
{
    return path + QStringLiteral(".1");
}

bool appendHistory(const QString &path, const HistoryEntry &entry, qint64 rotateBytes)
{
    const QByteArray line = historyLine(entry);
    const QByteArray name = QFile::encodeName(path);
    struct stat current {};
    // An empty file is never moved aside, or a line longer than rotateBytes would replace the
    // previous history with nothing. With the default limit of 1572864 bytes, a 74-byte line still
    // fits after 1572790 bytes; one byte more and the file is renamed first.
    if (::stat(name.constData(), &current) == 0 && current.st_size > 0
        && current.st_size + line.size() > rotateBytes) {
        // The full file becomes the previous one. Should the rename fail,
        // the line still goes into the file it would have gone into.
        ::rename(name.constData(), QFile::encodeName(previousHistoryPath(path)).constData());
    }
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat before {};
    // Taken from the open descriptor, because after a rename the size from stat above belongs to
    // the other file. It is the length to cut back to: if 30 of 74 bytes reach a file of 1000, it
    // returns to 1000.
    const bool sized = ::fstat(fd, &before) == 0;
    ssize_t written = 0;
    do {
        written = ::write(fd, line.constData(), size_t(line.size()));
    } while (written < 0 && errno == EINTR);
    // Success needs the whole line and the sync; a line that is written but fails to sync is
    // reported as false.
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

namespace {

// The whole lines among the last `maxBytes` of a file, oldest first.
void readLines(const QString &path, qint64 maxBytes, QList<HistoryEntry> *entries, qint64 *bytesRead)
{
    *bytesRead = 0;
    QFile file(path);
    if (maxBytes <= 0 || !file.open(QIODevice::ReadOnly))
        return;
    const qint64 size = file.size();
    bool partialFirst = false;
    if (size > maxBytes) {
        // The read may now start inside a line, so everything up to the first LF is dropped below,
        // even if the cut happened to fall on a line start.
        file.seek(size - maxBytes);
        partialFirst = true;
    }
    const QByteArray bytes = file.read(maxBytes);
    *bytesRead = bytes.size();
    qsizetype start = 0;
    if (partialFirst) {
        const qsizetype lineEnd = bytes.indexOf('\n');
        // No LF at all means the piece holds no whole line, and the loop is skipped.
        start = lineEnd < 0 ? bytes.size() : lineEnd + 1;
    }
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            break; // a line still being written
        const std::optional<HistoryEntry> entry =
            parseHistoryLine(QByteArrayView(bytes).sliced(start, end - start));
        start = end + 1;
        // Lines that do not parse are passed over, so one damaged line does not hide those after
        // it.
        if (entry)
            entries->append(*entry);
    }
}

} // namespace

QList<HistoryEntry> readHistory(const QString &path, const QDateTime &since, qint64 maxBytes)
{
    QList<HistoryEntry> current;
    qint64 read = 0;
    readLines(path, maxBytes, &current, &read);
    // The previous file, for what the current one does not cover: the
    // period's start, or the state it began with.
    QList<HistoryEntry> all;
    // A current file whose first entry is older than `since` already holds the state the period
    // began with. Otherwise the previous file is read with what remains of the budget: after 1 MiB
    // of 4, at most 3 MiB.
    if (read < maxBytes && (current.isEmpty() || current.constFirst().time >= since)) {
        qint64 previousRead = 0;
        readLines(previousHistoryPath(path), maxBytes - read, &all, &previousRead);
    }
    all.append(current);

    QList<HistoryEntry> entries;
    std::optional<HistoryEntry> before;
    for (const HistoryEntry &entry : std::as_const(all)) {
        // Each earlier entry replaces the one before it, so only the last survives: with `since`
        // at 12:00, entries at 10:00, 11:00 and 13:00 give 11:00 and 13:00.
        if (entry.time < since)
            before = entry;
        else
            entries.append(entry);
    }
    if (before)
        entries.prepend(*before);
    return entries;
}

} // namespace korvelin::monitor
