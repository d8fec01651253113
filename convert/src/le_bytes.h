#pragma once
// Little-endian loads from byte buffers the caller has already bounds-checked.
#include <cstdint>

namespace vux::convert::detail {

inline std::uint16_t LoadLE16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t LoadLE32(const std::uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace vux::convert::detail
