#pragma once
// Shared between the map view's files.
#include <algorithm>
#include <cstdint>

namespace vux::ui::map_view_detail {

bool Headless();

// The low 32 bits, as the engine's 32-bit pixel arithmetic wraps.
inline std::int32_t Wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
// Far outside any screen or map, but safe to add frame sizes to.
inline std::int32_t Saturate(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, -(std::int64_t{1} << 30), std::int64_t{1} << 30));
}

}  // namespace vux::ui::map_view_detail
