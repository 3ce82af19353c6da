#include "capture_file.h"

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
    QByteArray bytes;
    bytes += headerLine("tgwatch status page capture (" + argument.toLatin1() + ')');
    bytes += headerLine("Time: " + time.toUTC().toString(Qt::ISODate).toLatin1());
    bytes += headerLine("URL: " + fetch.shownUrl);
    bytes += headerLine("Result: " + fetch.result);
    bytes += fetch.page;
    return bytes;
}

} // namespace tgwatch
