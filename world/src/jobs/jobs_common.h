#pragma once
// What the staff-job services share: the current World and the fields they
// read of its objects through the object links. A missing World, manager or
// link reads as "no such object".
#include <algorithm>
#include <cstdint>

#include "world/map.h"
#include "world/world.h"
#include "world/world_links.h"

namespace vux::tables { struct BuildingDef; struct SceneryDef; }

namespace vux::jobs {

inline constexpr int kSceneryType = 1;
inline constexpr int kBuildingType = 2;
inline constexpr int kGuestType = 3;
inline constexpr int kMechanicType = 8;
inline constexpr int kCleanerType = 11;
inline constexpr int kToiletBehavior = 18;
inline constexpr int kJettyBehavior = 30;

// The job of `object` in a list of jobs (waiting or active), or the end.
template <class Jobs>
auto FindJobOf(Jobs& list, std::int32_t object) {
  return std::find_if(list.begin(), list.end(), [&](const auto& job) { return job.object == object; });
}

world::World* CurrentWorld();
object::Manager* Objects();
map::Grid* Grid();
float GameTime();

int TypeOf(std::int32_t id);  // 0 none
bool Exists(std::int32_t id);
const char* NameOf(std::int32_t id);
// The whole name compared without ASCII case.
bool NameIs(std::int32_t id, const char* name);
std::uint32_t StateOf(std::int32_t id);
bool IsDeleted(std::int32_t id);
void MarkDeleted(std::int32_t id);
const tables::BuildingDef* BuildingDefinition(std::int32_t building);
const tables::SceneryDef* SceneryDefinition(std::int32_t scenery);
bool ObjectTile(std::int32_t id, map::Tile& out);
bool ObjectPosition(std::int32_t id, float out[3]);
std::uint32_t ClassCount(int type);

std::uint32_t PropFlags(std::int32_t id);
void SetPropFlag(std::int32_t id, std::uint32_t flag, bool on);
// Claimed, or a prop in state 4.
bool IsCleanerClaimed(std::int32_t id);
bool IsMechanicClaimed(std::int32_t id);
bool HasBuildOrDemolishJob(std::int32_t building);

// The tile of the current grid under a world point; (0, 0) without a grid.
map::Tile PointTile(const float point[3]);
std::uint32_t TileDistance(map::Tile a, map::Tile b);

void Post(std::int32_t sender, std::int32_t receiver, std::int32_t type, std::int32_t data, std::int32_t extra = 0);
void PostDelayed(std::int32_t sender, std::int32_t receiver, std::int32_t type, std::int32_t data, float delay);

}  // namespace vux::jobs
