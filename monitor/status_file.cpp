#include "monitor/status_file.h"

#include "platform/atomic_file.h"

#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace korvelin::monitor {

namespace {

QByteArray oneLine(QByteArray text)
{
    for (char &c : text) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return text;
}

} // namespace

bool writeStatus(const QString &path, const MonitorStatus &status)
{
    QByteArray bytes;
    bytes += "state=" + stateWord(status.state) + '\n';
    bytes += "address=" + status.address + '\n';
    bytes += "type=" + connectionTypeWord(status.type) + '\n';
    bytes += "since=" + status.since.toUTC().toString(Qt::ISODate).toLatin1() + '\n';
    bytes += "checked=" + status.checked.toUTC().toString(Qt::ISODate).toLatin1() + '\n';
    bytes += "reason=" + oneLine(status.reason.toUtf8()) + '\n';
    bytes += "brand=" + oneLine(status.brand) + '\n';
    bytes += "pid=" + QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    // Readable by the user only, like everything the monitor keeps (a
    // replaced file keeps the mode of the one it replaces).
    if (!QFile::exists(path)) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    return writeFileAtomically(path, bytes);
}

std::optional<MonitorStatus> readStatus(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    MonitorStatus status;
    bool hasState = false;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        if (key == "state") {
            const std::optional<LineState> state = stateFromWord(value);
            hasState = state.has_value();
            status.state = state.value_or(LineState::Unknown);
        } else if (key == "address") {
            status.address = value;
        } else if (key == "type") {
            status.type = connectionTypeFromWord(value).value_or(ConnectionType::Unknown);
        } else if (key == "since") {
            status.since = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
        } else if (key == "checked") {
            status.checked = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
        } else if (key == "reason") {
            status.reason = QString::fromUtf8(value);
        } else if (key == "brand") {
            status.brand = value;
        }
    }
    if (!hasState)
        return std::nullopt;
    return status;
}

} // namespace korvelin::monitor
