// PNG reader on arbitrary bytes: every refusal has a message, and a decoded
// picture has exactly the bytes its header describes. The chunk CRC check
// walks the same bytes and names a chunk only in its fixed form.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "base/png_read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  vux::png_read::Image image;
  std::string error;
  if (vux::png_read::Decode(bytes, image, error)) {
    const std::size_t expected = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
                                 static_cast<std::size_t>(image.channels * image.bit_depth / 8);
    if (image.pixels.size() != expected) std::abort();
    if (!image.palette.empty() && image.palette.size() != 768) std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  std::int32_t width = 0, height = 0;
  std::vector<std::uint8_t> samples;
  if (vux::png_read::DecodeSamples(bytes, width, height, samples, error) &&
      samples.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    std::abort();
  const std::string mismatch = vux::png_read::ChunkCrcMismatch(bytes);
  if (!mismatch.empty() && (mismatch.size() != 4 + 19 || !mismatch.ends_with(" chunk CRC mismatch"))) std::abort();
  return 0;
}
