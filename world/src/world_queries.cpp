// Questions the GUI, the commands, the guests, the ferry and the world script
// ask of the running World.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "world/map.h"
#include "world_internal.h"

namespace vux::world {
namespace {

// Answers questions about the running World from its object lists, its building table and the map
// grid, with a call counter on each public query. Building queries go from a definition id to its
// record and then compare the record's key with the names of the placed buildings. The shared
// helpers above the queries do not count, so one query can use them without showing up as several.
// AddCircuitPoint changes the World, and RandomWalkPoint advances the shared random sequence.
test::CallCounter g_hour("world.hour");
test::CallCounter g_rating("world.resort-rating");
test::CallCounter g_in_scenario("world.building-in-scenario");
test::CallCounter g_count("world.count-buildings");
test::CallCounter g_count_finished("world.count-finished-buildings");
test::CallCounter g_allowed("world.building-allowed");
test::CallCounter g_locked("world.building-locked-by-tree");
test::CallCounter g_adjacent_building("world.adjacent-building");
test::CallCounter g_adjacent_staff("world.adjacent-staff");
test::CallCounter g_circuit_count("world.circuit-point-count");
test::CallCounter g_circuit_points("world.circuit-points");
test::CallCounter g_add_circuit("world.add-circuit-point");
test::CallCounter g_walk_point("world.random-walk-point");

// Equals 1/32768 + 1/1073741824. A draw of 32767 gives 1073741823/1073741824, just under 1, so the
// scaled point stays inside its range.
constexpr double kRandFraction = 32769.0 / 1073741824.0;
// One of these bits is enough to make a tile walkable, while a single bit of kNotWalkable rules it
// out: 0x82 passes, 0x92 fails on 0x10.
constexpr std::uint32_t kWalkable = 0x10000082u;
constexpr std::uint32_t kNotWalkable = 0x8010u;
constexpr std::uint32_t kMaxWalkPointTries = 1u << 22;
// Misses in a row before the map is searched for any walkable tile at all:
// on an island the draws almost never miss this often, so the search of the
// whole grid is left out of the usual call.
constexpr std::uint32_t kMissesBeforeSearch = 256;

bool SameName(std::string_view a, std::string_view b) { return a.size() == b.size() && ascii::EqualsNoCase(a, b); }

// Null for missing params or an id outside the table; the queries turn that into 0, false or an
// empty name.
const tables::BuildingDef* Def(const World& w, int def_id) {
  if (w.world_params == nullptr || def_id < 0 || static_cast<std::size_t>(def_id) >= w.world_params->buildings.size()) {
    return nullptr;
  }
  return &w.world_params->buildings[static_cast<std::size_t>(def_id)];
}

// A prerequisite is absent only when it reads "none" in some mix of case; an empty text is taken
// as a building name.
bool IsNone(const std::string& text) { return SameName(text, "none"); }

// Buildings named `name`; with `finished`, only those without a construction job.
int CountNamed(const World& w, const std::string& name, bool finished) {
  int n = 0;
  for (std::int32_t id : detail::ListIds(w, kBuildingList)) {
    if (!SameName(detail::NameOf(w, id), name)) continue;
    // The const_cast is there because HasConstructionJob takes a World that is not const.
    if (finished && detail::HasConstructionJob(const_cast<World&>(w), id)) continue;
    ++n;
  }
  return n;
}

// Only a limit of exactly 1 is enforced here, and a building still under construction already uses
// it up.
bool SingleInstanceTaken(const World& w, const tables::BuildingDef& def) {
  return def.max_instances == 1 && CountNamed(w, def.key, false) > 0;
}

// Walks the list as a ring, and an id that is not in it comes back unchanged. Adding n before
// subtracting 1 keeps the unsigned sum from wrapping: in a list of 3, going back from position 0
// gives (0 + 3 - 1) % 3 = 2.
std::uint32_t Step(const std::vector<std::int32_t>& sorted, std::uint32_t id, std::uint32_t forward) {
  const auto it = std::find(sorted.begin(), sorted.end(), static_cast<std::int32_t>(id));
  if (it == sorted.end()) return id;
  const std::size_t n = sorted.size();
  const std::size_t p = static_cast<std::size_t>(it - sorted.begin());
  return static_cast<std::uint32_t>(sorted[forward != 0 ? (p + 1) % n : (p + n - 1) % n]);
}

std::string Upper(const char* name) {
  std::string text(name);
  for (char& c : text) c = ascii::ToUpper(c);
  return text;
}

// The scenario's offer without counting a call: the other queries ask it.
bool InScenario(const World& w, int def_id) {
  // The clamp keeps a negative or oversized count from moving the end of the search outside the
  // offered entries.
  const int n = std::clamp(w.available_building_count, 0, kMaxAvailableBuildings);
  const auto first = w.available_buildings.begin();
  return std::find(first, first + n, def_id) != first + n;
}

bool Walkable(std::uint32_t flags) { return (flags & kWalkable) != 0 && (flags & kNotWalkable) == 0; }

bool AnyWalkable(const map::Grid& grid) {
  return std::any_of(grid.cells.begin(), grid.cells.end(), [](const map::GridCell& c) { return Walkable(c.flags); });
}

}  // namespace

int World::Hour() const {
  g_hour.Count();
  const double hour = std::floor(static_cast<double>(day_time));
  // Written as a negated range test so that NaN, which fails both comparisons, also gives 0
  // instead of an undefined cast.
  if (!(hour >= -2147483648.0 && hour <= 2147483647.0)) return 0;
  return static_cast<int>(hour);
}

int World::ResortRating() const {
  g_rating.Count();
  const auto& links = GetObjectLinks();
  double sum = 0.0;
  std::size_t guests = 0;
  // The ready-made sum is used only while guest_happiness is still the function that sum was built
  // for; with another one linked, the guests are asked one by one.
  if (links.guest_happiness_sum != nullptr && links.guest_happiness == links.happiness_summed &&
      links.id_at != nullptr && detail::ListCount(*this, kGuestList) != 0) {
    std::uint32_t counted = 0;
    sum = links.guest_happiness_sum(*object_manager, kGuestList, &counted);
    guests = counted;
  } else {
    const std::vector<std::int32_t> ids = detail::ListIds(*this, kGuestList);
    for (std::int32_t id : ids) sum += links.guest_happiness ? links.guest_happiness(*object_manager, id) : 0.0f;
    guests = ids.size();
  }
  // Keeps an empty resort from dividing by zero. Otherwise happiness of 0.5 and 0.75 has the mean
  // 0.625, becomes 62.5 and rates 62.
  if (guests == 0) return 0;
  // Truncated first: a mean just below 0 rates 0, a whole negative rating or one above 95 reads as 100.
  const double rating = std::trunc(sum / static_cast<double>(guests) * 100.0);
  if (!(rating >= 0.0 && rating <= 95.0)) return 100;
  return static_cast<int>(rating);
}

bool World::BuildingInScenario(int def_id) const {
  g_in_scenario.Count();
  return InScenario(*this, def_id);
}

int World::CountBuildings(int def_id) const {
  g_count.Count();
  const tables::BuildingDef* def = Def(*this, def_id);
  return def ? CountNamed(*this, def->key, false) : 0;
}

int World::CountFinishedBuildings(int def_id) const {
  g_count_finished.Count();
  const tables::BuildingDef* def = Def(*this, def_id);
  return def ? CountNamed(*this, def->key, true) : 0;
}

// The prerequisite needs only to be placed, finished or not, whereas BuildingLockedByTree looks
// for a finished one.
bool World::BuildingAllowed(int def_id) const {
  g_allowed.Count();
  const tables::BuildingDef* def = Def(*this, def_id);
  if (def == nullptr || !InScenario(*this, def_id)) return false;
  if (SingleInstanceTaken(*this, *def)) return false;
  if (IsNone(def->prerequisite)) return true;
  return CountNamed(*this, def->prerequisite, false) > 0;
}

bool World::BuildingLockedByTree(int def_id) const {
  g_locked.Count();
  const tables::BuildingDef* def = Def(*this, def_id);
  if (available_building_count <= 0 || def == nullptr || !InScenario(*this, def_id)) return false;
  if (SingleInstanceTaken(*this, *def)) return false;
  if (IsNone(def->prerequisite)) return true;
  if (detail::ListCount(*this, kBuildingList) == 0) return true;
  // While the prerequisite is still being built this stays true, though BuildingAllowed already
  // accepts it.
  return CountNamed(*this, def->prerequisite, true) == 0;
}

// Orders the buildings by their definition's display name, byte by byte, so capitals come before
// small letters. The stable sort keeps buildings of one name in list order, without which repeated
// steps could skip some.
std::uint32_t World::AdjacentBuilding(std::uint32_t id, std::uint32_t forward) const {
  g_adjacent_building.Count();
  std::vector<std::int32_t> ids = detail::ListIds(*this, kBuildingList);
  const auto name = [&](std::int32_t b) -> std::string {
    const tables::BuildingDef* def = Def(*this, detail::BuildingDefOf(*this, b));
    return def ? def->name : std::string();
  };
  std::vector<std::pair<std::string, std::int32_t>> keyed;
  for (std::int32_t b : ids) keyed.emplace_back(name(b), b);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = keyed[i].second;
  return Step(ids, id, forward);
}

// Only objects of the given type form the ring, so an id of another type is returned as it is.
// Names are compared in capitals, so case does not affect the order.
std::uint32_t World::AdjacentStaff(std::uint32_t id, int object_type, std::uint32_t forward) const {
  g_adjacent_staff.Count();
  std::vector<std::pair<std::string, std::int32_t>> keyed;
  for (std::int32_t s : detail::ListIds(*this, kOtherList)) {
    if (detail::TypeOf(*this, s) == object_type) keyed.emplace_back(Upper(detail::NameOf(*this, s)), s);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::int32_t> ids;
  for (const auto& entry : keyed) ids.push_back(entry.second);
  return Step(ids, id, forward);
}

int World::CircuitPointCount(int circuit) const {
  g_circuit_count.Count();
  if (circuit < 0 || circuit > 1) return 0;
  return std::clamp(circuit_point_counts[static_cast<std::size_t>(circuit)], 0, kMaxCircuitPoints);
}

// The array carries no end mark; read no further than CircuitPointCount says.
const CircuitPoint* World::CircuitPoints(int circuit) const {
  g_circuit_points.Count();
  if (circuit < 0 || circuit > 1) return nullptr;
  return circuit_points[static_cast<std::size_t>(circuit)].data();
}

void World::AddCircuitPoint(int circuit, int x, int y) {
  g_add_circuit.Count();
  if (circuit < 0 || circuit > 1) return;
  std::int32_t& count = circuit_point_counts[static_cast<std::size_t>(circuit)];
  // A negative count is refused as well, since it would index before the array.
  if (count < 0 || count >= kMaxCircuitPoints) return;  // the world script's 41st point is dropped
  circuit_points[static_cast<std::size_t>(circuit)][static_cast<std::size_t>(count)] = {x, y};
  ++count;
}

void World::RandomWalkPoint(float out[3]) {
  g_walk_point.Count();
  // Uses the world of the game context, not this object, and falls back to the context's own grid
  // when that world has none.
  const World* w = game::GetContext().world;
  const map::Grid* grid = w && w->map_grid ? w->map_grid : game::GetContext().map_grid;
  const char* map_name = w ? w->map_id : "";
  if (grid == nullptr || grid->cells.empty()) game::FatalError("No walkable tile on map \"%s\"", map_name);
  for (std::uint32_t tries = 0; tries < kMaxWalkPointTries; ++tries) {
    // Tested once, at the 256th miss in a row, so a map without walkable tiles stops there instead
    // of after 4194304 tries.
    if (tries == kMissesBeforeSearch && !AnyWalkable(*grid)) {
      game::FatalError("No walkable tile on map \"%s\"", map_name);
    }
    const float x = static_cast<float>(game::Rand() * kRandFraction * 3998.0 + 1.0);
    const float y = static_cast<float>(game::Rand() * kRandFraction * 7998.0 + 1.0);
    const map::Tile tile = grid->WorldPointToTile(x, y);
    // The remainder wraps a tile beyond the grid's edge back into it, so CellAt gets a valid
    // column and row.
    if (!Walkable(grid->CellAt(tile.column % grid->width, tile.row % grid->height).flags)) continue;
    out[0] = x;
    out[1] = y;
    out[2] = 0.0f;
    return;
  }
  game::FatalError("No walkable tile on map \"%s\"", map_name);
}

}  // namespace vux::world
