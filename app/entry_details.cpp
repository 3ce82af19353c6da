#include "app/entry_details.h"

#include "catalogue/catalogue.h"
#include "lang/lang.h"
#include "platform/ansi.h"
#include "platform/ini_document.h"

namespace korvelin {

QString releaseLabel(const QByteArray &release)
{
    QString text = fromAnsi(release);
    // Only lower-case "c" and "u" are codes. After the first replacement the
    // text starts with "C" or "E", so at most one of them applies.
    if (text.startsWith(QLatin1Char('c')))
        text = LangText(QStringLiteral("Created on "), QStringLiteral("Erstellt am ")) + text.mid(1);
    if (text.startsWith(QLatin1Char('u')))
        text = LangText(QStringLiteral("Updated on "), QStringLiteral("Überarbeitet am ")) + text.mid(1);
    return text;
}

EntryDetails catalogueEntryDetails(const IniDocument &catalogue, const QString &caption)
{
    const QByteArray section = toAnsi(caption);
    EntryDetails details;
    details.label = releaseLabel(catalogue.readString(section, catalogue::kReleaseKey, ""));
    details.hint = caption + QStringLiteral(": ") + details.label;
    // Exactly "True": other spellings do not count.
    details.userMade = catalogue.readString(section, catalogue::kNewIniKey, "") == "True";
    return details;
}

} // namespace korvelin
