/*
 * Checks how numeric states in a save turn into names and back. A dotted field name picks a state
 * set, and that set decides which names a number may be written as and which names are read.
 * Object states have no built-in names, so theirs come from a map passed with each call. Numbers
 * without a name stay integers in both directions.
 */
#include "content/save_states.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace vux::formats {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using Set = SaveStateSet;

TEST(SaveStatesTest, FieldNamesAreExact) {
  // The whole name must match, case included: "Weather.state" has a set but "weather.state" has
  // none, and "building.repair" is not taken for "building.repair_state".
  const struct {
    const char* field;
    Set set;
  } cases[] = {
      {"Weather.state", Set::kWeatherState},         {"Weather.previous_state", Set::kWeatherState},
      {"building.repair_state", Set::kBuildingWear}, {"building.open_status", Set::kBuildingOpen},
      {"RepairManager.type", Set::kRepairJobType},   {"ConstructionManager.status", Set::kBuilderStatus},
      {"moving.path.type", Set::kRouteType},         {"vehicle.vehicle_type", Set::kVehicleType},
      {"base.state", Set::kObjectState},             {"weather.state", Set::kNoStateSet},
      {"building.repair", Set::kNoStateSet},         {"", Set::kNoStateSet},
  };
  for (const auto& c : cases) EXPECT_EQ(SaveStateSetOf(c.field), c.set) << c.field;
  EXPECT_EQ(SaveStateNames(Set::kVehicleType).size(), 7u);
  EXPECT_EQ(SaveStateNames(Set::kRouteType)[4], "land_or_blocked");
  EXPECT_TRUE(SaveStateNames(Set::kObjectState).empty());
  // A value cast from a plain number, here 42, must also give an empty list.
  EXPECT_TRUE(SaveStateNames(static_cast<Set>(42)).empty());
}

TEST(SaveStatesTest, ValuesAndNumbers) {
  const SaveStateNameMap names = {{3, "STATE_CHANGED"}};
  // Two numbers share one name, so reading it back is ambiguous; the table below expects the
  // lower, 2.
  const SaveStateNameMap twice = {{2, "STATE_CHANGED"}, {5, "STATE_CHANGED"}};
  // Writing: a name where the set has one, else the integer.
  EXPECT_EQ(SaveStateValue(Set::kWeatherState, 5, nullptr), ordered_json("thunderstorm"));
  EXPECT_EQ(SaveStateValue(Set::kWeatherState, 6, nullptr), ordered_json(6));
  // A negative state must not be used as an index into the names.
  EXPECT_EQ(SaveStateValue(Set::kWeatherState, -1, nullptr), ordered_json(-1));
  EXPECT_EQ(SaveStateValue(Set::kObjectState, 3, &names), ordered_json("STATE_CHANGED"));
  EXPECT_EQ(SaveStateValue(Set::kObjectState, 3, nullptr), ordered_json(3));
  // A pack's state name that no document may hold ("State0", as the demo's
  // scripts name their states) is written as the number.
  const SaveStateNameMap unsaved = {{0, "State0"}, {1, "STATE_"}, {2, "STATE_a"}};
  // Lowercase letters or nothing after "STATE_" keep a name out of the document.
  for (std::int32_t state : {0, 1, 2}) EXPECT_EQ(SaveStateValue(Set::kObjectState, state, &unsaved), ordered_json(state));
  EXPECT_EQ(SaveStateValue(Set::kNoStateSet, 0, nullptr), ordered_json(0));

  // Reading: integers in every set, names of the set only.
  const struct {
    Set set;
    json member;
    const SaveStateNameMap* names;
    // No value means the member is refused, as 3.0 is though it is whole. Wide integers keep their
    // low 32 bits: 4294967295 reads as -1 and 0x100000007 as 7.
    std::optional<std::int32_t> number;
  } cases[] = {
      {Set::kVehicleType, "coach", nullptr, 5},
      {Set::kVehicleType, "Coach", nullptr, std::nullopt},
      {Set::kVehicleType, 12, nullptr, 12},
      {Set::kVehicleType, 3.0, nullptr, std::nullopt},
      {Set::kNoStateSet, 7, nullptr, 7},
      {Set::kNoStateSet, "open", nullptr, std::nullopt},
      {Set::kBuildingOpen, true, nullptr, std::nullopt},
      {Set::kBuildingOpen, nullptr, nullptr, std::nullopt},
      {Set::kWeatherState, 4294967295u, nullptr, -1},
      {Set::kWeatherState, std::int64_t{0x100000007}, nullptr, 7},
      {Set::kObjectState, "STATE_CHANGED", &twice, 2},
      {Set::kObjectState, "STATE_CHANGED", nullptr, std::nullopt},
      {Set::kObjectState, "STATE_OTHER", &names, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member.dump());
    EXPECT_EQ(SaveStateNumber(c.set, c.member, c.names), c.number);
    // Both json types must read alike, since writing yields ordered_json.
    EXPECT_EQ(SaveStateNumber(c.set, ordered_json(c.member), c.names), c.number);
  }
}

}  // namespace
}  // namespace vux::formats
