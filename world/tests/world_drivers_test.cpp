// The World's call drivers through "call-drive": the counts they add, the
// fields they put back, and their lines when a need is missing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "commands/world_snapshot.h"
#include "render/map_view.h"
#include "testsupport/call_counts.h"
#include "world/placement.h"
#include "world/world.h"
#include "world/world_params.h"
#include "world/world_snapshot.h"
#include "world_test_fixture.h"

namespace vux::world_test {
namespace {

using testsupport::CallsOf;

std::vector<std::string> Drive(const char* counter, const char* count) {
  return testsupport::DriveLines(counter, count);
}

// The World's emitted fields as text. Comparing it before and after a driver shows whether the
// fields were put back, but only for the fields that EmitWorldFields writes.
std::string WorldText(const world::World& w) {
  WorldSnapshot s;
  world_snapshot::EmitWorldFields(s, w, 0);
  return s.Text();
}

// Registers the World's drivers on top of the bare World and gives it a map view, without which
// the script driver reports that there is no world.
class WorldDriversTest : public BareWorldTest {
 protected:
  void SetUp() override {
    BareWorldTest::SetUp();
    world::RegisterWorldControlDrivers();
    world::RegisterWorldMessageDrivers();
    world::RegisterWorldParamsDriver();
    world::RegisterWorldUpdateDriver();
    world->map_view = &view;
  }
  void TearDown() override {
    // The view is a member of this fixture and not the World's to release, so the pointer is
    // cleared before the base class tears down.
    world->map_view = nullptr;
    BareWorldTest::TearDown();
  }
  ui::MapView view;
};

// How much each driver adds to the function it exercises, per the count
// given; the driver's own count stays unmoved.
struct CountCase {
  // The name given to call-drive, which is also the counter behind the printed calls-delta.
  const char* driver;
  const char* count;
  // The counter of the function under test. It equals the driver's name for roll-daily-stats,
  // which is why that row has 52 in both of the last columns, while the separate ".drive" names
  // report a delta of 0.
  const char* exercised;
  // The expected rise of the exercised counter over one run of the driver.
  std::uint64_t added;
  // The expected calls-delta in the printed line.
  std::uint64_t delta;
};

TEST_F(WorldDriversTest, EachDriverAddsItsCallsAndPutsTheWorldBack) {
  // Distinctive values go into the fields before the drivers run, so that a driver which reset a
  // field instead of restoring it would show up in the comparison.
  world->paused = 1;
  world->litter_allowed = 1;
  view.camera_locked = 1;
  world->game_time = 5000.0f;
  world->next_staff_feedback_time = 7000.0f;
  world->game_day = 40;
  world->income_today = 12.5f;
  world->profit_history[3] = -7.0f;
  const CountCase cases[] = {
      {"world.call-script-function.drive", "1", "world.call-script-function", 98, 0},
      {"world.check-missing-staff-feedback.drive", "2", "world.check-missing-staff-feedback", 84, 0},
      {"world.post-message-to-class-alt.drive", "1", "world.post-message-to-class-alt", 22, 0},
      {"world.post-message-to-humans.drive", "3", "world.post-message-to-humans", 3, 0},
      {"world.post-message-to-buildings.drive", "2", "world.post-message-to-buildings", 2, 0},
      {"world.roll-daily-stats", "4", "world.roll-daily-stats", 52, 52},
      {"world.call-script-function.drive", "0", "world.call-script-function", 0, 0},
      {"world.roll-daily-stats", "-3", "world.roll-daily-stats", 0, 0},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.driver);
    const std::string before = WorldText(*world);
    // The counters are running totals shared by the process, so each case takes the value first
    // and checks the difference. A count of 0 or -3 must add nothing, yet the printed line still
    // repeats the count as given.
    const std::uint64_t calls = CallsOf(c.exercised);
    const std::vector<std::string> lines = Drive(c.driver, c.count);
    ASSERT_EQ(lines.size(), 1u) << lines.front();
    EXPECT_EQ(lines[0], std::string("autotest: call-drive ") + c.driver + " " + c.count +
                            " calls-delta=" + std::to_string(c.delta));
    EXPECT_EQ(CallsOf(c.exercised) - calls, c.added);
    EXPECT_EQ(WorldText(*world), before);
  }
  // The camera lock is a field of the view, so it is checked separately from the World's text.
  EXPECT_EQ(view.camera_locked, 1);
}

TEST_F(WorldDriversTest, TheFanOutByHandlerHasNoDriver) {
  // The name is not registered, so call-drive answers with its usage line alone and no calls-delta
  // line follows.
  EXPECT_EQ(Drive("world.post-message-to-class.drive", "1"),
            std::vector<std::string>{"autotest: FAILED call-drive: expected <function with a driver> <count>"});
}

TEST_F(WorldDriversTest, WithoutAWorldTheControlAndDayDriversSaySoAndTheMessageDriversKeepQuiet) {
  // The drivers find the World through the context, so clearing this pointer is enough to take it
  // away; the fixture keeps its own.
  game::GetContext().world = nullptr;
  const struct {
    const char* driver;
    // The expected failure line, or null for a driver that stays quiet. A failure is followed by
    // the usual summary, which makes two lines; a quiet driver prints the summary alone.
    const char* line;
  } cases[] = {
      {"world.call-script-function.drive", "autotest: FAILED call-drive world.call-script-function: no world"},
      {"world.check-missing-staff-feedback.drive",
       "autotest: FAILED call-drive world.check-missing-staff-feedback: no world"},
      {"world.roll-daily-stats", "autotest: FAILED call-drive world.roll-daily-stats: no world"},
      {"world.post-message-to-humans.drive", nullptr},
      {"world.post-message-to-class-alt.drive", nullptr},
      {"world.post-message-to-buildings.drive", nullptr},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> lines = Drive(c.driver, "1");
    ASSERT_EQ(lines.size(), c.line != nullptr ? 2u : 1u) << c.driver;
    if (c.line != nullptr) {
      EXPECT_EQ(lines[0], c.line);
    }
  }
  game::GetContext().world = world;
  // The World is back in the context here, but a missing map view gives the same "no world" line.
  world->map_view = nullptr;  // the engine functions need the map view
  EXPECT_EQ(Drive("world.call-script-function.drive", "1")[0],
            "autotest: FAILED call-drive world.call-script-function: no world");
}

TEST_F(WorldDriversTest, TheParameterDriverRunsOnePassBelowTwoAndSweepsTheEdges) {
  tables::WorldParams* params = world->world_params;
  ASSERT_NE(params, nullptr);
  // The current table is a global pointer, so it is saved here and put back at the end of the
  // test.
  tables::WorldParams* current = world::world_params::Current();
  world::world_params::SetCurrent(params);
  const std::uint64_t n = params->buildings.size();
  ASSERT_GT(n, 0u);
  // Counts below two, negative ones included, all run exactly one pass, so the expected delta is n
  // and not the count times n.
  for (const char* count : {"0", "1", "-5"}) {
    const std::uint64_t defs = CallsOf("world.params-get-building-def");
    const std::uint64_t keys = CallsOf("world.params-get-building-key");
    EXPECT_EQ(Drive("world.params-get-building-id", count),
              std::vector<std::string>{std::string("autotest: call-drive world.params-get-building-id ") + count +
                                       " calls-delta=" + std::to_string(n)});
    // One pass looks up a definition two times more than there are rows, while the key getter runs
    // once a row.
    EXPECT_EQ(CallsOf("world.params-get-building-def") - defs, n + 2);
    EXPECT_EQ(CallsOf("world.params-get-building-key") - keys, n);
  }
  // The summary is the last line printed, and three passes over n rows give 3 * n calls.
  EXPECT_EQ(Drive("world.params-get-building-id", "3").back(),
            "autotest: call-drive world.params-get-building-id 3 calls-delta=" + std::to_string(3 * n));

  // Two entries sharing a key pass; a key that its own table cannot find (it
  // ends early) is a failed check naming the row and the key, and the
  // driver goes on to the other keys and getters.
  params->buildings.push_back(params->buildings[0]);
  // The first copy keeps its shared key and must pass; this second one is about to get the bad
  // key.
  params->buildings.push_back(params->buildings[0]);
  // The explicit length keeps the zero byte inside the key. Without it the string would end at
  // "BA" and no longer differ from its C-string reading.
  params->buildings.back().key = std::string("BA\0R", 4);
  const std::uint64_t defs = CallsOf("world.params-get-building-def");
  const std::vector<std::string> lines = Drive("world.params-get-building-id", "1");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("autotest: FAILED counter-check world.params-get-building-id #"), std::string::npos);
  EXPECT_NE(lines[0].find("row 2 key \"BA\" is not in its own table"), std::string::npos)
      << lines[0];
  // n is still the size before the two additions. Had the table started with 4 rows, it would now
  // have 6, giving 6 id calls and 6 + 2 = 8 definition calls, which is n + 4.
  EXPECT_EQ(lines[1], "autotest: call-drive world.params-get-building-id 1 calls-delta=" + std::to_string(n + 2));
  EXPECT_EQ(CallsOf("world.params-get-building-def") - defs, n + 4);

  world::world_params::SetCurrent(nullptr);
  // Without a current table the driver prints just one line.
  EXPECT_EQ(Drive("world.params-get-building-id", "1").size(), 1u);
  world::world_params::SetCurrent(current);
}

// Eight draws per count on the live grid and the fixture grids, all of which
// hold a walkable cell; the context and the World keep their grids.
TEST_F(WorldDriversTest, TheWalkPointDriverDrawsEightTimesTheCountAndPutsTheGridsBack) {
  world::ConfigureWorldQueryDrivers();
  // The grid belongs to this local pointer, while the context and the World only borrow it. Both
  // borrowed pointers must be cleared or restored before the test returns.
  GridPtr grid = GridOf(Terrain(0));
  for (map::GridCell& cell : grid->cells) cell.flags = 0x2;
  map::Grid* const context_grid = game::GetContext().map_grid;
  game::GetContext().map_grid = grid.get();
  world->map_grid = grid.get();
  for (const char* count : {"0", "3"}) {
    const std::uint64_t draws = CallsOf("world.random-walk-point");
    EXPECT_EQ(Drive("world.random-walk-point", count).back(),
              std::string("autotest: call-drive world.random-walk-point ") + count + " calls-delta=" +
                  std::to_string(8 * std::stoull(count)));
    // A count of 3 means 8 * 3 = 24 draws, and a count of 0 means none; there is no minimum of one
    // pass as in the parameter driver.
    EXPECT_EQ(CallsOf("world.random-walk-point") - draws, 8 * std::stoull(count));
    EXPECT_EQ(game::GetContext().map_grid, grid.get());
    EXPECT_EQ(world->map_grid, grid.get());
  }
  world->map_grid = nullptr;
  game::GetContext().map_grid = nullptr;
  // With no grid in either place the driver draws nothing and reports a delta of 0 without a
  // failure line.
  EXPECT_EQ(Drive("world.random-walk-point", "2"),
            std::vector<std::string>{"autotest: call-drive world.random-walk-point 2 calls-delta=0"});
  game::GetContext().map_grid = context_grid;
}

}  // namespace
}  // namespace vux::world_test
