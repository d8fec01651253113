/*
 * Tests the world's tick and the steps it is made of: the clock, the day change, building power,
 * deletions, script functions and the staff check. Some tests run a whole tick with a chosen frame
 * time. Others set the clock fields or mark objects as dying and then call one step directly.
 * Results are read from the world's counters, from the messages and removals kept by the fake
 * objects, and from the host record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "world/ferry.h"
#include "world/placement.h"
#include "world_test_fixture.h"

namespace vux::world_test {
namespace {

using testsupport::FakeObject;

class WorldTickTest : public BareWorldTest {
 protected:
  int Count(const FakeObject& o, int type) const {
    return static_cast<int>(std::count_if(o.received.begin(), o.received.end(),
                                          [type](const messages::Message& m) { return m.type == type; }));
  }
};

TEST_F(WorldTickTest, ClockAdvancesByFrameTimesSpeedAtMostFourSeconds) {
  // Level 2 turns a frame of 0.25 into 2 seconds, a factor of 8, so a frame of 1 second would give
  // 8 and is cut to 4. The 3 second frame at level 1 is cut to 4 as well. A paused world adds
  // nothing at any frame time.
  const struct {
    float frame;
    int level;
    bool paused;
    float added;
  } cases[] = {{0.5f, 0, false, 0.5f}, {3.0f, 1, false, 4.0f}, {1.0f, 2, false, 4.0f}, {0.25f, 2, false, 2.0f},
               {3.0f, 1, true, 0.0f}};
  for (const auto& c : cases) {
    world::SetGameSpeedLevel(*world, c.level);
    world->paused = c.paused;
    // The cases share one world and its clock keeps running, so each compares the difference.
    const float before = world->game_time;
    Tick(c.frame);
    EXPECT_FLOAT_EQ(world->delta_time, c.added) << c.frame << " at level " << c.level;
    EXPECT_FLOAT_EQ(world->game_time - before, c.added);
  }
}

TEST_F(WorldTickTest, PausedSkipsObjectsButDeliversMessagesAndDeletions) {
  FakeObject& guest = fakes().Add(3, "man");
  const std::int32_t id = guest.id;
  world->paused = true;
  messages::Message m;
  m.sender = 5;
  m.receiver = id;
  m.type = 77;
  messages::message_facade::PostDelayed(*world->message_handler, m, 0.0f);  // due now
  Tick(1.0f);
  // The object is looked up again by its id, since a tick can remove objects.
  FakeObject* after = fakes().Find(id);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->updates, 0u);
  EXPECT_EQ(Count(*after, 77), 1);
  after->dying = true;
  // The counter is set by hand so that the removal has a guest to take off.
  world->guests = 1;
  Tick(1.0f);
  EXPECT_EQ(fakes().Find(id), nullptr);
  EXPECT_EQ(world->guests, 0);
  world->paused = false;
  // The first guest is gone by now, so a new object shows that updates resume once the pause ends.
  FakeObject& other = fakes().Add(3, "woman");
  Tick(0.1f);
  EXPECT_EQ(other.updates, 1u);
}

TEST_F(WorldTickTest, DayBoundaryOfTheDayLoop) {
  world->game_time = 1199.0f;
  Tick(1.0f);
  // A day lasts 1200 seconds, yet exactly 1200 still belongs to day 0, with the clock at 24. At
  // 1200.5 the new day has begun, and 0.5 / 1200 * 24 gives 0.01 hours.
  EXPECT_EQ(world->game_day, 0);
  EXPECT_EQ(world->day_time, 24.0f);
  Tick(0.5f);
  EXPECT_EQ(world->game_day, 1);
  EXPECT_NEAR(world->day_time, 0.01f, 1e-5f);
}

TEST_F(WorldTickTest, NewDaySendsTheDayAndHourMessagesOnceAndRollsOnce) {
  FakeObject& bar = fakes().Add(2, "bar");
  FakeObject& guest = fakes().Add(3, "man");
  std::vector<std::int32_t> staff;
  for (int type = 6; type <= 12; ++type) staff.push_back(fakes().Add(type, "staff").id);
  // The clock falling from 23.9 to 0.2 is what marks a new day here; no tick is run.
  world->previous_day_time = 23.9f;
  world->day_time = 0.2f;
  world->game_day = 4;
  world->income_today = 100.0f;
  world->costs_today = 30.0f;
  world->today_guest_arrivals = {3, 4};
  world::UpdateDayCycle(*world);
  EXPECT_EQ(Count(bar, 38), 1);
  EXPECT_EQ(Count(guest, 38), 1);
  for (std::int32_t id : staff) {
    const FakeObject& s = *fakes().Find(id);
    EXPECT_EQ(Count(s, 38), 1);
    // Staff of types 7 to 12 get message 85 once, while type 6 gets only message 38.
    EXPECT_EQ(Count(s, 85), s.type == 6 ? 0 : 1) << s.type;
  }
  EXPECT_EQ(bar.received.front().data, 4);
  // The day's profit, 100 - 30 = 70, goes to the front of the history, and the day's own figures
  // start again from zero.
  EXPECT_EQ(world->profit_history[0], 70.0f);
  EXPECT_EQ(world->profit_history[1], 0.0f);
  EXPECT_EQ(world->today_guest_arrivals[0], 0);
  EXPECT_EQ(world->income_today, 0.0f);
  // The call stores the clock it has handled, so the same change of day is not seen twice.
  EXPECT_EQ(world->previous_day_time, 0.2f);
}

TEST_F(WorldTickTest, MusicSwitchesAtSevenAndNineteen) {
  const struct {
    float prev, now;
    std::vector<int> music;
  } cases[] = {{18.5f, 19.0f, {1}}, {6.9f, 7.0f, {0}}, {20.0f, 21.0f, {}}, {23.5f, 0.5f, {}}};
  for (const auto& c : cases) {
    Host().music.clear();
    world->previous_day_time = c.prev;
    world->day_time = c.now;
    world::UpdateDayCycle(*world);
    EXPECT_EQ(Host().music, c.music) << c.prev << " -> " << c.now;
  }
}

TEST_F(WorldTickTest, AveragesDivideByTheDayCount) {
  for (int day = 1; day <= 3; ++day) {
    world->game_day = day;
    world->income_today = static_cast<float>(10 * day);
    world->previous_day_time = 23.0f;
    world->day_time = 1.0f;
    world::UpdateDayCycle(*world);
  }
  // The newest day comes first. The incomes of 10, 20 and 30 over three days average 20.
  EXPECT_EQ(world->profit_history[0], 30.0f);
  EXPECT_EQ(world->profit_history[2], 10.0f);
  EXPECT_FLOAT_EQ(world->average_profit, 20.0f);
  for (float& v : world->profit_history) v = 1.0f;
  world->game_day = 200;
  world->income_today = 1.0f;
  world->previous_day_time = 23.0f;
  world->day_time = 1.0f;
  world::UpdateDayCycle(*world);
  // The history holds 128 days, each worth 1 here, but the sum is divided by the 200 days played,
  // which gives 0.64.
  EXPECT_FLOAT_EQ(world->average_profit, 128.0f / 200.0f);
  // Past 128 days the oldest kept day moves into the last entry.
  for (std::size_t i = 0; i < world->profit_history.size(); ++i) world->profit_history[i] = static_cast<float>(i);
  world->previous_day_time = 23.0f;
  world->day_time = 1.0f;
  world::UpdateDayCycle(*world);
  // Every entry moves one place back, so the 126 from place 126 arrives in place 127 and the old
  // last value drops out.
  EXPECT_EQ(world->profit_history[127], 126.0f);
  EXPECT_EQ(world->profit_history[1], 0.0f);
}

TEST_F(WorldTickTest, PowerTotalsAndShedding) {
  FakeObject& generator = fakes().Add(2, "generator");
  generator.def = 2;
  generator.power_output = 2.5f;
  FakeObject& shop = fakes().Add(2, "shop");
  shop.def = 3;
  world::UpdateBuildingTotals(*world);
  // Capacity and output are separate totals: the generator could give 10 but gives 2.5. The shop
  // asks for 5, so the world is short of power.
  EXPECT_EQ(world->max_power, 10.0f);
  EXPECT_EQ(world->current_power, 2.5f);
  EXPECT_EQ(world->power_use, 5.0f);
  EXPECT_EQ(world->power_demand, 5.0f);
  // Short of power: one building drawn per tick; the shop qualifies, the generator never.
  int draws = 0;
  // The building is drawn at random, so the number of tries is open; the limit of 50 keeps a
  // failure from looping forever.
  while (shop.shed == 0 && draws < 50) {
    world::UpdateBuildingTotals(*world);
    ++draws;
  }
  EXPECT_EQ(shop.shed, 1);
  EXPECT_EQ(generator.shed, 0);
  world::UpdateBuildingTotals(*world);
  EXPECT_EQ(world->power_demand, 0.0f);  // closed for power now
}

TEST_F(WorldTickTest, AGeneratorWithABuildOrDemolishJobAddsNoCapacity) {
  // A static local can be used by the lambda without a capture. The value -1 stands for no object
  // having a job.
  static std::int32_t jobbed = -1;
  // The current links are copied and one is replaced, so the others keep working as the fixture
  // set them.
  world::HostLinks h = world::GetHostLinks();
  h.has_construction_job = [](world::World&, std::int32_t id) { return id == jobbed; };
  world::SetHostLinks(h);
  FakeObject& generator = fakes().Add(2, "generator");
  generator.def = 2;
  generator.power_output = 2.5f;
  jobbed = generator.id;
  world::UpdateBuildingTotals(*world);
  EXPECT_EQ(world->max_power, 0.0f);
  EXPECT_EQ(world->current_power, 2.5f);  // its output still counts
  jobbed = -1;
  world::UpdateBuildingTotals(*world);
  EXPECT_EQ(world->max_power, 10.0f);
}

TEST_F(WorldTickTest, DeletionCountsAndDepartures) {
  // The name holds "Litter" at its start, at its end or alone; all three count, which takes the
  // litter from 3 to 0.
  FakeObject& litter = fakes().Add(1, "LitterPuke");
  FakeObject& ends_in_litter = fakes().Add(1, "BeachLitter");
  FakeObject& only_litter = fakes().Add(1, "Litter");
  FakeObject& bench = fakes().Add(1, "bench");
  FakeObject& leaver = fakes().Add(3, "woman");
  leaver.guest_type = 1;
  leaver.state = 41;
  leaver.unhappy = true;
  leaver.happiness = 0.8f;
  world->litter = 3;
  world->scenic_value = 10.0f;
  world->guests = 1;
  for (FakeObject* o : {&litter, &ends_in_litter, &only_litter, &bench, &leaver}) o->dying = true;
  world::ProcessDeletedObjects(*world);
  EXPECT_EQ(world->litter, 0);
  EXPECT_FLOAT_EQ(world->scenic_value, 7.5f);
  EXPECT_EQ(world->guests, 0);
  EXPECT_EQ(world->total_guest_departures[1], 1);
  EXPECT_EQ(world->today_unhappy_departures[1], 1);
  // This is half of the leaver's happiness of 0.8.
  EXPECT_FLOAT_EQ(world->ferry->average_happiness[1], 0.4f);
  EXPECT_EQ(world->ferry->unhappy, 1);
  EXPECT_EQ(fakes().removed.size(), 5u);
}

// The pass takes the building list, then the others, then the guests, each
// from its end down, and sees what each object's exit did to its list: an
// object marked below the one removed goes in the same pass, one marked above
// it waits for the next, objects taken out are neither skipped nor met twice.
TEST_F(WorldTickTest, DeletionOrderFollowsTheListsAndWhatEachExitChanges) {
  // The objects made: 0-2 buildings, 3-6 others, 7-8 guests, in list order.
  enum Exit { kNothing, kMarks, kTakesOut };
  struct Case {
    const char* what;
    std::vector<int> dying;
    int exiting;  // the object whose exit does `exit` to `targets`
    Exit exit;
    std::vector<int> targets;
    std::vector<int> order;      // removed in this pass
    std::vector<int> next_pass;  // removed in the pass after
  };
  // The numbers are positions in the order of creation. In the fifth case object 4 marks 6, which
  // is above it, and 1, whose list is already done, so both wait, and the next pass takes 1 before
  // 6. In the seventh, object 5 takes out 6 and 4, so the list shrinks around the current place
  // and 3 must still be met exactly once.
  const Case cases[] = {
      {"none waits", {}, -1, kNothing, {}, {}, {}},
      {"every list from its end", {0, 2, 4, 6, 7, 8, 3}, -1, kNothing, {}, {2, 0, 6, 4, 3, 8, 7}, {}},
      {"every object", {0, 1, 2, 3, 4, 5, 6, 7, 8}, -1, kNothing, {}, {2, 1, 0, 6, 5, 4, 3, 8, 7}, {}},
      {"an exit marks objects below it", {6}, 6, kMarks, {3, 5}, {6, 5, 3}, {}},
      {"an exit marks objects above it and in an earlier list", {4}, 4, kMarks, {6, 1}, {4}, {1, 6}},
      {"an exit takes out a waiting object below it", {6, 5, 3}, 6, kTakesOut, {5}, {6, 3}, {}},
      {"an exit takes out objects on both sides", {5, 3}, 5, kTakesOut, {6, 4}, {5, 3}, {}},
      {"an exit takes out all but the first", {6, 3}, 6, kTakesOut, {4, 5}, {6, 3}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with fresh fakes, so no objects, removals or hook are left from the case
    // before.
    fakes() = testsupport::FakeObjects{};
    std::vector<std::int32_t> ids;
    // The types follow the numbering above: three buildings, four others, two guests.
    for (int type : {2, 2, 2, 1, 1, 1, 1, 3, 3}) ids.push_back(fakes().Add(type, "made").id);
    for (int i : c.dying) fakes().Find(ids[static_cast<std::size_t>(i)])->dying = true;
    fakes().on_remove = [&](testsupport::FakeObjects& s, std::int32_t id) {
      if (c.exiting < 0 || id != ids[static_cast<std::size_t>(c.exiting)]) return;
      for (int target : c.targets) {
        const std::int32_t other = ids[static_cast<std::size_t>(target)];
        if (c.exit == kMarks) s.Find(other)->dying = true;
        if (c.exit != kTakesOut) continue;
        // The object is erased from whichever list holds it and then from the objects, so neither
        // can lead back to it.
        for (auto& list : s.lists) list.erase(std::remove(list.begin(), list.end(), other), list.end());
        s.objects.erase(other);
      }
    };
    const auto removed = [&](const std::vector<int>& made) {
      std::vector<std::int32_t> out;
      for (int i : made) out.push_back(ids[static_cast<std::size_t>(i)]);
      return out;
    };
    // The counters are set high enough to stay positive whatever a case removes.
    world->buildings = world->guests = 100;
    world::ProcessDeletedObjects(*world);
    EXPECT_EQ(fakes().removed, removed(c.order));
    // Clearing the record lets the second pass be compared by itself.
    fakes().removed.clear();
    world::ProcessDeletedObjects(*world);
    EXPECT_EQ(fakes().removed, removed(c.next_pass));
  }
}

TEST_F(WorldTickTest, ScriptFunctions) {
  world::CallScriptFunction(*world, 0);
  EXPECT_TRUE(world->paused && world->forced_paused);
  // Function 1 lifts the pause but leaves the forced mark that function 0 set.
  world::CallScriptFunction(*world, 1);
  EXPECT_FALSE(world->paused);
  EXPECT_TRUE(world->forced_paused);
  world::CallScriptFunction(*world, 4);
  EXPECT_FALSE(world->breakdowns_allowed);
  world::CallScriptFunction(*world, 5);
  EXPECT_TRUE(world->breakdowns_allowed);
  world::CallScriptFunction(*world, 8);
  EXPECT_FALSE(world->litter_allowed);
  // The unknown number 7 lies between accepted ones, so the check is not a mere range test.
  for (int id : {7, 9, -1}) {
    try {
      world::CallScriptFunction(*world, id);
      ADD_FAILURE() << id;
    } catch (const FatalErrorSeen& e) {
      EXPECT_STREQ(e.what(), "The world script called an unrecognized function");
    }
  }
}

TEST_F(WorldTickTest, MissingStaffCheckPicksOneLackingRowEveryThreeHours) {
  feedback::Vocabulary v;
  // The first number of a row is the staff type it asks for. A mechanic, type 8, is present, so
  // the rows for 7 and 11 are left, and either may be picked.
  v.missing_staff = {{7, "NO_LIFEGUARD", 11}, {8, "NO_MECHANIC", 12}, {11, "NO_CLEANER", 13}};
  feedback::SetVocabulary(v);
  fakes().Add(8, "mechanic");
  Host().gui_free = true;
  world->game_time = world->next_staff_feedback_time + 1.0f;
  world::CheckMissingStaffFeedback(*world);
  ASSERT_EQ(Host().shown.size(), 1u);
  EXPECT_TRUE(Host().shown[0] == "2:NO_LIFEGUARD" || Host().shown[0] == "2:NO_CLEANER") << Host().shown[0];
  // With 1200 seconds to a day an hour takes 50, so three hours are 150.
  EXPECT_FLOAT_EQ(world->next_staff_feedback_time, world->game_time + 150.0f);
  // The clock has not moved, so the next check is not due and nothing more is shown.
  world::CheckMissingStaffFeedback(*world);
  EXPECT_EQ(Host().shown.size(), 1u);
}

}  // namespace
}  // namespace vux::world_test
