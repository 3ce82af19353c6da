#include "app/entry_delegate.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QtMath>

#include <limits>

namespace korvelin {

namespace {

constexpr qsizetype kMaxKnownCaptions = 8192;

// The widest line a text layout takes (its fixed-point limit): the standard
// measure lays a caption out on it.
constexpr int kUnboundedLineWidth = std::numeric_limits<int>::max() / 256;

// A caption of one line whose laid-out width is the sum of its advances.
bool measuredByAdvance(const QString &text)
{
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return false;
    for (const QChar c : text) {
        if (c.unicode() > 0xFF || c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            return false;
    }
    return true;
}

int captionWidth(const QFont &font, const QString &text)
{
    return qCeil(QFontMetricsF(font).horizontalAdvance(text));
}

// Fusion and Windows leave entries to the common style's drawing, which the
// plain path repeats; other styles (a desktop's own) may draw them their way.
bool drawsEntriesTheCommonWay(const QStyle *style)
{
    const QString name = style->name();
    return name.compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0;
}

// An entry the standard delegate draws as its picture and one line of text
// and nothing else: no selection, focus, hover, check box or background.
bool isPlainEntry(const QStyleOptionViewItem &option, const QStyle *style)
{
    constexpr QStyle::State kPlainStates = QStyle::State_Enabled | QStyle::State_Active;
    return (option.state & QStyle::State_Enabled) && !(option.state & ~kPlainStates)
        && option.direction == Qt::LeftToRight
        && option.features == (QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration)
        && option.decorationPosition == QStyleOptionViewItem::Left
        && option.displayAlignment == (Qt::AlignLeft | Qt::AlignVCenter)
        && option.backgroundBrush.style() == Qt::NoBrush && measuredByAdvance(option.text)
        && drawsEntriesTheCommonWay(style);
}

} // namespace

QSize EntryDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!measuredByAdvance(text) || index.data(Qt::SizeHintRole).isValid()
        || index.data(Qt::FontRole).isValid())
        return QStyledItemDelegate::sizeHint(option, index);
    const bool hasPicture = !qvariant_cast<QIcon>(index.data(Qt::DecorationRole)).isNull();
    if (m_features != int(option.features) || m_font != option.font
        || m_decorationSize != option.decorationSize || m_hasPicture != hasPicture) {
        const QSize measured = QStyledItemDelegate::sizeHint(option, index);
        m_font = option.font;
        m_decorationSize = option.decorationSize;
        m_features = int(option.features);
        m_hasPicture = hasPicture;
        m_captionWidths.clear();
        m_extra = QSize(measured.width() - captionWidth(option.font, text), measured.height());
        return measured;
    }
    auto known = m_captionWidths.constFind(text);
    if (known == m_captionWidths.cend()) {
        // As many as a list shows, several times over; no more.
        if (m_captionWidths.size() >= kMaxKnownCaptions)
            m_captionWidths.clear();
        known = m_captionWidths.insert(text, captionWidth(option.font, text));
    }
    return QSize(m_extra.width() + *known, m_extra.height());
}

void EntryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const
{
    QStyleOptionViewItem entry = option;
    initStyleOption(&entry, index);
    const QWidget *widget = entry.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    if (!isPlainEntry(entry, style)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    // The caption's one line. Left aligned and never wrapped, it stands and
    // measures the same whatever width the line is given.
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(entry.direction);
    textOption.setAlignment(QStyle::visualAlignment(entry.direction, entry.displayAlignment));
    QTextLayout caption(entry.text, entry.font);
    caption.setTextOption(textOption);
    caption.beginLayout();
    QTextLine line = caption.createLine();
    line.setLineWidth(kUnboundedLineWidth);
    line.setPosition(QPointF(0, 0));
    caption.endLayout();

    // The places the common style gives the picture and the text: the
    // picture centred in its cell, the text's box left in the rest and
    // centred in height, the line centred again in that box.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &entry, widget) + 1;
    const QRect &cell = entry.rect;
    const int pictureWidth = entry.decorationSize.width() + 2 * margin;
    const QRect pictureCell(cell.x(), cell.y(), pictureWidth, cell.height());
    const QRect textCell(pictureCell.right() + 1, cell.y(), cell.width() - pictureWidth, cell.height());
    const QSize textSize(qCeil(line.naturalTextWidth()) + 2 * margin, qCeil(line.height()));
    const QRect textBox = QStyle::alignedRect(entry.direction, entry.displayAlignment,
                                              textSize.boundedTo(textCell.size()), textCell)
                              .adjusted(margin, 0, -margin, 0);
    if (line.naturalTextWidth() > textBox.width()) {
        // Cut short with an ellipsis: the standard way.
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QRect lineBox =
        QStyle::alignedRect(entry.direction, entry.displayAlignment,
                            QSizeF(textBox.width(), caption.boundingRect().height()).toSize(), textBox);

    painter->save();
    painter->setClipRect(cell);
    entry.icon.paint(
        painter,
        QStyle::alignedRect(entry.direction, entry.decorationAlignment, entry.decorationSize, pictureCell),
        entry.decorationAlignment, QIcon::Normal, QIcon::Off);
    const QPalette::ColorGroup group =
        entry.state & QStyle::State_Active ? QPalette::Normal : QPalette::Inactive;
    painter->setPen(entry.palette.color(group, QPalette::Text));
    caption.draw(painter, QPointF(textBox.x(), lineBox.top()));
    painter->restore();
}

} // namespace korvelin
