#include "platform/errors.h"

#include "platform/dialogs.h"

namespace korvelin {

PlatformError::PlatformError(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toStdString())
{
}

QString errorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void showErrorBox(const QString &message)
{
    dialogs().messageBox(QStringLiteral("Korvelin"), errorBoxText(message),
                         DialogIcon::Error, {DialogButton::Ok});
}

} // namespace korvelin
