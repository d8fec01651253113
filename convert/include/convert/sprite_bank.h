#pragma once
// The sprite archive's header "Data/Sprites/MVSprite.hdr": the build stamp,
// the version and one record per sprite with its palettes and animations.
// The reader takes bytes, never a file.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vux::convert {

struct SpriteAnimRecord {
  std::string name;                 // 8-bit text as stored
  std::uint16_t frames = 0;         // per direction
  std::uint8_t directions = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::int16_t hotspot_x = 0;
  std::int16_t hotspot_y = 0;
  std::uint32_t block_offset = 0;   // from the start of "MVSprite.dat"
  std::uint32_t pixel_bytes = 0;
  std::uint16_t unique_frames = 0;
};

using SpritePalette = std::array<std::uint8_t, 768>;  // 256 R, G, B

struct SpriteRecord {
  std::string name;  // as stored: no case change, no code-page conversion
  std::int32_t type = 0;                         // 1, 2, 3, 5 or 6
  std::array<std::uint8_t, 4> depth_extents{};   // type 5 only; 0 otherwise
  std::vector<SpritePalette> palettes;
  std::vector<SpriteAnimRecord> animations;
};

struct SpriteBank {
  std::string stamp;  // text of the first 20 bytes up to a zero byte
  std::int32_t version = 0;
  std::vector<SpriteRecord> sprites;  // file order
};

// Parses a whole header; true only when every byte was consumed. On failure
// `bank` holds what was read so far and is to be discarded; `error` is one of
//   "sprite header: truncated file header"
//   "sprite header: implausible sprite count <count>"
//   "sprite header: record <j>: truncated"
//   "sprite header: record <j> (<name>): unsupported sprite type <type>"
//   "sprite header: record <j> (<name>): truncated palettes"
//   "sprite header: record <j> (<name>): truncated animations"
//   "sprite header: record <j> (<name>): truncated animation"
//   "sprite header: <n> bytes after the last record"
// (<j> counts records from 0). Counts are checked against the bytes left
// before anything is allocated.
bool ParseSpriteBank(std::span<const std::uint8_t> header, SpriteBank& bank, std::string& error);

}  // namespace vux::convert
