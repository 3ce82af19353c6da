#include "monitor/capture.h"

#include "lang/lang.h"
#include "monitor/monitor_contract.h"
#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/file_error_reason.h"
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace korvelin::monitor {

namespace {

std::optional<QByteArray> contents(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// A monitor in the Windows directory that we may replace with the one
// shipped beside the program: it carries our mark (a foreign monitor never
// does), names no newer version than the shipped one, and is another build.
bool isOlderBuildOfOurs(const QString &installed, const QString &shipped)
{
    const std::optional<QByteArray> installedBytes = contents(installed);
    const std::optional<QByteArray> shippedBytes = contents(shipped);
    if (!installedBytes || !shippedBytes || *installedBytes == *shippedBytes)
        return false;
    const std::optional<QList<int>> installedVersion = monitorBuildVersion(*installedBytes);
    const std::optional<QList<int>> shippedVersion = monitorBuildVersion(*shippedBytes);
    return installedVersion && shippedVersion && *installedVersion <= *shippedVersion;
}

} // namespace

int provideMonitor()
{
    const QString target = executablePath();
    const QString shipped = joinPath(programDirectory(), kExecutableName);
    QFile source(shipped);
    if (!QFileInfo(shipped).isFile() || !source.open(QIODevice::ReadOnly))
        return 0;
    const bool present = QFileInfo::exists(target);
    if (present && !isOlderBuildOfOurs(target, shipped))
        return 0;
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return present ? 0 : EIO;
    if (!QDir().mkpath(windowsDirectory()))
        return QFileInfo(windowsDirectory()).exists() ? ENOTDIR : EACCES;
    // Whole or not at all: a cut copy would be started as the monitor. A
    // monitor that cannot be brought up to date still works as it is.
    if (!writeFileAtomically(target, bytes))
        return present ? 0 : errno;
    QFile::setPermissions(target, QFile::permissions(shipped) | QFileDevice::ExeOwner);
    return 0;
}

ChildRun runMonitor(const QString &argument, const StopWaiting &stopWaiting)
{
    if (const int copyError = provideMonitor()) {
        const FileErrorReason reason = fileErrorReason(copyError);
        ChildRun run;
        run.error = copyError;
        run.errorText = LangText(QStringLiteral("The monitor could not be copied to %1: %2."),
                                 QStringLiteral("Der Monitor konnte nicht nach %1 kopiert werden: %2."))
                            .arg(executablePath(), LangText(reason.english, reason.german));
        return run;
    }
    ChildRun run = runAndWait(executablePath(), {argument}, stopWaiting);
    if (!run.started) {
        const FileErrorReason reason = fileErrorReason(run.error);
        run.errorText = LangText(QStringLiteral("The monitor %1 could not be started: %2."),
                                 QStringLiteral("Der Monitor %1 konnte nicht gestartet werden: %2."))
                            .arg(executablePath(), LangText(reason.english, reason.german));
    }
    return run;
}

namespace {

// Line ends that are not CR LF yet: a CR without LF after it, an LF without
// CR before it.
qsizetype loneLineEnds(QByteArrayView text)
{
    const char *in = text.data();
    const qsizetype size = text.size();
    qsizetype count = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (in[i] == '\r')
            count += (i + 1 == size || in[i + 1] != '\n');
        else if (in[i] == '\n')
            count += (i == 0 || in[i - 1] != '\r');
    }
    return count;
}

// Captures may be tens of megabytes: the result is written into a buffer of
// its final size, without growing it step by step.
QByteArray crLfOnly(QByteArrayView text, qsizetype loneCount)
{
    const char *in = text.data();
    const qsizetype size = text.size();
    QByteArray result(size + loneCount, Qt::Uninitialized);
    char *out = result.data();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = in[i];
        if (c == '\r' || c == '\n') {
            *out++ = '\r';
            *out++ = '\n';
            if (c == '\r' && i + 1 < size && in[i + 1] == '\n')
                ++i;
        } else {
            *out++ = c;
        }
    }
    return result;
}

} // namespace

QByteArray loadCapture(const QString &fileName)
{
    const QString path = joinPath(windowsDirectory(), fileName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformError(QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(path));
    QByteArray bytes = file.readAll();
    // A read that stops short (a directory, an I/O error) is no capture
    // either; half a page would yield wrong markers.
    if (file.error() != QFileDevice::NoError)
        throw PlatformError(QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(path));
    file.close();
    // A large capture is held twice only while its line ends change; one
    // that has CR LF throughout is not copied at all.
    if (const qsizetype lone = loneLineEnds(bytes))
        bytes = crLfOnly(bytes, lone);
    return withoutFirstLines(std::move(bytes), kCaptureHeaderLines);
}

QList<QByteArray> captureHeaderLines(const QString &fileName)
{
    QFile file(joinPath(windowsDirectory(), fileName));
    QList<QByteArray> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    // A header line is short; a capture without line ends is no header.
    constexpr qint64 kLongestLine = 4096;
    while (lines.size() < kCaptureHeaderLines && !file.atEnd()) {
        const QByteArray line = file.readLine(kLongestLine);
        if (line.isEmpty())
            break;
        lines.append(line.trimmed());
    }
    return lines;
}

QByteArray withCrLfLineEnds(QByteArrayView text)
{
    return crLfOnly(text, loneLineEnds(text));
}

QByteArray withoutFirstLines(QByteArray text, int count)
{
    for (int i = 0; i < count && !text.isEmpty(); ++i) {
        const qsizetype lineEnd = text.indexOf("\r\n");
        if (lineEnd < 0)
            text.clear();
        else
            text.remove(0, lineEnd + 2);
    }
    return text;
}

} // namespace korvelin::monitor
