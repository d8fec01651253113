#pragma once
// The running game's objects by id, for the links the shell fills: the
// World's manager while a World runs, else the context's; and the running
// World's catalog records by index.

#include <cstdint>
#include <vector>

#include "content/world_params.h"
#include "game/context.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "world/world.h"

namespace vux::host::live_objects {

inline object::Base* ObjectOf(std::int32_t id) {
  object::Manager* manager = game::GetContext().object_manager;
  if (world::World* w = game::GetContext().world; w && w->object_manager) manager = w->object_manager;
  if (manager == nullptr || id < 0) return nullptr;
  return object::object_manager::ObjectById(manager, static_cast<unsigned>(id));
}

inline object::Building* BuildingOf(std::int32_t id) {
  object::Base* o = ObjectOf(id);
  return o != nullptr && o->type == object::kBuilding ? dynamic_cast<object::Building*>(o) : nullptr;
}

// The running World's catalog; null without a World.
inline tables::WorldParams* Params() {
  world::World* w = game::GetContext().world;
  return w != nullptr ? w->world_params : nullptr;
}

// The record of that index in a table of the running World's catalog; null
// without a World or outside the table (indices come from saves and scripts).
template <typename Def>
Def* CatalogAt(std::vector<Def> tables::WorldParams::*table, std::int32_t index) {
  tables::WorldParams* p = Params();
  if (p == nullptr || index < 0 || static_cast<std::size_t>(index) >= (p->*table).size()) return nullptr;
  return &(p->*table)[static_cast<std::size_t>(index)];
}

inline std::int32_t BeerCount() {
  const tables::WorldParams* p = Params();
  return p != nullptr ? static_cast<std::int32_t>(p->beers.size()) : 0;
}

}  // namespace vux::host::live_objects
