// The PNG reader against the reader it replaced: for every input both accept
// it with the same picture or both refuse it with the same message.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "../base/tests/png_old_reader.h"
#include "base/png_read.h"

namespace {

// Both readers inflate the whole picture, so a header asking for millions of
// pixels makes one input take seconds. Such pictures are left to the base_png
// target; here the two readers compare on small ones.
constexpr std::uint64_t kMaxComparedPixels = 64 * 64;

std::uint32_t BigEndian(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// The width and height of the first chunk, read where a PNG keeps its header.
bool SmallPicture(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 24) return true;
  return static_cast<std::uint64_t>(BigEndian(&bytes[16])) * BigEndian(&bytes[20]) <= kMaxComparedPixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (!SmallPicture(bytes)) return 0;
  vux::png_read::Image ours;
  vux::png_read::Image old;
  std::string our_error;
  std::string old_error;
  const bool our_ok = vux::png_read::Decode(bytes, ours, our_error);
  const bool old_ok = vux::png_old::Decode(bytes, old, old_error);
  if (our_ok != old_ok) std::abort();
  if (!our_ok) {
    if (our_error != old_error) std::abort();
    return 0;
  }
  if (ours.width != old.width || ours.height != old.height || ours.channels != old.channels ||
      ours.bit_depth != old.bit_depth || ours.indexed != old.indexed || ours.palette != old.palette ||
      ours.pixels != old.pixels)
    std::abort();
  return 0;
}
