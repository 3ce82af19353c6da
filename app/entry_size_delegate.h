#pragma once

#include <QFont>
#include <QHash>
#include <QSize>
#include <QStyledItemDelegate>

namespace korvelin {

// The router list's delegate: draws as the standard one and measures an
// entry as it does, but from its caption's advance alone. The standard
// delegate lays every caption out as a paragraph to measure it, which for a
// catalogue of thousands of definitions was most of the start. The first
// entry is measured the standard way to learn what picture, margins and
// height add; a caption whose width the advance might not give (blanks or
// characters outside Latin-1 at either end, line breaks) is measured the
// standard way as well.
class EntrySizeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // What an entry adds to its caption's width, for one font and picture size.
    mutable QFont m_font;
    mutable QSize m_decorationSize;
    mutable int m_features = -1;
    mutable bool m_hasPicture = false;
    mutable QSize m_extra;
    // The captions' widths in that font: the list asks again for each entry
    // it paints or looks up, and shaping a caption is the dear part.
    mutable QHash<QString, int> m_captionWidths;
};

} // namespace korvelin
