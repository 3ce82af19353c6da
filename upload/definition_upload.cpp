#include "upload/definition_upload.h"

#include "catalogue/catalogue.h"
#include "lang/lang.h"
#include "platform/ansi.h"
#include "platform/dialogs.h"
#include "platform/http_client.h"
#include "platform/ini_document.h"
#include "platform/settings.h"
#include "upload/http_encode.h"
#include "upload/upload_request.h"
#include "upload/upload_text.h"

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

void sendDefinition(const QString &caption, HttpClient &client)
{
    const std::optional<QString> answer = dialogs().inputBox(
        boxTitle(),
        LangText(QStringLiteral("Plaeas insert your e-mail address:"),
                 QStringLiteral("Bitte geben Sie Ihre e-mail Adresse ein:")),
        QString(), kMaxAddressLength);
    const QString address = answer.value_or(QString());
    if (!isAcceptedAddress(address))
        return;

    const QByteArray section = toAnsi(caption);
    const QByteArray text = uploadText(catalogue::open().load(), section);
    const QByteArray target = requestTarget(MyHttpEncode(text), address);
    const QByteArray reply = client.get(requestAddress(settings::uploadHost(), target));

    const QString quoted = QLatin1Char('"') + fromAnsi(reply) + QLatin1Char('"');
    dialog::notice(boxTitle(), LangText(QStringLiteral("Routerdefinition send ") + quoted + QLatin1Char('.'),
                                        QStringLiteral("Routerdefinition gesendet ") + quoted + QLatin1Char('.')));
}

} // namespace korvelin::upload
