/*
 * Gives the world code one guarded way to reach objects, host functions and messages. The helpers
 * test the links they need and fall back to a neutral answer, such as zero, an empty list or
 * false, so callers can use them on a World without an object manager. The list queries build on
 * each other: IdsOfType filters what ListIds gathers, and ListIds relies on ListCount for its null
 * check of the manager.
 */
#include <cstring>

#include "content/world_params.h"
#include "world/world_params.h"
#include "world_internal.h"

namespace vux::world::detail {

std::uint32_t ListCount(const World& world, int list) {
  const auto& links = GetObjectLinks();
  if (world.object_manager == nullptr || links.count == nullptr) return 0;
  return links.count(*world.object_manager, list);
}

std::vector<std::int32_t> ListIds(const World& world, int list) {
  std::vector<std::int32_t> ids;
  const auto& links = GetObjectLinks();
  const std::uint32_t n = ListCount(world, list);
  if (n == 0 || links.id_at == nullptr) return ids;
  ids.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::int32_t id = links.id_at(*world.object_manager, list, i);
    // Negative ids are dropped, so the result can be shorter than the number ListCount reports.
    if (id >= 0) ids.push_back(id);
  }
  return ids;
}

int TypeOf(const World& world, std::int32_t id) {
  const auto& links = GetObjectLinks();
  if (world.object_manager == nullptr || links.type_of == nullptr) return 0;
  return links.type_of(*world.object_manager, id);
}

const char* NameOf(const World& world, std::int32_t id) {
  const auto& links = GetObjectLinks();
  const char* name = world.object_manager && links.name_of ? links.name_of(*world.object_manager, id) : nullptr;
  return name ? name : "";
}

// Types 2 and 3 have lists of their own, which are returned without a type check. Other types
// share the remaining list and are filtered out of it.
std::vector<std::int32_t> IdsOfType(const World& world, int type) {
  if (type == 2) return ListIds(world, kBuildingList);
  if (type == 3) return ListIds(world, kGuestList);
  std::vector<std::int32_t> ids = ListIds(world, kOtherList);
  std::erase_if(ids, [&](std::int32_t id) { return TypeOf(world, id) != type; });
  return ids;
}

std::int32_t BuildingDefOf(const World& world, std::int32_t id) {
  const auto& links = GetObjectLinks();
  std::int32_t def = world.object_manager && links.building_def ? links.building_def(*world.object_manager, id) : -1;
  // A missing link and a negative answer from the link both end here, where the object's name is
  // looked up among the definitions instead.
  if (def < 0) def = world_params_queries::FindBuildingId(world.world_params, NameOf(world, id));
  return def;
}

bool HasConstructionJob(World& world, std::int32_t building) {
  const auto& host = GetHostLinks();
  return host.has_construction_job && host.has_construction_job(world, building);
}

float FrameDelta() {
  const auto& host = GetHostLinks();
  return host.frame_delta ? host.frame_delta() : 0.0f;
}

const float* SpeedTable() {
  static const float kDefault[3] = {1.0f, 2.0f, 8.0f};
  const auto& host = GetHostLinks();
  const float* table = host.speed_table ? host.speed_table() : nullptr;
  return table ? table : kDefault;
}

bool Option(const char* name) {
  const auto& host = GetHostLinks();
  return host.option && host.option(name);
}

void Post(World& world, const messages::Message& message) {
  if (world.message_handler) messages::message_facade::Post(*world.message_handler, message);
}

}  // namespace vux::world::detail
