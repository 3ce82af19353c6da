#pragma once

#include <QPushButton>

namespace korvelin {

// A push button with a 16x16 glyph. With a glyph margin of -1 glyph and
// caption are centred together (as QPushButton does); with a margin of 0 or
// more the glyph sits that many pixels from the left edge and the caption is
// centred in the room to its right. A disabled button shows the glyph's
// disabled picture.
class GlyphButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(int glyphMargin READ glyphMargin WRITE setGlyphMargin)

public:
    explicit GlyphButton(QWidget *parent = nullptr);

    int glyphMargin() const { return m_glyphMargin; }
    void setGlyphMargin(int margin);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_glyphMargin = -1;
};

} // namespace korvelin
