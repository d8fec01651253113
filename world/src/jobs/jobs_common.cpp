/*
 * Gives the job services their access to objects, definitions, tiles and messages. Each call
 * fetches the World anew from the game context, then asks either the World's own helpers (type,
 * name, building definition) or the table of object links (state, tile, position, flags). If
 * something on that way is missing, a read yields a neutral value such as 0, false, null or an
 * empty name, and a write does nothing. Existence rests on the type lookup, and the building
 * definition and name tests build on these basic reads.
 */
#include "jobs_common.h"

#include <cstdlib>

#include "base/ascii.h"
#include "content/world_params.h"
#include "game/context.h"
#include "world/construction.h"
#include "world_internal.h"

namespace vux::jobs {

world::World* CurrentWorld() { return game::GetContext().world; }

object::Manager* Objects() {
  world::World* w = CurrentWorld();
  return w ? w->object_manager : nullptr;
}

map::Grid* Grid() {
  world::World* w = CurrentWorld();
  return w ? w->map_grid : nullptr;
}

float GameTime() {
  world::World* w = CurrentWorld();
  return w ? w->game_time : 0.0f;
}

int TypeOf(std::int32_t id) {
  world::World* w = CurrentWorld();
  return w ? world::detail::TypeOf(*w, id) : 0;
}

bool Exists(std::int32_t id) { return TypeOf(id) != 0; }

// Yields an empty string rather than null without a World, so NameIs has something to compare.
const char* NameOf(std::int32_t id) {
  world::World* w = CurrentWorld();
  return w ? world::detail::NameOf(*w, id) : "";
}

bool NameIs(std::int32_t id, const char* name) { return ascii::EqualsNoCase(NameOf(id), name); }

// A result of 0 may be a real state or a missing manager or link; the caller cannot tell them
// apart.
std::uint32_t StateOf(std::int32_t id) {
  const auto& l = world::GetObjectLinks();
  object::Manager* m = Objects();
  return m && l.state_of ? l.state_of(*m, id) : 0;
}

bool IsDeleted(std::int32_t id) {
  const auto& l = world::GetObjectLinks();
  object::Manager* m = Objects();
  return m && l.waiting_for_death && l.waiting_for_death(*m, id);
}

void MarkDeleted(std::int32_t id) {
  const auto& l = world::GetObjectLinks();
  if (object::Manager* m = Objects(); m && l.mark_for_death) l.mark_for_death(*m, id);
}

// The index is checked against the table, so a negative or too large one gives null. The result
// points into the World's table and is not owned by the caller.
const tables::BuildingDef* BuildingDefinition(std::int32_t building) {
  world::World* w = CurrentWorld();
  if (w == nullptr || w->world_params == nullptr || !Exists(building)) return nullptr;
  const std::int32_t def = world::detail::BuildingDefOf(*w, building);
  const auto& defs = w->world_params->buildings;
  return def >= 0 && static_cast<std::size_t>(def) < defs.size() ? &defs[static_cast<std::size_t>(def)] : nullptr;
}

// There is no existence test as in BuildingDefinition; the index that the link returns is
// range-checked in the same way.
const tables::SceneryDef* SceneryDefinition(std::int32_t scenery) {
  world::World* w = CurrentWorld();
  const auto& l = world::GetObjectLinks();
  if (w == nullptr || w->world_params == nullptr || w->object_manager == nullptr || !l.scenery_def) return nullptr;
  const std::int32_t def = l.scenery_def(*w->object_manager, scenery);
  const auto& defs = w->world_params->scenery;
  return def >= 0 && static_cast<std::size_t>(def) < defs.size() ? &defs[static_cast<std::size_t>(def)] : nullptr;
}

// Writes out only on success, so a caller that ignores the result must give it a value first.
bool ObjectTile(std::int32_t id, map::Tile& out) {
  const auto& l = world::GetObjectLinks();
  object::Manager* m = Objects();
  std::uint32_t tile[2] = {};
  if (m == nullptr || !l.object_tile || !l.object_tile(*m, id, tile)) return false;
  out = {tile[0], tile[1]};
  return true;
}

// Without a manager or link the array stays untouched, which is why SquaredDistance zeroes its own
// beforehand.
bool ObjectPosition(std::int32_t id, float out[3]) {
  const auto& l = world::GetObjectLinks();
  object::Manager* m = Objects();
  return m && l.object_position && l.object_position(*m, id, out);
}

std::uint32_t ClassCount(int type) {
  const auto& l = world::GetObjectLinks();
  object::Manager* m = Objects();
  if (m == nullptr) return 0;
  if (l.class_count) return l.class_count(*m, type);
  // The World is set here, since a manager was found through it.
  world::World* w = CurrentWorld();
  return static_cast<std::uint32_t>(world::detail::IdsOfType(*w, type).size());
}

std::uint32_t PropFlags(std::int32_t id) {
  const auto& l = world::GetObjectLinks();
  object::Manager* m = Objects();
  return m && l.prop_flags ? l.prop_flags(*m, id) : 0;
}

void SetPropFlag(std::int32_t id, std::uint32_t flag, bool on) {
  const auto& l = world::GetObjectLinks();
  if (object::Manager* m = Objects(); m && l.set_prop_flag) l.set_prop_flag(*m, id, flag, on);
}

// State 4 counts as claimed by both trades, so such an object passes this test and the next one
// alike.
bool IsCleanerClaimed(std::int32_t id) { return (PropFlags(id) & world::kCleanerClaimed) != 0 || StateOf(id) == 4; }
bool IsMechanicClaimed(std::int32_t id) { return (PropFlags(id) & world::kMechanicClaimed) != 0 || StateOf(id) == 4; }

bool HasBuildOrDemolishJob(std::int32_t building) {
  world::World* w = CurrentWorld();
  return w && construction::runtime::FindJob(w->construction, building) != nullptr;
}

// Just the first two coordinates matter; height is ignored.
map::Tile PointTile(const float point[3]) {
  const map::Grid* g = Grid();
  return g ? g->WorldPointToTile(point[0], point[1]) : map::Tile{};
}

// Steps along columns plus steps along rows: (2, 7) to (5, 3) is 3 + 4 = 7. The smaller value is
// taken from the larger because the coordinates are unsigned and would wrap.
std::uint32_t TileDistance(map::Tile a, map::Tile b) {
  const auto d = [](std::uint32_t p, std::uint32_t q) { return p > q ? p - q : q - p; };
  return d(a.column, b.column) + d(a.row, b.row);
}

void Post(std::int32_t sender, std::int32_t receiver, std::int32_t type, std::int32_t data, std::int32_t extra) {
  world::World* w = CurrentWorld();
  if (w == nullptr) return;
  const messages::Message m{sender, receiver, type, 0, data, extra};
  messages::message_facade::Post(w->message_handler, m);
}

// Takes no extra value, unlike Post; that field keeps the default of the message type.
void PostDelayed(std::int32_t sender, std::int32_t receiver, std::int32_t type, std::int32_t data, float delay) {
  world::World* w = CurrentWorld();
  if (w == nullptr) return;
  messages::Message m;
  m.sender = sender;
  m.receiver = receiver;
  m.type = type;
  m.data = data;
  messages::message_facade::PostDelayed(w->message_handler, m, delay);
}

}  // namespace vux::jobs
