// Automation drivers of the weather's counters: each exercises one function
// over fixed pseudo-random inputs (never the game's generator for its own
// choices) and restores what it changed.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/log.h"
#include "game/context.h"
#include "render/renderer.h"
#include "weather_internal.h"
#include "world/world.h"
#include "world/world_links.h"

namespace vux::weather {
namespace {

// Runs the weather's functions on the live weather, world and renderer, and registers each run
// under the name a caller uses to start it. A driver fetches what it needs, logs a failure line
// and returns if something is absent, saves the fields it will overwrite, repeats its inputs for
// the requested count and writes the saved values back. The write-back is plain code after the
// loop, so leaving a loop early would keep test values in the running game. Lcg supplies the
// inputs: it is a linear congruential generator on wrapping 32-bit arithmetic, so a fixed seed
// gives the same sequence in each run.
struct Lcg {
  std::uint32_t x;
  std::uint32_t Next() { return x = x * 1664525u + 1013904223u; }
};

Weather* CurrentWeather() { return game::GetContext().weather; }

// Besides ordinary fractions the list holds values outside 0 to 1, huge magnitudes, infinity and
// NaN, since the setters do not clamp: 2.0 becomes 510 and is stored as its low byte, 254, while
// infinity and NaN are stored as 0.
const float kOverrideValues[] = {0.0f, 1.0f, 0.5f, 0.999f, 1.0f / 255.0f, 128.0f / 255.0f, 0.9996078f, 1.001f, 2.0f,
                                 -0.001f, -1.0f, 300.0f, 1e10f, -1e10f, 1e30f,
                                 std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};

// The function under test is a template argument, so one body serves the three channels. The
// generator is seeded again in each pass, which makes all passes identical, and the colour is
// refilled before each call so that the setter meets varied bytes in the channels it has to keep.
template <void (*Setter)(Weather*, float)>
void DriveSetter(int count, const char* name) {
  Weather* w = CurrentWeather();
  if (!w) {
    log::Write("autotest: FAILED call-drive %s: no weather", name);
    return;
  }
  const std::uint32_t saved = w->manual_colour;
  for (int pass = 0; pass < count; ++pass) {
    Lcg lcg{20973};
    for (float value : kOverrideValues) {
      w->manual_colour = lcg.Next();
      Setter(w, value);
    }
  }
  w->manual_colour = saved;
}

// Puts each of the 256 byte values into each of the four byte positions, with random bits around
// it, which makes 1024 calls a pass. A getter reads just one position, so the other three show
// whether neighbouring bytes leak into its result. The returned value is dropped.
template <float (*Getter)(Weather*)>
void DriveGetter(int count, const char* name) {
  Weather* w = CurrentWeather();
  if (!w) {
    log::Write("autotest: FAILED call-drive %s: no weather", name);
    return;
  }
  const std::uint32_t saved = w->manual_colour;
  for (int pass = 0; pass < count; ++pass) {
    Lcg lcg{49178};
    for (std::uint32_t j = 0; j < 256; ++j) {
      for (int shift = 0; shift < 32; shift += 8) {
        w->manual_colour = (lcg.Next() & ~(0xFFu << shift)) | (j << shift);
        Getter(w);
      }
    }
  }
  w->manual_colour = saved;
}

// Both clocks are replaced because the level change is exercised against a game time and a strike
// time. The level itself is not reset between calls, so each call starts from what the previous
// one left.
void DriveThunderLevel(int count) {
  Weather* w = CurrentWeather();
  world::World* world = detail::CurrentWorld();
  if (!w || !world) {
    log::Write("autotest: FAILED call-drive weather.set-thunder-level-driver: no weather or world");
    return;
  }
  const std::uint32_t level = w->strike_level;
  const std::uint8_t strikes = w->strikes;
  const float strike_time = w->strike_time;
  const float game_time = world->game_time;
  for (int pass = 0; pass < count; ++pass) {
    Lcg lcg{31249};
    // Shifting by 8 drops the low bits, which repeat with short periods in a generator of this
    // kind. The result runs from 0 to 24999.75 in quarter steps, which a float holds exactly.
    world->game_time = static_cast<float>((lcg.Next() >> 8) % 100000) * 0.25f;
    // The order matters: it covers leaving zero, moving between nonzero levels, falling back to
    // zero and setting zero twice in a row.
    for (int next : {0, 1, 5, 10, 3, 0, 7, 0, 0, 2, 10, 0}) {
      w->strike_time = static_cast<float>((lcg.Next() >> 8) % 1000);
      runtime::SetThunderLevel(w, next);
    }
  }
  w->strike_level = level;
  w->strikes = strikes;
  w->strike_time = strike_time;
  world->game_time = game_time;
}

// Left can reach 16777215 while right stays below 4000, and top is negative, from -1 to -100000,
// so the corners are usually not in ascending order. Reseeding in each pass repeats the same
// rectangle.
void DriveLightningArea(int count) {
  Weather* w = CurrentWeather();
  if (!w) {
    log::Write("autotest: FAILED call-drive weather.set-lightning-area-driver: no weather");
    return;
  }
  const StrikeArea saved = w->strike_area;
  for (int pass = 0; pass < count; ++pass) {
    Lcg lcg{42218};
    const auto left = static_cast<int>((lcg.Next() >> 8) & 0xFFFFFFu);
    const int top = -1 - static_cast<int>((lcg.Next() >> 8) % 100000u);
    const auto right = static_cast<int>((lcg.Next() >> 8) % 4000u);
    const auto bottom = static_cast<int>((lcg.Next() >> 8) % 3000u);
    runtime::SetLightningArea(w, left, top, right, bottom);
  }
  w->strike_area = saved;
}

void DriveTargetByName(int count) {
  Weather* w = CurrentWeather();
  world::World* world = detail::CurrentWorld();
  const world::ObjectLinks& objects = world::GetObjectLinks();
  if (!w || !world || !world->object_manager) {
    log::Write("autotest: FAILED call-drive weather.set-lightning-target-by-name-driver: no weather or objects");
    return;
  }
  // Names that are meant to miss come first; the keys of the buildings on the map are added below.
  std::vector<std::string> names = {"", "NO_SUCH_BUILDING", "x"};
  // Without the object links the count is 0, and the driver still runs with the three fixed names.
  const std::uint32_t buildings =
      objects.count && objects.id_at ? objects.count(*world->object_manager, world::kBuildingList) : 0;
  for (std::uint32_t i = 0; i < buildings; ++i) {
    const std::int32_t id = objects.id_at(*world->object_manager, world::kBuildingList, i);
    const char* key = id >= 0 && GetLinks().building_key ? GetLinks().building_key(id) : nullptr;
    if (!key) continue;
    names.emplace_back(key);
    // A key cut by its last character tests that a prefix is told apart from the full name: "ab"
    // also adds "a". Keys of one character are left whole, as cutting them would only repeat the
    // empty name.
    if (names.back().size() >= 2) names.push_back(names.back().substr(0, names.back().size() - 1));
  }
  const std::uint8_t strikes = w->strikes, striking = w->striking_building;
  const std::int32_t target = w->strike_building;
  for (int pass = 0; pass < count; ++pass) {
    for (const std::string& name : names) {
      // Even passes start with both flags at 0 and odd passes with both at 1, so a count of at
      // least 2 is needed to cover both starting states. They are set again for each name because
      // an earlier call may have changed them.
      w->strikes = w->striking_building = static_cast<std::uint8_t>(pass % 2);
      runtime::SetLightningTargetByName(w, name.c_str());
    }
  }
  w->strikes = strikes;
  w->striking_building = striking;
  w->strike_building = target;
}

// Ignores the count and makes a single call, whose result is not used.
void DriveModifiers(int) {
  Weather* w = CurrentWeather();
  if (!w) {
    log::Write("autotest: FAILED call-drive weather.get-current-modifiers-driver: no weather");
    return;
  }
  runtime::GetCurrentModifiers(w);
}

// What a lighting pass may change, kept to be put back.
struct LightingState {
  std::array<std::uint16_t, kLightRows * kLightRowEntries> light_tables;
  std::array<LightKey, kLightKeyCount> light_keys;
  std::array<std::uint32_t, kStateCount> state_colors;
  std::uint32_t light_index, light_previous_index, state, previous_state;
  float time, strike_time, flash_time;
  std::uint8_t light_flash, strikes, manual, striking_building;
  std::uint32_t manual_colour, last_colour, light_colour;
  // Has to agree with the bolt bitmap, which is not copied here because its unique_ptr cannot be;
  // DriveUpdateLighting moves the bitmap aside itself.
  std::int32_t lightmap_rows;

  explicit LightingState(const Weather& w)
      : light_tables(w.light_tables), light_keys(w.light_keys), state_colors(w.state_colors),
        light_index(w.light_index), light_previous_index(w.light_previous_index), state(w.state),
        previous_state(w.previous_state), time(w.time), strike_time(w.strike_time), flash_time(w.flash_time),
        light_flash(w.light_flash), strikes(w.strikes), manual(w.manual), striking_building(w.striking_building),
        manual_colour(w.manual_colour), last_colour(w.last_colour), light_colour(w.light_colour),
        lightmap_rows(w.lightmap_rows) {}

  // Covers fields of the weather only. The caller restores the bitmap, the two world clocks and
  // the renderer's pixel format, and a field that the lighting update newly changes must be added
  // to the struct, the constructor and here.
  void PutBack(Weather& w) const {
    w.light_tables = light_tables;
    w.light_keys = light_keys;
    w.state_colors = state_colors;
    w.light_index = light_index;
    w.light_previous_index = light_previous_index;
    w.state = state;
    w.previous_state = previous_state;
    w.time = time;
    w.strike_time = strike_time;
    w.flash_time = flash_time;
    w.light_flash = light_flash;
    w.strikes = strikes;
    w.manual = manual;
    w.striking_building = striking_building;
    w.manual_colour = manual_colour;
    w.last_colour = last_colour;
    w.light_colour = light_colour;
    w.lightmap_rows = lightmap_rows;
  }
};

// Gives a value from 0 up to but not including 1. The 24 bits kept fit a float's precision
// exactly, so the largest draw does not round up to 1.
float Fraction(Lcg& lcg) { return static_cast<float>(lcg.Next() >> 8) / 16777216.0f; }

// One pass of the lighting driver's inputs: any hour, state, transition, flash and format.
void RandomLighting(Lcg& lcg, Weather& w, world::World& world, ui::Renderer& r) {
  // Key i must carry hour i, because the lighting update walks the keys in hour order and blends
  // across gaps of one hour.
  for (int i = 0; i < kLightKeyCount; ++i) w.light_keys[i] = {static_cast<float>(i), lcg.Next() & 0xFFFFFFu};
  for (auto& colour : w.state_colors) colour = lcg.Next() & 0xFFFFFFu;
  w.light_index = lcg.Next() % kLightKeyCount;
  // The previous key trails the next one by one place, wrapping from 0 to the last key.
  // AdvanceLightKeys moves both together and relies on this distance.
  w.light_previous_index = (w.light_index + kLightKeyCount - 1) % kLightKeyCount;
  const auto hour = static_cast<float>(lcg.Next() % 24);
  // The three cases are an exact hour, the last moment before the next hour and any time of day,
  // so that key changes are met on both sides of their boundary.
  switch (lcg.Next() % 3) {
    case 0: world.day_time = hour; break;
    case 1: world.day_time = hour + 0.999f; break;
    default: world.day_time = Fraction(lcg) * 24.0f; break;
  }
  world.game_time = 10.0f + static_cast<float>(lcg.Next() % 1000) + Fraction(lcg);
  w.state = lcg.Next() % 6;
  w.previous_state = lcg.Next() % 2 ? w.state : lcg.Next() % 6;
  // Places the state change 0 to 0.495 hours in the past, on both sides of the 0.25 hours a
  // transition lasts. At 0.1 hours with a draw of 60 the time is -0.2, stored as 23.8, which
  // exercises the wrap over midnight.
  w.time = world.day_time - static_cast<float>(lcg.Next() % 100) / 200.0f;
  if (w.time < 0.0f) w.time += 24.0f;
  w.manual = lcg.Next() % 8 == 0 ? 1 : 0;
  w.manual_colour = lcg.Next();
  // Strikes stay disarmed: a driver damages no building.
  w.strikes = 0;
  w.light_flash = static_cast<std::uint8_t>(lcg.Next() % 2);
  // One age for each phase that ApplyFlash tells apart: first bright phase, pause, second bright
  // phase, bolt drawing and end of flash. Its thresholds are 0.15, 0.3, 0.45 and 0.6, so these
  // values must follow if those change.
  const float ages[] = {0.05f, 0.2f, 0.35f, 0.5f, 0.65f};
  w.flash_time = world.game_time - ages[lcg.Next() % 5];
  w.lightning_lightmap.reset();
  w.lightmap_rows = 0;
  if (lcg.Next() % 2) {
    const std::int32_t rows = r.height > 0 ? r.height : 600;
    // The row count stored next must match this allocation. A renderer without a height gets 600
    // rows.
    w.lightning_lightmap = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(rows) * kBoltWidth + 64);
    w.lightmap_rows = rows;
  }
  r.is555 = lcg.Next() % 2;
}

void DriveUpdateLighting(int count) {
  Weather* w = CurrentWeather();
  world::World* world = detail::CurrentWorld();
  ui::Renderer* r = detail::CurrentRenderer();
  if (!w || !world || !r) {
    log::Write("autotest: FAILED call-drive weather.update-lighting-driver: no weather, world or renderer");
    return;
  }
  const LightingState saved(*w);
  // RandomLighting resets the bitmap pointer, so the live bolt is moved out first or it would be
  // freed.
  std::unique_ptr<std::uint8_t[]> bolt = std::move(w->lightning_lightmap);
  const float day_time = world->day_time, game_time = world->game_time;
  const std::uint32_t is555 = r->is555;
  // Seeded once outside the loop, so each pass gets new inputs, while a run with the same count
  // still repeats exactly.
  Lcg lcg{4449};
  for (int pass = 0; pass < count; ++pass) {
    RandomLighting(lcg, *w, *world, *r);
    runtime::UpdateLighting(w);
    w->lightning_lightmap.reset();
  }
  saved.PutBack(*w);
  w->lightning_lightmap = std::move(bolt);
  world->day_time = day_time;
  world->game_time = game_time;
  r->is555 = is555;
}

void DriveRandomizeRainDrops(int count) {
  const Links& l = GetLinks();
  std::int32_t size[2] = {0, 0};
  if (l.view_size) l.view_size(size);
  // Setting the size just read doubles as a probe: a false result means no size can be set, and
  // the driver stops before changing anything.
  if (!l.view_size || !l.set_view_size || !l.set_view_size(size[0], size[1])) {
    log::Write("autotest: FAILED call-drive weather.randomize-rain-drops-driver: no map view");
    return;
  }
  // Plain auto takes a copy rather than a reference, so the drops survive the loop and can be
  // assigned back.
  const auto drops = runtime::RainDrops();
  // The sizes include views one or two pixels wide, odd dimensions and very large ones.
  const std::int32_t sizes[][2] = {{800, 600}, {1, 1}, {1, 7}, {1024, 768}, {3840, 2160}, {2, 600}, {4096, 4096},
                                   {641, 479}};
  for (int pass = 0; pass < count; ++pass) {
    for (const auto& s : sizes) {
      l.set_view_size(s[0], s[1]);
      runtime::RandomizeRainDrops();
    }
  }
  l.set_view_size(size[0], size[1]);
  runtime::RainDrops() = drops;
}

}  // namespace

// The lambdas bind the setter or getter at compile time and pass the registered name again for the
// failure message, so both spellings must stay equal.
bool RegisterTestDrivers() {
  test::SetCallDriver("weather.update-lighting-driver", DriveUpdateLighting);
  test::SetCallDriver("weather.randomize-rain-drops-driver", DriveRandomizeRainDrops);
  test::SetCallDriver("weather.set-override-red-driver",
                      [](int n) { DriveSetter<runtime::SetOverrideRed>(n, "weather.set-override-red-driver"); });
  test::SetCallDriver("weather.set-override-green-driver",
                      [](int n) { DriveSetter<runtime::SetOverrideGreen>(n, "weather.set-override-green-driver"); });
  test::SetCallDriver("weather.set-override-blue-driver",
                      [](int n) { DriveSetter<runtime::SetOverrideBlue>(n, "weather.set-override-blue-driver"); });
  test::SetCallDriver("weather.get-override-red-driver",
                      [](int n) { DriveGetter<runtime::GetOverrideRed>(n, "weather.get-override-red-driver"); });
  test::SetCallDriver("weather.get-override-green-driver",
                      [](int n) { DriveGetter<runtime::GetOverrideGreen>(n, "weather.get-override-green-driver"); });
  test::SetCallDriver("weather.get-override-blue-driver",
                      [](int n) { DriveGetter<runtime::GetOverrideBlue>(n, "weather.get-override-blue-driver"); });
  test::SetCallDriver("weather.set-thunder-level-driver", DriveThunderLevel);
  test::SetCallDriver("weather.set-lightning-area-driver", DriveLightningArea);
  test::SetCallDriver("weather.set-lightning-target-by-name-driver", DriveTargetByName);
  test::SetCallDriver("weather.get-current-modifiers-driver", DriveModifiers);
  return true;
}

}  // namespace vux::weather
