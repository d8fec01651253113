#pragma once
// The settings window's 8 x 8 font: printable ASCII and the accented letters
// of the six languages (Windows-1252 and Windows-1250), each glyph 5 pixels
// wide. Rows run from two above the cell (the marks over capitals) to row 7
// (cedillas and ogoneks); bit 4 is the leftmost column.
#include <cstdint>

namespace vux::launcher::debug_font {

inline constexpr int kTop = -2;
inline constexpr int kRows = 10;  // rows kTop .. 7
struct Glyph {
  std::uint8_t rows[kRows] = {};  // row r at index r - kTop
};
// The glyph of a UTF-16 unit; null for one the font does not draw.
const Glyph* Find(char16_t c);

}  // namespace vux::launcher::debug_font
