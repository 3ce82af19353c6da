/*
 * Chooses between two ready texts by country code: LangText asks LangCountry, which prefers an
 * override held by a ScopedLangCountry guard to the locale's own field.
 */
#include "lang/lang.h"

#include "platform/locale_country.h"

namespace korvelin {

namespace {

constexpr int kUnreadable = 49;
// Marks the absence of an override, so a guard given -1 leaves the locale in charge.
constexpr int kNoOverride = -1;
int g_override = kNoOverride;

} // namespace

int LangCountry()
{
    if (g_override != kNoOverride)
        return g_override;
    const std::optional<QByteArray> field = localeCountryField();
    if (!field)
        return kUnreadable;
    bool ok = false;
    // An empty field also leaves ok false.
    const int code = field->toInt(&ok, 10);
    return ok ? code : kUnreadable;
}

bool isGermanSpeakingCountry(int countryCode)
{
    return countryCode == 41 || countryCode == 43 || countryCode == 49 || countryCode == 352;
}

QString LangText(const QString &english, const QString &german)
{
    return isGermanSpeakingCountry(LangCountry()) ? german : english;
}

ScopedLangCountry::ScopedLangCountry(int countryCode) : ScopedOverride(g_override, countryCode)
{
}

} // namespace korvelin
