// Automation drivers of the weather's counters: each exercises one function
// over fixed pseudo-random inputs (never the game's generator for its own
// choices) and restores what it changed.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/log.h"
#include "game/context.h"
#include "weather_internal.h"
#include "world/world.h"
#include "world/world_links.h"

namespace vux::weather {
namespace {

struct Lcg {
  std::uint32_t x;
  std::uint32_t Next() { return x = x * 1664525u + 1013904223u; }
};

Weather* CurrentWeather() { return game::GetContext().weather; }

const float kOverrideValues[] = {0.0f, 1.0f, 0.5f, 0.999f, 1.0f / 255.0f, 128.0f / 255.0f, 0.9996078f, 1.001f, 2.0f,
                                 -0.001f, -1.0f, 300.0f, 1e10f, -1e10f, 1e30f,
                                 std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};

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
    world->game_time = static_cast<float>((lcg.Next() >> 8) % 100000) * 0.25f;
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
  std::vector<std::string> names = {"", "NO_SUCH_BUILDING", "x"};
  const std::uint32_t buildings =
      objects.count && objects.id_at ? objects.count(*world->object_manager, world::kBuildingList) : 0;
  for (std::uint32_t i = 0; i < buildings; ++i) {
    const std::int32_t id = objects.id_at(*world->object_manager, world::kBuildingList, i);
    const char* key = id >= 0 && GetLinks().building_key ? GetLinks().building_key(id) : nullptr;
    if (!key) continue;
    names.emplace_back(key);
    if (names.back().size() >= 2) names.push_back(names.back().substr(0, names.back().size() - 1));
  }
  const std::uint8_t strikes = w->strikes, striking = w->striking_building;
  const std::int32_t target = w->strike_building;
  for (int pass = 0; pass < count; ++pass) {
    for (const std::string& name : names) {
      w->strikes = w->striking_building = static_cast<std::uint8_t>(pass % 2);
      runtime::SetLightningTargetByName(w, name.c_str());
    }
  }
  w->strikes = strikes;
  w->striking_building = striking;
  w->strike_building = target;
}

void DriveModifiers(int) {
  Weather* w = CurrentWeather();
  if (!w) {
    log::Write("autotest: FAILED call-drive weather.get-current-modifiers-driver: no weather");
    return;
  }
  runtime::GetCurrentModifiers(w);
}

}  // namespace

bool RegisterTestDrivers() {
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
