// Construction jobs and the builder roster.
#include <cmath>
#include <numeric>

#include "jobs_fixture.h"

namespace vux::jobs_test {
namespace {

using construction::Job;
namespace rt = construction::runtime;

class ConstructionTest : public JobsTest {
 protected:
  // A construction job of a kiosk, opened while nobody is listed.
  std::int32_t OpenKiosk(std::uint32_t x, std::uint32_t y, float max_builders = 20.0f) {
    // The limit is written to the building type, not to the one building, so the value of the last
    // call is the one the world holds for kiosks.
    world->world_params->buildings[testsupport::kKiosk].max_builders = max_builders;
    const std::int32_t id = testsupport::AddJobBuilding(*world, testsupport::kKiosk, x, y).id;
    // StartBuild also shares out builders that are already listed. Tests that list a crew first
    // therefore find orders sent and counts changed as soon as this returns.
    rt::StartBuild(cm(), id);
    return id;
  }
  // Builder counts in the order the jobs were opened, which lets a whole distribution be compared
  // in one line.
  std::vector<std::int32_t> Counts() {
    std::vector<std::int32_t> out;
    for (const auto& job : cm()->jobs) out.push_back(job->builders);
    return out;
  }
};

// The share is available / open jobs, and a remainder above 1 asks for one
// more builder to be taken off an overstaffed job.
TEST_F(ConstructionTest, SharesTheAvailableBuildersOverTheOpenJobs) {
  struct Case {
    int builders;
    int jobs;
    std::vector<std::int32_t> expected;
  };
  const Case cases[] = {
      {5, 2, {3, 2}},        // share 2, remainder 1: no extra need
      {8, 3, {3, 3, 2}},     // share 2, remainder 2: one extra taken off the first job
      {1, 3, {1, 0, 0}},     // fewer builders than jobs: share 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.builders << " builders, " << c.jobs << " jobs");
    // Rebuilds the fixture by hand so that each case starts with a new world. The calls stay
    // paired: this TearDown ends the previous SetUp, and the test framework's own TearDown ends
    // the last one.
    TearDown();
    SetUp();
    const auto crew = Crew(c.builders);
    for (std::uint32_t i = 0; i < crew.size(); ++i) cm()->builders[i] = {crew[i], 0, 0, -1, false};
    cm()->count = static_cast<std::uint32_t>(crew.size());
    std::vector<std::int32_t> buildings;
    // The kiosks stand at x = 20, 30 and 40. Opening them already shares out the listed builders,
    // so the next lines overwrite both the entries and the counts.
    for (int j = 0; j < c.jobs; ++j) buildings.push_back(OpenKiosk(20 + 10 * static_cast<std::uint32_t>(j), 20));
    // Everybody starts on the first job.
    for (std::uint32_t i = 0; i < cm()->count; ++i) cm()->builders[i].building = buildings[0];
    // Roster entries and job counts are two records of the same thing. Both are set to "everybody
    // on the first job" so that they agree before the reallocation under test.
    for (const auto& job : cm()->jobs) job->builders = 0;
    cm()->jobs[0]->builders = c.builders;
    rt::ReallocateBuilders(cm());
    EXPECT_EQ(Counts(), c.expected);
    int listed = 0;
    // Checks the two records against each other afterwards: with 5 builders and counts of 3 and 2,
    // exactly five entries must still name a building, so nobody is lost or counted twice.
    for (std::uint32_t i = 0; i < cm()->count; ++i) listed += cm()->builders[i].building >= 0 ? 1 : 0;
    EXPECT_EQ(listed, std::accumulate(c.expected.begin(), c.expected.end(), 0));
  }
}

TEST_F(ConstructionTest, FillSendsTheFirstFreeBuildersToTheFirstJob) {
  const auto crew = Crew(3);
  // With no job open, adding a builder only lists him. The orders checked below come from the two
  // openings that follow.
  for (std::int32_t b : crew) rt::AddBuilder(cm(), b);
  const std::int32_t first = OpenKiosk(20, 20);
  const std::int32_t second = OpenKiosk(40, 20);
  // All three went to the first job; the second job's share came from the
  // front of the roster, which the first free builder then filled.
  EXPECT_EQ(Counts(), (std::vector<std::int32_t>{2, 1}));
  // The first builder gets two orders, because the second opening took him off the first job and
  // then sent him to the new one. The builder himself is the sender of the order.
  const auto orders = Got(crew[0], construction::kMsgGoBuild);
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[0].data, first);
  EXPECT_EQ(orders[1].data, second);
  EXPECT_EQ(orders[1].sender, crew[0]);
  EXPECT_EQ(cm()->builders[0].building, second);
  EXPECT_EQ(cm()->builders[2].building, first);
}

TEST_F(ConstructionTest, NoOpenJobClearsEveryEntryAndSendsNothing) {
  const auto crew = Crew(2);
  for (std::int32_t b : crew) rt::AddBuilder(cm(), b);
  const std::int32_t kiosk = OpenKiosk(20, 20);
  // Taken after the opening has sent its orders, so that only messages from the reallocation would
  // change it.
  const std::size_t sent = obj(crew[0]).received.size();
  // Set by hand while the job stays in the list, which shows that this counter and not the list
  // decides whether anything is open.
  cm()->constructions = 0;
  rt::ReallocateBuilders(cm());
  EXPECT_EQ(cm()->builders[0].building, -1);
  EXPECT_EQ(cm()->builders[1].building, -1);
  EXPECT_EQ(rt::FindJob(cm(), kiosk)->builders, 2);  // counts are not touched
  EXPECT_EQ(obj(crew[0]).received.size(), sent);
}

TEST_F(ConstructionTest, RosterHoldsFiftyBuilders) {
  const auto crew = Crew(51);
  for (std::int32_t b : crew) rt::AddBuilder(cm(), b);
  EXPECT_EQ(cm()->count, 50u);
  // Location -1 is the answer for somebody who is not on the roster, here the 51st builder, who
  // was turned away.
  EXPECT_EQ(rt::GetBuilderLocation(cm(), crew[50]), -1);
  EXPECT_EQ(cm()->builders[49].staff, crew[49]);
  // Removing a builder that was never listed changes nothing either.
  rt::RemoveBuilder(cm(), crew[50]);
  EXPECT_EQ(cm()->count, 50u);
  rt::RemoveBuilder(cm(), crew[0]);
  EXPECT_EQ(cm()->count, 49u);
  // The entries behind the removed one move up. Had the last entry been moved into the gap,
  // crew[49] would stand here.
  EXPECT_EQ(cm()->builders[0].staff, crew[1]);
}

TEST_F(ConstructionTest, FreeingABuilderTwiceLeavesTheJobAtZeroAndItIsStaffedAgain) {
  const auto crew = Crew(1);
  rt::AddBuilder(cm(), crew[0]);
  const std::int32_t kiosk = OpenKiosk(20, 20);
  ASSERT_EQ(rt::FindJob(cm(), kiosk)->builders, 1);
  rt::FreeBuilderOfJob(cm(), crew[0]);
  // Points the entry at the job again, so that the second call finds a job to count down. Without
  // a floor at zero, the count would go from 0 to -1.
  cm()->builders[0].building = kiosk;  // a stale entry freed again
  rt::FreeBuilderOfJob(cm(), crew[0]);
  EXPECT_EQ(rt::FindJob(cm(), kiosk)->builders, 0);
  // A job at 0 does not look fully staffed: the builder is sent again.
  const std::size_t before = Got(crew[0], construction::kMsgGoBuild).size();
  rt::ReallocateBuilders(cm());
  EXPECT_EQ(Got(crew[0], construction::kMsgGoBuild).size(), before + 1);
  EXPECT_EQ(rt::FindJob(cm(), kiosk)->builders, 1);
}

TEST_F(ConstructionTest, AMissingHomeBlocksReallocationButStatusesAreRefreshed) {
  const auto crew = Crew(2);
  for (std::int32_t b : crew) rt::AddBuilder(cm(), b);
  // Both builders are spoiled before the job opens, because opening it is what refreshes the
  // statuses and tries to send people. The first has a home that cannot be found and the second is
  // off shift, so neither is usable.
  obj(crew[0]).home = 9999;
  obj(crew[1]).on_shift = false;
  OpenKiosk(20, 20);
  EXPECT_EQ(cm()->builders[1].status, construction::kUnavailable);
  EXPECT_TRUE(Got(crew[1], construction::kMsgGoBuild).empty());
  EXPECT_EQ(rt::CountUsableBuilders(cm()), 0);
}

TEST_F(ConstructionTest, StartBuildDuringStartUpEndsAtOnce) {
  const auto crew = Crew(2);
  for (std::int32_t b : crew) rt::AddBuilder(cm(), b);
  // Switched on only after the crew is listed, so the missing orders are due to start-up and not
  // to an empty roster.
  world->startup = true;
  const std::int32_t kiosk = OpenKiosk(20, 20);
  EXPECT_EQ(cm()->constructions, 0);
  EXPECT_TRUE(Got(crew[0], construction::kMsgGoBuild).empty());
  const auto change = Got(kiosk, construction::kMsgChangeState);
  ASSERT_EQ(change.size(), 1u);
  EXPECT_EQ(change[0].data, 0);
  // The job no longer counts as a construction, yet it stays in the list and still reads as
  // started: ending it here is not the same as removing it.
  EXPECT_TRUE(rt::IsBuilding(cm(), kiosk));
  EXPECT_TRUE(rt::IsStarted(cm(), kiosk));
}

TEST_F(ConstructionTest, BuildTimeZeroFinishesAtTheFirstCostPoint) {
  // Must be set before the kiosk opens, so that the job begins with a build time of zero.
  world->world_params->buildings[testsupport::kKiosk].build_time = 0;
  const std::int32_t kiosk = OpenKiosk(20, 20);
  world->delta_time = 0.02f;
  rt::RemoveCostPoint(cm(), kiosk);
  EXPECT_TRUE(rt::FindJob(cm(), kiosk)->finished);
  EXPECT_EQ(cm()->constructions, 0);
  const auto done = Got(kiosk, construction::kMsgJobFinished);
  ASSERT_EQ(done.size(), 1u);
  // The finished message carries the kind of job in its data: the build order here, the demolish
  // order for a demolition.
  EXPECT_EQ(done[0].data, construction::kMsgGoBuild);
  const float progress = rt::BuildProgress(cm(), kiosk);
  // Two bounds instead of one value, because they also catch a division by zero: a NaN fails both
  // comparisons.
  EXPECT_GE(progress, 0.0f);
  EXPECT_LE(progress, 1.0f);
  // A building without a job counts as fully built.
  EXPECT_EQ(rt::BuildProgress(cm(), 12345), 1.0f);
}

TEST_F(ConstructionTest, WorkIsUsedUpByCostPointsAndTheJobCloses) {
  const auto crew = Crew(1);
  rt::AddBuilder(cm(), crew[0]);
  const std::int32_t kiosk = OpenKiosk(20, 20);
  world->delta_time = 0.5f;  // 0.005 work per point: 2000 points for 10 units
  int points = 0;
  // The cap of 5000 ends the loop if the job never finishes, so a broken cost calculation fails
  // the check below instead of hanging the test.
  while (!rt::FindJob(cm(), kiosk)->finished && points < 5000) {
    rt::RemoveCostPoint(cm(), kiosk);
    ++points;
  }
  // Two points of slack, since taking 0.005 off a float some 2000 times adds up rounding errors.
  EXPECT_NEAR(points, 2000, 2);
  EXPECT_EQ(Got(crew[0], construction::kMsgWorkDone).size(), 1u);
  // Running out of work only marks the job as finished. It stays in the list until this call takes
  // it out.
  rt::FinishBuild(cm(), kiosk);
  EXPECT_EQ(rt::FindJob(cm(), kiosk), nullptr);
  EXPECT_EQ(cm()->builders[0].building, -1);  // released by the builder's own script, not here
}

TEST_F(ConstructionTest, ADemolitionOnWaterReportsElevenSecondsLate) {
  const std::int32_t pier = testsupport::AddJobBuilding(*world, testsupport::kPier, 102, 40).id;
  rt::StartDemolish(cm(), pier);
  world->delta_time = 1.0f;
  rt::RemoveCostPoint(cm(), pier);  // not started: nothing
  EXPECT_FLOAT_EQ(rt::FindJob(cm(), pier)->demolition_done, 1.0f);
  rt::SetStarted(cm(), pier, true);
  // One step of 100 seconds is enough to use up the whole demolition in a single call.
  world->delta_time = 100.0f;
  // The delay counts from the moment the work ran out, so this time is kept as the base for the
  // two checks around 11 seconds.
  const float ran_out = world->game_time;
  rt::RemoveCostPoint(cm(), pier);
  EXPECT_TRUE(Got(pier, construction::kMsgJobFinished).empty());
  world->game_time = ran_out + 10.9f;
  // A delayed message is only handed over when the handler is updated, so moving the clock alone
  // would prove nothing.
  messages::message_facade::Update(world->message_handler);
  EXPECT_TRUE(Got(pier, construction::kMsgJobFinished).empty());
  world->game_time = ran_out + 11.0f;
  messages::message_facade::Update(world->message_handler);
  const auto done = Got(pier, construction::kMsgJobFinished);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].data, construction::kMsgGoDemolish);
}

TEST_F(ConstructionTest, StartDemolishClearsTheBuildingsOtherJobsAndTellsEveryone) {
  const std::int32_t kiosk = testsupport::AddJobBuilding(*world, testsupport::kKiosk, 20, 20).id;
  const std::int32_t guest = fakes().Add(3, "guest").id;
  // Gives the kiosk a cleaning and a repair job first, so that the empty lists below show that the
  // demolition removed them.
  cleaning::cleaning_facade::AddJob(world->cleaning, kiosk);
  repair::repair_facade::AddJob(world->repair, kiosk, repair::kInspection);
  rt::StartDemolish(cm(), kiosk);
  EXPECT_TRUE(world->cleaning->jobs.empty());
  EXPECT_TRUE(world->repair->building_jobs.empty());
  // The guest was never put inside the kiosk and is told all the same: the message goes out to
  // everyone and not just to visitors.
  EXPECT_EQ(Got(guest, construction::kMsgLeaveBuilding).size(), 1u);
  EXPECT_EQ(cm()->constructions, 1);
  EXPECT_FALSE(rt::IsStarted(cm(), kiosk));
  ASSERT_EQ(testsupport::RebakedRects().size(), 1u);
  // The first two values are 20 * 32, from the kiosk's tile; 96 by 64 is three by two steps of 32.
  EXPECT_EQ(testsupport::RebakedRects()[0], (std::array<std::int32_t, 4>{640, 640, 96, 64}));
  const float cash = world->player->cash;
  rt::FinishDemolish(cm(), kiosk);
  // The same 100 has to reach both the player's cash and the day's demolition income.
  EXPECT_FLOAT_EQ(world->player->cash, cash + 100.0f);
  EXPECT_FLOAT_EQ(world->demolition_income_today, 100.0f);
  EXPECT_TRUE(obj(kiosk).dying);
}

TEST_F(ConstructionTest, FenceNamesCountInBaseTwenty) {
  // Digits run from 0 to 9 and then from a to j, so 19 is the last single digit and 20 carries to
  // "10"; 400 is 20 * 20 and gives "100". Zero must still give one digit, not an empty ending.
  const std::pair<std::int32_t, const char*> cases[] = {{400, "HOARDING_100"}, {19, "HOARDING_j"}, {0, "HOARDING_0"},
                                                        {20, "HOARDING_10"}};
  for (const auto& [id, name] : cases) EXPECT_EQ(rt::HoardingName(id), name);
}

TEST_F(ConstructionTest, OneFencePerTenthOfASecondAndNoneOnLand) {
  const std::int32_t pier = testsupport::AddJobBuilding(*world, testsupport::kPier, 102, 40).id;
  world->startup = true;
  rt::StartBuild(cm(), pier);
  Job* job = rt::FindJob(cm(), pier);
  // Fences are taken from the back of the list, so the one over land is the first to be handled.
  job->hoardings = {{2, 101, 40, 0}, {3, 104, 40, 0}, {5, 10, 10, 0}};  // the last one is over land
  const auto fences = [&] {
    // Fences are found by the start of their name: rfind from position 0 matches only at the very
    // beginning.
    int n = 0;
    for (const auto& [id, o] : fakes().objects) n += o.name.rfind("HOARDING_", 0) == 0 ? 1 : 0;
    return n;
  };
  world->game_time = 100.0f;
  rt::TickHoarding(cm(), pier);  // land: dropped, nothing placed
  EXPECT_EQ(fences(), 0);
  EXPECT_EQ(job->hoardings.size(), 2u);
  // Same game time as the call before. A fence dropped over land does not start the waiting time,
  // so the next one is placed at once.
  rt::TickHoarding(cm(), pier);
  EXPECT_EQ(fences(), 1);
  world->game_time += 0.05f;
  rt::TickHoarding(cm(), pier);
  EXPECT_EQ(fences(), 1);
  // Now 0.15 seconds after the first fence, past the tenth of a second that the call at 0.05 had
  // not reached.
  world->game_time += 0.1f;
  rt::TickHoarding(cm(), pier);
  EXPECT_EQ(fences(), 2);
  EXPECT_TRUE(job->hoardings.empty());
}

TEST_F(ConstructionTest, NearestJobPicksTheEarlierOfTwoAtTheSameDistance) {
  const auto crew = Crew(1);
  rt::AddBuilder(cm(), crew[0]);
  world->startup = true;  // open without sending anybody
  const std::int32_t west = OpenKiosk(20, 30);
  const std::int32_t east = OpenKiosk(40, 30);
  // Tile 30 lies midway between the kiosks at 20 and 40, which makes the tie; the kiosk opened
  // first wins it.
  const map::WorldPoint p = world->map_grid->TileToWorldPoint(30, 30, 4);
  const float point[3] = {p.x, p.y, 0.0f};
  std::int32_t kind = -1;
  EXPECT_EQ(rt::AssignBuilderToNearestJob(cm(), crew[0], point, construction::kAnyJobs, &kind), west);
  EXPECT_EQ(kind, 0);
  // Both open jobs are builds, so a search limited to demolitions finds nothing and gives -1.
  EXPECT_EQ(rt::AssignBuilderToNearestJob(cm(), crew[0], point, construction::kDemolitionJobs, &kind), -1);
  // Success gives 0, and the entry is marked as placed by hand. A builder who is not listed gives
  // -1 instead.
  EXPECT_EQ(rt::AssignBuilderToJob(cm(), crew[0], east), 0);
  EXPECT_TRUE(cm()->builders[0].manual);
  EXPECT_EQ(rt::AssignBuilderToJob(cm(), 4242, east), -1);
}

TEST_F(ConstructionTest, WorkPointsComeFromTheFootprintAndAreHeldByNumber) {
  const auto crew = Crew(2);
  const std::int32_t square = testsupport::AddJobBuilding(*world, testsupport::kSquare, 30, 30).id;
  world->startup = true;
  rt::StartBuild(cm(), square);
  const Job* job = rt::FindJob(cm(), square);
  ASSERT_TRUE(job->has_footprint);
  EXPECT_EQ(job->work_points[0].dir, 4);
  EXPECT_EQ(job->work_points[1].dir, 4);
  EXPECT_EQ(job->work_points[2].dir, 2);
  // The footprint yields three points; an x of 0 marks the fourth slot as unused.
  EXPECT_EQ(job->work_points[3].x, 0u);
  const float in[3] = {1.0f, 2.0f, 3.0f};
  float out[3] = {};
  // A caller takes the first free slot and keeps it: 7 gets slot 0 and 8 gets slot 1. When 7 asks
  // again, its own slot must be found before a free one is looked for, or one caller would use up
  // several points.
  rt::BuildEntryPoint(square, 7, in, out);
  EXPECT_EQ(out[0], static_cast<float>(job->work_points[0].x));
  EXPECT_EQ(job->work_point_owners[0], 7);
  rt::BuildEntryPoint(square, 8, in, out);
  EXPECT_EQ(job->work_point_owners[1], 8);
  rt::BuildEntryPoint(square, 7, in, out);
  EXPECT_EQ(job->work_point_owners[2], -1);  // number 7 keeps its slot
  obj(square).rotation = 1;
  // Number 8 holds slot 1, whose direction is 4. The results fit two steps less per rotation,
  // wrapped at 8: 4 - 2 = 2 for rotation 1, and 4 - 6 = -2, so 6, for rotation 3.
  EXPECT_EQ(rt::GetWorkDirection(cm(), square, 8), 2);
  obj(square).rotation = 3;
  EXPECT_EQ(rt::GetWorkDirection(cm(), square, 8), 6);
  (void)crew;
}

TEST_F(ConstructionTest, ABuilderWhistlesAtMostTwiceAndOnlyAtWomenNearby) {
  const auto crew = Crew(1);
  obj(crew[0]).tile[0] = obj(crew[0]).tile[1] = 50;
  const auto guest = [&](std::int32_t type, std::uint32_t x) {
    testsupport::FakeObject& g = fakes().Add(3, "guest");
    g.guest_type = type;
    g.tile[0] = x;
    g.tile[1] = 50;
  };
  // Each of these two fails one condition only: the first is near but of the wrong type, the
  // second of the right type but three tiles away.
  guest(0, 51);  // a man
  guest(1, 53);  // too far
  construction::CheckForFemaleGuests(crew[0]);
  EXPECT_EQ(Got(crew[0], construction::kMsgNoWhistle).size(), 1u);
  // Three matching guests one tile away, one more than the limit, so that the two whistles below
  // show the cap at work.
  for (int i = 0; i < 3; ++i) guest(1, 49);
  construction::CheckForFemaleGuests(crew[0]);
  const auto whistles = Got(crew[0], construction::kMsgWhistle);
  EXPECT_EQ(whistles.size(), 2u);
  EXPECT_EQ(whistles[0].extra, 103);
  EXPECT_EQ(game::GetContext().builder_check, 2);
}

TEST_F(ConstructionTest, NearestValidTileSkipsBuildingCellsDownTheColumn) {
  const auto crew = Crew(1);
  obj(crew[0]).tile[0] = 7;
  obj(crew[0]).tile[1] = 10;
  cell(7, 10).flags |= map::cell::kBuilding;
  construction::FindNearestValidTile(crew[0]);
  // The builder's own cell (7, 10) is taken, so the search goes one row down to (7, 11). The
  // result is in world units, 32 across and 64 down per tile: 224 and 704.
  EXPECT_EQ(obj(crew[0]).nearest_tile[0], 32 * 7);
  EXPECT_EQ(obj(crew[0]).nearest_tile[1], 64 * 11);
}

}  // namespace
}  // namespace vux::jobs_test
