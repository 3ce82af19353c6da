/*
 * Checks the mail address and joins the parts of the upload's request address.
 */
#include "upload/upload_request.h"

#include "platform/ansi.h"
#include "platform/http_address.h"

namespace korvelin::upload {

bool isAcceptedAddress(const QString &address)
{
    // indexOf gives -1 for a missing "@" and 0 for a leading one, so at > 0 refuses both; "a@b"
    // fails on the missing ".".
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    return at > 0 && address.indexOf(QLatin1Char('@'), at + 1) < 0
        && address.indexOf(QLatin1Char('.'), at + 1) > at;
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
