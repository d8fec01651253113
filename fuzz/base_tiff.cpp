// TIFF decoder on arbitrary bytes: never reads outside the input, and a decoded
// picture is always consistent with its sizes.
#include <cstdint>
#include <cstdlib>

#include "base/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vux::image::Image image;
  if (vux::image::DecodeTiff(data, size, image)) {
    const std::size_t expected = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
                                 static_cast<std::size_t>(image.bits_per_pixel / 8);
    if (image.pixels.size() != expected) std::abort();
    if (!image.palette.empty() && image.palette.size() != 768) std::abort();
  }
  return 0;
}
