// The demo campaign's two islands played through the game's API: the first
// is won by a short sequence of player commands (two stalls bought, the
// fastest speed) within three game days, the second, which starts poor, is lost at its first
// evening when nobody plays it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "commands/command.h"
#include "content/world_params.h"
#include "base/ascii.h"
#include "demo_game_fixture.h"
#include "game/context.h"
#include "game/rand.h"
#include "gui/placement.h"
#include "host/command_loop.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/startup_tables.h"
#include "world/map.h"
#include "world/world.h"

namespace {

using namespace vux::game;
namespace command = vux::command;
using vux::game::testing::DemoGameTest;

constexpr unsigned kSeed = 20261215u;

// Frames of 40 ms at the fastest speed in one game day.
constexpr int kFramesPerDay = 600 * 1000 / (vux::game::testing::kDemoFrameMs * 8);

class DemoCampaignTest : public DemoGameTest {
 protected:
  void SetUp() override {
    DemoGameTest::SetUp();
    InitStartupTables();  // the game's speed table
    ResetScenarioOutcome();
  }
  void TearDown() override {
    ResetScenarioOutcome();
    DemoGameTest::TearDown();
  }
  // Entered with a fixed seed: the game seeds its generator from the clock,
  // and the day's takings, which the first island's objective watches, come
  // from the guests the generator brings.
  void EnterScenario(int index) {
    SeedGameRand(kSeed);
    game_api::SetVariable("GAME_SCENARIO_SELECT", &index);
    game_api::SetNextState(kInWorld);
    Frames(2);
    ASSERT_TRUE(InState(kInWorld));
    ASSERT_NE(GetContext().world, nullptr);
  }
  // Plays at most `days` game days, stopping at the scenario's outcome.
  int PlayUntilOutcome(int days) {
    int frames = 0;
    for (; frames < days * kFramesPerDay && GetScenarioOutcome() == kRunning; ++frames) game_api::Update(game_);
    return frames;
  }
  // A tile beside the town's square where the building fits.
  bool FreeTileNearTheSquare(const char* key, std::int32_t& x, std::int32_t& y) {
    vux::world::World& world = *GetContext().world;
    for (const auto& def : world.world_params->buildings) {
      if (!vux::ascii::EqualsNoCase(def.key, key)) continue;
      for (std::uint32_t row = 50; row < 70; ++row)
        for (std::uint32_t column = 56; column < 76; ++column)
          if (vux::gui::BuildingFits(world, def, column, row, 0)) {
            x = static_cast<std::int32_t>(column);
            y = static_cast<std::int32_t>(row);
            return true;
          }
    }
    return false;
  }
};

TEST_F(DemoCampaignTest, TheFirstIslandIsWonByBuyingTwoStallsAndWaiting) {
  ASSERT_NO_FATAL_FAILURE(EnterScenario(0));
  vux::world::World& world = *GetContext().world;
  Frames(10);
  for (const char* key : {"ICESTALL", "FASTFOOD"}) {
    std::int32_t x = 0, y = 0;
    ASSERT_TRUE(FreeTileNearTheSquare(key, x, y)) << key;
    SubmitCommand(command::PlaceBuilding{key, x, y, 0});
    Frames(1);
  }
  SubmitCommand(command::SetGameSpeed{2});
  const int frames = PlayUntilOutcome(3);
  EXPECT_EQ(GetScenarioOutcome(), kWon) << "after " << frames << " frames, cash " << world.player->cash;
  // The day's profit comes after the first day, which pays for the stalls.
  EXPECT_GE(world.game_day, 1);
  EXPECT_GT(world.income_today - world.costs_today, 200.0f);
  EXPECT_EQ(world.buildings_constructed, 2);
}

TEST_F(DemoCampaignTest, TheSecondIslandIsLostAtItsFirstEveningWithoutAPlayer) {
  ASSERT_NO_FATAL_FAILURE(EnterScenario(1));
  vux::world::World& world = *GetContext().world;
  EXPECT_EQ(world.player->cash, 3000.0f);
  SubmitCommand(command::SetGameSpeed{2});
  const int frames = PlayUntilOutcome(1);
  EXPECT_EQ(GetScenarioOutcome(), kLost) << "after " << frames << " frames, day " << world.game_day << " hour "
                                         << world.day_time;
  EXPECT_EQ(world.game_day, 0);
  EXPECT_GE(world.day_time, 20.0f);
}

}  // namespace
