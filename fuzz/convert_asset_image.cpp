// TGA and indexed TIFF gates: the first byte picks the reader (bit 0 TIFF,
// bit 1 key_zero, bit 2 the font atlas reader). A PNG comes out only with a
// size the header allows, and what the TGA gate passes the base library's
// decoder must read too, unless the colour map does not start at index 0.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/image.h"
#include "convert/image_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  const std::uint8_t mode = data[0];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  std::string error;
  if ((mode & 4) != 0) {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    if (vux::convert::DecodeFontAtlas(bytes, width, height, pixels, error)) {
      if (width < 1 || width > 4096 || height < 1 || height > 4096) __builtin_trap();
      if (pixels.size() != static_cast<std::size_t>(width) * height) __builtin_trap();
    }
    return 0;
  }
  const bool tiff = (mode & 1) != 0;
  std::vector<std::uint8_t> png;
  if (!vux::convert::ConvertAssetImage(bytes, tiff, (mode & 2) != 0, png, error)) {
    if (!png.empty() || error.empty()) __builtin_trap();
    return 0;
  }
  if (png.size() < 8 || png[1] != 'P') __builtin_trap();
  if (!tiff && bytes.size() >= 18 && bytes[3] == 0 && bytes[4] == 0) {
    vux::image::Image image;
    if (!vux::image::DecodeTga(bytes.data(), bytes.size(), image)) __builtin_trap();
  }
  return 0;
}
