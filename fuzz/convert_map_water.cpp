// Water animation: a success gives the 1920 x 512 sheet of 0 and 255 only;
// any offsets and lengths, however large, fail with a message instead.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/map_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 20)) return 0;
  std::vector<std::uint8_t> sheet;
  std::string error;
  if (!vux::convert::DecodeMapWater({data, size}, sheet, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (sheet.size() != 1920u * 512u) __builtin_trap();
  for (const std::uint8_t v : sheet) {
    if (v != 0 && v != 255) __builtin_trap();
  }
  return 0;
}
