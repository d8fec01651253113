// The "construction" manager section of a save.
#include <nlohmann/json.hpp>

#include "jobs_fixture.h"

namespace vux::jobs_test {
namespace {

using nlohmann::json;
namespace rt = construction::runtime;

// Load goes through json::parse, which throws on malformed text before the loader runs. The cases
// here therefore use well-formed JSON and are wrong only in shape, type or value. The error string
// lives as long as the fixture, so one test can load several times and compare it after each load.
class ConstructionSaveTest : public JobsTest {
 protected:
  bool Load(const char* text) { return rt::LoadJson(cm(), json::parse(text), error); }
  std::string error;
};

TEST_F(ConstructionSaveTest, AnEmptySectionGivesNothing) {
  // Opens a job first, so that the zeros below show that the load cleared something and not just
  // that nothing was there.
  rt::StartBuild(cm(), testsupport::AddJobBuilding(*world, testsupport::kKiosk, 20, 20).id);
  ASSERT_TRUE(Load("{}")) << error;
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(cm()->jobs.empty());
  EXPECT_EQ(cm()->constructions, 0);
  EXPECT_EQ(cm()->count, 0u);
  EXPECT_EQ(rt::LastLoadedFences().building, -1);
}

TEST_F(ConstructionSaveTest, ProblemsAreNamedAndTheFirstWins) {
  std::string fifty_one = R"({"builders": [)";
  // The comma goes in front of every entry but the first, so the 51 entries form a valid list that
  // is one longer than the roster allows.
  for (int i = 0; i < 51; ++i) fifty_one += std::string(i ? "," : "") + R"({"staff": 1})";
  fifty_one += "]}";
  // Messages name the field but not the index of the entry. The case with two bad jobs shows the
  // order: construction_done of the first job is reported and the bad building of the second is
  // not.
  const std::pair<std::string, const char*> cases[] = {
      {fifty_one, "ConstructionManager.builders: 51 over 50"},
      {R"({"builders": [{"status": "busy"}]})", "ConstructionManager.status: no state \"busy\""},
      {R"([])", "ConstructionManager.section is not an object"},
      {R"({"jobs": {}})", "ConstructionManager.jobs: not a list"},
      {R"({"builders": 3})", "ConstructionManager.builders: not a list"},
      {R"({"jobs": [{"hoardings": 1}]})", "ConstructionManager.hoardings: not a list"},
      {R"({"jobs": [{"building": 1.5, "construction_done": true}]})", "ConstructionManager.building: not an integer"},
      {R"({"jobs": [{"construction_done": "x"}, {"building": "y"}]})",
       "ConstructionManager.construction_done: not a float"},
      {R"({"jobs": [{"work_points": [{"dir": [1]}, {"x": {}}]}]})", "ConstructionManager.work_points[].x: not an integer"},
  };
  // The manager and the error string are reused from case to case without a reset, so each load
  // has to replace the message of the one before.
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Load(text.c_str()));
    EXPECT_EQ(error, message);
  }
  // Jobs read before the problem stay; constructions and the roster count are
  // still read, but no roster entry is filled after an error.
  EXPECT_FALSE(Load(R"({"jobs": [{"building": 4}, {"building": "x"}, {"building": 6}],
                       "constructions": 2, "builders": [{"staff": 9}]})"));
  // The entry whose building is a string counts too, as the second job, while building 6 after it
  // is not taken in.
  ASSERT_EQ(cm()->jobs.size(), 2u);
  EXPECT_EQ(cm()->constructions, 2);
  EXPECT_EQ(cm()->count, 1u);
  EXPECT_NE(cm()->builders[0].staff, 9);
}

TEST_F(ConstructionSaveTest, ReadsJobsAndRoster) {
  const std::int32_t square = testsupport::AddJobBuilding(*world, testsupport::kSquare, 30, 30).id;
  // The values come in mixed forms on purpose: a float as the hex of its bits (3f800000 is 1.0f)
  // and as a plain number, flags as 257, true and 1, and a status once by name and once by number.
  const std::string text = R"({"constructions": 1, "jobs": [{"building": )" + std::to_string(square) + R"(,
      "builders": -3, "construction_done": "f32:3f800000", "demolition_progress": 0.25,
      "under_construction": 257, "started": true,
      "work_points": [{"x": 1, "y": 2, "dir": 3}, {"x": 4}, {"y": 5}]}],
    "builders": [{"staff": 7, "status": "unavailable", "location": 3, "building": 8, "manual": 1},
                 {"staff": 9, "status": 0}]})";
  ASSERT_TRUE(Load(text.c_str())) << error;
  ASSERT_EQ(cm()->jobs.size(), 1u);
  const construction::Job& job = *cm()->jobs[0];
  EXPECT_EQ(job.builders, 0);  // a negative count would look fully staffed
  EXPECT_EQ(job.construction_done, 1.0f);
  EXPECT_EQ(job.demolition_progress, 0.25f);
  EXPECT_TRUE(job.under_construction);
  EXPECT_TRUE(job.started);
  EXPECT_TRUE(job.has_footprint);
  EXPECT_EQ(job.work_points[0].dir, 3);
  EXPECT_EQ(job.work_points[1].x, 4u);
  EXPECT_EQ(job.work_points[2].y, 5u);
  // Ten slots exist and the text fills three. The rest must read as empty, with -1 for a slot that
  // nobody holds.
  for (int i = 3; i < 10; ++i) {
    EXPECT_EQ(job.work_points[i].x, 0u);
    EXPECT_EQ(job.work_points[i].dir, 0);
    EXPECT_EQ(job.work_point_owners[i], -1);
  }
  ASSERT_EQ(cm()->count, 2u);
  EXPECT_EQ(cm()->builders[0].status, construction::kUnavailable);
  EXPECT_EQ(cm()->builders[0].location, 3u);
  EXPECT_TRUE(cm()->builders[0].manual);
  EXPECT_EQ(cm()->builders[1].staff, 9);
}

TEST_F(ConstructionSaveTest, AJobWithoutAFootprintLosesItsWorkPoints) {
  const std::int32_t kiosk = testsupport::AddJobBuilding(*world, testsupport::kKiosk, 20, 20).id;
  const std::string text = R"({"jobs": [{"building": )" + std::to_string(kiosk) +
                           R"(, "work_points": [{"x": 1, "y": 2, "dir": 3}]}]})";
  ASSERT_TRUE(Load(text.c_str())) << error;
  // The load still succeeds: points for a building without a footprint are dropped silently, where
  // the square in the test above keeps them.
  EXPECT_EQ(cm()->jobs[0]->work_points[0].x, 0u);
  EXPECT_EQ(cm()->jobs[0]->work_points[0].dir, 0);
}

TEST_F(ConstructionSaveTest, TheLaterJobWithFencesIsRemembered) {
  // Job 6 replaces the fences of job 3, while jobs 5 and 7 have none and leave the remembered ones
  // alone.
  ASSERT_TRUE(Load(R"({"jobs": [
      {"building": 3, "hoardings": [{"dir": 1, "x": 2, "y": 3, "extra": 4}]},
      {"building": 5},
      {"building": 6, "hoardings": [{"dir": 1}, {"dir": 2}, {"dir": 3}, {"dir": 4}, {"dir": 5}]},
      {"building": 7}]})"))
      << error;
  const construction::LoadedFences& f = rt::LastLoadedFences();
  EXPECT_EQ(f.building, 6);
  EXPECT_EQ(f.count, 5);
  EXPECT_EQ(f.hoardings[0].dir, 1);
  EXPECT_EQ(f.hoardings[3].dir, 4);
  // Reloading without fences forgets them, also after an error.
  EXPECT_FALSE(Load(R"({"jobs": 1})"));
  // The load fails at the job list itself, so the old fences must be forgotten before that list is
  // read.
  EXPECT_EQ(rt::LastLoadedFences().building, -1);
  EXPECT_EQ(rt::LastLoadedFences().count, 0);
}

TEST_F(ConstructionSaveTest, ARosterAboveFiftyIsUnusable) {
  std::string text = R"({"builders": [)";
  for (int i = 0; i < 60; ++i) text += std::string(i ? "," : "") + "{}";
  text += "]}";
  EXPECT_FALSE(Load(text.c_str()));
  EXPECT_EQ(cm()->count, 60u);
  // The count stays at 60 after the failed load, above the 50 entries the roster takes, so adding,
  // sharing out and removing must each leave it untouched.
  rt::AddBuilder(cm(), 1);
  rt::ReallocateBuilders(cm());
  rt::RemoveBuilder(cm(), 0);
  EXPECT_EQ(cm()->count, 60u);
}

}  // namespace
}  // namespace vux::jobs_test
