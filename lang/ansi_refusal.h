#pragma once

#include <QString>

namespace korvelin {

// Why a character without a Windows-1252 byte is refused, naming it and its
// code, in the user's language: "The character "ł" (U+0142) cannot be used
// here. ..." (platform/ansi.h finds the character).
QString characterOutsideAnsiText(char32_t character);

} // namespace korvelin
