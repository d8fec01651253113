// The staged load's extras: what phase one collects from a document and
// how the finish step writes it back into the rebuilt World; and the two
// steps around the current load.
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "objects/building.h"
#include "objects/guest.h"
#include "objects/providers.h"
#include "objects/staff.h"
#include "objects/vehicle.h"
#include "objects_testsupport/building_work_fixtures.h"
#include "savegame/staged_load.h"
#include "savegame/vux_load.h"
#include "world/construction.h"
#include "world/world.h"

namespace vux::game {
namespace {

using nlohmann::json;

// A rebuilt World: a guest, a cleaner, a jet ski, a bar whose queue has room
// for four (five standing points), five construction jobs and the
// providers' counters.
class StagedExtrasTest : public ::testing::Test {
 protected:
  // The starting values differ from those the tests send in, so a member that was left alone can
  // be told from one that was written.
  StagedExtrasTest() {
    guest = world.Make<object::Guest>("tourist", object::kGuest);
    staff = world.Make<object::Staff>("cleaner", object::kCleaner);
    vehicle = world.Make<object::Vehicle>("JETSKIVEHICLE", object::kVehicle, 900.0f, 900.0f);
    bar = world.Open("BAR");
    // The bar may open without a queue, and the queue tests need one.
    if (bar->queue == nullptr) bar->queue = object::BuildingQueueConstruct(nullptr, 4, 0, 0, 1, 0, bar->id);
    queue = bar->queue;
    queue->max_length = 4;
    // One point more than max_length, and all at 7, 7, a position the test lists do not use, so
    // replaced points show.
    queue->points.assign(5, object::QueuePoint{7.0f, 7.0f});
    for (int i = 0; i < 5; ++i) World().construction->jobs.push_back(std::make_unique<construction::Job>());
    World().providers = &providers;
    guest->mood_icon_time = 1.5f;
    guest->times_blocked = 3;
    staff->target_happiness = 0.25f;
    staff->happiness_changing = false;
  }
  // `providers` belongs to the fixture, so the World must drop its pointer before the member is
  // destroyed.
  ~StagedExtrasTest() override { World().providers = nullptr; }

  world::World& World() { return *GetContext().world; }
  // Runs both phases back to back on one document. `served` is changed in place, so its value
  // carries over from one Apply to the next within a test.
  void Apply(const json& document) {
    ApplyLoadExtras(ReadLoadExtras(document), World(), served);
  }
  static json Objects(json records) { return json{{"objects", std::move(records)}}; }

  object_test::WorkWorld world;
  commodity::Providers providers;
  object::Guest* guest = nullptr;
  object::Staff* staff = nullptr;
  object::Vehicle* vehicle = nullptr;
  object::Building* bar = nullptr;
  object::BuildingQueue* queue = nullptr;
  std::int32_t served = 17;
};

TEST_F(StagedExtrasTest, GuestMembersAreCopiedByKind) {
  Apply(Objects({{{"id", guest->id},
                  {"guest", {{"topless", true}, {"times_blocked", 9}, {"mood_icon_time", "f32:40490fdb"}, {"worst", 4}}}}}));
  EXPECT_EQ(guest->topless, 1);
  EXPECT_EQ(guest->times_blocked, 9);
  // Compared by bits, because the hex text must restore the exact float and not merely a close
  // one.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(guest->mood_icon_time), 0x40490fdbu);
  EXPECT_EQ(guest->worst, 4);

  // A float that is no save float reads 0; an absent one leaves the value.
  Apply(Objects({{{"id", guest->id}, {"guest", {{"mood_icon_time", "abc"}}}}}));
  EXPECT_EQ(guest->mood_icon_time, 0.0f);
  // Set back by hand, since the step before left 0 and a skipped member could not be told from one
  // that read as 0.
  guest->mood_icon_time = 1.5f;
  Apply(Objects({{{"id", guest->id}, {"guest", json::object()}}}));
  EXPECT_EQ(guest->mood_icon_time, 1.5f);
  // Still the 9 of the first Apply: later entries that do not name the member leave it as it was.
  EXPECT_EQ(guest->times_blocked, 9);
}

TEST_F(StagedExtrasTest, MembersOfTheWrongKindOrRangeAreSkipped) {
  Apply(Objects({{{"id", guest->id},
                  {"guest", {{"topless", nullptr}, {"times_blocked", 1e20}, {"worst", 4294967296ll}}}},
                 {{"id", staff->id}, {"staff", {{"happiness_changing", 1}, {"target_happiness", 0.5}}}}}));
  // Neither null nor a number in place of a flag is taken, and 1e20 is far beyond 32 bits. A
  // refused member does not spoil its entry, which is why target_happiness still arrives beside
  // the refused happiness_changing.
  EXPECT_EQ(guest->topless, 0);
  EXPECT_EQ(guest->times_blocked, 3);
  // The guest's starting value. Cutting 4294967296 to 32 bits would have stored 0 here.
  EXPECT_EQ(guest->worst, -2);
  EXPECT_FALSE(staff->happiness_changing);
  EXPECT_EQ(staff->target_happiness, 0.5f);
}

TEST_F(StagedExtrasTest, EntriesOnlyReachObjectsOfTheirKind) {
  // A staff entry on a vehicle, a guest entry on staff, entries on ids no
  // object has: nothing changes.
  Apply(Objects({{{"id", vehicle->id}, {"staff", {{"target_happiness", 0.75}}}},
                 {{"id", staff->id}, {"guest", {{"times_blocked", 99}, {"mood_icon_time", 8.0}}}},
                 {{"id", bar->id}, {"staff", {{"target_happiness", 0.75}}}},
                 {{"id", 4000}, {"guest", {{"times_blocked", 99}}}}}));
  EXPECT_EQ(staff->target_happiness, 0.25f);
  EXPECT_EQ(guest->times_blocked, 3);
  // The same kind of entry on the right object goes in, so the entries above failed on the
  // object's kind and not on their contents.
  Apply(Objects({{{"id", staff->id}, {"staff", {{"target_happiness", 0.75}, {"happiness_changing", true}}}}}));
  EXPECT_EQ(staff->target_happiness, 0.75f);
  EXPECT_TRUE(staff->happiness_changing);
}

TEST_F(StagedExtrasTest, QueuePointsAreReplacedOnlyWhenTheirCountFits) {
  // Point i is (i, 10 + i), so both a wrong order and swapped coordinates would show.
  const auto points = [](int n) {
    json list = json::array();
    for (int i = 0; i < n; ++i) list.push_back({{"x", i}, {"y", 10 + i}});
    return list;
  };
  // The list must have max_length + 1 = 5 points; 4 and 6 are the nearest counts on either side. A
  // list that does not fit is dropped whole, with no point copied from it.
  for (const int n : {4, 6}) {
    Apply(Objects({{{"id", bar->id}, {"building", {{"queue", {{"tail", {{"x", 3}, {"y", 4}}}, {"points", points(n)}}}}}}}));
    EXPECT_EQ(queue->points[0].x, 7.0f) << n << " points";
    EXPECT_EQ(queue->tail.x, 3.0f) << "the tail goes in whatever the points";
    EXPECT_EQ(queue->tail.y, 4.0f);
  }
  Apply(Objects({{{"id", bar->id}, {"building", {{"queue", {{"points", points(5)}}}}}}}));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(queue->points[i].x, static_cast<float>(i));
    EXPECT_EQ(queue->points[i].y, static_cast<float>(10 + i));
  }
  // Capacities outside 1 to 10 take only the empty list, which changes nothing.
  queue->max_length = 11;
  Apply(Objects({{{"id", bar->id}, {"building", {{"queue", {{"points", points(12)}}}}}}}));
  EXPECT_EQ(queue->points[0].x, 0.0f);
}

// Entries and jobs are paired by position. With three entries for five jobs, the last two jobs
// keep their owners; with five entries for three jobs, the surplus entries are ignored.
TEST_F(StagedExtrasTest, WorkPointOwnersGoToTheJobsInOrder) {
  auto& jobs = World().construction->jobs;
  const auto owners = [](int first) {
    json list = json::array();
    for (int k = 0; k < 10; ++k) list.push_back(first + k);
    return list;
  };
  json three = json::array({{{"work_point_owners", owners(100)}}, json::object(), {{"work_point_owners", {7, 8, 9}}}});
  Apply({{"managers", {{"construction", {{"jobs", three}}}}}});
  // The first list counts up from 100, so its tenth owner is 100 + 9 = 109.
  EXPECT_EQ(jobs[0]->work_point_owners[9], 109);
  EXPECT_EQ(jobs[1]->work_point_owners[0], -1) << "an entry without owners leaves the job's";
  EXPECT_EQ(jobs[2]->work_point_owners[2], 9);
  EXPECT_EQ(jobs[2]->work_point_owners[3], -1) << "a short list frees the rest";
  EXPECT_EQ(jobs[3]->work_point_owners[0], -1);
  EXPECT_EQ(jobs[4]->work_point_owners[0], -1);

  // Now fewer jobs than entries: the loop must end with the jobs, or entries 3 and 4 would write
  // past the vector.
  jobs.resize(3);
  json five = json::array();
  for (int j = 0; j < 5; ++j) five.push_back({{"work_point_owners", owners(200 + 10 * j)}});
  Apply({{"managers", {{"construction", {{"jobs", five}}}}}});
  EXPECT_EQ(jobs[0]->work_point_owners[0], 200);
  // Entry j starts at 200 + 10 * j, so the third job gets 220.
  EXPECT_EQ(jobs[2]->work_point_owners[0], 220);
}

TEST_F(StagedExtrasTest, ServedAndComplaintsOnlyWhenSaved) {
  // Index 25 lies behind the 20 counters a document carries. It shows both outcomes: without saved
  // complaints the 5 stays, and with them the counters past the list are zeroed.
  providers.failed_searches[25] = 5;
  Apply({{"managers", json::object()}});
  EXPECT_EQ(served, 17);
  EXPECT_EQ(providers.failed_searches[25], 5);
  json twenty = json::array();
  for (int i = 0; i < 20; ++i) twenty.push_back(i + 1);
  Apply({{"managers", {{"beer", {{"served", 3}}}, {"commodities", {{"complaints", twenty}}}}}});
  EXPECT_EQ(served, 3);
  EXPECT_EQ(providers.failed_searches[0], 1);
  EXPECT_EQ(providers.failed_searches[19], 20);
  EXPECT_EQ(providers.failed_searches[20], 0);
  EXPECT_EQ(providers.failed_searches[25], 0);
}

TEST_F(StagedExtrasTest, ADocumentWithoutExtrasChangesNothing) {
  // The phases are run apart here to look at what lies between them. An object record without
  // saved members, or a building without a queue, must not leave an entry that the second phase
  // would act on.
  const StagedExtras extras = ReadLoadExtras(Objects({{{"id", guest->id}}, {{"id", bar->id}, {"building", json::object()}}}));
  EXPECT_TRUE(extras.guests.empty());
  EXPECT_TRUE(extras.queues.empty());
  EXPECT_FALSE(extras.served);
  EXPECT_FALSE(extras.complaints);
  ApplyLoadExtras(extras, World(), served);
  EXPECT_EQ(guest->mood_icon_time, 1.5f);
  EXPECT_EQ(queue->points[0].x, 7.0f);
}

// Follows the load through its two steps: nothing is current before install, install makes this
// load the current one, and finish takes it away again. Section names are matched with their case,
// so "weather" is not "Weather".
TEST(StagedLoadSteps, TheCurrentLoadLivesFromInstallToFinish) {
  auto load = std::make_shared<QueuedLoad>();
  load->document = {{"objects", json::array()}, {"managers", {{"beer", {{"served", 2}}}}}};
  // The document carries 2 as served, so the counter would show it if finish applied the extras
  // without a World.
  const std::int32_t before = GetContext().serving_counter;
  LoadSteps steps = MakeLoadSteps(load);
  EXPECT_FALSE(vux_load::ReadsSection("Weather"));
  steps.install();
  EXPECT_TRUE(vux_load::ReadsSection("Weather"));
  EXPECT_FALSE(vux_load::ReadsSection("weather"));
  EXPECT_EQ(vux_load::CurrentLoad(), load.get());
  steps.finish();
  EXPECT_FALSE(vux_load::ReadsSection("World"));
  // Three owners: this test, the install step and the finish step.
  EXPECT_EQ(GetContext().serving_counter, before) << "no World: nothing applied";
  // The steps hold the load, not a copy; once they go, only this test does.
  EXPECT_EQ(load.use_count(), 3);
  // Assigning empty steps destroys both callables and with them their shares of the load.
  steps = LoadSteps{};
  EXPECT_EQ(load.use_count(), 1);
}

}  // namespace
}  // namespace vux::game
