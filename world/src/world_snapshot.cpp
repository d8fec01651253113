// The World's own members, its map grid, the route finder and the player as
// snapshot entries.
#include "world/world_snapshot.h"

#include <algorithm>
#include <cstdint>

#include "world/map.h"
#include "world/world.h"

namespace vux::world_snapshot {
namespace {

namespace st = snapshot_type;

// Turns the live World, its map grid, the route finder and the player into named, typed snapshot
// entries. Each exported emitter first opens a class on the snapshot and then appends values, so
// the entries that follow belong to that class until the next one opens. The World is written by
// four helpers that run in a fixed sequence, which makes the order of calls part of the output.
// The sources are taken by const reference and are read without being changed; the snapshot is the
// one thing written.
void EmitClockAndFlags(WorldSnapshot& s, const world::World& w) {
  s.String("map_id", w.map_id, sizeof w.map_id);
  s.AddValue("game_start_time", st::kFloat, w.game_start_time);
  s.AddValue("game_time", st::kFloat, w.game_time);
  s.AddValue("game_day", st::kInt32, w.game_day);
  s.AddValue("day_time", st::kFloat, w.day_time);
  s.AddValue("last_day_time", st::kFloat, w.last_day_time);
  s.AddValue("previous_day_time", st::kFloat, w.previous_day_time);
  s.AddValue("delta_time", st::kFloat, w.delta_time);
  s.AddValue("speed", st::kFloat, w.speed);
  s.AddValue("speed_level", st::kInt32, w.speed_level);
  s.AddValue("next_staff_feedback_time", st::kFloat, w.next_staff_feedback_time);
  s.AddValue("startup", st::kByte, w.startup);
  s.AddValue("available_building_count", st::kInt32, w.available_building_count);
  s.AddValue("available_buildings", st::kBlock, w.available_buildings);
  s.AddValue("breakdowns_allowed", st::kByte, w.breakdowns_allowed);
  s.AddValue("litter_allowed", st::kByte, w.litter_allowed);
  s.AddValue("boat_count", st::kInt32, w.boat_count);
  s.AddValue("power_use", st::kFloat, w.power_use);
  s.AddValue("max_power", st::kFloat, w.max_power);
  s.AddValue("current_power", st::kFloat, w.current_power);
  s.AddValue("power_demand", st::kFloat, w.power_demand);
  s.AddValue("script_flags", st::kInt32, w.script_flags);
  s.AddValue("script_variables", st::kBlock, w.script_variables);
  s.AddValue("paused", st::kByte, w.paused);
  s.AddValue("forced_paused", st::kByte, w.forced_paused);
}

void EmitStatistics(WorldSnapshot& s, const world::World& w) {
  s.AddValue("guests", st::kInt32, w.guests);
  s.AddValue("litter", st::kInt32, w.litter);
  s.AddValue("buildings", st::kInt32, w.buildings);
  s.AddValue("scenic_value", st::kFloat, w.scenic_value);
  s.AddValue("water_contamination", st::kFloat, w.water_contamination);
  // Every slot is written under the same name, so slots can be told apart by their position alone.
  // Reordering the array or skipping a slot would shift the meaning of the entries after it.
  for (const std::int32_t status : w.objective_status) s.AddValue("objective_status", st::kCount, status);
  s.AddValue("total_guest_arrivals", st::kBlock, w.total_guest_arrivals);
  s.AddValue("total_guest_departures", st::kBlock, w.total_guest_departures);
  s.AddValue("today_guest_arrivals", st::kBlock, w.today_guest_arrivals);
  s.AddValue("today_guest_departures", st::kBlock, w.today_guest_departures);
  s.AddValue("total_unhappy_departures", st::kBlock, w.total_unhappy_departures);
  s.AddValue("today_unhappy_departures", st::kBlock, w.today_unhappy_departures);
}

void EmitEconomy(WorldSnapshot& s, const world::World& w) {
  s.AddValue("income_today", st::kFloat, w.income_today);
  s.AddValue("demolition_income_today", st::kFloat, w.demolition_income_today);
  s.AddValue("fine_income_today", st::kFloat, w.fine_income_today);
  s.AddValue("accommodation_income_today", st::kFloat, w.accommodation_income_today);
  s.AddValue("attraction_income_today", st::kFloat, w.attraction_income_today);
  s.AddValue("retail_income_today", st::kFloat, w.retail_income_today);
  s.AddValue("total_fines", st::kFloat, w.total_fines);
  s.AddValue("costs_today", st::kFloat, w.costs_today);
  s.AddValue("construction_cost_today", st::kFloat, w.construction_cost_today);
  s.AddValue("scenery_cost_today", st::kFloat, w.scenery_cost_today);
  s.AddValue("wages_cost_today", st::kFloat, w.wages_cost_today);
  s.AddValue("stock_cost_today", st::kFloat, w.stock_cost_today);
  s.AddValue("average_profit", st::kFloat, w.average_profit);
  s.AddValue("average_cost", st::kFloat, w.average_cost);
  s.AddValue("average_income", st::kFloat, w.average_income);
}

void EmitResortCounts(WorldSnapshot& s, const world::World& w) {
  s.AddValue("buildings_constructed", st::kInt32, w.buildings_constructed);
  s.AddValue("different_buildings_constructed", st::kInt32, w.different_buildings_constructed);
  s.AddValue("bars_constructed", st::kInt32, w.bars_constructed);
  s.AddValue("buildings_left_to_build", st::kInt32, w.buildings_left_to_build);
  s.AddValue("average_attractiveness", st::kFloat, w.average_attractiveness);
  s.AddValue("average_beauty", st::kFloat, w.average_beauty);
  s.AddValue("average_safety", st::kFloat, w.average_safety);
  s.AddValue("party_count", st::kInt32, w.party_count);
  s.AddValue("romance_count", st::kInt32, w.romance_count);
  s.AddValue("drunk_count", st::kInt32, w.drunk_count);
  s.AddValue("guests_drowned", st::kInt32, w.guests_drowned);
  s.AddValue("guests_eaten", st::kInt32, w.guests_eaten);
  s.AddValue("unbuilt_after_startup", st::kInt32, w.unbuilt_after_startup);
}

// Stores the inverse of the area's own flag: closed == 0 gives 1, and any other value gives 0.
// Areas closed with 0, 1, 0 come out as 1, 0, 1. An empty list adds no entry at all.
void EmitAreasOpen(WorldSnapshot& s, const char* field, const std::vector<map::Area>& areas) {
  for (const map::Area& area : areas) s.AddCount(field, area.closed != 0 ? 0 : 1);
}

}  // namespace

// The class must be opened before the helpers run, because they add entries without naming a class
// themselves. The script state comes from the caller rather than from the World, and goes in last,
// after the resort counts.
void EmitWorldFields(WorldSnapshot& s, const world::World& w, unsigned int script_state) {
  s.Class("World");
  EmitClockAndFlags(s, w);
  EmitStatistics(s, w);
  EmitEconomy(s, w);
  EmitResortCounts(s, w);
  s.AddValue("script_state", st::kInt32, script_state);
}

void EmitGrid(WorldSnapshot& s, const map::Grid& grid) {
  s.Class("WorldMap");
  s.AddValue("island_size", st::kInt32, grid.island_size);
  EmitAreasOpen(s, "beach_areas_open[]", grid.beach_areas);
  EmitAreasOpen(s, "sea_areas_open[]", grid.sea_areas);
  // Widening one factor first makes the multiplication 64-bit. In 32 bits, 65536 by 65536 would
  // wrap to 0 and the grid would look empty.
  const std::uint64_t declared = static_cast<std::uint64_t>(grid.width) * grid.height;
  // The declared size may disagree with the stored cells, so the smaller one bounds the loop and
  // indexing stays inside the vector. A 128 by 128 grid declares 16384 cells; if 16000 are stored,
  // 16000 are written.
  const std::size_t cells = static_cast<std::size_t>(std::min<std::uint64_t>(declared, grid.cells.size()));
  // Flags and height of one cell are written side by side, so the two series interleave: flags 0,
  // height 0, flags 1, height 1. Both therefore have the same number of entries, in storage order.
  for (std::size_t i = 0; i < cells; ++i) {
    s.AddValue("flags[]", st::kCellFlags, grid.cells[i].flags.value());
    s.AddValue("heights[]", st::kHeight, grid.cells[i].height);
  }
}

// Opens the class and adds no values, so the route finder shows up as a class without entries.
void EmitPath(WorldSnapshot& s) { s.Class("Path"); }

void EmitPlayer(WorldSnapshot& s, const player::Player& player) {
  s.Class("Player");
  // The length travels with the pointer, so the name's extent comes from the string itself and not
  // from a search for a terminator.
  s.String16("Name", player.name.data(), player.name.size());
  s.AddValue("Cash", st::kFloat, player.cash);
}

}  // namespace vux::world_snapshot
