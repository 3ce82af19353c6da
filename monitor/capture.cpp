#include "monitor/capture.h"

#include "monitor/monitor_contract.h"
#include "platform/errors.h"
#include "platform/paths.h"

#include <QFile>

namespace korvelin::monitor {

ChildRun runMonitor(const QString &argument)
{
    return runAndWait(executablePath(), {argument});
}

QByteArray loadCapture(const QString &fileName)
{
    const QString path = joinPath(windowsDirectory(), fileName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformError(QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(path));
    const QByteArray bytes = file.readAll();
    // A read that stops short (a directory, an I/O error) is no capture
    // either; half a page would yield wrong markers.
    if (file.error() != QFileDevice::NoError)
        throw PlatformError(QStringLiteral("Datei %1 kann nicht geöffnet werden").arg(path));
    return withoutFirstLines(withCrLfLineEnds(bytes), kCaptureHeaderLines);
}

QByteArray withCrLfLineEnds(QByteArrayView text)
{
    QByteArray result;
    result.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            result.append("\r\n");
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            result.append("\r\n");
        } else {
            result.append(c);
        }
    }
    return result;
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
