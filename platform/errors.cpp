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
    // A peer's reason text can be as long as it likes.
    dialogs().messageBox(QStringLiteral("Korvelin"), errorBoxText(screenful(message)),
                         DialogIcon::Error, {DialogButton::Ok});
}

} // namespace korvelin
