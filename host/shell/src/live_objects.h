#pragma once
// The running game's objects by id, for the links the shell fills: the
// World's manager while a World runs, else the context's.

#include <cstdint>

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

}  // namespace vux::host::live_objects
