#pragma once
// The catalog and guest-set tables of the running world (World subsystem 6)
// and the lookups from a definition key to its id. Keys compare without
// ASCII case over their whole length; the first matching record wins.
//
// The world_params lookups end the game when a key is missing (or its record's
// id is -1) with the kind's message, such as "Unrecognized building type
// \"%s\" in the gameplay data"; GetSceneryId gives 0 instead. The
// world_params_queries lookups give -1.
//
// Construct ends the game with "Building catalog: %s. Import the game data
// again", "Unrecognized guest list: %s" (a key outside [a-z0-9_-]+) or "Guest
// set: %s. Import the game data again".
#include <cstdint>

#include "content/world_params.h"

namespace vux::world::world_params {

tables::WorldParams* Construct(const char* guest_set);
void Destroy(tables::WorldParams* params);
tables::WorldParams* Current();
// Publishes a record made elsewhere (tests); null clears.
void SetCurrent(tables::WorldParams* params);

std::int32_t GetCommodityFamilyId(const tables::WorldParams* params, const char* key);
std::int32_t GetCommodityId(const tables::WorldParams* params, const char* key);
std::int32_t GetBuildingId(const tables::WorldParams* params, const char* key);
std::int32_t GetEventId(const tables::WorldParams* params, const char* key);
std::int32_t GetBeerId(const tables::WorldParams* params, const char* key);
std::int32_t GetFineId(const tables::WorldParams* params, const char* key);
std::int32_t GetStaffId(const tables::WorldParams* params, const char* key);
std::int32_t GetGuestId(const tables::WorldParams* params, const char* key);
std::int32_t GetVehicleId(const tables::WorldParams* params, const char* key);
std::int32_t GetTableId(const tables::WorldParams* params, const char* key);
std::int32_t GetSceneryId(const tables::WorldParams* params, const char* key);

// By id (0 to count - 1). An id outside the kind ends the process through
// vux::fatal::UnhandledInput with the accessor's name.
const tables::BuildingDef& GetBuildingDef(const tables::WorldParams* params, std::int32_t id);
const char* GetBuildingKey(const tables::WorldParams* params, std::int32_t id);
const tables::SceneryDef& GetSceneryDef(const tables::WorldParams* params, std::int32_t id);
const tables::GuestTypeDef& GetGuestDefinition(const tables::WorldParams* params, std::int32_t id);
const tables::EventDef& GetEventDefinition(const tables::WorldParams* params, std::int32_t id);
const tables::BeerDef& GetBeerDefinition(const tables::WorldParams* params, std::int32_t id);
const tables::StaffDef& GetStaffDefinition(const tables::WorldParams* params, std::int32_t id);
const tables::VehicleDef& GetVehicleDefinition(const tables::WorldParams* params, std::int32_t id);
const tables::TableDef& GetTableDefinition(const tables::WorldParams* params, std::int32_t id);
const tables::FineDef& GetFineRecord(const tables::WorldParams* params, std::int32_t id);
const char* GetCommodityName(const tables::WorldParams* params, std::int32_t id);
const char* GetCommodityDisplayName(const tables::WorldParams* params, std::int32_t id);
std::int32_t GetCommodityFamilyOf(const tables::WorldParams* params, std::int32_t id);

}  // namespace vux::world::world_params

namespace vux::world_params_queries {

std::int32_t FindCommodityFamilyId(const tables::WorldParams* params, const char* key);
std::int32_t FindCommodityId(const tables::WorldParams* params, const char* key);
std::int32_t FindBuildingId(const tables::WorldParams* params, const char* key);
std::int32_t FindEventId(const tables::WorldParams* params, const char* key);
std::int32_t FindBeerId(const tables::WorldParams* params, const char* key);
std::int32_t FindFineId(const tables::WorldParams* params, const char* key);
std::int32_t FindStaffId(const tables::WorldParams* params, const char* key);
std::int32_t FindGuestId(const tables::WorldParams* params, const char* key);
std::int32_t FindVehicleId(const tables::WorldParams* params, const char* key);
std::int32_t FindTableId(const tables::WorldParams* params, const char* key);
std::int32_t FindSceneryId(const tables::WorldParams* params, const char* key);

}  // namespace vux::world_params_queries

namespace vux::world {
// Installs the call driver that resolves every record's own key; true.
bool RegisterWorldParamsDriver();
}  // namespace vux::world
