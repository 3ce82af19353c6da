#include "platform/socket_error.h"

#include <cstring>

namespace korvelin {

QString socketErrorText(int error)
{
    // strerror() follows LC_MESSAGES, which QCoreApplication sets from the
    // environment; strerrordesc_np() gives the untranslated description.
    const char *description = strerrordesc_np(error);
    const QString text = description ? QString::fromLocal8Bit(description) : QStringLiteral("Unknown error");
    return text + QStringLiteral(" (Error #") + QString::number(error) + QLatin1Char(')');
}

} // namespace korvelin
