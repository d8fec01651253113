// The day of a game time. The day loop (subtract the day length while the
// rest exceeds it) in closed form: it ends for any game time, and is equal to
// the loop wherever the loop ends, because each of its subtractions is exact.
#include <cmath>
#include <cstdint>
#include <limits>

#include "game/fatal_error.h"
#include "game/game_parameters.h"
#include "world/world.h"

namespace vux::world {
namespace {

constexpr std::int32_t kLastDay = std::numeric_limits<std::int32_t>::max();
constexpr double kExactIntegers = 9007199254740992.0;  // 2^53

DayClock Make(std::int64_t day, double rest, std::int32_t length) {
  DayClock clock;
  clock.day = day > kLastDay ? kLastDay : static_cast<std::int32_t>(day);
  clock.day_time = static_cast<float>(24.0 / length * rest);
  return clock;
}

}  // namespace

DayClock ComputeDay(float game_time, std::int32_t length) {
  const double t = game_time;
  const double l = length;
  if (!(t > l)) return Make(0, t, length);  // NaN and the first day
  if (std::isinf(t)) return Make(kLastDay, l, length);
  if (t < kExactIntegers) {
    double rest = std::fmod(t, l);  // exact
    if (rest == 0.0) rest = l;      // a whole multiple stays on the previous day
    return Make(static_cast<std::int64_t>((t - rest) / l), rest, length);
  }
  // Past 2^53 a float is a whole number below 2^128.
  const unsigned __int128 whole = static_cast<unsigned __int128>(t);
  const unsigned __int128 len = static_cast<unsigned __int128>(length);
  unsigned __int128 days = whole / len;
  unsigned __int128 rest = whole % len;
  if (rest == 0) {
    rest = len;
    --days;
  }
  const std::int64_t day = days > kLastDay ? kLastDay : static_cast<std::int64_t>(days);
  return Make(day, static_cast<double>(rest), length);
}

std::int32_t DayLength() {
  int length = 0;
  const game::GameParameters* store = game::game_parameters::Current();
  if (store == nullptr || !game::game_parameters::GetInt(store, &length, "iDAY_LENGTH_IN_SECONDS") || length <= 0) {
    game::FatalError(
        "The game parameter \"iDAY_LENGTH_IN_SECONDS\" (\"day_length_in_seconds\" of rules/game_parameters.json) is "
        "missing or not positive. Import the game data again");
  }
  return length;
}

}  // namespace vux::world
