#include "capture_file.h"

#include "monitor/capture.h"

#include <type_traits>

namespace tgwatch {

namespace {

// A header line must stay one line whatever it quotes (a registry value, a
// server's status line, an error text), or the tool would drop the wrong
// lines and take part of the header for the page.
QByteArray headerLine(QByteArray text)
{
    for (char &c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    }
    return text + "\r\n";
}

} // namespace

QByteArray captureBytes(const QString &argument, const QDateTime &time, const StatusFetch &fetch)
{
    const QByteArray header[] = {
        "tgwatch status page capture (" + argument.toLatin1() + ')',
        "Time: " + time.toUTC().toString(Qt::ISODate).toLatin1(),
        "URL: " + fetch.shownUrl,
        "Result: " + fetch.result,
    };
    // The tool drops exactly this many lines before the page.
    static_assert(std::extent_v<decltype(header)> == korvelin::monitor::kCaptureHeaderLines);
    QByteArray bytes;
    for (const QByteArray &line : header)
        bytes += headerLine(line);
    bytes += fetch.page;
    return bytes;
}

} // namespace tgwatch
