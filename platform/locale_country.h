#pragma once

#include <QByteArray>
#include <optional>

namespace korvelin {

// The international calling code of the user's locale as the platform gives
// it, in decimal digits ("49", "1", "352"); nullopt when it cannot be read.
// Windows keeps it in the locale field LOCALE_ICOUNTRY; POSIX systems in the
// LC_TELEPHONE category. The process's global locale is not changed.
std::optional<QByteArray> localeCountryField();

} // namespace korvelin
