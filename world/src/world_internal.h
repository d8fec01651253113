#pragma once
// Helpers shared by the World's source files.
#include <cstdint>
#include <vector>

#include "scripting/script_types.h"
#include "world/world.h"
#include "world/world_links.h"

namespace vux::world::detail {

// The ids of one list, taken once (objects added meanwhile are not in it).
std::vector<std::int32_t> ListIds(const World& world, int list);
std::uint32_t ListCount(const World& world, int list);
// The ids of the objects of one type: type 2 the buildings, 3 the guests,
// else the other objects of that type, in list order.
std::vector<std::int32_t> IdsOfType(const World& world, int type);
int TypeOf(const World& world, std::int32_t id);
const char* NameOf(const World& world, std::int32_t id);
// The definition id of a building (the link's answer, else its name's).
std::int32_t BuildingDefOf(const World& world, std::int32_t id);
bool HasConstructionJob(World& world, std::int32_t building);
float FrameDelta();
const float* SpeedTable();
bool Option(const char* name);
void Post(World& world, const messages::Message& message);
// The id the last placement request to the World made, -1 when it was refused.
std::int32_t& LastPlacedId();
// A value read and write as the world-script executor makes them: counted,
// then made.
script::ScriptValue CountedGetScriptValue(World& world, int kind, const int* payload);
void CountedSetScriptValue(World& world, int kind, const void* payload, int type, int value);

}  // namespace vux::world::detail
