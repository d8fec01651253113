#pragma once
// State numbers that a save writes as names: the weather, a building's wear
// and open status, a repair job's type, a builder's status, a mover's route
// type, a vehicle's type and an object's script state. Writers put the name
// where one is known; readers accept the name or the number.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vux::formats {

enum class SaveStateSet : int {
  kNoStateSet = 0,
  kWeatherState = 1,   // "Weather.state", "Weather.previous_state"
  kBuildingWear = 2,   // "building.repair_state"
  kBuildingOpen = 3,   // "building.open_status"
  kRepairJobType = 4,  // "RepairManager.type"
  kBuilderStatus = 5,  // "ConstructionManager.status"
  kRouteType = 6,      // "moving.path.type"
  kVehicleType = 7,    // "vehicle.vehicle_type"
  kObjectState = 8,    // "base.state": names come from the pack's object scripts
};

// Object-script state names by state number (SaveOrigin::states).
using SaveStateNameMap = std::map<std::int32_t, std::string>;

// The set a field name ("section.member") belongs to, compared exactly;
// kNoStateSet for any other text.
SaveStateSet SaveStateSetOf(std::string_view field);

// The fixed names of sets 1 to 7 in number order; empty for the others.
std::span<const std::string_view> SaveStateNames(SaveStateSet set);

// The member to write for a state number: its name when the set has one for
// it, else the integer. `names` serves kObjectState only and may be null; a
// name there that is not "STATE_" and upper-case letters, digits or
// underscores (which no document may hold) gives the integer.
nlohmann::ordered_json SaveStateValue(SaveStateSet set, std::int32_t value, const SaveStateNameMap* names);

// The state number of a member read back: an integer (cut to 32 bits) in any
// set, or a name of the set; nothing for an unknown name or another kind of value.
std::optional<std::int32_t> SaveStateNumber(SaveStateSet set, const nlohmann::json& member,
                                            const SaveStateNameMap* names);
std::optional<std::int32_t> SaveStateNumber(SaveStateSet set, const nlohmann::ordered_json& member,
                                            const SaveStateNameMap* names);

}  // namespace vux::formats
