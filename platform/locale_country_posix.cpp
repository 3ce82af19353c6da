#include "platform/locale_country.h"

#include <langinfo.h>
#include <locale.h>

namespace korvelin {

namespace {

// Windows reads the field into a buffer of four bytes: three digits and the
// terminator. A longer field does not fit and counts as unreadable.
constexpr int kFieldCapacity = 3;

} // namespace

std::optional<QByteArray> localeCountryField()
{
    // An empty locale name means "what the environment says" (LC_ALL,
    // LC_TELEPHONE, LANG), the user's default locale. A locale that is not
    // installed makes newlocale fail.
    locale_t locale = newlocale(LC_TELEPHONE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return std::nullopt;
    const char *prefix = nl_langinfo_l(_NL_TELEPHONE_INT_PREFIX, locale);
    QByteArray field = prefix ? QByteArray(prefix) : QByteArray();
    freelocale(locale);
    if (field.isEmpty() || field.size() > kFieldCapacity)
        return std::nullopt;
    return field;
}

} // namespace korvelin
