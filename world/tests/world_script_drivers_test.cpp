// The world script's value-read, value-write, condition and command drivers
// through "call-drive": the counted reads, writes and evaluations they make,
// and a World put back as it was, hostile operands included.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "commands/world_snapshot.h"
#include "testsupport/call_counts.h"
#include "world/events.h"
#include "world/messages.h"
#include "world/weather.h"
#include "world/world_params.h"
#include "world/world_snapshot.h"
#include "world_script_fixture.h"

namespace vux::world_test {
namespace {

using testsupport::CallsOf;
using testsupport::DriveLines;

// Gives the World recognisable values and lends it a weather and an events manager, so that
// State() taken before and after a driver run shows what was not put back. The two lent objects
// are members of the fixture, not of the World.
class WorldScriptDriversTest : public WorldScriptTest {
 protected:
  void SetUp() override {
    WorldScriptTest::SetUp();
    world::RegisterWorldScriptDrivers();
    // Other gets index 0 and STATE_WORLD_STARTUP index 1. The script rests in Other, so a driver
    // that moves to the start-up state must return to 0 to pass the checks.
    Parse("State Other End State STATE_WORLD_STARTUP End");
    script->current_state = 0;
    w->weather = &weather;
    w->events = &events;
    weather.day_offset = 3;
    events.day_offset = -4;
    w->script_flags = 0x40000001;
    // Runs from -7 through 93 up to 3093. No two variables are equal, so a value restored to the
    // wrong index shows up as clearly as one not restored.
    for (int i = 0; i < 32; ++i) w->script_variables[static_cast<std::size_t>(i)] = 100 * i - 7;
    w->objective_status = {1, 0, 2, 0};
    w->game_time = 1234.5f;
    w->day_time = 7.25f;
    w->player->cash = 999.75f;
    w->world_params->buildings[0].default_beer = 0;
  }
  void TearDown() override {
    // Both pointers lead into this fixture, so they are taken off before the base class destroys
    // the World.
    w->weather = nullptr;
    w->events = nullptr;
    WorldScriptTest::TearDown();
  }
  // The World's fields, the two day offsets, the catalog's flags and beers.
  std::string State() const {
    WorldSnapshot s;
    world_snapshot::EmitWorldFields(s, *w, script->current_state);
    // The day offsets live outside the World's own fields and are appended by hand. SetUp gives
    // them 3 and -4, so mixing up the two would change the text.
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
  // Taken from the loaded catalog, so the expected count below follows the catalog's size instead
  // of a fixed number.
  const std::uint64_t beers = p.beers.size(), kinds = p.events.size(), defs = p.buildings.size();
  ASSERT_GT(beers, 0u);
  const std::string before = State();
  for (const char* count : {"1", "2", "0"}) {
    const std::uint64_t writes = CallsOf("world.set-script-value");
    // The report line says calls-delta=0 even when writes were made. The real number is therefore
    // checked through the counter of world.set-script-value, read before and after the run.
    EXPECT_EQ(DriveLines("world.set-script-value.drive", count),
              std::vector<std::string>{std::string("autotest: call-drive world.set-script-value.drive ") + count +
                                       " calls-delta=0"});
    // The fixed part is 16 * 79 + 488 = 1752. With one beer, one event kind and one building a
    // pass would make 1752 + 32 + 1 = 1785 writes. Count "2" doubles that, and "0" must write
    // nothing yet still print its line.
    const std::uint64_t per_pass = 16 * (33 + 32 + 4 + 10 + beers + kinds) + 8 + 480 + defs * beers;
    EXPECT_EQ(CallsOf("world.set-script-value") - writes, per_pass * std::stoull(count));
    EXPECT_EQ(State(), before);
  }
  EXPECT_EQ(script->current_state, 0u);
}

// Every guest's and building's fields the value reads depend on.
std::string ObjectFieldsText(world::World& w) {
  std::string out;
  for (const auto& [id, o] : testsupport::Fakes(w).objects) {
    // The letter u can only come from user_built, since the rest is numbers and punctuation. The
    // read test relies on this when it searches for it.
    out += std::to_string(id) + ":" + std::to_string(o.happiness) + "," + std::to_string(o.drunkenness) + "," +
           std::to_string(o.state) + "," + std::to_string(o.repair_state) + (o.user_built ? "u" : "-");
    for (float f : o.opinions) out += "," + std::to_string(f);
    out += ";";
  }
  return out;
}

TEST_F(WorldScriptDriversTest, TheReadDriverReadsEveryValueOverScrambledObjectsAndPutsThemBack) {
  testsupport::PopulateStandIns(*w, 3, 5, 2);
  for (auto& [id, o] : Fakes().objects) {
    // Values vary with the id so that objects differ from each other: id 4 gets opinion 4.5,
    // repair state 1 and user_built true. A driver that restored one object's values into another
    // would be caught.
    o.drunkenness = 0.25f;
    o.opinions[1] = 0.5f + static_cast<float>(id);
    o.repair_state = id % 3;
    o.user_built = id % 2 == 0;
  }
  const std::string objects = ObjectFieldsText(*w);
  ASSERT_NE(objects.find("u"), std::string::npos);
  const std::string before = State();
  // The fixed terms add up to 133, to which each building definition adds one read. The further 12
  // below are made once per run and not per pass, so count "3" with 4 buildings expects 3 * 137 +
  // 12 = 423, and count "0" expects none.
  const std::uint64_t per_pass = 33 + 18 + 74 + 1 + 2 + w->world_params->buildings.size() + 5;
  for (const char* count : {"1", "3", "0"}) {
    const std::uint64_t reads = CallsOf("world.get-script-value");
    EXPECT_EQ(DriveLines("world.get-script-value.drive", count),
              std::vector<std::string>{std::string("autotest: call-drive world.get-script-value.drive ") + count +
                                       " calls-delta=0"});
    const std::uint64_t n = std::stoull(count);
    EXPECT_EQ(CallsOf("world.get-script-value") - reads, per_pass * n + (n > 0 ? 12 : 0)) << count;
    EXPECT_EQ(ObjectFieldsText(*w), objects) << count;
    EXPECT_EQ(State(), before) << count;
  }
}

// Arithmetic, time, If, Message and ChangeState commands: the World's script
// fields, clock and cash are as before, the state-change lock and the state
// are kept, and no message to the absent receiver is left queued.
TEST_F(WorldScriptDriversTest, TheCommandDriverExecutesEveryKindAndPutsTheWorldBack) {
  const std::string before = State();
  // Kept to show that the driver leaves no extra states behind in the script.
  const std::uint32_t states = script->state_count;
  for (const char* count : {"1", "2", "0"}) {
    const std::uint64_t executed = CallsOf("world.script-execute-command");
    EXPECT_EQ(DriveLines("world.script-execute-command-fixture", count),
              std::vector<std::string>{std::string("autotest: call-drive world.script-execute-command-fixture ") +
                                       count + " calls-delta=0"});
    const std::uint64_t n = CallsOf("world.script-execute-command") - executed;
    if (std::string(count) == "0") {
      EXPECT_EQ(n, 0u);
    } else {
      // Only a lower bound, so the driver's mix of commands may change without touching this test,
      // while a run that skips most of its work still fails.
      EXPECT_GT(n, 10000u) << count;
    }
    EXPECT_EQ(State(), before) << count;
    EXPECT_EQ(script->current_state, 0u);
    EXPECT_EQ(script->state_count, states);
    EXPECT_FALSE(w->loading);
    EXPECT_EQ(messages::message_facade::ClearDelayedForReceiver(messages::message_facade::Current(), 0x7FFFFFF0), 0);
  }
}

// A script variable outside 0 to 31 is not written, whatever the value.
TEST_F(WorldScriptDriversTest, AVariableWriteOutsideTheVariablesChangesNothing) {
  const std::string before = State();
  // 32 is the first index past the 32 variables, -1 lies just below them and 2147483647 is the
  // largest int. Each is tried with five tags, so the range check has to hold on every one of
  // those paths.
  for (int index : {32, -1, 2147483647}) {
    for (int tag : {0, 1, 2, 3, 9}) world::SetScriptValue(*w, 194, &index, tag, 77);
  }
  EXPECT_EQ(State(), before);
}

TEST_F(WorldScriptDriversTest, TheConditionDriverEvaluatesEveryPairAndPutsTheVariablesBack) {
  const std::uint64_t names = 1 + std::min<std::size_t>(3, w->world_params->buildings.size());
  // With three or more buildings names is 4 and operands is 49. A pass is then 49 * 49 * 10 + 49 *
  // 3 + 360 + 480 = 24997 evaluations.
  const std::uint64_t operands = 21 + 12 + 10 + names + 2;
  const std::uint64_t per_pass = operands * operands * 10 + operands * 3 + 6 * 6 * 10 + 6 * 10 * 8;
  const std::string before = State();
  for (const char* count : {"1", "0"}) {
    const std::uint64_t evaluations = CallsOf("world.script-eval-condition");
    // Compares just the last line, so the driver may print others before its report.
    EXPECT_EQ(DriveLines("world.script-eval-condition-fixture", count).back(),
              std::string("autotest: call-drive world.script-eval-condition-fixture ") + count + " calls-delta=0");
    EXPECT_EQ(CallsOf("world.script-eval-condition") - evaluations, per_pass * std::stoull(count));
    EXPECT_EQ(State(), before);
  }
}

// Each driver is run with one pointer it needs set to null and must answer with a FAILED line. The
// weather can stay null because TearDown clears it anyway; the others are put back before the
// World is destroyed.
TEST_F(WorldScriptDriversTest, WithoutWhatTheyNeedTheDriversSaySo) {
  w->weather = nullptr;
  // The failure names world.set-script-value without the .drive ending that the success line
  // carries.
  EXPECT_EQ(DriveLines("world.set-script-value.drive", "1").front(),
            "autotest: FAILED call-drive world.set-script-value: no world");
  object::Manager* objects = w->object_manager;
  w->object_manager = nullptr;
  EXPECT_EQ(DriveLines("world.get-script-value.drive", "1").front(),
            "autotest: FAILED call-drive world.get-script-value: no world");
  w->object_manager = objects;
  player::Player* player = w->player;
  w->player = nullptr;
  EXPECT_EQ(DriveLines("world.script-execute-command-fixture", "1").front(),
            "autotest: FAILED call-drive world.script-execute-command-fixture: no world");
  w->player = player;
  w->world_script = nullptr;
  EXPECT_EQ(DriveLines("world.script-eval-condition-fixture", "1").front(),
            "autotest: FAILED call-drive world.script-eval-condition-fixture: no world");
  w->world_script = script;
}

}  // namespace
}  // namespace vux::world_test
