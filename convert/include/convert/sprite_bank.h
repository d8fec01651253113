#pragma once
// The sprite archive: its header "Data/Sprites/MVSprite.hdr" (the build
// stamp, the version and one record per sprite with its palettes and
// animations) and the blocks of run-length-coded frames in
// "Data/Sprites/MVSprite.dat". The readers take bytes, never a file, keep no
// state and may run on several threads at once.
#include <array>
#include <cstdint>
#include <functional>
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

// Receives unique frame `frame` as width x height (palette index, alpha)
// pairs in row order: alpha 255 opaque, 0 transparent (then index 0); valid
// only during the call. False stops the decoding with `error` as set.
using SpriteFrameSink =
    std::function<bool(int frame, std::span<const std::uint8_t> pixels, std::string& error)>;

// Decodes one animation's block (frame map, frame offsets, pixel data, as
// read at its block offset) and accepts it only when every unique frame is,
// byte for byte, what sprite_pack::EncodeFrame makes of its pixels at one
// run length for the whole animation. `no_indices` is set for the pick and
// shadow planes, whose opaque runs carry no index bytes (their pixels decode
// as (0, 255)). On success `frame_map` holds the block's frame map (entry
// direction * frames + frame) and `run_length` the encoder's run length, 127
// when no frame cuts a run. `on_frame` is called for frames 0, 1, 2, ...
// Outputs are partial after a failure. Errors, each after
// "animation <name>: ":
//   "block size <size>, expected <expected>"
//   "empty frame count, direction count or size"
//   "frame index <i> outside <unique> unique frames"
//   "frames of <W> x <H> pixels cannot fit in <n> pixel bytes"
//   "frame <n> runs past the pixel data"
//   "frame <n> row <y>: a run of <c> at x <x> does not fit the width <W>"
//   "frame <n> splits runs at <a> and at <b> pixels"
//   "frame <n> splits runs at <a> pixels, beyond the longest run of 127"
//   "frame <n> is not in the run form the engine rebuilds"
//   "frames split runs at <a> and at <b> pixels"
//   "a run of <longest> pixels where runs split at <run length>"
// or whatever `on_frame` reported. The pixel buffer is allocated only once
// the pixel data is seen to be large enough to code a frame of that size.
bool DecodeSpriteAnim(const SpriteAnimRecord& anim, std::span<const std::uint8_t> block, bool no_indices,
                      std::vector<std::uint16_t>& frame_map, std::int32_t& run_length,
                      const SpriteFrameSink& on_frame, std::string& error);

// 2 x frames x directions + 4 x unique frames + pixel bytes, in 64 bits.
std::uint64_t SpriteBlockSize(const SpriteAnimRecord& anim);

}  // namespace vux::convert
