// Height TGA: a success gives a size of 2 to 4096 each way and exactly one
// sample per pixel; anything else fails with one of the two messages.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/map_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> samples;
  std::string error;
  if (!vux::convert::DecodeMapHeight({data, size}, width, height, samples, error)) {
    if (error != "unsupported height TGA layout" && error != "invalid height TGA") __builtin_trap();
    return 0;
  }
  if (width < 2 || width > 4096 || height < 2 || height > 4096) __builtin_trap();
  if (samples.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) __builtin_trap();
  return 0;
}
