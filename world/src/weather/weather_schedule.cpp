// The weather schedule, the rain loop, thunder levels, strike areas and targets.
#include <algorithm>
#include <array>

#include "base/ascii.h"
#include "game/context.h"
#include "game/rand.h"
#include "weather_internal.h"
#include "world/messages.h"
#include "world/world.h"
#include "world/world_links.h"

namespace vux::weather {
namespace {
Links g_links;
}
void SetLinks(const Links& links) { g_links = links; }
const Links& GetLinks() { return g_links; }
}  // namespace vux::weather

namespace vux::weather::detail {

world::World* CurrentWorld() { return game::GetContext().world; }
ui::Renderer* CurrentRenderer() { return game::GetContext().renderer; }
float GameTime() { return CurrentWorld() ? CurrentWorld()->game_time : 0.0f; }
float DayTime() { return CurrentWorld() ? CurrentWorld()->day_time : 0.0f; }
std::int32_t GameDay() { return CurrentWorld() ? CurrentWorld()->game_day : 0; }

// The wait shrinks as the level rises: level 10 gives now + 3, level 5 gives now + 6.5 and level 1
// gives now + 9.3. The subtraction is unsigned, so the formula holds for levels 0 to 10.
float NextStrikeTime(float now, std::uint32_t level) {
  return static_cast<float>(static_cast<double>(now) + 3.0 +
                            static_cast<double>(10u - level) * static_cast<double>(0.7f));
}

}  // namespace vux::weather::detail

namespace vux::weather::runtime {
namespace {

constexpr int kGuestType = 3;
constexpr int kBadWeatherMessage = 72;

void (*const kNoProbe)(Weather*) = nullptr;

void PostToGuest(std::int32_t guest, std::int32_t type) {
  world::World* world = detail::CurrentWorld();
  if (!world || !world->message_handler) return;
  messages::Message m;
  m.sender = messages::kWorldReceiver;
  m.receiver = guest;
  m.type = type;
  messages::message_facade::Post(world->message_handler, m);
}

// Takes over the entry's weather, then tells the guests. The weather fields and next_event change
// before the early return, so an entry counts as used even without a world or object links;
// otherwise the loop in RunSchedule would meet the same entry again without end.
void ActivateEntry(Weather& w, const WeatherEntry& entry) {
  w.previous_state = w.state;
  w.state = entry.kind;
  w.time = entry.hour;
  w.desire_modifiers = entry.modifiers;
  w.next_event += 1;
  world::World* world = detail::CurrentWorld();
  const world::ObjectLinks& objects = world::GetObjectLinks();
  if (!world || !world->object_manager || !objects.count || !objects.id_at) return;
  const std::uint32_t count = objects.count(*world->object_manager, world::kGuestList);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::int32_t id = objects.id_at(*world->object_manager, world::kGuestList, i);
    if (id < 0) continue;
    if (objects.type_of && objects.type_of(*world->object_manager, id) != kGuestType) continue;
    if (GetLinks().apply_guest_modifiers) GetLinks().apply_guest_modifiers(id, w.desire_modifiers.data());
    if (w.state >= kLightRain) PostToGuest(id, kBadWeatherMessage);
  }
}

// The hour test is strict: an entry for day 4 at hour 8 is not due at exactly 8.0 on day 4, only
// after it. From day 5 on it is due at any hour.
bool Due(const WeatherEntry& e, std::uint32_t day, float hour) {
  return e.day < day || (e.day == day && e.hour < hour);
}

// Once the last entry has been used, moves the whole schedule on by day_offset and starts again at
// the first entry. With an offset of 5, entries on days 1 and 3 move to days 6 and 8. A zero
// offset means the schedule runs once. The sums are unsigned so that overflow wraps instead of
// being undefined.
void RepeatSchedule(Weather& w) {
  if (w.next_event != w.event_count || w.day_offset == 0) return;
  w.current_day_offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(w.current_day_offset) +
                                                   static_cast<std::uint32_t>(w.day_offset));
  w.next_event = 0;
  for (auto& entry : w.schedule) entry->day += static_cast<std::uint32_t>(w.day_offset);
}

// rain_sound remembers which loop was started last: 0 for none, 2 for light, 3 for heavy.
// Comparing it with the wanted kind means a sample starts only on a change, while unchanged rain
// just has its volume set again.
void UpdateRainLoop(Weather& w) {
  const Links& l = GetLinks();
  const char* sample = nullptr;
  std::uint32_t kind = 0;
  if (w.state == kLightRain) {
    sample = "rain_loop";
    kind = 2;
  } else if (w.state == kHeavyRain || w.state == kThunderStorm) {
    sample = "rain_heavy";
    kind = 3;
  }
  if (!sample) {
    if (w.rain_sound != 0) {
      if (w.rain_channel != -1 && l.fade_channel_out) l.fade_channel_out(w.rain_channel, 2.0f);
      w.rain_sound = 0;
    }
    return;
  }
  if (kind == w.rain_sound) {
    if (l.set_channel_volume) l.set_channel_volume(w.rain_channel, 0.8f);
    return;
  }
  if (w.rain_channel != -1 && l.fade_channel_out) l.fade_channel_out(w.rain_channel, 2.0f);
  w.rain_channel = l.play_scaled ? l.play_scaled(sample, 0.8f, 2, 5.0f) : -1;
  // The kind is stored even when play_scaled gives -1, so a failed start is tried again only after
  // the wanted kind has changed.
  w.rain_sound = kind;
}

}  // namespace

// A probe set here takes the place of RunSchedule, so one that wants the normal update has to call
// RunSchedule itself.
void (*g_scheduleProbe)(Weather*) = kNoProbe;

void UpdateSchedule(Weather* weather) {
  if (g_scheduleProbe) {
    g_scheduleProbe(weather);
    return;
  }
  RunSchedule(weather);
}

// Several entries can fall due in one call; they are activated in order and the last one decides
// the state. Lighting and rain follow the loop so that they see that state. RepeatSchedule also
// follows it, so shifted entries wait for the next call.
void RunSchedule(Weather* weather) {
  counters::update_schedule.Count();
  if (!weather) return;
  Weather& w = *weather;
  const std::uint32_t day = static_cast<std::uint32_t>(detail::GameDay());
  const float hour = detail::DayTime();
  // The count can only exceed the schedule through a save, which LoadJson refuses;
  // the bound keeps a driver's values from reading past it.
  while (w.next_event < w.event_count && w.next_event < w.schedule.size()) {
    const WeatherEntry& entry = *w.schedule[w.next_event];
    // Stopping at the first entry that is not due relies on the day and hour order that
    // InsertEntry keeps.
    if (!Due(entry, day, hour)) break;
    ActivateEntry(w, entry);
  }
  UpdateLighting(weather);
  RepeatSchedule(w);
  UpdateRainLoop(w);
}

// Inserts before the first entry that is not earlier. Of two entries with the same day and hour
// the newer therefore stands first, and the older, activated second, has the last word.
void InsertEntry(Weather* weather, const WeatherEntry& entry) {
  counters::insert_entry.Count();
  if (!weather) return;
  auto it = std::find_if(weather->schedule.begin(), weather->schedule.end(), [&](const auto& e) {
    return !(e->day < entry.day || (e->day == entry.day && e->hour < entry.hour));
  });
  weather->schedule.insert(it, std::make_unique<WeatherEntry>(entry));
  weather->event_count += 1;
}

void SetThunderLevel(Weather* weather, int level) {
  counters::set_thunder.Count();
  if (!weather) return;
  if (weather->strike_level == 0) {
    weather->strike_time = detail::NextStrikeTime(detail::GameTime(), static_cast<std::uint32_t>(level));
    weather->strikes = 1;
  } else {
    weather->strikes = 0;
  }
  weather->strike_level = static_cast<std::uint32_t>(level);
}

void SetLightningArea(Weather* weather, int left, int top, int right, int bottom) {
  counters::set_area.Count();
  if (weather) weather->strike_area = StrikeArea{left, top, right, bottom};
}

// Picks one building at random among those whose key matches, ignoring case. The list is scanned
// from its end and at most 100 matches are kept, so with 130 matches the 30 nearest the start
// cannot be chosen. No match leaves the weather as it was.
void SetLightningTargetByName(Weather* weather, const char* key) {
  counters::set_target.Count();
  world::World* world = detail::CurrentWorld();
  const world::ObjectLinks& objects = world::GetObjectLinks();
  if (!weather || !key || !world || !world->object_manager || !objects.count || !objects.id_at ||
      !GetLinks().building_key) {
    return;
  }
  std::array<std::int32_t, 100> kept{};
  std::uint32_t found = 0;
  const std::uint32_t count = objects.count(*world->object_manager, world::kBuildingList);
  for (std::uint32_t i = count; i-- > 0 && found < kept.size();) {
    const std::int32_t id = objects.id_at(*world->object_manager, world::kBuildingList, i);
    if (id < 0) continue;
    const char* building_key = GetLinks().building_key(id);
    if (building_key && ascii::EqualsNoCase(building_key, key)) kept[found++] = id;
  }
  if (found == 0) return;
  weather->strikes = 1;
  weather->striking_building = 1;
  weather->strike_building = kept[static_cast<std::uint32_t>(game::Rand()) % found];
}

float* GetCurrentModifiers(Weather* weather) {
  counters::get_modifiers.Count();
  return weather ? weather->desire_modifiers.data() : nullptr;
}

}  // namespace vux::weather::runtime
