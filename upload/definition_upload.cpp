/*
 * Runs one upload as a dialogue with the user: ask for the mail address, check it, read the
 * definition from the catalogue, send it and show the reply. A refused address shows its reason
 * and returns before the catalogue is read or the network is used. The definition passes through
 * uploadText, MyHttpEncode and requestTarget in that order, so it is already encoded when the
 * address is joined to it. Nothing is kept between calls.
 */
#include "upload/definition_upload.h"

#include "catalogue/catalogue.h"
#include "lang/ansi_refusal.h"
#include "lang/lang.h"
#include "platform/ansi.h"
#include "platform/dialogs.h"
#include "platform/http_client.h"
#include "platform/ini_document.h"
#include "platform/settings.h"
#include "upload/http_encode.h"
#include "upload/upload_request.h"
#include "upload/upload_text.h"

#include <QScopeGuard>

namespace korvelin::upload {

namespace {

// The input box limits what the user can type.
constexpr int kMaxAddressLength = 255;

QString boxTitle()
{
    return LangText(QStringLiteral("Send settings to Delkor Rizuravivi"),
                    QStringLiteral("Einstellungen an Delkor Rizuravivi senden"));
}

} // namespace

void sendDefinition(const QString &caption, HttpClient &client,
                    const std::function<void(bool waiting)> &waiting)
{
    const std::optional<QString> answer =
        dialogs().inputBox(boxTitle(),
                           LangText(QStringLiteral("Plaeas insert your e-mail address:"),
                                    QStringLiteral("Bitte geben Sie Ihre e-mail Adresse ein:")),
                           QString(), kMaxAddressLength);
    // No answer ends the upload without a message; an empty answer goes on and is refused by
    // isAcceptedAddress.
    if (!answer)
        return;
    const QString &address = *answer;
    // The address is sent as Windows-1252 bytes: a character without one
    // would arrive as byte 0x1A.
    if (const std::optional<char32_t> refused = firstCharacterOutsideAnsi(address)) {
        dialog::notice(boxTitle(), characterOutsideAnsiText(*refused));
        return;
    }
    if (!isAcceptedAddress(address)) {
        const QString quoted = QLatin1Char('"') + address + QLatin1Char('"');
        dialog::notice(
            boxTitle(),
            LangText(quoted
                         + QStringLiteral(
                             " is not an e-mail address.\r\rPlease enter an address like name@example.com."),
                     quoted
                         + QStringLiteral(" ist keine E-Mail-Adresse.\r\rBitte geben Sie eine Adresse wie "
                                          "name@example.com ein.")));
        return;
    }

    const QByteArray section = toAnsi(caption);
    const QByteArray text = uploadText(catalogue::open().load(), section);
    const QByteArray target = requestTarget(MyHttpEncode(text), address);
    // The lambda bounds the life of the guard inside it: waiting(false) has run before the answer
    // box opens, so the caller's waiting state does not last while the user reads the reply.
    const QByteArray reply = [&] {
        if (waiting)
            waiting(true);
        const auto done = qScopeGuard([&] {
            if (waiting)
                waiting(false);
        });
        return client.get(requestAddress(settings::uploadHost(), target));
    }();

    // The client keeps only the first part of a long answer; the box shows
    // no more than fits on the screen.
    const QString quoted = QLatin1Char('"') + screenful(fromAnsi(reply)) + QLatin1Char('"');
    dialog::notice(boxTitle(),
                   LangText(QStringLiteral("Routerdefinition send ") + quoted + QLatin1Char('.'),
                            QStringLiteral("Routerdefinition gesendet ") + quoted + QLatin1Char('.')));
}

} // namespace korvelin::upload
