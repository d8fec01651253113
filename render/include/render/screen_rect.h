#pragma once
// A screen rectangle; right and bottom are exclusive where a rectangle is
// turned into a size (width = right - left).
#include <cstdint>

namespace vux::screen {

struct Rect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

}  // namespace vux::screen
