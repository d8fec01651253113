#pragma once
// The settings window's 8 x 8 font: printable ASCII, each glyph 5 x 7 pixels
// in its cell. Rows top to bottom; bit 4 is the leftmost column.
#include <cstdint>

namespace vux::launcher::debug_font {
// The 7 rows of a character (a blank for anything not printable ASCII).
const std::uint8_t* Glyph(char c);
}  // namespace vux::launcher::debug_font
