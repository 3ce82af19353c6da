#include "upload/upload_request.h"

#include "platform/ansi.h"
#include "platform/http_address.h"

namespace korvelin::upload {

bool isAcceptedAddress(const QString &address)
{
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    const qsizetype dot = address.indexOf(QLatin1Char('.'));
    // indexOf counts from 0 and gives -1 for "missing": the same order as
    // positions from 1 with 0 for "missing".
    return !address.isEmpty() && at >= 0 && dot > at;
}

QByteArray requestTarget(const QByteArray &encodedText, const QString &address)
{
    return "/download/sendini.php4?Ini=" + encodedText
        + "&Mail=" + http::escapeForRequestLine(toAnsi(address));
}

QByteArray requestAddress(const QString &host, const QByteArray &target)
{
    return "http://" + toAnsi(host) + target;
}

} // namespace korvelin::upload
