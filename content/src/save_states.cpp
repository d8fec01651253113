/*
 * Converts the state members of a save document between numbers and the names written in their
 * place. A field name selects a state set through kFields, and the set selects a name table in
 * which a name's position is its number. Object states have no table here, so their names come
 * from a map the caller passes in. Writing falls back to the bare number when no usable name
 * exists, and reading accepts names and integers alike.
 */
#include "content/save_states.h"

#include <array>
#include <nlohmann/json.hpp>

namespace vux::formats {

namespace {

// Order is meaning in these tables: "light_rain" stands at index 3 and so is state 3. Inserting or
// reordering entries would change what names in existing saves read as; appending leaves the
// earlier numbers alone.
constexpr std::array<std::string_view, 6> kWeather = {"heat_wave", "normal", "overcast",
                                                       "light_rain", "heavy_rain", "thunderstorm"};
constexpr std::array<std::string_view, 4> kWear = {"sound", "worn", "very_worn", "broken"};
constexpr std::array<std::string_view, 2> kOpen = {"open", "closed"};
constexpr std::array<std::string_view, 4> kRepairJob = {"inspection", "scenery", "breakdown", "watering"};
constexpr std::array<std::string_view, 2> kBuilder = {"available", "unavailable"};
constexpr std::array<std::string_view, 5> kRoute = {"pavement", "land", "shallow_or_land", "sea",
                                                     "land_or_blocked"};
constexpr std::array<std::string_view, 7> kVehicle = {"jetski", "speedboat", "ferry", "banana",
                                                       "pedaloe", "coach", "fishing_boat"};

// The object-script state names a document can hold: "STATE_" and upper-case
// letters, digits and underscores. A pack whose scripts name their states
// otherwise has its states written as numbers.
bool IsDocumentStateName(std::string_view name) {
  // At least one character must follow the prefix, so "STATE_" alone fails, as does "STATE_Walk"
  // for its lower-case letters.
  if (name.size() <= 6 || name.substr(0, 6) != "STATE_") return false;
  for (const char c : name.substr(6)) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

struct FieldSet {
  std::string_view field;
  SaveStateSet set;
};

constexpr std::array<FieldSet, 9> kFields = {{
    {"Weather.state", SaveStateSet::kWeatherState},
    {"Weather.previous_state", SaveStateSet::kWeatherState},
    {"building.repair_state", SaveStateSet::kBuildingWear},
    {"building.open_status", SaveStateSet::kBuildingOpen},
    {"RepairManager.type", SaveStateSet::kRepairJobType},
    {"ConstructionManager.status", SaveStateSet::kBuilderStatus},
    {"moving.path.type", SaveStateSet::kRouteType},
    {"vehicle.vehicle_type", SaveStateSet::kVehicleType},
    {"base.state", SaveStateSet::kObjectState},
}};

// One body serves both JSON types, whose public overloads stand at the end.
template <typename Json>
std::optional<std::int32_t> NumberOf(SaveStateSet set, const Json& member, const SaveStateNameMap* names) {
  if (member.is_number_integer()) {
    // Signed and unsigned integers alike keep their low 32 bits.
    const auto bits = member.is_number_unsigned()
                          ? static_cast<std::uint32_t>(member.template get<std::uint64_t>())
                          : static_cast<std::uint32_t>(member.template get<std::int64_t>());
    // Both 4294967295 and -1 come out as -1. The result is not checked against the set's table, so
    // weather 99 stays 99.
    return static_cast<std::int32_t>(bits);
  }
  // A float ends here too: 3.0 is no integer to the library and yields nothing.
  if (!member.is_string()) return std::nullopt;
  const std::string& text = member.template get_ref<const std::string&>();
  if (set == SaveStateSet::kObjectState) {
    if (names == nullptr) return std::nullopt;
    for (const auto& [number, name] : *names) {  // ascending numbers: the lowest wins
      if (name == text) return number;
    }
    return std::nullopt;
  }
  // A set without a table gives an empty span, so the loop finds no match.
  const std::span<const std::string_view> table = SaveStateNames(set);
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i] == text) return static_cast<std::int32_t>(i);
  }
  return std::nullopt;
}

}  // namespace

// Matches the whole dotted name exactly; "state" alone belongs to no set.
SaveStateSet SaveStateSetOf(std::string_view field) {
  for (const FieldSet& entry : kFields) {
    if (entry.field == field) return entry.set;
  }
  return SaveStateSet::kNoStateSet;
}

// The spans view constants with static storage, so they stay valid after the call. Object states
// get an empty span, like unknown sets.
std::span<const std::string_view> SaveStateNames(SaveStateSet set) {
  switch (set) {
    case SaveStateSet::kWeatherState: return kWeather;
    case SaveStateSet::kBuildingWear: return kWear;
    case SaveStateSet::kBuildingOpen: return kOpen;
    case SaveStateSet::kRepairJobType: return kRepairJob;
    case SaveStateSet::kBuilderStatus: return kBuilder;
    case SaveStateSet::kRouteType: return kRoute;
    case SaveStateSet::kVehicleType: return kVehicle;
    default: return {};
  }
}

nlohmann::ordered_json SaveStateValue(SaveStateSet set, std::int32_t value, const SaveStateNameMap* names) {
  if (set == SaveStateSet::kObjectState) {
    if (names != nullptr) {
      const auto it = names->find(value);
      if (it != names->end() && IsDocumentStateName(it->second)) return it->second;
    }
    return value;
  }
  // Weather 3 becomes "light_rain", while 6 or -1 lies outside the table and stays a number, which
  // SaveStateNumber reads back unchanged.
  const std::span<const std::string_view> table = SaveStateNames(set);
  if (value >= 0 && static_cast<std::size_t>(value) < table.size()) {
    return std::string(table[static_cast<std::size_t>(value)]);
  }
  return value;
}

std::optional<std::int32_t> SaveStateNumber(SaveStateSet set, const nlohmann::json& member,
                                            const SaveStateNameMap* names) {
  return NumberOf(set, member, names);
}

std::optional<std::int32_t> SaveStateNumber(SaveStateSet set, const nlohmann::ordered_json& member,
                                            const SaveStateNameMap* names) {
  return NumberOf(set, member, names);
}

}  // namespace vux::formats
