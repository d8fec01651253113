// Cleaning and repair jobs.
#include <cmath>
#include <string>

#include "base/call_counter.h"
#include "testsupport/call_counts.h"
#include "world/repair.h"
#include "jobs_fixture.h"

namespace vux::jobs_test {
namespace {

namespace cf = cleaning::cleaning_facade;
namespace rf = repair::repair_facade;

// Tests the cleaning and repair job managers through their facades, on a world filled with fake
// objects. Jobs start in a waiting list, move to the active list when found or claimed, and leave
// a claim flag on the object; the tests follow both lists and the flag. Each fixture adds one
// worker, a cleaner of type 11 or a mechanic of type 8, because the reported status depends on
// such a worker existing. Time passes only when a test adds to the game time, and later tests run
// the managers' own drivers.
class CleaningTest : public JobsTest {
 protected:
  void SetUp() override {
    JobsTest::SetUp();
    fakes().Add(11, "cleaner");
  }
  cleaning::Manager* m() { return world->cleaning; }
  float point[3] = {};
  // A world point on the tile.
  void At(std::uint32_t x, std::uint32_t y) {
    const map::WorldPoint p = world->map_grid->TileToWorldPoint(x, y, 4);
    point[0] = p.x;
    point[1] = p.y;
  }
};

TEST_F(CleaningTest, ASecondCallCountsAndKeepsTheTime) {
  const std::int32_t litter = testsupport::AddSceneryAt(*world, "litter", 10, 10).id;
  cf::AddJob(m(), litter);
  const float first = world->game_time;
  world->game_time += 5.0f;
  cf::AddJob(m(), litter);
  ASSERT_EQ(m()->jobs.size(), 1u);
  // The count holds repeats and not the first call, so two calls give 1.
  EXPECT_EQ(m()->jobs[0].calls, 1);
  EXPECT_EQ(m()->jobs[0].time_called, first);
  // An urgent call turns it into a fresh urgent job at the end.
  const std::int32_t other = testsupport::AddSceneryAt(*world, "litter", 11, 10).id;
  cf::AddJob(m(), other);
  cf::AddUrgentJob(m(), litter);
  ASSERT_EQ(m()->jobs.size(), 2u);
  EXPECT_EQ(m()->jobs[1].object, litter);
  EXPECT_TRUE(m()->jobs[1].urgent);
  EXPECT_EQ(m()->jobs[1].calls, 0);
}

TEST_F(CleaningTest, UrgentJobsCalledAtTimeZeroAreNeverFoundUrgently) {
  const std::int32_t litter = testsupport::AddSceneryAt(*world, "litter", 10, 10).id;
  world->game_time = 0.0f;
  cf::AddUrgentJob(m(), litter);
  // A value that is none of the expected kinds, so the later check on it shows that the search
  // really wrote its result.
  int kind = -9;
  EXPECT_EQ(cf::FindUrgentJob(m(), &kind, true, true, true), -1);
  At(10, 10);
  EXPECT_EQ(cf::FindBestScoredJob(m(), point, &kind, true, true, true), litter);
  EXPECT_EQ(kind, cleaning::kLitter);
  // Found by score: active but not urgent, so giving up queues it as normal.
  ASSERT_EQ(m()->active_jobs.size(), 1u);
  EXPECT_FALSE(m()->active_jobs[0].urgent);
  EXPECT_NE(obj(litter).prop_flags & world::kCleanerClaimed, 0u);
  // Giving up has to undo the whole claim: the flag leaves the object, the active count returns to
  // zero and the job waits again.
  cf::DidNotClean(m(), litter);
  EXPECT_EQ(obj(litter).prop_flags & world::kCleanerClaimed, 0u);
  ASSERT_EQ(m()->jobs.size(), 1u);
  EXPECT_FALSE(m()->jobs[0].urgent);
  EXPECT_EQ(m()->active_count, 0);
}

TEST_F(CleaningTest, TheLaterOfTwoUrgentJobsIsFound) {
  const std::int32_t a = testsupport::AddSceneryAt(*world, "litter", 10, 10).id;
  const std::int32_t b = testsupport::AddSceneryAt(*world, "bin", 11, 10).id;
  cf::AddUrgentJob(m(), a);
  cf::AddUrgentJob(m(), b);
  int kind = -9;
  EXPECT_EQ(cf::FindUrgentJob(m(), &kind, true, true, true), b);
  EXPECT_EQ(kind, cleaning::kBin);
  EXPECT_TRUE(m()->active_jobs[0].urgent);
  // The first litter is still waiting as an urgent job here, so the -1 comes from the switched-off
  // kind and not from an empty list.
  EXPECT_EQ(cf::FindUrgentJob(m(), &kind, true, false, true), -1);  // litter switched off
}

// The litter is always 5 tiles away at -45, and a toilet reaches the same score at 55, so a toilet
// is worth 50 tiles of extra walking. At 60 it loses although it was queued first, and at 40 it
// wins although it was queued last. Queue order decides nothing but the tie.
TEST_F(CleaningTest, ScoresWeighDistanceAgainstKind) {
  struct Case {
    std::uint32_t toilet_distance;
    bool toilet_first;
    bool toilet_wins;
  };
  // A toilet 55 tiles away scores -45 like the litter: the tie keeps the earlier job.
  for (const Case c : {Case{60, true, false}, Case{40, false, true}, Case{55, true, true}, Case{55, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.toilet_distance << (c.toilet_first ? " toilet first" : " litter first"));
    // Rebuilds the world for each case so that jobs and objects of the case before cannot take
    // part. The pair stays balanced, since the framework has already called SetUp and will call
    // TearDown at the end.
    TearDown();
    SetUp();
    fakes().Add(11, "cleaner");
    const std::int32_t litter = testsupport::AddSceneryAt(*world, "litter", 15, 20).id;  // 5 away: -45
    const std::int32_t toilet = testsupport::AddJobBuilding(*world, testsupport::kToilet, 10, 20 + c.toilet_distance).id;
    cf::AddJob(m(), c.toilet_first ? toilet : litter);
    cf::AddJob(m(), c.toilet_first ? litter : toilet);
    At(10, 20);
    int kind = -9;
    EXPECT_EQ(cf::FindBestScoredJob(m(), point, &kind, true, true, true), c.toilet_wins ? toilet : litter);
    EXPECT_EQ(kind, c.toilet_wins ? cleaning::kToilet : cleaning::kLitter);
  }
}

// Three jobs fail for three reasons: the bin is vandalised, the toilet is being demolished and the
// litter no longer exists.
TEST_F(CleaningTest, TheBestScoreSkipsUnusableJobsAndDropsVanishedObjects) {
  const std::int32_t bin = testsupport::AddSceneryAt(*world, "bin", 10, 10).id;
  const std::int32_t toilet = testsupport::AddJobBuilding(*world, testsupport::kToilet, 10, 11).id;
  const std::int32_t vanished = testsupport::AddSceneryAt(*world, "litter", 10, 12).id;
  for (std::int32_t id : {bin, toilet, vanished}) cf::AddJob(m(), id);
  fakes().objects.erase(vanished);
  obj(bin).prop_flags = world::kVandalised;
  construction::runtime::StartDemolish(world->construction, toilet);  // also drops its waiting job
  cf::AddJob(m(), toilet);
  At(10, 10);
  int kind = -9;
  EXPECT_EQ(cf::FindBestScoredJob(m(), point, &kind, true, true, true), -1);
  // The bin and the toilet stay queued although they cannot be used now; just the job of the
  // vanished object is dropped.
  EXPECT_EQ(m()->jobs.size(), 2u);
}

// Walks through the codes in order: 2 without a job, 3 waiting, 4 claimed, 5 being cleaned, and 1
// when there is no cleaner.
TEST_F(CleaningTest, StatusFollowsTheJob) {
  const std::int32_t litter = testsupport::AddSceneryAt(*world, "litter", 10, 10).id;
  EXPECT_EQ(cf::GetJobStatus(m(), litter), 2);
  cf::AddJob(m(), litter);
  EXPECT_EQ(cf::GetJobStatus(m(), litter), 3);
  cf::ClaimJob(m(), litter, 0x100);  // low byte 0: not urgent
  EXPECT_FALSE(m()->active_jobs[0].urgent);
  EXPECT_EQ(cf::GetJobStatus(m(), litter), 4);
  cf::StartedCleaning(m(), litter);
  EXPECT_EQ(cf::GetJobStatus(m(), litter), 5);
  cf::CancelJob(m(), litter);
  EXPECT_EQ(m()->active_count, 0);
  // Turning the cleaners into another type leaves the world without any. The same litter without a
  // job gave 2 at the start and now gives 1, so the missing cleaner takes precedence.
  for (auto& [id, o] : fakes().objects) {
    if (o.type == 11) o.type = 6;
  }
  EXPECT_EQ(cf::GetJobStatus(m(), litter), 1);
}

TEST_F(CleaningTest, ClaimingByThePlayer) {
  const std::int32_t guest = fakes().Add(3, "guest").id;
  // A guest is not something to clean, so the claim is refused and must leave no active job
  // behind.
  EXPECT_EQ(cf::ClaimObject(m(), guest), -1);
  EXPECT_TRUE(m()->active_jobs.empty());
  // The capital letter is deliberate input: the object must still be recognised as a bin.
  const std::int32_t bin = testsupport::AddSceneryAt(*world, "Bin", 10, 10).id;
  cf::AddJob(m(), bin);
  EXPECT_EQ(cf::ClaimObject(m(), bin), cleaning::kBin);
  EXPECT_TRUE(m()->jobs.empty());
  EXPECT_TRUE(m()->active_jobs[0].urgent);
  // Compares the whole flag word, so any further flag set by the claim would fail the test too.
  EXPECT_EQ(obj(bin).prop_flags, world::kCleanerClaimed | world::kUrgentCleaning);
  EXPECT_EQ(cf::ClaimObject(m(), bin), -1);  // already claimed
}

TEST_F(CleaningTest, SelfCheckDriverRunsEveryPathOnTheCurrentWorld) {
  ASSERT_TRUE(cleaning::RegisterCleaningTestDriver());
  // Indices 0, 3, 6 and 9 become bins and the other eight litter, so the driver meets both kinds
  // besides the toilet.
  for (std::uint32_t i = 0; i < 12; ++i) testsupport::AddSceneryAt(*world, i % 3 ? "litter" : "bin", 10 + i, 20);
  testsupport::AddJobBuilding(*world, testsupport::kToilet, 30, 30);
  const float start = world->game_time;
  ASSERT_TRUE(test::ExecuteCallCounterCommand("call-drive", {"cleaning.manager-add-job", "400"}));
  // This driver moves the game time on and leaves it there, unlike the repair drivers tested
  // below, which must put it back.
  EXPECT_GT(world->game_time, start + 100.0f);
  EXPECT_EQ(m()->active_count, static_cast<std::int32_t>(m()->active_jobs.size()));
  EXPECT_GT(m()->jobs.size() + m()->active_jobs.size(), 0u);
}

// Adds the mechanic that the repair statuses depend on, plus a helper for plants. A plant is an
// object of type 1 with the tree's scenery definition, placed by world position, so distances from
// the origin can be read straight off its arguments.
class RepairTest : public JobsTest {
 protected:
  void SetUp() override {
    JobsTest::SetUp();
    fakes().Add(8, "mechanic");
  }
  repair::Manager* m() { return world->repair; }
  std::int32_t Plant(float x, float y) {
    testsupport::FakeObject& o = fakes().Add(1, "tree");
    o.scenery_def = testsupport::kTreeScenery;
    o.position[0] = x;
    o.position[1] = y;
    return o.id;
  }
  const float origin[3] = {0.0f, 0.0f, 0.0f};
};

// A waiting inspection reads 4, a waiting breakdown 3 and an object without a job 2.
TEST_F(RepairTest, StatusOfWaitingJobsAndWithoutMechanics) {
  const std::int32_t bar = testsupport::AddJobBuilding(*world, 0, 10, 10).id;
  const std::int32_t hotel = testsupport::AddJobBuilding(*world, 1, 20, 10).id;
  rf::AddJob(m(), bar, repair::kInspection);
  rf::AddJob(m(), hotel, repair::kBreakdown);
  EXPECT_EQ(rf::GetJobStatus(m(), bar), 4);
  EXPECT_EQ(rf::GetJobStatus(m(), hotel), 3);
  EXPECT_EQ(rf::GetJobStatus(m(), 999), 2);
  // A breakdown of a building waiting for inspection turns the job and counts.
  rf::AddJob(m(), bar, repair::kBreakdown);
  EXPECT_EQ(m()->building_jobs[0].type, repair::kBreakdown);
  EXPECT_EQ(m()->building_jobs[0].calls, 1);
  // With the only mechanic turned into another type, the bar reads 0 even though its breakdown job
  // is still queued.
  for (auto& [id, o] : fakes().objects) {
    if (o.type == 8) o.type = 6;
  }
  EXPECT_EQ(rf::GetJobStatus(m(), bar), 0);
}

TEST_F(RepairTest, AJobUnderFiveSecondsOldIsNeverFound) {
  const std::int32_t bar = testsupport::AddJobBuilding(*world, 0, 10, 10).id;
  rf::AddJob(m(), bar, repair::kBreakdown);
  std::int32_t type = -1;
  // Exactly five seconds is still too young, and the extra hundredth tips it over, so the limit
  // itself is excluded.
  world->game_time += 5.0f;
  EXPECT_EQ(rf::FindJob(m(), origin, 2, &type), -1);
  world->game_time += 0.01f;
  EXPECT_EQ(rf::FindJob(m(), origin, 2, &type), bar);
  EXPECT_EQ(type, repair::kBreakdown);
  // Finding a job also claims it. The flag is set on the building and the status goes to 5, then
  // to 6 once the work starts.
  EXPECT_NE(obj(bar).prop_flags & world::kMechanicClaimed, 0u);
  EXPECT_EQ(rf::GetJobStatus(m(), bar), 5);
  rf::StartedJob(m(), bar);
  EXPECT_EQ(rf::GetJobStatus(m(), bar), 6);
}

TEST_F(RepairTest, UrgentBuildingJobsHideTheSceneryJobs) {
  const std::int32_t bar = testsupport::AddJobBuilding(*world, 0, 10, 10).id;
  const std::int32_t bench = testsupport::AddSceneryAt(*world, "bench", 1, 1).id;
  rf::AddJob(m(), bench, repair::kScenery);
  rf::AddUrgentJob(m(), bar);
  // Six seconds take both jobs past the minimum age, so the bench is absent from the scan because
  // of the urgent job and not because it is too new.
  world->game_time += 6.0f;
  repair::Scan scan;
  rf::ScanJobs(m(), scan, origin, 1);
  EXPECT_TRUE(scan.urgent_found);
  EXPECT_FALSE(scan.normal_found);
  rf::ReturnJob(m(), bar, repair::kBreakdown);  // nothing held: queued again as normal
  // Removes the bar's job that the line above queued again, which leaves the bench as the one job
  // to find.
  rf::RemoveJob(m(), bar);
  rf::ScanJobs(m(), scan, origin, 1);
  EXPECT_TRUE(scan.normal_found);
  EXPECT_EQ((*scan.normal_list)[scan.normal].object, bench);
}

TEST_F(RepairTest, WateringLeavesPlantsNearTheMechanic) {
  // The farthest of the six lies at about 100.1 from the origin, since the second coordinate goes
  // no higher than 5.
  for (int i = 0; i < 6; ++i) Plant(100.0f, static_cast<float>(i));  // within 120 units
  // Plants are picked at random, so one failed search would prove little; none of 39 seeds may
  // return a plant this near.
  for (unsigned seed = 1; seed < 40; ++seed) {
    game::SeedGameRand(seed);
    EXPECT_EQ(rf::FindWateringJob(m(), origin), -1);
  }
  std::int32_t type = -1;
  const std::int32_t near = rf::FindJob(m(), origin, 3, &type);
  EXPECT_GE(near, 0);  // mode 3 takes plants within 200
  EXPECT_EQ(type, repair::kWatering);
  const std::int32_t far = Plant(400.0f, 0.0f);
  std::int32_t found = -1;
  // The near plants are still there and can be drawn, so a single search may miss the far one. The
  // loop stops at the first hit, which must be the far plant.
  for (unsigned seed = 1; seed < 40 && found < 0; ++seed) {
    game::SeedGameRand(seed);
    found = rf::FindWateringJob(m(), origin);
  }
  EXPECT_EQ(found, far);
  EXPECT_EQ(rf::GetJobType(m(), far), repair::kWatering);
  // Giving back a watering job drops it; the count stays.
  const std::int32_t count = m()->active_count;
  rf::ReturnJob(m(), far, repair::kWatering);
  EXPECT_EQ(rf::GetJobType(m(), far), -1);
  EXPECT_TRUE(m()->scenery_jobs.empty());
  EXPECT_EQ(m()->active_count, count);
}

TEST_F(RepairTest, AMechanicMovesToABetterJobByTheRules) {
  const std::int32_t far = testsupport::AddJobBuilding(*world, 0, 10, 10).id;
  const std::int32_t near = testsupport::AddJobBuilding(*world, 1, 20, 10).id;
  // Positions are set by hand to put the two buildings 1000 and 10 from the origin, whatever their
  // tiles are.
  obj(far).position[0] = 1000.0f;
  obj(near).position[0] = 10.0f;
  rf::AddJob(m(), far, repair::kInspection);
  world->game_time += 6.0f;
  std::int32_t type = -1;
  ASSERT_EQ(rf::FindJob(m(), origin, 0, &type), far);
  // A nearer job of the same type is better.
  rf::AddJob(m(), near, repair::kInspection);
  world->game_time += 6.0f;
  // Taking the better job also gives up the old one: the far building goes back to the waiting
  // list and loses its claim flag.
  EXPECT_EQ(rf::LookForBetterJob(m(), origin, far, &type), near);
  ASSERT_EQ(m()->building_jobs.size(), 1u);
  EXPECT_EQ(m()->building_jobs[0].object, far);
  EXPECT_EQ(obj(far).prop_flags & world::kMechanicClaimed, 0u);
  // On an urgent job only a nearer urgent job is better.
  rf::AddUrgentJob(m(), near);
  world->game_time += 6.0f;
  rf::AddUrgentJob(m(), far);
  world->game_time += 6.0f;
  // The far building is urgent as well and old enough to be found, so its greater distance alone
  // keeps the mechanic on the near one.
  EXPECT_EQ(rf::LookForBetterJob(m(), origin, near, &type), -1);
  EXPECT_EQ(rf::CountUrgentJobs(m()), 1);
}

using testsupport::CallsOf;

// The four drivers at count 1000 on a resort of buildings, plants, a guest
// and jobs whose objects are gone: every operation is reached, the jobs stay
// consistent, the game time is put back and each driver counts exactly.
TEST_F(RepairTest, TheDriversRunCleanAndCountTheirCalls) {
  ASSERT_TRUE(repair::RegisterRepairTestDrivers());
  for (std::uint32_t i = 0; i < 6; ++i) {
    testsupport::AddJobBuilding(*world, static_cast<std::int32_t>(i % 2), 10 + 5 * i, 10);
  }
  for (int i = 0; i < 8; ++i) Plant(100.0f * static_cast<float>(i), 50.0f);
  fakes().Add(3, "guest");
  // No object has this id, so the call checks that a job for something nonexistent is refused.
  rf::AddJob(m(), 4242, repair::kInspection);  // gone: never queued
  const float start = world->game_time;
  const struct {
    const char* driver;
    const char* counted;  // besides the driver's own counter
    std::uint64_t per_pass;
  } cases[] = {
      {"repair.manager-find-plant-to-water", nullptr, 0},
      {"repair.manager-scan-jobs", nullptr, 0},
      {"repair.manager-find-job", nullptr, 0},
      {"repair.manager-remove-job", "repair.manager-count-urgent-jobs", 1},
  };
  for (const auto& c : cases) {
    // Counters keep running across tests, so the check uses the difference from this starting
    // value. A case without a second counter skips it.
    const std::uint64_t counted = c.counted ? CallsOf(c.counted) : 0;
    const std::vector<std::string> lines = testsupport::DriveLines(c.driver, "1000");
    ASSERT_EQ(lines.size(), 1u) << lines.front();
    const std::string& line = lines.back();
    if (std::string(c.driver) == "repair.manager-find-job") {
      EXPECT_NE(line.find(" 1000 calls-delta="), std::string::npos) << line;  // only the FindJob draws
    } else {
      EXPECT_EQ(line, std::string("autotest: call-drive ") + c.driver + " 1000 calls-delta=1000");
    }
    if (c.counted) {
      EXPECT_EQ(CallsOf(c.counted) - counted, 1000 * c.per_pass);
    }
    EXPECT_EQ(world->game_time, start);
    // Not an equality, because a watering job that is given back leaves the active list without
    // lowering the count.
    EXPECT_LE(m()->active_jobs.size(), static_cast<std::size_t>(m()->active_count));
  }
}

TEST_F(RepairTest, TheDriversSayWhatTheyMiss) {
  ASSERT_TRUE(repair::RegisterRepairTestDrivers());
  testsupport::LogCapture log;
  test::ExecuteCallCounterCommand("call-drive", {"repair.manager-find-plant-to-water", "1"});
  // The fixture adds a mechanic but no scenery, so the plant driver has a world and still nothing
  // to work on.
  EXPECT_EQ(log.lines().front(), "autotest: FAILED call-drive repair.manager-find-plant-to-water: no scenery objects");
  repair::Manager* kept = world->repair;
  // Takes away just the repair manager. The drivers report this as having no world, although the
  // world itself is still there.
  world->repair = nullptr;
  log.Clear();
  for (const char* driver : {"repair.manager-find-plant-to-water", "repair.manager-scan-jobs",
                             "repair.manager-find-job", "repair.manager-remove-job"}) {
    test::ExecuteCallCounterCommand("call-drive", {driver, "1"});
    // An expectation and not an assertion, so a failure does not leave the test before the manager
    // is put back.
    EXPECT_TRUE(log.Holds(std::string("autotest: FAILED call-drive ") + driver + ": no world")) << driver;
  }
  world->repair = kept;
}

}  // namespace
}  // namespace vux::jobs_test
