/*
 * Paints a push button wholly through QPushButton or, when the margin is 0 or more and an icon is
 * set, in three layers: style bevel, glyph, caption.
 */
#include "app/glyph_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace korvelin {

GlyphButton::GlyphButton(QWidget *parent) : QPushButton(parent)
{
    setIconSize(QSize(16, 16));
}

void GlyphButton::setGlyphMargin(int margin)
{
    m_glyphMargin = margin;
    update();
}

void GlyphButton::paintEvent(QPaintEvent *event)
{
    if (m_glyphMargin < 0 || icon().isNull()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Bevel and focus frame from the style, glyph and caption placed here.
    option.text.clear();
    // Left in the option, icon and text would be drawn by the style too, underneath the ones
    // painted below.
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QSize glyph = iconSize();
    const QRect glyphRect(m_glyphMargin, (height() - glyph.height()) / 2, glyph.width(), glyph.height());
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    icon().paint(&painter, glyphRect, Qt::AlignCenter, mode);

    QRect textRect = rect();
    // QRect::right() is left + width - 1: margin 8 and width 16 give 23, so the caption's room
    // starts at 24.
    textRect.setLeft(glyphRect.right() + 1);
    if (isDown())
        textRect.translate(1, 1);
    painter.drawItemText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, palette(), isEnabled(), text(),
                         QPalette::ButtonText);
}

} // namespace korvelin
