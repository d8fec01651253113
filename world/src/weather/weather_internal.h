#pragma once
// Helpers shared by the weather's source files.
#include <cmath>
#include <cstdint>

#include "base/call_counter.h"
#include "world/weather.h"

namespace vux::world { struct World; }
namespace vux::ui { struct Renderer; }

namespace vux::weather::counters {
extern test::CallCounter create_bolt, update_lighting, update_lighting_strike, update_schedule, insert_entry,
    randomize_rain, set_red, set_green, set_blue, get_red, get_green, get_blue, set_thunder, set_area, set_target,
    get_modifiers, draw_rain, construct, destruct;
}  // namespace vux::weather::counters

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

// The strike sequence of the lighting update.
void Strike(Weather& w);
// The next strike's time: T + 3 + (10 - level) x 0.7, 10 - level unsigned.
float NextStrikeTime(float now, std::uint32_t level);
// RandomizeRainDrops without its counter (creation scatters the drops too).
void ScatterRainDrops();

}  // namespace vux::weather::detail
