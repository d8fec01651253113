// Terrain grid: any bytes give 16384 terrain indices below 7 or one message;
// short inputs are also tiled to a whole grid so that the flag check sees them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/map_decode.h"

namespace {

void Check(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> terrain;
  std::string error;
  if (!vux::convert::DecodeMapTerrain(bytes, terrain, error)) {
    if (error.empty()) __builtin_trap();
    return;
  }
  if (terrain.size() != 16384) __builtin_trap();
  for (const std::uint8_t index : terrain) {
    if (index >= 7) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 65536 * 2) return 0;
  Check(std::vector<std::uint8_t>(data, data + size));
  if (size > 0 && size < 65536) {
    std::vector<std::uint8_t> tiled(65536);
    for (std::size_t i = 0; i < tiled.size(); ++i) tiled[i] = data[i % size];
    Check(tiled);
  }
  return 0;
}
