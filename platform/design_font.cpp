/*
 * Fits fonts to windows with fixed room: a family substitution, a hinting default per window
 * class, and labels narrowed until they fit.
 */
#include "platform/design_font.h"

#include <QApplication>
#include <QFont>
#include <QLabel>

namespace korvelin {

void installDesignFontSubstitutes()
{
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
}

void useFullHinting(const char *windowClassName)
{
    QFont font = QApplication::font();
    font.setHintingPreference(QFont::PreferFullHinting);
    QApplication::setFont(font, windowClassName);
}

void fitLabel(QLabel *label, int room)
{
    // Back to full width first, so a label narrowed for an earlier text can widen again.
    QFont font = label->font();
    font.setStretch(QFont::Unstretched);
    label->setFont(font);
    label->adjustSize();
    // Narrow in small steps, never below 85 %: beyond that it reads badly.
    for (int stretch = 98; label->width() > room && stretch >= 85; stretch -= 2) {
        // The steps are 98, 96 ... 86; a text too wide even at 86 overruns the room.
        font.setStretch(stretch);
        label->setFont(font);
        label->adjustSize();
    }
}

} // namespace korvelin
