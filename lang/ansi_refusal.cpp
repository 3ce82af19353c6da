/*
 * Builds one refusal text in English and German around the same quoted character and code, and
 * lets LangText pick by the user's country.
 */
#include "lang/ansi_refusal.h"

#include "lang/lang.h"

namespace korvelin {

QString characterOutsideAnsiText(char32_t character)
{
    // The upper-casing covers the hex digits alone, so the character keeps its case. Width 4 pads
    // with zeros: 0x142 becomes 0142.
    const QString shown = QLatin1Char('"') + QString::fromUcs4(&character, 1) + QStringLiteral("\" (U+")
        + QStringLiteral("%1").arg(uint(character), 4, 16, QLatin1Char('0')).toUpper() + QLatin1Char(')');
    return LangText(
        QStringLiteral("The character ") + shown
            + QStringLiteral(" cannot be used here.\r\rPlease use only characters of the "
                             "Western European Windows character set (Windows-1252)."),
        QStringLiteral("Das Zeichen ") + shown
            + QStringLiteral(" kann hier nicht verwendet werden.\r\rBitte verwenden Sie nur "
                             "Zeichen des westeuropäischen Windows-Zeichensatzes (Windows-1252)."));
}

} // namespace korvelin
