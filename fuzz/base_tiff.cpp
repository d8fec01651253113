// TIFF decoder on arbitrary bytes: never reads outside the input, and a decoded
// picture is always consistent with its sizes.
#include <cstdint>
#include <cstdlib>

#include "base/image.h"

namespace {

std::uint32_t Le(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// Pictures of more than 8 M samples only cost time under the sanitizers (a
// zero-filled picture of up to 256 MiB each); the size limit itself is covered
// by the unit tests.
bool Huge(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return false;
  const std::uint64_t dir = Le(data + 4, 4);
  if (dir + 2 > size) return false;
  const std::uint64_t count = Le(data + dir, 2);
  std::uint64_t width = 0, height = 0, samples = 1;
  for (std::uint64_t i = 0; i < count && dir + 2 + (i + 1) * 12 <= size; ++i) {
    const std::uint8_t* e = data + dir + 2 + i * 12;
    const std::uint32_t tag = Le(e, 2);
    if (tag == 256) width = Le(e + 8, 4);
    if (tag == 257) height = Le(e + 8, 4);
    if (tag == 277) samples = Le(e + 8, 2);
  }
  const std::uint64_t pixels = width * height;  // each below 2^32
  return pixels > (std::uint64_t{1} << 23) || pixels * samples > (std::uint64_t{1} << 23);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (Huge(data, size)) return 0;
  vux::image::Image image;
  if (vux::image::DecodeTiff(data, size, image)) {
    const std::size_t expected = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
                                 static_cast<std::size_t>(image.bits_per_pixel / 8);
    if (image.pixels.size() != expected) std::abort();
    if (!image.palette.empty() && image.palette.size() != 768) std::abort();
  }
  return 0;
}
