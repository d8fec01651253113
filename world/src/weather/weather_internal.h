#pragma once
// Helpers shared by the weather's source files.
#include <cmath>
#include <cstdint>

#include "world/weather.h"

namespace vux::world { struct World; }
namespace vux::ui { struct Renderer; }

namespace vux::weather::detail {

// Truncation toward zero; a value that is not finite or not below 2^63 in
// magnitude gives 0.
inline std::int64_t Trunc(double v) {
  if (!std::isfinite(v) || std::fabs(v) >= 9223372036854775808.0) return 0;
  return static_cast<std::int64_t>(v);
}

inline std::uint32_t Byte(std::uint32_t colour, int shift) { return (colour >> shift) & 0xFFu; }

world::World* CurrentWorld();
ui::Renderer* CurrentRenderer();
bool RendererIs555();
float GameTime();
float DayTime();
std::int32_t GameDay();

// The strike sequence and the strike-due test of the lighting update.
bool StrikeDue(const Weather& w, float elapsed, bool transition_over);
bool LivingTarget(const Weather& w, float out[3]);
void Strike(Weather& w);
// The next strike's time: T + 3 + (10 - level) x 0.7, 10 - level unsigned.
float NextStrikeTime(float now, std::uint32_t level);

}  // namespace vux::weather::detail
