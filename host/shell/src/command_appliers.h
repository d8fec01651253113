#pragma once
// The appliers of the 36 player commands, one overload per command record,
// one file per family: placing (apply_placing.cpp), buildings
// (apply_buildings.cpp), staff (apply_staff.cpp), object controls
// (apply_object_controls.cpp) and world flags (apply_world_flags.cpp).
// ApplyCommand has made sure that the game context holds a World, its object
// manager, its catalog and its map grid before any of them runs.
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "commands/command.h"
#include "content/world_params.h"
#include "host/command_loop.h"

namespace vux::object { class Base; }
namespace vux::world { struct World; }
namespace vux::map { struct Grid; }

namespace vux::game::appliers {

inline ApplyResult Accept() { return {true, ""}; }
inline ApplyResult Reject(const char* reason) { return {false, reason}; }

world::World& CurrentWorld();
const tables::WorldParams& Params();
const map::Grid& Grid();
// The object the id names: not 4294967295, found, and carrying that id; null otherwise.
object::Base* ExistingObject(std::uint32_t id);
// 0 <= x < width and 0 <= y < height of the map grid.
bool OnMap(std::int32_t x, std::int32_t y);
// A closed interval; a NaN is outside every range.
inline bool InRange(float value, float low, float high) { return value >= low && value <= high; }
// An integer compared as unsigned: a negative value is out of range.
inline bool InRange(std::int32_t value, std::uint32_t low, std::uint32_t high) {
  const auto v = static_cast<std::uint32_t>(value);
  return v >= low && v <= high;
}
// The first catalog definition whose key matches ignoring ASCII case, with
// its position in the list; null when none.
template <typename Def>
const Def* DefinitionByKey(const std::vector<Def>& defs, std::string_view key, int& index) {
  for (std::size_t i = 0; i < defs.size(); ++i) {
    if (ascii::EqualsNoCase(defs[i].key, key)) {
      index = static_cast<int>(i);
      return &defs[i];
    }
  }
  return nullptr;
}
// The price controls' upper bound.
inline constexpr float kMaxPrice = 999.99f;

// Placing.
ApplyResult Apply(const command::PlaceBuilding& c);
ApplyResult Apply(const command::PlaceScenery& c);
ApplyResult Apply(const command::PaintSurface& c);
ApplyResult Apply(const command::Dozer& c);
// Buildings.
ApplyResult Apply(const command::Demolish& c);
ApplyResult Apply(const command::SetBuildingOpen& c);
ApplyResult Apply(const command::CallRepair& c);
ApplyResult Apply(const command::CallCleaner& c);
ApplyResult Apply(const command::SetPrice& c);
ApplyResult Apply(const command::SetEventPrice& c);
ApplyResult Apply(const command::SetBeer& c);
ApplyResult Apply(const command::SetShow& c);
// Staff.
ApplyResult Apply(const command::HireStaff& c);
ApplyResult Apply(const command::DismissStaff& c);
ApplyResult Apply(const command::SetStaffWage& c);
ApplyResult Apply(const command::CopyStaffWage& c);
ApplyResult Apply(const command::SetStaffShift& c);
ApplyResult Apply(const command::SendStaff& c);
ApplyResult Apply(const command::SendStaffTo& c);
// Object controls, and the debug break any object takes.
ApplyResult Apply(const command::BreakObject& c);
ApplyResult Apply(const command::SetRepairInterval& c);
ApplyResult Apply(const command::SetBeerStrength& c);
ApplyResult Apply(const command::SetBeerPrice& c);
ApplyResult Apply(const command::SetBuildingOpenPolicy& c);
ApplyResult Apply(const command::SetBeachOpenPolicy& c);
ApplyResult Apply(const command::SetCleanerToilets& c);
ApplyResult Apply(const command::SetCleanerBins& c);
ApplyResult Apply(const command::SetCleanerLitter& c);
ApplyResult Apply(const command::SetMechanicRepair& c);
ApplyResult Apply(const command::SetMechanicVandals& c);
ApplyResult Apply(const command::SetMechanicWater& c);
ApplyResult Apply(const command::SetRepGuestTime& c);
ApplyResult Apply(const command::SetSecurityHarshness& c);
// World flags.
ApplyResult Apply(const command::ResumeGame& c);
ApplyResult Apply(const command::SetGameSpeed& c);
ApplyResult Apply(const command::SetPaused& c);

}  // namespace vux::game::appliers
