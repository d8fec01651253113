// The world script's value-write and condition drivers through "call-drive":
// the counted writes and evaluations they make, and a World put back as it
// was, hostile operands included.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "commands/world_snapshot.h"
#include "testsupport/call_counts.h"
#include "world/events.h"
#include "world/weather.h"
#include "world/world_params.h"
#include "world/world_snapshot.h"
#include "world_script_fixture.h"

namespace vux::world_test {
namespace {

using testsupport::CallsOf;
using testsupport::DriveLines;

class WorldScriptDriversTest : public WorldScriptTest {
 protected:
  void SetUp() override {
    WorldScriptTest::SetUp();
    world::RegisterWorldScriptDrivers();
    Parse("State Other End State STATE_WORLD_STARTUP End");
    script->current_state = 0;
    w->weather = &weather;
    w->events = &events;
    weather.day_offset = 3;
    events.day_offset = -4;
    w->script_flags = 0x40000001;
    for (int i = 0; i < 32; ++i) w->script_variables[static_cast<std::size_t>(i)] = 100 * i - 7;
    w->objective_status = {1, 0, 2, 0};
    w->game_time = 1234.5f;
    w->day_time = 7.25f;
    w->player->cash = 999.75f;
    w->world_params->buildings[0].default_beer = 0;
  }
  void TearDown() override {
    w->weather = nullptr;
    w->events = nullptr;
    WorldScriptTest::TearDown();
  }
  // The World's fields, the two day offsets, the catalog's flags and beers.
  std::string State() const {
    WorldSnapshot s;
    world_snapshot::EmitWorldFields(s, *w, script->current_state);
    std::string out = s.Text() + std::to_string(weather.day_offset) + "," + std::to_string(events.day_offset) + ",";
    for (const auto& b : w->world_params->beers) out += b.available ? "1" : "0";
    for (const auto& e : w->world_params->events) out += e.available ? "1" : "0";
    for (const auto& d : w->world_params->buildings) out += "," + std::to_string(d.default_beer);
    return out + "," + std::to_string(w->player->cash);
  }
  weather::Weather weather;
  disaster::Manager events;
};

TEST_F(WorldScriptDriversTest, TheWriteDriverMakesItsCountedWritesAndPutsEverythingBack) {
  const tables::WorldParams& p = *w->world_params;
  const std::uint64_t beers = p.beers.size(), kinds = p.events.size(), defs = p.buildings.size();
  ASSERT_GT(beers, 0u);
  const std::string before = State();
  for (const char* count : {"1", "2", "0"}) {
    const std::uint64_t writes = CallsOf("world.set-script-value");
    EXPECT_EQ(DriveLines("world.set-script-value.drive", count),
              std::vector<std::string>{std::string("autotest: call-drive world.set-script-value.drive ") + count +
                                       " calls-delta=0"});
    const std::uint64_t per_pass = 16 * (33 + 32 + 4 + 10 + beers + kinds) + 8 + 480 + defs * beers;
    EXPECT_EQ(CallsOf("world.set-script-value") - writes, per_pass * std::stoull(count));
    EXPECT_EQ(State(), before);
  }
  EXPECT_EQ(script->current_state, 0u);
}

// A script variable outside 0 to 31 is not written, whatever the value.
TEST_F(WorldScriptDriversTest, AVariableWriteOutsideTheVariablesChangesNothing) {
  const std::string before = State();
  for (int index : {32, -1, 2147483647}) {
    for (int tag : {0, 1, 2, 3, 9}) world::SetScriptValue(*w, 194, &index, tag, 77);
  }
  EXPECT_EQ(State(), before);
}

TEST_F(WorldScriptDriversTest, TheConditionDriverEvaluatesEveryPairAndPutsTheVariablesBack) {
  const std::uint64_t names = 1 + std::min<std::size_t>(3, w->world_params->buildings.size());
  const std::uint64_t operands = 21 + 12 + 10 + names + 2;
  const std::uint64_t per_pass = operands * operands * 10 + operands * 3 + 6 * 6 * 10 + 6 * 10 * 8;
  const std::string before = State();
  for (const char* count : {"1", "0"}) {
    const std::uint64_t evaluations = CallsOf("world.script-eval-condition");
    EXPECT_EQ(DriveLines("world.script-eval-condition-fixture", count).back(),
              std::string("autotest: call-drive world.script-eval-condition-fixture ") + count + " calls-delta=0");
    EXPECT_EQ(CallsOf("world.script-eval-condition") - evaluations, per_pass * std::stoull(count));
    EXPECT_EQ(State(), before);
  }
}

TEST_F(WorldScriptDriversTest, WithoutWhatTheyNeedTheDriversSaySo) {
  w->weather = nullptr;
  EXPECT_EQ(DriveLines("world.set-script-value.drive", "1").front(),
            "autotest: FAILED call-drive world.set-script-value: no world");
  w->world_script = nullptr;
  EXPECT_EQ(DriveLines("world.script-eval-condition-fixture", "1").front(),
            "autotest: FAILED call-drive world.script-eval-condition-fixture: no world");
  w->world_script = script;
}

}  // namespace
}  // namespace vux::world_test
