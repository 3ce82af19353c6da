#pragma once

#include "platform/scoped_override.h"

#include <QString>

namespace korvelin {

// The country calling code of the user's locale (49 for Germany, 1 for the
// United States). A field that cannot be read, or is not a decimal number,
// gives 49. Asked anew on every call.
int LangCountry();

// The German text for the German-speaking countries (codes 41, 43, 49 and
// 352), the English text for every other. English always comes first.
QString LangText(const QString &english, const QString &german);

bool isGermanSpeakingCountry(int countryCode);

// Fixes LangCountry() for the guard's lifetime (window tests in both
// languages without installing locales).
class ScopedLangCountry : public ScopedOverride<int> {
public:
    explicit ScopedLangCountry(int countryCode);
};

} // namespace korvelin
