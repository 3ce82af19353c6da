#pragma once

#include <QFont>
#include <QHash>
#include <QSize>
#include <QStyledItemDelegate>

namespace korvelin {

// The router list's delegate: measures and draws an entry as the standard
// one does, with less work, for the entries a catalogue has.
//
// Measuring: the standard delegate lays every caption out as a paragraph,
// which for a catalogue of thousands of definitions was most of the start.
// Here an entry is measured from its caption's advance; the first entry is
// measured the standard way to learn what picture, margins and height add.
//
// Drawing: the standard way lays a caption out three times for each paint
// (to place it, to see whether it must be cut short, to draw it), which was
// the larger part of showing the list. A plain entry (picture on the left,
// one line that fits, not selected, focused or hovered, in a style that
// draws entries the common way) is laid out once and drawn at the same
// places.
//
// Anything else (blanks or characters outside Latin-1 at either end, line
// breaks, a font or size of its own, another style) goes the standard way.
class EntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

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
