// A fixed seed and two game days of building, demolishing, cleaning and
// repairing with stand-in staff give one digest of jobs, roster, grid cells
// and random draws.
#include "jobs_fixture.h"

namespace vux::jobs_test {
namespace {

namespace rt = construction::runtime;
namespace cf = cleaning::cleaning_facade;
namespace rf = repair::repair_facade;

constexpr int kTicksPerDay = 2400;  // day length 1200 s, half-second ticks

// The fixture's own choices come from game::Rand, the same stream the digest counts. Adding,
// dropping or reordering a single draw shifts what follows and with it the recorded digest.
class JobsDigestTest : public JobsTest {
 protected:
  // Gives 0 to n - 1. n must not be 0, so callers that pick from standing_ check first that it
  // isn't empty.
  std::uint32_t Draw(std::uint32_t n) { return static_cast<std::uint32_t>(game::Rand()) % n; }

  void Populate() {
    const auto crew = Crew(6);
    for (std::int32_t b : crew) rt::AddBuilder(cm(), b);
    for (int i = 0; i < 3; ++i) fakes().Add(11, "cleaner");
    for (int i = 0; i < 2; ++i) fakes().Add(8, "mechanic");
    // Ten bins and twenty pieces of litter in rows 70 to 76; the trees follow in row 90. Buildings
    // are placed at rows 10 to 59.
    for (std::uint32_t i = 0; i < 30; ++i) {
      const char* name = i % 3 == 0 ? "bin" : "litter";
      cleanables_.push_back(testsupport::AddSceneryAt(*world, name, 10 + 2 * i, 70 + i % 7).id);
    }
    for (std::uint32_t i = 0; i < 12; ++i) testsupport::AddSceneryAt(*world, "tree", 5 + 7 * i, 90, testsupport::kTreeScenery);
  }

  void OpenOrDemolish() {
    static constexpr std::int32_t kDefs[] = {testsupport::kKiosk, testsupport::kSquare, testsupport::kPier,
                                             testsupport::kToilet};
    // While nothing stands, the test stops before Draw, so no number is used up. Otherwise one
    // call in three takes a building down.
    if (!standing_.empty() && Draw(3) == 0) {
      const std::size_t i = Draw(static_cast<std::uint32_t>(standing_.size()));
      const std::int32_t id = standing_[i];
      standing_.erase(standing_.begin() + static_cast<std::ptrdiff_t>(i));
      // A building that still has a job gets no second one; it only leaves the list.
      if (rt::FindJob(cm(), id) == nullptr) rt::StartDemolish(cm(), id);
      return;
    }
    const std::int32_t def = kDefs[Draw(4)];
    // Piers go to columns 101 to 106, the rest to 10 to 89. Separate statements keep the draws for
    // x, y and rotation in a fixed order.
    const std::uint32_t x = def == testsupport::kPier ? 101 + Draw(6) : 10 + Draw(80);
    const std::uint32_t y = 10 + Draw(50);
    const std::int32_t id = testsupport::AddJobBuilding(*world, def, x, y, static_cast<int>(Draw(4))).id;
    standing_.push_back(id);
    rt::StartBuild(cm(), id);
  }

  // What the buildings and builders' scripts do each tick.
  void Work() {
    for (std::uint32_t i = 0; i < cm()->count; ++i) {
      if (cm()->builders[i].building >= 0) rt::RemoveCostPoint(cm(), cm()->builders[i].building);
    }
    for (std::size_t j = 0; j < cm()->jobs.size(); ++j) {
      const std::int32_t building = cm()->jobs[j]->building;
      rt::TickHoarding(cm(), building);
      if (cm()->jobs[j]->under_demolition && !cm()->jobs[j]->started) rt::SetStarted(cm(), building, true);
      if (!cm()->jobs[j]->finished) continue;
      // The builders leave on their "work done" message.
      for (std::uint32_t i = 0; i < cm()->count; ++i) {
        if (cm()->builders[i].building == building) rt::FreeBuilderOfJob(cm(), cm()->builders[i].staff);
      }
      if (cm()->jobs[j]->under_construction) {
        rt::FinishBuild(cm(), building);
      } else {
        rt::FinishDemolish(cm(), building);
      }
      // Leaving the loop here means that the index is not used again after the job was closed, and
      // at most one job is closed in a tick.
      break;
    }
  }

  void Clean() {
    const std::int32_t object = cleanables_[Draw(static_cast<std::uint32_t>(cleanables_.size()))];
    if (Draw(4) == 0) {
      cf::AddUrgentJob(world->cleaning, object);
    } else {
      cf::AddJob(world->cleaning, object);
    }
    // A braced list is evaluated from left to right, so x is always drawn before y. As function
    // arguments the two draws would have no fixed order.
    const float point[3] = {static_cast<float>(Draw(4000)), static_cast<float>(Draw(4000)), 0.0f};
    int kind = -1;
    const std::int32_t found = Draw(2) ? cf::FindBestScoredJob(world->cleaning, point, &kind, true, true, true)
                                       : cf::FindUrgentJob(world->cleaning, &kind, true, true, true);
    if (found < 0) return;
    if (Draw(3) == 0) {
      cf::DidNotClean(world->cleaning, found);
    } else {
      cf::CancelJob(world->cleaning, found);
      obj(found).prop_flags = 0;
    }
  }

  void Repair() {
    if (!standing_.empty()) {
      const std::int32_t b = standing_[Draw(static_cast<std::uint32_t>(standing_.size()))];
      rf::AddJob(world->repair, b, Draw(2) ? repair::kInspection : repair::kBreakdown);
    }
    const float point[3] = {static_cast<float>(Draw(4000)), static_cast<float>(Draw(4000)), 0.0f};
    std::int32_t type = -1;
    // FindJob fills in the type, and ReturnJob needs it to put the same kind of job back.
    const std::int32_t found = rf::FindJob(world->repair, point, static_cast<int>(Draw(4)), &type);
    if (found < 0) return;
    if (Draw(2)) {
      rf::ReleaseJob(world->repair, found);
    } else {
      rf::ReturnJob(world->repair, found, type);
    }
    obj(found).prop_flags = 0;
  }

  std::uint64_t Run() {
    TearDown();
    SetUp();
    // Both lists belong to the fixture and outlive the world, so they still hold ids from the run
    // before.
    cleanables_.clear();
    standing_.clear();
    // This has to come after SetUp, which seeds the generator with 1.
    game::SeedGameRand(20261214);
    const std::uint64_t draws = game::RandCalls();
    Populate();
    std::uint64_t digest = 0;
    for (int tick = 0; tick < 2 * kTicksPerDay; ++tick) {
      world->game_time += 0.5f;
      world->delta_time = 0.5f;
      if (tick % 150 == 0) OpenOrDemolish();
      Work();
      if (tick % 5 == 0) Clean();
      if (tick % 7 == 0) Repair();
      messages::message_facade::Update(world->message_handler);
      // Samples are taken at ticks 0 and 2400. Adding the tick keeps two equal samples from
      // cancelling each other under the exclusive or; the factor 31 does the same for the final
      // one.
      if (tick % kTicksPerDay == 0) digest ^= testsupport::JobsDigest(*world) + static_cast<std::uint64_t>(tick);
    }
    digest ^= testsupport::JobsDigest(*world) * 31 + (game::RandCalls() - draws);
    return digest;
  }

  std::vector<std::int32_t> cleanables_;
  std::vector<std::int32_t> standing_;
};

TEST_F(JobsDigestTest, TwoDaysRepeatExactly) {
  const std::uint64_t first = Run();
  // These values must be read before the second run, which clears the list and replaces the world.
  const std::uint64_t opened = standing_.size();
  const float refunds = world->demolition_income_today;
  const std::uint64_t second = Run();
  EXPECT_EQ(first, second);
  // An idle run would repeat exactly too, so these checks make sure that buildings, refunds and
  // cleaning jobs really came about.
  EXPECT_GT(opened, 3u);
  EXPECT_GT(refunds, 0.0f);
  EXPECT_GT(world->cleaning->active_count + static_cast<std::int32_t>(world->cleaning->jobs.size()), 0);
  // The same in every build type and compiler: recorded from a Release build.
  EXPECT_EQ(first, 0x38ad1a41f8ffe61cull) << std::hex << first;
}

}  // namespace
}  // namespace vux::jobs_test
