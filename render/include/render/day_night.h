#pragma once
// The day-and-night copy of the scene into the back buffer: every colour
// mapped through the weather's light tables at its light level, optionally
// rippled by a haze frame, optionally doubled for zoom level 0.
//
// Light tables: for each light level L (0 to 255) a row of 128 entries at
// 128 x L, already shifted into place, so a lit colour is the 16-bit sum of
// three entries. RGB555: red 0-31, green 32-63, blue 64-95. RGB565: red 0-31,
// green 32-95, blue 96-127.
#include <cstdint>
#include <span>

namespace vux::ui {
struct Renderer;
}

namespace vux::day_night {

inline constexpr std::size_t kLightTableEntries = 256 * 128;
// Haze frames are read as 24 rows of 32 offset bytes.
inline constexpr std::size_t kHazeBytes = 24 * 32;

enum class Variant : int { kHaze = 0, kLit = 1, kPlain = 2 };

struct Frame {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t gui_bar_height = 0;
  bool is555 = true;
  bool doubled = false;                 // zoom level 0
  const std::uint32_t* scene = nullptr;  // width x height words
  const std::uint8_t* light = nullptr;   // width x height levels (read for kLit only)
  const std::uint16_t* light_tables = nullptr;  // kLightTableEntries
  std::span<const std::uint8_t> haze;    // empty: no ripple
};

// kHaze when the weather state is 0, else kLit with light effects, else kPlain.
Variant ChooseVariant(std::int32_t weather_state, bool light_effects);
// (height - bar) >> doubled, or 0 when width <= 0 or height - bar <= 0.
std::int32_t PresentedRows(const Frame& frame);
// kLit: true; kPlain: false; kHaze: doubled.
bool ClearsLightBuffer(Variant variant, bool doubled);

// Writes PresentedRows(frame) rows (twice as many when doubled) of `width`
// pixels into the 16-bit destination with `pitch` bytes a row, which must hold
// them. Haze offsets move a source pixel right in the scene buffer and may
// run into the next scene row; a source past the buffer's end (width x height
// words) reads its last word, and haze bytes past the frame's end read as 0.
// Without light tables nothing is drawn.
void Present(Variant variant, const Frame& frame, std::uint16_t* pixels, std::int32_t pitch);

}  // namespace vux::day_night

namespace vux::ui {
// The renderer's lit presentation into surface 0 (counted "ui.day-night-present"):
// the variant from the weather state and the "LightEffects" option; the haze
// frame int(game_time x 14.999999) mod 6; clears the light buffer (and marks
// the scene invalidated) when the variant asks for it. Tables shorter than
// kLightTableEntries draw nothing.
void PresentDayNight(Renderer& r, std::int32_t weather_state, bool light_effects,
                     std::span<const std::uint16_t> light_tables, float game_time);
}  // namespace vux::ui
