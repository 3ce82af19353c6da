/*
 * Sizes list entries as a per-caption text width plus a surplus shared by all entries of one look.
 * Captions or items the sum can't cover go to the base class. A change of look relearns the
 * surplus and drops the stored widths, which belong to the old font.
 */
#include "app/entry_size_delegate.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QtMath>

namespace korvelin {

namespace {

constexpr qsizetype kMaxKnownCaptions = 8192;

// A caption of one line whose laid-out width is the sum of its advances.
bool measuredByAdvance(const QString &text)
{
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return false;
    for (const QChar c : text) {
        // Control characters are refused: "é" (0xE9) passes, a tab (0x09) or "€" (0x20AC) does
        // not.
        if (c.unicode() > 0xFF || c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            return false;
    }
    return true;
}

int captionWidth(const QFont &font, const QString &text)
{
    return qCeil(QFontMetricsF(font).horizontalAdvance(text));
}

} // namespace

QSize EntrySizeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    // An item's own size or font leaves the shared measurements untouched.
    if (!measuredByAdvance(text) || index.data(Qt::SizeHintRole).isValid()
        || index.data(Qt::FontRole).isValid())
        return QStyledItemDelegate::sizeHint(option, index);
    const bool hasPicture = !qvariant_cast<QIcon>(index.data(Qt::DecorationRole)).isNull();
    // m_features starts at -1, so the first call measures.
    if (m_features != int(option.features) || m_font != option.font
        || m_decorationSize != option.decorationSize || m_hasPicture != hasPicture) {
        const QSize measured = QStyledItemDelegate::sizeHint(option, index);
        m_font = option.font;
        m_decorationSize = option.decorationSize;
        m_features = int(option.features);
        m_hasPicture = hasPicture;
        m_captionWidths.clear();
        // Measured 150 with a caption of 100.2, rounded to 101, leaves 49; a caption of 61 then
        // gives 110.
        m_extra = QSize(measured.width() - captionWidth(option.font, text), measured.height());
        return measured;
    }
    auto known = m_captionWidths.constFind(text);
    if (known == m_captionWidths.cend()) {
        // As many as a list shows, several times over; no more.
        if (m_captionWidths.size() >= kMaxKnownCaptions)
            m_captionWidths.clear();
        // Reassigning known also replaces the iterator that clear() invalidated.
        known = m_captionWidths.insert(text, captionWidth(option.font, text));
    }
    return QSize(m_extra.width() + *known, m_extra.height());
}

} // namespace korvelin
