// Self-check drivers of the world-params lookups and the World queries.
#include <cstdint>
#include <string>

#include "base/call_counter.h"
#include "base/log.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "world/world.h"
#include "world/world_params.h"

namespace vux::world {
namespace {

using tables::WorldParams;
using Finder = std::int32_t (*)(const WorldParams*, const char*);

// One row per kind: its lookup counter, non-fatal lookup, fatal message,
// record count and record key.
struct QueryRow {
  Finder count_call;
  Finder find;
  const char* message;
  std::size_t (*count)(const WorldParams&);
  const std::string& (*key)(const WorldParams&, std::size_t);
};

// The kind's own lookup, asked only for a key that resolves, so it only counts.
template <std::int32_t (*Get)(const WorldParams*, const char*)>
std::int32_t SafeLookup(const WorldParams* params, const char* key) {
  return Get(params, key);
}

#define VUX_ROW(getter, finder, text, member)                                                   \
  QueryRow {                                                                                    \
    getter, world_params_queries::finder, text,                                                \
        [](const WorldParams& p) { return p.member.size(); },                                   \
        [](const WorldParams& p, std::size_t i) -> const std::string& { return p.member[i].key; } \
  }

const QueryRow kQueryRows[] = {
    VUX_ROW(SafeLookup<world_params::GetCommodityFamilyId>, FindCommodityFamilyId,
            "Unrecognized commodity family \"%s\" in the gameplay data", commodity_families),
    VUX_ROW(SafeLookup<world_params::GetCommodityId>, FindCommodityId, "Unrecognized commodity \"%s\" in the gameplay data",
            commodities),
    VUX_ROW(SafeLookup<world_params::GetBuildingId>, FindBuildingId, "Unrecognized building type \"%s\" in the gameplay data",
            buildings),
    VUX_ROW(SafeLookup<world_params::GetEventId>, FindEventId, "Unrecognized event \"%s\" in the gameplay data", events),
    VUX_ROW(SafeLookup<world_params::GetBeerId>, FindBeerId, "Unrecognized beer \"%s\" in the gameplay data", beers),
    VUX_ROW(SafeLookup<world_params::GetFineId>, FindFineId, "Unrecognized fine \"%s\" in the gameplay data", fines),
    VUX_ROW(SafeLookup<world_params::GetStaffId>, FindStaffId, "Unrecognized staff type \"%s\" in the gameplay data", staff),
    VUX_ROW(SafeLookup<world_params::GetGuestId>, FindGuestId, "Unrecognized guest type \"%s\" in the gameplay data",
            guest_types),
    VUX_ROW(SafeLookup<world_params::GetVehicleId>, FindVehicleId, "Unrecognized vehicle type \"%s\" in the gameplay data",
            vehicles),
    VUX_ROW(SafeLookup<world_params::GetTableId>, FindTableId, "Unrecognized table type \"%s\" in the gameplay data", tables),
    VUX_ROW(SafeLookup<world_params::GetSceneryId>, FindSceneryId, nullptr, scenery),
};
#undef VUX_ROW


void DriveWorldParams(int count) {
  const WorldParams* params = world_params::Current();
  if (params == nullptr) {
    log::Write("autotest: FAILED call-drive world.params-get-building-id: no world params");
    return;
  }
  for (int run = 0; run < count; ++run) {
    for (const QueryRow& row : kQueryRows) {
      for (std::size_t i = 0; i < row.count(*params); ++i) {
        const std::string& key = row.key(*params, i);
        if (row.find(params, key.c_str()) == -1 && row.message != nullptr) game::FatalError(row.message, key.c_str());
        row.count_call(params, key.c_str());  // counts on the kind's lookup counter
      }
    }
    for (std::size_t i = 0; i < params->buildings.size(); ++i) {
      world_params::GetBuildingDef(params, static_cast<std::int32_t>(i));
      world_params::GetBuildingKey(params, static_cast<std::int32_t>(i));
    }
    for (std::size_t i = 0; i < params->scenery.size(); ++i) world_params::GetSceneryDef(params, static_cast<std::int32_t>(i));
    for (std::size_t i = 0; i < params->guest_types.size(); ++i) world_params::GetGuestDefinition(params, static_cast<std::int32_t>(i));
    for (std::size_t i = 0; i < params->events.size(); ++i) world_params::GetEventDefinition(params, static_cast<std::int32_t>(i));
    for (std::size_t i = 0; i < params->beers.size(); ++i) world_params::GetBeerDefinition(params, static_cast<std::int32_t>(i));
    for (std::size_t i = 0; i < params->staff.size(); ++i) world_params::GetStaffDefinition(params, static_cast<std::int32_t>(i));
    for (std::size_t i = 0; i < params->vehicles.size(); ++i) world_params::GetVehicleDefinition(params, static_cast<std::int32_t>(i));
    for (std::size_t i = 0; i < params->tables.size(); ++i) world_params::GetTableDefinition(params, static_cast<std::int32_t>(i));
    for (std::size_t i = 0; i < params->fines.size(); ++i) world_params::GetFineRecord(params, static_cast<std::int32_t>(i));
    for (std::size_t i = 0; i < params->commodities.size(); ++i) {
      world_params::GetCommodityName(params, static_cast<std::int32_t>(i));
      world_params::GetCommodityDisplayName(params, static_cast<std::int32_t>(i));
      world_params::GetCommodityFamilyOf(params, static_cast<std::int32_t>(i));
    }
  }
}

// Asks every query of the current World; the harness judges the counts.
void DriveQueries(int count) {
  World* w = game::GetContext().world;
  if (w == nullptr) {
    log::Write("autotest: FAILED call-drive world.hour: no world");
    return;
  }
  for (int run = 0; run < count; ++run) {
    w->Hour();
    w->ResortRating();
    for (int i = 0; i < w->available_building_count && i < kMaxAvailableBuildings; ++i) {
      const int def = w->available_buildings[static_cast<std::size_t>(i)];
      w->BuildingInScenario(def);
      w->CountBuildings(def);
      w->CountFinishedBuildings(def);
      w->BuildingAllowed(def);
      w->BuildingLockedByTree(def);
    }
    w->CircuitPointCount(run & 1);
    w->CircuitPoints(run & 1);
  }
}

}  // namespace

bool ConfigureWorldQueryDrivers() {
  test::SetCallDriver("world.hour", DriveQueries);
  return true;
}

bool RegisterWorldParamsDriver() {
  test::SetCallDriver("world.params-get-building-id", DriveWorldParams);
  return true;
}

}  // namespace vux::world
