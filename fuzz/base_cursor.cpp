// Cursor and icon decoding on arbitrary bytes, through every entry point.
#include <cstdint>
#include <cstdlib>

#include "base/cursor_file.h"

namespace {
void Check(const vux::cursor_file::Image& image) {
  if (image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
    std::abort();
  for (const std::uint32_t p : image.pixels)
    if (p != 0 && (p >> 24) == 0) std::abort();  // transparent pixels are exactly 0
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vux::cursor_file::Image image;
  if (vux::cursor_file::Decode(data, size, image)) Check(image);
  if (vux::cursor_file::DecodeIcon(data, size, image)) Check(image);
  const std::int32_t index = size > 0 ? data[size - 1] % 4 : 0;
  if (vux::cursor_file::DecodeEntry(data, size, index, true, image)) Check(image);
  return 0;
}
