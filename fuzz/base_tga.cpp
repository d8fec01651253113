// TGA decoder on arbitrary bytes: never reads outside the input, and a decoded
// picture is always consistent with its header fields.
#include <cstdint>
#include <cstdlib>

#include "base/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Pictures of more than 8 M pixels only cost time under the sanitizers (a
  // zero-filled picture of up to 256 MiB each); the size limit itself is
  // covered by the unit tests.
  if (size >= 18) {
    const std::uint64_t width = data[12] | (data[13] << 8);
    const std::uint64_t height = data[14] | (data[15] << 8);
    if (width * height > (std::uint64_t{1} << 23)) return 0;
  }
  vux::image::Image image;
  if (vux::image::DecodeTga(data, size, image)) {
    const std::size_t expected = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
                                 static_cast<std::size_t>(image.bits_per_pixel / 8);
    if (image.pixels.size() != expected) std::abort();
    if (!image.palette.empty() && image.palette.size() != 768) std::abort();
    (void)vux::image::Hash(image);
  }
  return 0;
}
