// The burst driver: forty-odd events of every kind started and ended over two
// days around the scripted timetable, which is then put back unchanged.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "base/call_counter.h"
#include "base/log.h"
#include "base/pack_path.h"
#include "content/map_pack.h"
#include "events_internal.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "world/events.h"
#include "world/world.h"
#include "world/world_links.h"

namespace vux::disaster::detail {
namespace {

// Runs the live manager through a dense set of added events and checks that it comes back as it
// was. DriveBurst copies the manager, adds events on a day after the scripted ones, sets the world
// clock by hand and calls Update at hours on and just past the starts and ends. After each pass it
// assigns the copy back, and at the end it restores the clock and records the comparison. That
// comparison covers the manager and the clock, not what the events did to buildings, sharks or
// weather.
test::CallCounter g_burst_restored("events.manager-burst-restored");

constexpr const char* kRestoreFailure = "event burst restore: state differs from the scripted one";

// The beer of the first building in the list that serves one; -1 none.
std::int32_t BarBeer(world::World& w) {
  const world::ObjectLinks& objects = world::GetObjectLinks();
  const Links& l = GetLinks();
  if (!w.object_manager || !objects.count || !objects.id_at || !l.building_beer) return -1;
  const std::uint32_t count = objects.count(*w.object_manager, world::kBuildingList);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::int32_t id = objects.id_at(*w.object_manager, world::kBuildingList, i);
    if (id < 0) continue;
    const std::int32_t beer = l.building_beer(id);
    if (beer >= 0) return beer;
  }
  return -1;
}

// The map's "event_area"; a map without one ends the game.
std::array<int, 4> EventArea(const world::World& w) {
  std::array<int, 4> area{};
  std::string error;
  if (!world::ReadMapEventArea(w, area, error)) game::FatalError("%s", error.c_str());
  return area;
}

Event Make(std::int32_t kind, std::uint32_t day, float hour, float duration) {
  Event e;
  e.kind = kind;
  e.day = day;
  e.hour = hour;
  e.duration = duration;
  return e;
}

// Adds 45 events: forty contaminations, one of each other kind, and a long contamination that
// crosses midnight.
void AddBurst(Manager& m, std::uint32_t day, const std::array<int, 4>& area, std::int32_t beer,
              std::int32_t beers) {
  for (int j = 1; j <= 40; ++j) {
    // The last one gets a NaN end, which counts as passed, so it starts at 9.126 and is ended by
    // the very next Update.
    const float duration = j == 40 ? std::numeric_limits<float>::quiet_NaN() : 1.5f;
    Event e = Make(kWaterContamination, day, 9.125f, duration);
    e.value = 0.01f * static_cast<float>(j);
    event_facade::AddEvent(&m, e);
  }
  for (std::int32_t kind : {kSharks, kBeerShortage, kLightning, kStrike}) {
    Event e = Make(kind, day, 9.125f, 1.5f);
    std::copy(area.begin(), area.end(), e.rect);
    e.scale = kind == kSharks ? 3 : 2;
    e.beer = beer;
    // The next beer, wrapping at the end: beer 3 of 4 gives 0. DriveBurst refuses fewer than two
    // beers, so the replacement differs from the original.
    e.replacement_beer = (beer + 1) % beers;
    e.replacement_strength = 1.0f;
    e.target = "POWERGEN";
    event_facade::AddEvent(&m, e);
  }
  // 9.5 plus 25 hours is 34.5, so it ends at 10.5 on the following day.
  Event long_one = Make(kWaterContamination, day, 9.5f, 25.0f);
  long_one.value = 0.5f;
  event_facade::AddEvent(&m, long_one);
}

bool SameState(const Manager& a, const Manager& b) {
  return a.events == b.events && a.current_events == b.current_events && a.next_event == b.next_event &&
         a.event_count == b.event_count && a.current_event_count == b.current_event_count &&
         a.day_offset == b.day_offset && a.current_day_offset == b.current_day_offset;
}

}  // namespace

void DriveBurst(int count) {
  Manager* m = event_facade::Current();
  world::World* w = game::GetContext().world;
  if (!m || !w) {
    log::Write("autotest: FAILED event driver needs gameplay");
    return;
  }
  const std::int32_t beer = BarBeer(*w);
  const std::int32_t beers = GetLinks().beer_count ? GetLinks().beer_count() : 0;
  if (beer < 0 || beers <= 1) {
    log::Write("autotest: FAILED event driver needs a bar");
    return;
  }
  const std::array<int, 4> area = EventArea(*w);
  // A full copy taken before anything is added. Assigning it back keeps the manager at the same
  // address, so m and the context's pointer stay valid.
  const Manager scripted = *m;
  const std::int32_t game_day = w->game_day;
  const float day_time = w->day_time;
  // The day after the last scripted event, at least today.
  const std::int64_t after_last = m->events.empty() ? w->game_day : std::int64_t{m->events.back().day} + 1;
  // The upper limit is one below INT32_MAX because the pass also uses day + 1.
  const auto day = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(std::max<std::int64_t>(after_last, w->game_day), 0, INT32_MAX - 1));
  for (int pass = 0; pass < count; ++pass) {
    AddBurst(*m, static_cast<std::uint32_t>(day), area, beer, beers);
    // Scripted events still waiting on earlier days come due too, so the first Update starts them
    // along with the burst.
    w->game_day = day;
    // The hours come in pairs, exactly on a limit and just past it, as starts and ends are strict:
    // nothing of the burst starts at 9.125, most starts at 9.126, the long event at 9.501, and the
    // 1.5-hour ones end at 10.626, not at 10.625.
    for (float hour : {9.125f, 9.126f, 9.5f, 9.501f, 10.625f, 10.626f}) {
      w->day_time = hour;
      event_facade::Update(m);
    }
    w->game_day = day + 1;
    // The long event still runs at 10.5 and ends at 10.501.
    for (float hour : {10.5f, 10.501f}) {
      w->day_time = hour;
      event_facade::Update(m);
    }
    *m = scripted;
  }
  w->game_day = game_day;
  w->day_time = day_time;
  const bool restored = SameState(*m, scripted) && w->game_day == game_day && w->day_time == day_time;
  g_burst_restored.Record(restored, kRestoreFailure);
  if (!restored) log::Write("autotest: FAILED %s", kRestoreFailure);
}

}  // namespace vux::disaster::detail

namespace vux::world {

bool ReadMapEventArea(const World& w, std::array<int, 4>& area, std::string& error) {
  // map_id may fill its array without a terminator, so the length is bounded by the array. An id
  // of abc leads to data/Scenario/abc/abcgrid.dat.
  const std::string id(w.map_id, strnlen(w.map_id, sizeof w.map_id));
  return map_pack::ReadEventArea(pack_path::Selected(), "data/Scenario/" + id + "/" + id + "grid.dat", area, error);
}

}  // namespace vux::world
