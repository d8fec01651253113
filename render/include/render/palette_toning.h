#pragma once
// Toned palettes: a character's 64-colour palette blended, over the entry
// ranges its tone group and palette variant select, between two rows of the
// pack's 12 x 64 toning table. Tone 1 is neutral: below 1 it moves towards the
// group's first row, above 1 towards its third; brightness above 0 moves it
// towards the fourth. Rows 0-3 serve tone group 1, 4-7 group 2, 8-11 others.
#include <array>
#include <cstdint>
#include <filesystem>

#include "render/renderer_ops.h"

namespace vux::ui {

struct SpriteInstance;

struct PaletteModifiers {
  std::array<std::uint16_t, 12 * 64> table{};  // row r colour c at r x 64 + c
};

// Loads the table of the pack in `pack_dir` (RGB555 when is555, else RGB565)
// and makes `modifiers` current. A load failure ends the game with
// "Palette modifiers: <message>. Import the game data again".
PaletteModifiers* ConstructPaletteModifiers(PaletteModifiers& modifiers, const std::filesystem::path& pack_dir,
                                            bool is555);
PaletteModifiers* CurrentPaletteModifiers();
void SetPaletteModifiers(PaletteModifiers* modifiers);

// Null when the sprite has no tone group, the modifiers are null, or the
// instance's palette number names no palette of its sprite; else the toned
// palette (counters "ui.palette-modifiers", each blended entry "ui.color16-mix").
// The palette belongs to the instance: 256 colours, entries past 63 those of
// the sprite palette so that 256-colour kernels stay inside it; it stays valid
// until the instance's next build and is made again only when the sprite
// palette, the two table rows, the tone plan or the pixel format changed.
const std::uint16_t* BuildTonedPalette(PaletteModifiers* modifiers, const SpriteInstance& instance, float tone,
                                       float brightness, const renderer_ops::PixelWords& words);
const std::uint16_t* BuildTonedPaletteWithExtra(PaletteModifiers* modifiers, const SpriteInstance& instance,
                                                float tone, float brightness, unsigned extra,
                                                const renderer_ops::PixelWords& words);

// Installs the self-check driver of "ui.palette-modifiers": N cases of
// toned-palette builds on a scratch character sprite of 100 palettes with
// generated tables, palettes, tone groups, tones, brightness values (edge
// values included) and extra flags, using the current modifiers and the game
// context's renderer (nothing without either); the table is restored and
// "autotest: palette-modifiers-build-drive cases=<n>" logged.
void RegisterPaletteDrivers();

}  // namespace vux::ui

namespace vux::palette_modifiers {

struct Plan {
  bool valid = false;
  std::int32_t from_row = 0;
  std::int32_t to_row = 0;
  float weight = 0.0f;  // share of the from row
  std::int32_t range_count = 0;
  std::array<std::array<std::int32_t, 2>, 4> ranges{};  // first, last (inclusive)
};
Plan MakePlan(std::int32_t tone_group, std::int32_t palette_group, float tone, float brightness, bool extra);

}  // namespace vux::palette_modifiers
