/*
 * Turns a status, together with the writer's process id, time and promise, into "key=value" lines
 * and back, and judges from the parsed result whether the writer still keeps that promise.
 * writeStatus builds the whole text in memory before it replaces the file; readStatusFile parses
 * it line by line, and readStatus passes on only the status part. writerNotAnswering works on the
 * parsed file and combines the process's state in /proc with the age of the last write. Keys must
 * be spelled alike in writer and reader: an unknown key is skipped without an error.
 */
#include "monitor/status_file.h"

#include "lang/lang.h"
#include "monitor/iso_time.h"
#include "platform/atomic_file.h"

#include <QCoreApplication>
#include <QFile>

#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace korvelin::monitor {

namespace {

// A line break inside a value would end its line early and let the rest be read as a key of its
// own: "a\nstate=b" becomes "a state=b". Each break character turns into one space, so "\r\n"
// gives two.
QByteArray oneLine(QByteArray text)
{
    for (char &c : text) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return text;
}

} // namespace

bool writeStatus(const QString &path, const MonitorStatus &status, const StatusPromise &promise)
{
    QByteArray bytes;
    bytes += "state=" + stateWord(status.state) + '\n';
    bytes += "address=" + status.address + '\n';
    bytes += "type=" + connectionTypeWord(status.type) + '\n';
    bytes += "since=" + isoUtcText(status.since) + '\n';
    bytes += "checked=" + isoUtcText(status.checked) + '\n';
    bytes += "reason=" + oneLine(status.reason.toUtf8()) + '\n';
    bytes += "brand=" + oneLine(status.brand) + '\n';
    bytes += "source=" + statusSourceWord(status.source) + '\n';
    // These two lines are written together or not at all; without them a reader keeps the empty
    // address, which sourcesDisagree takes as no disagreement.
    if (!status.otherAddress.isEmpty()) {
        bytes += "otherAddress=" + oneLine(status.otherAddress) + '\n';
        bytes += "otherSource=" + statusSourceWord(status.otherSource) + '\n';
    }
    bytes += "pid=" + QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    bytes += "written=" + isoUtcText(QDateTime::currentDateTimeUtc()) + '\n';
    bytes += "interval=" + QByteArray::number(promise.intervalSeconds) + '\n';
    bytes += "refresh=" + QByteArray::number(promise.refreshSeconds) + '\n';
    // Readable by the user only, like everything the monitor keeps (a
    // replaced file keeps the mode of the one it replaces).
    if (!QFile::exists(path)) {
        // A failure here is not reported by itself: the write below is tried anyway and its result
        // is returned. Until that write replaces the file it is empty, and readStatusFile gives
        // nothing for it, as it has no state line.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    return writeFileAtomically(path, bytes);
}

std::optional<MonitorStatus> readStatus(const QString &path)
{
    const std::optional<StatusFile> file = readStatusFile(path);
    if (!file)
        return std::nullopt;
    return file->status;
}

std::optional<StatusFile> readStatusFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    StatusFile read;
    MonitorStatus &status = read.status;
    bool hasState = false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // Only the first '=' separates, so "reason=a=b" gives the value "a=b". The empty piece
        // after the last line break has none and is skipped.
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        if (key == "state") {
            const std::optional<LineState> state = stateFromWord(value);
            // The state decides whether the file counts at all: a missing or unknown word rejects
            // the whole file below, while an unknown type or source only falls back to its neutral
            // value.
            hasState = state.has_value();
            status.state = state.value_or(LineState::Unknown);
        } else if (key == "address") {
            status.address = value;
        } else if (key == "type") {
            status.type = connectionTypeFromWord(value).value_or(ConnectionType::Unknown);
        } else if (key == "since") {
            status.since = parseIsoTime(value);
        } else if (key == "checked") {
            status.checked = parseIsoTime(value);
        } else if (key == "reason") {
            status.reason = QString::fromUtf8(value);
        } else if (key == "brand") {
            status.brand = value;
        } else if (key == "source") {
            status.source = statusSourceFromWord(value).value_or(StatusSource::None);
        } else if (key == "otherAddress") {
            status.otherAddress = value;
        } else if (key == "otherSource") {
            status.otherSource = statusSourceFromWord(value).value_or(StatusSource::None);
        } else if (key == "pid") {
            // Text that is no number gives 0, which writerNotAnswering reports as a status without
            // a process.
            read.pid = value.toLongLong();
        } else if (key == "written") {
            read.written = parseIsoTime(value);
        } else if (key == "interval") {
            read.promise.intervalSeconds = value.toInt();
        } else if (key == "refresh") {
            read.promise.refreshSeconds = value.toInt();
        }
    }
    if (!hasState)
        return std::nullopt;
    return read;
}

std::optional<QString> writerNotAnswering(const StatusFile &file, const QDateTime &now)
{
    if (file.pid <= 0)
        return LangText(QStringLiteral("its status names no process"),
                        QStringLiteral("sein Status nennt keinen Prozess"));
    QFile stat(QStringLiteral("/proc/%1/stat").arg(file.pid));
    QByteArray text;
    if (stat.open(QIODevice::ReadOnly))
        text = stat.readAll();
    // The command name stands in parentheses and may itself hold ")" or spaces, so the last ")" is
    // the one that ends it; the state letter follows after one space: "42 (a) b) S 1" gives 'S'.
    const qsizetype close = text.lastIndexOf(')');
    // A missing or unreadable entry leaves the text empty and counts as ended. So does 'Z' below:
    // a zombie has ended but keeps its entry until its parent collects it.
    const char state = close >= 0 && close + 2 < text.size() ? text.at(close + 2) : 'X';
    if (state == 'X' || state == 'Z')
        return LangText(QStringLiteral("its process %1 has ended"),
                        QStringLiteral("sein Prozess %1 ist beendet"))
            .arg(file.pid);
    if (state == 'T' || state == 't')
        return LangText(QStringLiteral("its process %1 is stopped"),
                        QStringLiteral("sein Prozess %1 ist angehalten"))
            .arg(file.pid);
    // A file of a writer that made no promise is held to the defaults'
    // (a poll every 10 s, rewritten at least every 78 s).
    const int interval = file.promise.intervalSeconds > 0 ? file.promise.intervalSeconds : 10;
    const int refresh = file.promise.refreshSeconds > 0 ? file.promise.refreshSeconds : 78;
    // Without a valid time of writing the last check stands in; without either, the age is the
    // largest possible, so the test below always reports it, with -1 as the seconds shown.
    const QDateTime written = file.written.isValid() ? file.written : file.status.checked;
    const qint64 age = written.isValid() ? written.secsTo(now) : std::numeric_limits<qint64>::max();
    // With the defaults the limit is 78 + 3 * 10 = 108 seconds: an age of 108 still passes, 109
    // does not. The sum is made in 64 bits because both numbers come from the file and could
    // overflow an int.
    if (age > qint64(refresh) + 3 * qint64(interval))
        return LangText(QStringLiteral("its status is %1 s old"), QStringLiteral("sein Status ist %1 s alt"))
            .arg(written.isValid() ? age : -1);
    return std::nullopt;
}

} // namespace korvelin::monitor
