#pragma once
// How the unique frames of one animation are laid out on sheets, and what
// converting a sprite costs in memory; shared by the sprite conversion and
// the archive driver that schedules it.
#include <algorithm>
#include <cstdint>

#include "convert/sprite_bank.h"

namespace vux::convert::sprite_layout {

// One run byte of a coded frame covers at most 128 pixels (-128).
inline constexpr std::uint64_t kPixelsPerRunByte = 128;

// Neither side of a sheet exceeds this unless a single frame does.
inline constexpr std::uint64_t kSheetSide = 4096;

struct Sheets {
  std::uint64_t columns = 0;         // C
  std::uint64_t rows_needed = 0;     // R: all unique frames
  std::uint64_t rows_per_sheet = 0;  // Rs
  std::uint64_t per_sheet = 0;       // S = C x Rs
  std::uint64_t count = 0;           // number of sheets
};

// Width, height and unique frames must all be non-zero.
inline Sheets Layout(std::uint64_t width, std::uint64_t height, std::uint64_t unique) {
  Sheets s;
  s.columns = width > kSheetSide ? 1 : std::min(unique, kSheetSide / width);
  s.rows_needed = (unique + s.columns - 1) / s.columns;
  s.rows_per_sheet = height > kSheetSide ? 1 : std::min(s.rows_needed, kSheetSide / height);
  s.per_sheet = s.columns * s.rows_per_sheet;
  s.count = (unique + s.per_sheet - 1) / s.per_sheet;
  return s;
}

inline Sheets Layout(const SpriteAnimRecord& a) { return Layout(a.width, a.height, a.unique_frames); }

// Pixels of the largest sheet of an animation (its first).
inline std::uint64_t FirstSheetPixels(const SpriteAnimRecord& a) {
  const Sheets s = Layout(a);
  const std::uint64_t rows = (std::min<std::uint64_t>(s.per_sheet, a.unique_frames) + s.columns - 1) / s.columns;
  return s.columns * a.width * a.height * rows;
}

// The memory estimate of converting one sprite: half a byte per frame pixel
// of every animation, plus the largest of the animations' peaks (its first
// sheet as decoded pixels and encoded picture, and its block).
inline std::uint64_t SpriteCost(const SpriteRecord& sprite) {
  std::uint64_t shares = 0;
  std::uint64_t peak = 0;
  for (const SpriteAnimRecord& a : sprite.animations) {
    if (a.width == 0 || a.height == 0 || a.unique_frames == 0) continue;
    shares += std::uint64_t{a.width} * a.height * a.unique_frames / 2;
    peak = std::max(peak, FirstSheetPixels(a) * 6 + SpriteBlockSize(a));
  }
  return shares + peak;
}

}  // namespace vux::convert::sprite_layout
