// The events timetable and the weather as snapshot entries. Neither opens a
// class: the events continue the ferry's block, the weather the construction
// manager's.
#include <cstdint>

#include "world/events.h"
#include "world/weather.h"
#include "world/world_snapshot.h"

namespace vux::world_snapshot {
namespace {

namespace st = snapshot_type;

// The calls fix the order of the entries. The area goes out as top, bottom, left, right, which
// differs from the left, top, right, bottom order in which SetLightningArea fills it.
void EmitLightning(WorldSnapshot& s, const weather::Weather& w) {
  s.AddValue("strike_time", st::kFloat, w.strike_time);
  s.AddValue("strike_level", st::kInt32, w.strike_level);
  s.AddValue("strike_building", st::kInt32, w.strike_building);
  s.AddValue("striking_building", st::kByte, w.striking_building);
  s.AddValue("strike_area.top", st::kCount, w.strike_area.top);
  s.AddValue("strike_area.bottom", st::kCount, w.strike_area.bottom);
  s.AddValue("strike_area.left", st::kCount, w.strike_area.left);
  s.AddValue("strike_area.right", st::kCount, w.strike_area.right);
  s.AddValue("strike_point.x", st::kFloat, w.strike_point[0]);
  s.AddValue("strike_point.y", st::kFloat, w.strike_point[1]);
  s.AddValue("strike_point.z", st::kFloat, w.strike_point[2]);
  s.AddValue("strikes", st::kByte, w.strikes);
  // Only whether a lightmap exists is recorded, as 1 or 0, so neither its pixels nor its address
  // can make two snapshots differ.
  const std::uint8_t lightmap = w.lightning_lightmap != nullptr ? 1 : 0;
  s.AddValue("lightning_lightmap", st::kByte, lightmap);
}

}  // namespace

void EmitEvents(WorldSnapshot& s, const disaster::Manager& events) {
  s.AddValue("next_event", st::kInt32, events.next_event);
  s.AddValue("event_count", st::kInt32, events.event_count);
  s.AddValue("current_event_count", st::kInt32, events.current_event_count);
  // The count goes first because the elements that follow share one name and are told apart only
  // by position. An empty list still leaves its count of 0.
  s.AddCount("current_events", events.current_events.size());
  for (const std::int32_t index : events.current_events) s.AddValue("current_events[]", st::kInt32, index);
  s.AddValue("day_offset", st::kInt32, events.day_offset);
  s.AddValue("current_day_offset", st::kInt32, events.current_day_offset);
}

// Of the schedule only the position, size and offsets appear, not the entries themselves, and the
// rain loop's channel and kind are left out too. The lightning values sit between manual_colour
// and previous_state, so moving the EmitLightning call would change the order of the entries.
void EmitWeather(WorldSnapshot& s, const weather::Weather& w) {
  s.AddValue("light_index", st::kCount, w.light_index);
  s.AddValue("light_previous_index", st::kCount, w.light_previous_index);
  s.AddValue("time", st::kFloat, w.time);
  s.AddValue("desire_modifiers", st::kFloatArray, w.desire_modifiers);
  s.AddValue("next_event", st::kInt32, w.next_event);
  s.AddValue("event_count", st::kInt32, w.event_count);
  s.AddValue("light_flash", st::kByte, w.light_flash);
  s.AddValue("light_colour", st::kInt32, w.light_colour);
  s.AddValue("flash_time", st::kFloat, w.flash_time);
  s.AddValue("manual", st::kByte, w.manual);
  s.AddValue("manual_colour", st::kCount, w.manual_colour);
  EmitLightning(s, w);
  s.AddValue("previous_state", st::kCount, w.previous_state);
  s.AddValue("state", st::kCount, w.state);
  s.AddValue("day_offset", st::kInt32, w.day_offset);
  s.AddValue("current_day_offset", st::kInt32, w.current_day_offset);
}

}  // namespace vux::world_snapshot
