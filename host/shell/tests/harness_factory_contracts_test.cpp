// The object factory's contracts on the live demo resort. The demo's "bar2"
// sells nothing and it has no "CAFE1", so the tests lend those keys to the
// demo's own definitions for a while (beach bar, snack bar, grass for the
// litter) and give the catalog one beer; the commands then run every
// contract the demo can reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "automation/families.h"
#include "base/ascii.h"
#include "command_fixture.h"
#include "host/harness_steps.h"
#include "testsupport/log_capture.h"
#include "world/world.h"
#include "world/world_params.h"

namespace vux::game::testing {
namespace {

using vux::testsupport::LogCapture;

// Gives catalog definitions other keys while it lives.
class LentKeys {
 public:
  void Building(const char* key, const char* lent) { Lend(Params().buildings, key, lent); }
  void Scenery(const char* key, const char* lent) { Lend(Params().scenery, key, lent); }
  ~LentKeys() {
    for (auto& [field, key] : restore_) *field = key;
  }

 private:
  static tables::WorldParams& Params() { return *world::world_params::Current(); }
  template <typename Records>
  void Lend(Records& records, const char* key, const char* lent) {
    for (auto& record : records) {
      if (!ascii::EqualsNoCase(record.key, key)) continue;
      restore_.emplace_back(&record.key, record.key);
      record.key = lent;
      return;
    }
    ADD_FAILURE() << "no definition " << key;
  }
  std::vector<std::pair<std::string*, std::string>> restore_;
};

class HarnessFactoryContractsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    host::InstallHarnessSteps();
    ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  }
  static std::vector<std::string> Say(const std::string& name, const std::vector<std::string>& args = {}) {
    LogCapture capture;
    EXPECT_TRUE(test::ExecuteFamilyCommand(name, args)) << name;
    return capture.lines();
  }
  static long Count(const std::vector<std::string>& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
  }
  static world::World& World() { return *GetContext().world; }
  // One beer the bar can pour: the demo's catalog has none.
  static void PourOneBeer() {
    tables::BeerDef beer;
    beer.key = "FACTORYBEER";
    beer.price = 2.0f;
    beer.available = true;
    world::world_params::Current()->beers.push_back(beer);
  }
};

TEST_F(HarnessFactoryContractsTest, EachCommandStopsAtItsFirstMissingPiece) {
  struct Case {
    const char* command;
    std::vector<std::string> args;
    int bar;  // 0: the demo's own bar2, 1: the beach bar lent as an earlier "BAR2", 2: as the only one
    bool beer;
    const char* line;
  };
  const Case cases[] = {
      {"world-create-building", {"1"}, 2, true,
       "autotest: FAILED world-create-building requires settled gameplay and no arguments"},
      {"world-create-props", {"x"}, 2, true, "autotest: FAILED world-create-props requires settled gameplay and no arguments"},
      {"world-create-building", {}, 0, true, "autotest: FAILED world-create-building BAR2 definition with commodities"},
      // The last definition of that key counts: the demo's bar2 comes after the beach bar.
      {"world-create-building", {}, 1, true, "autotest: FAILED world-create-building BAR2 definition with commodities"},
      {"world-create-building", {}, 2, false, "autotest: FAILED world-create-building enabled beer definition"},
      {"world-create-props", {}, 2, true, "autotest: FAILED spawn-building no such name CAFE1"},
  };
  const std::int32_t buildings = World().buildings;
  for (const Case& c : cases) {
    LentKeys keys;
    if (c.bar == 2) keys.Building("bar2", "unused-bar");
    if (c.bar > 0) keys.Building("BEACHBAR", "BAR2");
    auto& beers = world::world_params::Current()->beers;
    if (c.beer && beers.empty()) PourOneBeer();
    if (!c.beer) beers.clear();
    EXPECT_EQ(Say(c.command, c.args), std::vector<std::string>{c.line}) << c.command << " " << c.bar;
  }
  EXPECT_EQ(World().buildings, buildings);  // nothing was made
}

TEST_F(HarnessFactoryContractsTest, FourTurnedBarsAGeneratorAndTheHotelKeepTheFactorysPromises) {
  LentKeys keys;
  keys.Building("bar2", "unused-bar");
  keys.Building("BEACHBAR", "BAR2");
  PourOneBeer();
  auto& buildings = world::world_params::Current()->buildings;
  const auto generator =
      std::find_if(buildings.begin(), buildings.end(), [](auto& d) { return ascii::EqualsNoCase(d.key, "POWERGEN"); });
  ASSERT_NE(generator, buildings.end());
  const std::int32_t power = std::exchange(generator->power, -40);
  const std::int32_t counter = World().buildings;

  const std::vector<std::string> lines = Say("world-create-building");
  generator->power = power;
  // Every placement's contracts, once per bar; the beer and price ones by turn
  // (the disabled beer of the third bar leaves its explicit price alone).
  for (const char* contract : {"class, definition, world counter", "rotated footprint", "age and power",
                               "queue direction", "global building list sorted by Y"}) {
    EXPECT_EQ(Count(lines, std::string("autotest: PASS world-create-building ") + contract), 4) << contract;
  }
  EXPECT_EQ(Count(lines, "autotest: PASS world-create-building enabled beer type and strength"), 2);
  EXPECT_EQ(Count(lines, "autotest: PASS world-create-building explicit price and skipped beer override"), 2);
  EXPECT_EQ(Count(lines, "autotest: PASS world-create-building initial broken state"), 1);
  EXPECT_EQ(Count(lines, "autotest: PASS world-create-building generator negative power"), 1);
  EXPECT_EQ(Count(lines, "autotest: PASS world-create-building scenario hotel entrance enabled"), 1);
  EXPECT_EQ(Count(lines, "autotest: PASS world-create-building scenario hotel exercises entrance branch"), 1);
  // The demo has no cafe with tables: that contract fails after SpawnBuilding's own line.
  EXPECT_EQ(Count(lines, "autotest: FAILED spawn-building no such name CAFE1"), 1);
  EXPECT_EQ(Count(lines, "autotest: FAILED world-create-building cafe with dependent table definitions"), 1);
  EXPECT_EQ(World().buildings, counter + 5);
}

TEST_F(HarnessFactoryContractsTest, BenchesAndTheLitterCapKeepTheFactorysPromises) {
  LentKeys keys;
  keys.Building("FASTFOOD", "CAFE1");
  keys.Scenery("GRASS", "Littercancrush");
  const std::int32_t litter = World().litter;
  object::Manager& manager = *GetContext().object_manager;

  const std::vector<std::string> lines = Say("world-create-props");
  for (const char* contract : {"scenery class/name", "scenery rating accumulated", "scenery tile after startup placement",
                               "scenery owner override", "scenery direction upper clamp",
                               "litter 499 accepted without rating", "litter 500 rejected before allocation"}) {
    EXPECT_EQ(Count(lines, std::string("autotest: PASS world-create-props ") + contract), 1) << contract;
  }
  EXPECT_EQ(World().litter, litter + 1);
  // The directed bench belongs to the cafe; the 501st litter was never made.
  std::vector<std::string> names;
  for (object::Base* o : manager.active_others) names.emplace_back(o->name);
  EXPECT_EQ(std::count(names.begin(), names.end(), "FactoryBench"), 2);
  EXPECT_EQ(std::count(names.begin(), names.end(), "SomeLitterHere"), 1);
  // The demo's catalog holds no table or vehicle: each is named, nothing ends the game.
  EXPECT_EQ(Count(lines, "autotest: FAILED world-create-props CAFETABLE1 definition"), 1);
  EXPECT_EQ(Count(lines, "autotest: FAILED world-create-props JETSKIVEHICLE definition"), 1);
}

}  // namespace
}  // namespace vux::game::testing
