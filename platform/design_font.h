#pragma once

class QLabel;

namespace korvelin {

// The windows are laid out for the classic 8-point Windows dialog font,
// which other systems lack. Maps its name to the closest narrow sans-serif
// fonts that are there (Arial-metric first), so captions keep their room.
void installDesignFontSubstitutes();

// Draws the design font of the windows of that class with the font's own
// full hinting, on whole pixels as Windows draws its dialog font: crisper at
// 8 points than the light automatic hinting, and cheaper at start (no
// analysis of each font). Set as the class's default font, under the font
// each window sets for itself, so that it holds from the first control on;
// call before such a window is created.
void useFullHinting(const char *windowClassName);

// Sizes a label to its text, narrowing the font a little where the text
// would otherwise run into the control beside it (some English captions
// are longer than the room the layout gives them).
void fitLabel(QLabel *label, int room);

} // namespace korvelin
