#pragma once
// The palette toning tables of "sprites/palette_modifiers.json" and its
// 64 x 12 RGB picture "sprites/palette_modifiers.png": 12 tables of 64
// colours, table t colour c at index t * 64 + c.
#include <cstdint>
#include <filesystem>
#include <string>

namespace vux::palette_modifiers {

inline constexpr int kColors = 64;
inline constexpr int kTables = 12;
inline constexpr int kEntries = kColors * kTables;  // 768

// Reads the tables of the pack into `tables` (768 entries) as RGB565 when
// `rgb565`, else RGB555. On failure returns false with "<file>: <finding>"
// and leaves `tables` unchanged.
bool LoadPack(const std::filesystem::path& pack, bool rgb565, std::uint16_t* tables, std::string& error);

// Converts 768 RGB byte triples (2,304 bytes, in row order) into 768 colours.
void ConvertTables(const std::uint8_t* rgb, bool rgb565, std::uint16_t* tables);

}  // namespace vux::palette_modifiers
