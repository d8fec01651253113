#pragma once
// The seeded generator of the renderer's harness drivers (a 32-bit linear
// congruential generator): each driver starts from its own seed, so a run
// draws the same buffers every time.
#include <cstdint>

namespace vux::ui::drive {

struct Lcg {
  std::uint32_t state = 0;
  // Steps the state and draws its top 24 bits.
  std::uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  // A draw below `bound`; a bound of 0 gives the draw itself.
  std::uint32_t Below(std::uint32_t bound) {
    const std::uint32_t draw = Next();
    return bound == 0 ? draw : draw % bound;
  }
  std::uint32_t Word() { return Next() * 257u; }
};

}  // namespace vux::ui::drive
