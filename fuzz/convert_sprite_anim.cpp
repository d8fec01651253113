// Sprite animation blocks. Odd first byte: the rest is a record and a block
// as the archive may hold them; the decoder must fail with an "animation "
// message or hand out frames that fit the record. Even first byte: the rest
// is a frame's pixels, coded by the engine's encoder at some run length; the
// decoder must accept the block and give the pixels back unchanged.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "content/sprite_pack.h"
#include "convert/sprite_bank.h"

namespace {

using vux::convert::SpriteAnimRecord;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

struct Outcome {
  bool ok = false;
  std::string error;
  std::int32_t run_length = 0;
  std::vector<std::uint16_t> frame_map;
  std::vector<std::vector<std::uint8_t>> frames;
};

Outcome Decode(const SpriteAnimRecord& record, std::span<const std::uint8_t> block, bool no_indices) {
  Outcome o;
  o.ok = vux::convert::DecodeSpriteAnim(
      record, block, no_indices, o.frame_map, o.run_length,
      [&o, &record](int n, std::span<const std::uint8_t> pixels, std::string&) {
        if (n != static_cast<int>(o.frames.size())) __builtin_trap();
        if (pixels.size() != std::size_t{record.width} * record.height * 2) __builtin_trap();
        o.frames.emplace_back(pixels.begin(), pixels.end());
        return true;
      },
      o.error);
  return o;
}

void CheckArbitrary(const std::uint8_t* data, std::size_t size) {
  if (size < 10) return;
  SpriteAnimRecord record;
  record.name = "a";
  record.frames = U16(data);
  record.directions = data[2];
  record.width = U16(data + 3);
  record.height = U16(data + 5);
  record.unique_frames = U16(data + 7);
  const bool no_indices = (data[9] & 1) != 0;
  const std::span<const std::uint8_t> block(data + 10, size - 10);
  const std::uint64_t head = 2 * std::uint64_t{record.frames} * record.directions + 4 * std::uint64_t{record.unique_frames};
  // Mostly a matching pixel size; sometimes a wrong one, to reach the size check.
  record.pixel_bytes = static_cast<std::uint32_t>(block.size() >= head ? block.size() - head : block.size());
  if ((data[9] & 2) != 0) record.pixel_bytes += data[9] >> 2;
  const Outcome o = Decode(record, block, no_indices);
  if (!o.ok) {
    if (o.error.rfind("animation a: ", 0) != 0) __builtin_trap();
    return;
  }
  if (o.run_length < 1 || o.run_length > 127) __builtin_trap();
  if (o.frames.size() != record.unique_frames) __builtin_trap();
  for (std::uint16_t m : o.frame_map) {
    if (m >= record.unique_frames) __builtin_trap();
  }
  for (const auto& f : o.frames) {
    for (std::size_t i = 0; i < f.size(); i += 2) {
      if ((f[i + 1] != 0 && f[i + 1] != 255) || (f[i + 1] == 0 && f[i] != 0)) __builtin_trap();
    }
  }
}

void CheckRoundTrip(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return;
  const int width = 1 + data[0] % 200;
  const int run_length = 1 + data[1] % 127;
  const bool no_indices = (data[2] & 1) != 0;
  const int height = static_cast<int>((size - 3) / static_cast<std::size_t>(width));
  if (height < 1) return;
  std::vector<std::uint8_t> pixels;
  for (std::size_t i = 0; i < std::size_t(width) * height; ++i) {
    const std::uint8_t b = data[3 + i];
    const bool opaque = (b & 1) != 0;
    pixels.push_back(opaque && !no_indices ? b : 0);
    pixels.push_back(opaque ? 255 : 0);
  }
  std::vector<std::uint8_t> coded;
  vux::sprite_pack::EncodeFrame(pixels, width, height, no_indices, run_length, coded);
  SpriteAnimRecord record;
  record.name = "a";
  record.frames = 1;
  record.directions = 1;
  record.width = static_cast<std::uint16_t>(width);
  record.height = static_cast<std::uint16_t>(height);
  record.unique_frames = 1;
  record.pixel_bytes = static_cast<std::uint32_t>(coded.size());
  std::vector<std::uint8_t> block = {0, 0, 0, 0, 0, 0};
  block.insert(block.end(), coded.begin(), coded.end());
  const Outcome o = Decode(record, block, no_indices);
  if (!o.ok || o.frames.size() != 1 || o.frames[0] != pixels) __builtin_trap();
  // The run length found is the one coded whenever a stretch was cut.
  if (o.run_length != run_length && o.run_length != 127) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  if ((data[0] & 1) != 0) {
    CheckArbitrary(data + 1, size - 1);
  } else {
    CheckRoundTrip(data + 1, size - 1);
  }
  return 0;
}
