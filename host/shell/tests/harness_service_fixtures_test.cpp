// The harness's service, managers and provider families on the live demo
// resort: the provider trace against real searches and scores, the forced
// provider cases and what they leave behind, the message feed, the power
// shedding of a new building, the repair queues and the managers fixture.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "automation/families.h"
#include "command_fixture.h"
#include "host/harness_steps.h"
#include "objects/object_queries.h"
#include "objects/providers.h"
#include "testsupport/log_capture.h"
#include "world/construction.h"
#include "world/feedback.h"
#include "world/ferry.h"
#include "world/repair.h"
#include "world/world.h"
#include "world/world_params.h"

namespace vux::game::testing {
namespace {

using vux::testsupport::LogCapture;

// Fixture for tests that issue script commands in process and judge them by the lines they log and
// by the live game state. SetUp registers the provider trace before the island is entered, then
// spends one provider-report so that a test starts from zeroed call counts. Tests go through Say,
// which runs a command under a log capture; Last and Has narrow down its output, while World and
// FreeTile reach the state behind it. TearDown must detach the global observers, or they would
// stay set for the next test in the process.
class HarnessServiceFixturesTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    host::InstallHarnessSteps();
    ASSERT_TRUE(test::RegisterCommodityProviderTrace());
    // A fatal assertion returns just from the function it stands in. The wrapper makes SetUp
    // return as well, so the report below does not run against an island that was not entered.
    ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
    Say("provider-report");  // counts of the start-up searches dropped
  }
  void TearDown() override {
    // Both observers are cleared before the base class tears down, so nothing that happens during
    // that teardown is reported to the trace.
    object::SetProviderSearchObserver(nullptr);
    object::building_api::g_providerScoreObserver = nullptr;
    CommandTest::TearDown();
  }
  // One script command through the dispatcher's families; the lines it logged.
  static std::vector<std::string> Say(const std::string& name, const std::vector<std::string>& args = {}) {
    // The capture has to exist before the command runs, and its lines are returned by value
    // because it ends with this function. A command that is not taken is a non-fatal failure, so
    // the caller still gets whatever was logged.
    LogCapture capture;
    EXPECT_TRUE(test::ExecuteFamilyCommand(name, args)) << name;
    return capture.lines();
  }
  static std::string Last(const std::string& name, const std::vector<std::string>& args = {}) {
    const std::vector<std::string> lines = Say(name, args);
    // A silent command gives an empty string, which fails the caller's comparison; back() on an
    // empty vector would be undefined.
    return lines.empty() ? std::string() : lines.back();
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  static world::World& World() { return *GetContext().world; }
  // The first free tile row by row where the definition fits.
  static bool FreeTile(const tables::BuildingDef& def, std::uint32_t& x, std::uint32_t& y) {
    const map::Grid& grid = *GetContext().map_grid;
    // The output parameters double as loop counters, so on success they already hold the tile.
    // After a false return they are past the grid's edge and must not be used.
    for (y = 0; y < grid.height; ++y)
      for (x = 0; x < grid.width; ++x)
        if (gui::BuildingFits(World(), def, x, y, 0)) return true;
    return false;
  }
};

// The building the forced cases work on: the first entry of the first
// non-empty provider list other than souvenirs.
int ForcedSlot() {
  const commodity::Providers& providers = *GetContext().world->providers;
  for (int d = 0; d < commodity::kDesireSlots; ++d)
    if (d != 10 && !providers.lists[d].empty()) return d;
  // Callers assert that the slot is at least 0 before they index the provider lists with it.
  return -1;
}

TEST_F(HarnessServiceFixturesTest, ProviderForcePassesEveryCaseAndPutsTheBuildingBack) {
  const int slot = ForcedSlot();
  ASSERT_GE(slot, 0);
  commodity::Providers& providers = *World().providers;
  const commodity::ProviderEntry first = providers.lists[slot].front();
  // The cast gives null when the id belongs to another kind of object, and the assertion below
  // stops the test before anything is read through it.
  auto* b = dynamic_cast<object::Building*>(
      object::object_manager::ObjectById(GetContext().object_manager, static_cast<unsigned>(first.building)));
  ASSERT_NE(b, nullptr);
  // The state is copied before the command runs. A reference to the definition's vector would
  // later compare the vector with itself and hide a change that was left behind.
  const std::vector<std::int32_t> commodities = b->def->slot_commodities;
  const std::size_t listed = providers.lists[slot].size();
  const std::int32_t failed = providers.failed_searches[slot];
  const float intensity = b->commodity_intensity[0][1];
  const std::int32_t open = b->open_status, repair = b->repair_state;
  const bool user_closed = b->user_closed;

  const std::vector<std::string> forced = Say("provider-force");
  EXPECT_FALSE(Has(forced, "mismatch")) << forced.front();
  EXPECT_FALSE(Has(forced, "FAILED"));
  EXPECT_EQ(b->def->slot_commodities, commodities);
  EXPECT_EQ(providers.lists[slot].size(), listed);
  EXPECT_EQ(providers.failed_searches[slot], failed);
  // EXPECT_EQ compares floats exactly, so the old intensity has to be put back as it was; a value
  // recomputed with a small rounding difference would fail.
  EXPECT_EQ(b->commodity_intensity[0][1], intensity);
  EXPECT_EQ(b->open_status, open);
  EXPECT_EQ(b->repair_state, repair);
  EXPECT_EQ(b->user_closed, user_closed);

  // Each search case ran twice (once per sex); the checks all held.
  const std::vector<std::string> report = Say("provider-report");
  ASSERT_EQ(report.size(), 6u);
  // rfind with position 0 can match just at the start, so a result of 0 means the line has this
  // prefix; what follows it is left open.
  EXPECT_EQ(report[0].rfind("autotest: provider-cases empty=2 excluded=2 distant=2 userClosed=2 broken=2 ranking=2 ",
                            0),
            0u)
      << report[0];
  EXPECT_EQ(report[3], "autotest: PASS provider-score");
  // The pattern ends at the slash: it fixes the empty branch at 2 and leaves the found and refused
  // counts unchecked.
  EXPECT_NE(report[4].find(" bad=0 branches(empty/found/refused)=2/"), std::string::npos) << report[4];
  EXPECT_EQ(report[5], "autotest: PASS provider");
  // A second report: nothing ran since, the case counters stay.
  const std::vector<std::string> again = Say("provider-report");
  ASSERT_EQ(again.size(), 6u);
  EXPECT_EQ(again[0], report[0]);
  EXPECT_EQ(again[2], "autotest: provider-score calls=0 skipped=0 bad=0 branches(first/second/event)=0/0/0 ");
  EXPECT_EQ(again[4], "autotest: provider calls=0 skipped=0 bad=0 branches(empty/found/refused)=0/0/0 ");
  EXPECT_EQ(again[5], "autotest: PASS provider");
}

TEST_F(HarnessServiceFixturesTest, TheTraceSeesTheGamesSearchesAndCatchesAWrongScore) {
  const int slot = ForcedSlot();
  ASSERT_GE(slot, 0);
  const object::Base* guest = GetContext().object_manager->active_guests.front();
  std::int32_t tile[2];
  guest->GetTilePosition(tile);
  int building_slot = 0, other = 0, closed = 0, missed = 0;
  char found = 0, retry = 0;
  // What the search finds is not looked at. It is run so that the trace, zeroed by SetUp's report,
  // counts exactly one call.
  object::commodity_providers::FindProvider(World().providers, building_slot, found, other, closed, missed, retry, 0,
                                            slot, tile, -1, static_cast<int>(guest->id));
  const std::vector<std::string> seen = Say("provider-report");
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[4].rfind("autotest: provider calls=1 skipped=0 bad=0 ", 0), 0u) << seen[4];
  EXPECT_EQ(seen[5], "autotest: PASS provider");

  // A score the building's intensities do not give is a mismatch.
  const auto* b = dynamic_cast<const object::Building*>(object::object_manager::ObjectById(
      GetContext().object_manager, static_cast<unsigned>(World().providers->lists[slot].front().building)));
  ASSERT_NE(b, nullptr);
  LogCapture capture;
  // The observer is called by hand with the building's real intensity plus 0.5, so the trace's own
  // result cannot agree with it. Commodity index 1 lands in the second branch, hence 0/1/0 below.
  object::building_api::g_providerScoreObserver(b, 0, 1, b->commodity_intensity[0][1] + 0.5f);
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"autotest: helper mismatch (provider slot score)"});
  // The report before this one cleared the scores counted until then, so calls=1 and bad=1 both
  // stand for the one handmade call.
  const std::vector<std::string> wrong = Say("provider-report");
  EXPECT_EQ(wrong[2], "autotest: provider-score calls=1 skipped=0 bad=1 branches(first/second/event)=0/1/0 first bad "
                      "(provider slot score)");
  EXPECT_EQ(wrong[3], "autotest: FAILED provider-score");
}

TEST_F(HarnessServiceFixturesTest, FeedbackFixtureQueuesKeyedAndTextMessages) {
  feedback::Manager& feed = *World().feedback;
  // Both lists are emptied so that the checks on their last entries cannot match a message the
  // resort had raised earlier.
  feed.pending.clear();
  feed.history.clear();
  // One message: a keyed one for no object, after the message line was freed.
  EXPECT_EQ(Last("feedback-fixture", {"1"}).rfind("autotest: feedback-fixture added=1 pending=", 0), 0u);
  // The feed may already have moved the message from pending to history, so either place is
  // accepted.
  const bool shown = !feed.history.empty() && feed.history.back().key == "FEEDBACK_NO_CLEANERS" &&
                     feed.history.back().object == -2;
  const bool waiting = !feed.pending.empty() && feed.pending.back().key == "FEEDBACK_NO_CLEANERS" &&
                       feed.pending.back().object == -2;
  EXPECT_TRUE(shown || waiting);
  Say("feedback-fixture");
  // The default count is 16 + 20 = 36 messages, yet the queue stays at its limit of 16.
  EXPECT_EQ(feed.pending.size(), feedback::kMaxPending);  // 20 more than the queue holds
  EXPECT_EQ(feed.pending.back().text, u"The pump is broken");
  EXPECT_EQ(feed.pending.back().object, 19);
  char expected[160];
  // History, suppressed count and review time depend on the run, so they are read from the manager
  // and printed in the report's own format. The pending count is known and written out.
  std::snprintf(expected, sizeof expected,
                "autotest: feedback-report lbl pending=16 history=%d suppressed=%u last_review=%.3f", static_cast<int>(feed.history.size()), feed.suppressed_count,
                static_cast<double>(feed.last_missed_desires_check));
  EXPECT_EQ(Last("feedback-report", {"lbl"}), expected);
  // Without a label the report prints a dash in its place.
  EXPECT_EQ(Last("feedback-report").rfind("autotest: feedback-report - pending=16 ", 0), 0u);
  for (const char* bad : {"x", "-1", "1.5", "100001", ""})
    EXPECT_EQ(Last("feedback-fixture", {bad}), "autotest: FAILED feedback-fixture invalid arguments") << bad;
}

TEST_F(HarnessServiceFixturesTest, StartupPowerShedsAConsumerOnlyWhenOutputFallsShort) {
  tables::WorldParams& params = *world::world_params::Current();
  const std::int32_t id = world_params_queries::FindBuildingId(&params, "FASTFOOD");
  ASSERT_GE(id, 0);
  // This is a reference into the shared building table, so the change reaches the command. Setting
  // power to 10 makes the expected line independent of the game data, and the old value is put
  // back further down.
  tables::BuildingDef& def = params.buildings[static_cast<std::size_t>(id)];
  const std::int32_t power = def.power;
  def.power = 10;
  std::uint32_t x = 0, y = 0;
  ASSERT_TRUE(FreeTile(def, x, y));
  // The last three arguments are demand, installed capacity and output. Demand of 100 against an
  // output of 10 falls short, so the new building is shed and closed.
  const std::string shed = Last("startup-power", {"FASTFOOD", std::to_string(x), std::to_string(y), "100", "50", "10"});
  EXPECT_EQ(shed.rfind("autotest: PASS startup-power FASTFOOD id=", 0), 0u) << shed;
  EXPECT_NE(shed.find(" power=10 demandAll=100 installed=50 output=10 -> shed=1 closed=1 expected-shed=1"),
            std::string::npos)
      << shed;
  // The search is repeated because the first command's building may now stand on the tile found
  // before.
  ASSERT_TRUE(FreeTile(def, x, y));
  // Demand of 10 plus the building's own 10 makes 20, well within the output of 100, so nothing is
  // shed.
  const std::string kept = Last("startup-power", {"FASTFOOD", std::to_string(x), std::to_string(y), "10", "50", "100"});
  EXPECT_EQ(kept.rfind("autotest: PASS startup-power FASTFOOD id=", 0), 0u) << kept;
  EXPECT_NE(kept.find(" demandAll=10 installed=50 output=100 -> shed=0 "), std::string::npos) << kept;
  def.power = power;
  // Fewer than three arguments are not this family's; bad numbers are refused.
  EXPECT_FALSE(test::ExecutePowerStartupCommand("startup-power", {"FASTFOOD", "1"}));
  EXPECT_EQ(Last("startup-power", {"FASTFOOD", "1", "y"}), "autotest: FAILED startup-power invalid arguments");
  EXPECT_EQ(Last("startup-power", {"FASTFOOD", "1", "2", "1", "2", "nan"}),
            "autotest: FAILED startup-power invalid arguments");
}

TEST_F(HarnessServiceFixturesTest, RepairFixtureQueuesBuildingAndSceneryJobs) {
  repair::Manager& jobs = *World().repair;
  // The demo may already have repair jobs waiting, so later checks are made against these starting
  // sizes.
  const std::size_t building_jobs = jobs.building_jobs.size(), scenery_jobs = jobs.scenery_jobs.size();
  EXPECT_EQ(Last("repair-fixture", {"0", "0"}),
            "autotest: repair-fixture queued=0 pending_building=" + std::to_string(building_jobs) +
                " pending_scenery=" + std::to_string(scenery_jobs));
  object::Manager& objects = *GetContext().object_manager;
  unsigned scenery = 0;
  for (const object::Base* other : objects.active_others)
    if (other != nullptr && other->type == object::kScenery) ++scenery;
  // The fixture is asked for two of each kind below; with fewer in the resort, queued=4 could not
  // be expected.
  ASSERT_GE(objects.active_buildings.size(), 2u);
  ASSERT_GE(scenery, 2u);
  // Two buildings (an inspection, then a call repeated) and two scenery items (a job, an urgent one).
  const std::string queued = Last("repair-fixture", {"2", "2"});
  EXPECT_EQ(queued.rfind("autotest: repair-fixture queued=4 ", 0), 0u) << queued;
  // The four requests are 2 buildings plus 2 scenery items. The queues are checked for growth
  // alone, so the test does not fix how many entries a repeated call leaves.
  EXPECT_GT(jobs.building_jobs.size(), building_jobs);
  EXPECT_GT(jobs.scenery_jobs.size(), scenery_jobs);
  const std::string report = Last("repair-report", {"after"});
  EXPECT_EQ(report.rfind("autotest: repair-report after mechanics=", 0), 0u) << report;
  EXPECT_NE(report.find(" scenery=" + std::to_string(scenery) + " "), std::string::npos) << report;
  EXPECT_NE(report.find(" pending_building=" + std::to_string(jobs.building_jobs.size()) +
                        " pending_scenery=" + std::to_string(jobs.scenery_jobs.size()) + " "),
            std::string::npos)
      << report;
  EXPECT_EQ(Last("repair-fixture", {"two"}), "autotest: FAILED repair-fixture invalid arguments");
}

TEST_F(HarnessServiceFixturesTest, ManagersFixtureFencesANewJobAndTheStateLineShowsIt) {
  construction::Manager& construction = *World().construction;
  // With the fences of existing jobs removed, the state line starts at hoardings=0 with -1 in the
  // fence fields, and later figures come from the fixture's job.
  for (const auto& job : construction.jobs) job->hoardings.clear();
  const std::string before = Last("managers-state");
  EXPECT_NE(before.find(" hoardings=0 flash="), std::string::npos) << before;
  EXPECT_NE(before.find(" fence0d=-1 fence0u=-1 fence1d=-1 fence1u=-1 "), std::string::npos) << before;
  const std::size_t boats = World().ferry->performances.size();
  // On success the fixture logs nothing, so its effect is read from the game: one more ferry
  // performance, carrying 17 guests, and the fences in the state line.
  EXPECT_TRUE(Say("managers-fixture", {"fence"}).empty());
  ASSERT_EQ(World().ferry->performances.size(), boats + 1);
  EXPECT_EQ(World().ferry->performances.back().guests, 17);
  const std::string after = Last("managers-state");
  EXPECT_NE(after.find(" hoardings=2 flash="), std::string::npos) << after;
  // Two hoardings give two pairs, 1 with 101 and 3 with 202, in place of the -1 values seen
  // before.
  EXPECT_NE(after.find(" fence0d=1 fence0u=101 fence1d=3 fence1u=202 "), std::string::npos) << after;
  // A job fixture leaves its new job without fences.
  EXPECT_TRUE(Say("managers-fixture", {"job"}).empty());
  EXPECT_NE(Last("managers-state").find(" hoardings=2 flash="), std::string::npos);
  // Refused are a missing word, an unknown one, and two words that are valid singly but not
  // together.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"fences"}, {"fence", "job"}})
    EXPECT_EQ(Last("managers-fixture", args), "autotest: FAILED managers-fixture invalid arguments");
  EXPECT_EQ(Last("managers-state", {"x"}), "autotest: FAILED managers-state invalid arguments");
}

TEST_F(HarnessServiceFixturesTest, PowerCommandsRecomputeTheBalanceAndSwitchGenerators) {
  object::Building& hotel = *BuildingOf("HOTEL");
  // The hotel's definition lies inside the building table, so the pointer difference is its index,
  // and the test can change that same entry through the table.
  tables::BuildingDef& def = world::world_params::Current()->buildings[static_cast<std::size_t>(
      hotel.def - world::world_params::Current()->buildings.data())];
  const std::int32_t power = def.power;
  def.power = -20;  // the hotel is the one generator, whatever the demo gives it
  std::int32_t others = 0;
  // Negative power means generation, so subtracting it adds up the output of other generators. The
  // sum must be 0, or the capacity of 20 and the count of 1 expected below would include them.
  for (const object::Base* base : GetContext().object_manager->active_buildings) {
    const auto* b = dynamic_cast<const object::Building*>(base);
    if (b != nullptr && b != &hotel && b->def != nullptr && b->def->power < 0) others -= b->def->power;
  }
  ASSERT_EQ(others, 0) << "another generator stands in the demo";
  EXPECT_EQ(Last("power-generators", {"close"}), "autotest: power-generators close (1)");
  EXPECT_NE(hotel.open_status, 0);
  // Closing the hotel takes away its output but not its capacity: 20 stays installed while 0 is
  // delivered. Reopening brings the output back to 20.
  const std::string closed = Last("power-state");
  EXPECT_NE(closed.find(" recCapacity=20 recOutput=0 "), std::string::npos) << closed;
  EXPECT_NE(closed.find(" " + def.key + "(power=-20 shed=0 closed=1)"), std::string::npos) << closed;
  EXPECT_EQ(Last("power-generators", {"again"}), "autotest: power-generators again (1)");  // anything else opens
  EXPECT_EQ(hotel.open_status, 0);
  EXPECT_NE(Last("power-state").find(" recCapacity=20 recOutput=20 "), std::string::npos);
  // At power 0 the hotel no longer counts as a generator, so the same command reports 0 switched.
  def.power = 0;
  EXPECT_EQ(Last("power-generators", {"open"}), "autotest: power-generators open (0)");
  def.power = power;
  // Too few arguments make the family decline with false, whereas a full set with bad values is
  // taken and answered with a FAILED line.
  EXPECT_FALSE(test::ExecuteGuestDesireCommand("power-generators", {}));
  EXPECT_FALSE(test::ExecuteGuestDesireCommand("weather-insert", {"3"}));
  // A kind past the weather's states would end the game when it came due.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"6", "1"}, {"-1", "1"}, {"3", "x"}, {"3", "0.5", "inf"}})
    EXPECT_EQ(Last("weather-insert", args), "autotest: FAILED weather-insert invalid arguments") << args[0];
}

TEST_F(HarnessServiceFixturesTest, DesireDumpPrintsAGuestByListPosition) {
  const auto& guests = GetContext().object_manager->active_guests;
  ASSERT_FALSE(guests.empty());
  // Without an argument the command takes position 0, which is why the first line must carry the
  // id of guests[0].
  const std::vector<std::string> lines = Say("desire-dump");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("autotest: desires id=" + std::to_string(guests[0]->id) + " dt=", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("autotest: growth rates 1:", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find(" 16:"), std::string::npos);
  EXPECT_EQ(Say("desire-dump", {std::to_string(guests.size() - 1)}).size(), 2u);
  // The last valid position is the list size minus one. The size itself and -1 are read as numbers
  // but match no guest, so their message differs from the one for text that is not a plain decimal
  // number.
  for (const std::string& position : {std::to_string(guests.size()), std::string("-1")})
    EXPECT_EQ(Last("desire-dump", {position}), "autotest: FAILED desire-dump needs a guest") << position;
  EXPECT_EQ(Last("desire-dump", {"0x1"}), "autotest: FAILED desire-dump invalid arguments");
}

}  // namespace
}  // namespace vux::game::testing
