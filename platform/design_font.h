#pragma once

class QLabel;

namespace korvelin {

// The windows are laid out for the classic 8-point Windows dialog font,
// which other systems lack. Maps its name to the closest narrow sans-serif
// fonts that are there (Arial-metric first), so captions keep their room.
void installDesignFontSubstitutes();

// Sizes a label to its text, narrowing the font a little where the text
// would otherwise run into the control beside it (some English captions
// are longer than the room the layout gives them).
void fitLabel(QLabel *label, int room);

} // namespace korvelin
