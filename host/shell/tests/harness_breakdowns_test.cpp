// The harness's breakdown commands on the live demo resort: a fixture of
// spawned buildings in rows of ten, armed and judged by the wear report, and
// a fixture building demolished under the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "automation/families.h"
#include "automation/game_links.h"
#include "automation/world_state.h"
#include "command_fixture.h"
#include "host/harness_steps.h"
#include "objects/object_queries.h"
#include "testsupport/log_capture.h"

namespace vux::game::testing {
namespace {

using vux::testsupport::LogCapture;

class HarnessBreakdownsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    host::InstallHarnessSteps();
    ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
    // A kind that wears: the first with a failure percent.
    for (const tables::BuildingDef& def : GetContext().world->world_params->buildings) {
      if (def.failure_percent > 0 && def.build_cost > 0) {
        key_ = def.key;
        break;
      }
    }
    ASSERT_FALSE(key_.empty()) << "the demo has no building that wears";
    // Rolled on the first update after arming (armed 100 hours back).
    for (tables::BuildingDef& def : GetContext().world->world_params->buildings)
      if (def.key == key_) def.failure_average_time = 50.0f;
  }
  void TearDown() override {
    test::ResetBreakdowns();
    test::SetGameLinks({});
    CommandTest::TearDown();
  }
  std::string One(const std::string& name, const std::vector<std::string>& args = {}) {
    LogCapture capture;
    EXPECT_TRUE(test::ExecuteFamilyCommand(name, args)) << name;
    const std::vector<std::string> lines = capture.lines();
    EXPECT_EQ(lines.size(), 1u) << name;
    return lines.empty() ? std::string() : lines.back();
  }
  static bool Has(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }
  std::vector<object::Building*> OfKey() {
    std::vector<object::Building*> out;
    for (object::Base* o : GetContext().object_manager->active_buildings) {
      auto* b = dynamic_cast<object::Building*>(o);
      if (b != nullptr && b->def != nullptr && b->def->key == key_) out.push_back(b);
    }
    return out;
  }
  // The buildings of the key that are not in `before`, in list order.
  std::vector<object::Building*> Since(const std::vector<object::Building*>& before) {
    std::vector<object::Building*> out;
    for (object::Building* b : OfKey())
      if (std::find(before.begin(), before.end(), b) == before.end()) out.push_back(b);
    // Ids count up: creation order.
    std::sort(out.begin(), out.end(), [](const object::Building* a, const object::Building* b) { return a->id < b->id; });
    return out;
  }
  std::string key_;
};

TEST_F(HarnessBreakdownsTest, CreatePlacesRowsOfTenAndAHeldFixtureNeverAdvances) {
  const std::vector<object::Building*> before = OfKey();
  const std::string made = One("fail-create", {key_, "10", "10", "25", "0"});
  EXPECT_EQ(made.rfind("autotest: fail-create " + key_ + " x25 age=0 chance=", 0), 0u) << made;
  const std::vector<object::Building*> spawned = Since(before);
  ASSERT_EQ(spawned.size(), 25u);
  // Rows of 10, 10 and 5 from the given tile, in creation order: each stands
  // where a building spawned on its own tile stands.
  for (const std::size_t i : {0u, 9u, 10u, 19u, 20u, 24u}) {
    const object::Building* alone =
        test::SpawnBuilding(key_, 10 + static_cast<int>(i % 10), 10 + static_cast<int>(i / 10), 0);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->position[0], spawned[i]->position[0]) << i;
    EXPECT_EQ(alone->position[1], spawned[i]->position[1]) << i;
  }
  EXPECT_EQ(One("fail-allowed", {"0"}), "autotest: fail-allowed 0");
  EXPECT_EQ(One("fail-arm").rfind("autotest: fail-arm hours=", 0), 0u);
  Frames(60);
  const std::string report = One("fail-report");
  EXPECT_EQ(report.rfind("autotest: PASS fail-report  n=25 eligible=25 allowed=0 states=[25 0 0 0] advanced=0 ", 0),
            0u)
      << report;
  EXPECT_TRUE(Has(report, " badInvariant=0")) << report;
}

TEST_F(HarnessBreakdownsTest, AllowedWearAdvancesWithinTheChanceAndSetBrokenBreaksTheFixtureOnly) {
  // Old buildings: the chance is held at 90%, so the window is narrow.
  EXPECT_TRUE(Has(One("fail-create", {key_, "40", "40", "20", "100000"}), " x20 age=100000 chance=0.90 "));
  EXPECT_EQ(One("fail-allowed", {"7"}), "autotest: fail-allowed 7");
  EXPECT_EQ(One("fail-arm").rfind("autotest: fail-arm hours=", 0), 0u);
  Frames(60);
  const std::string report = One("fail-report", {"worn"});
  EXPECT_EQ(report.rfind("autotest: PASS fail-report worn n=20 eligible=20 allowed=1 ", 0), 0u) << report;
  EXPECT_TRUE(Has(report, " expected=18.0+-1.3 ")) << report;
  double stamped = -1.0;
  ASSERT_TRUE(test::ReadBreakdownProbe("fail-stamped", stamped));
  EXPECT_GE(stamped, 0.0);
  // Broken outright: every fixture building in state 3 with a repair call.
  const std::size_t others = OfKey().size();
  EXPECT_EQ(One("fail-setbroken", {"fixture"}), "autotest: fail-setbroken on 20 buildings");
  const std::string state = One("fail-state", {"after"});
  EXPECT_TRUE(Has(state, "autotest: fail-state after n=20 s0=0 s1=0 s2=0 s3=20 ")) << state;
  EXPECT_TRUE(Has(state, " bad=0")) << state;
  EXPECT_EQ(OfKey().size(), others);
}

// Broken outright as a building breaks down in play: closed and marked
// was-broken besides the repair call and the fault, so the report's
// invariant holds for the fixture it broke.
TEST_F(HarnessBreakdownsTest, SetBrokenClosesAndMarksTheBuildingsSoTheReportPasses) {
  EXPECT_TRUE(Has(One("fail-create", {"FASTFOOD", "20", "20", "2", "0"}), "autotest: fail-create FASTFOOD x2 age=0 "));
  EXPECT_EQ(One("fail-setbroken"), "autotest: fail-setbroken on 2 buildings");
  EXPECT_TRUE(Has(One("fail-state"), " n=2 s0=0 s1=0 s2=0 s3=2 closed=2 bad=0"));
  const std::string report = One("fail-report");
  EXPECT_EQ(report.rfind("autotest: PASS fail-report  n=2 eligible=2 ", 0), 0u) << report;
  EXPECT_TRUE(Has(report, " states=[0 0 0 2] advanced=0 ")) << report;
  EXPECT_TRUE(Has(report, " badInvariant=0")) << report;
}

TEST_F(HarnessBreakdownsTest, ADemolishedFixtureBuildingFailsTheReportAndIsSkippedElsewhere) {
  const std::vector<object::Building*> before = OfKey();
  EXPECT_TRUE(Has(One("fail-create", {key_, "50", "50", "3", "0"}), " x3 "));
  EXPECT_EQ(One("fail-allowed", {"0"}), "autotest: fail-allowed 0");
  const std::vector<object::Building*> fixture = Since(before);
  ASSERT_EQ(fixture.size(), 3u);
  const unsigned gone = fixture.back()->id;
  // Gone as at the end of a demolition (or replaced by a load).
  ASSERT_TRUE(GetContext().object_manager->DeleteObject(gone));
  Frames(2);
  ASSERT_EQ(object::object_manager::ObjectById(GetContext().object_manager, gone), nullptr);
  // The report counts the gone one; every other command runs over the two left.
  EXPECT_EQ(One("fail-arm", {"3"}).rfind("autotest: fail-arm hours=", 0), 0u);
  const std::string report = One("fail-report");
  EXPECT_EQ(report.rfind("autotest: FAILED fail-report  n=3 eligible=2 allowed=0 states=[2 0 0 0] advanced=0 ", 0), 0u)
      << report;
  EXPECT_TRUE(Has(report, " badInvariant=1")) << report;
  EXPECT_EQ(One("fail-lightning", {"2"}), "autotest: fail-lightning x2 on 3 buildings");
  EXPECT_EQ(One("fail-lightning", {"-1"}), "autotest: fail-lightning x-1 on 3 buildings");
  EXPECT_TRUE(Has(One("fail-state"), " n=3 s0=0 s1=0 s2=2 s3=0 "));
  EXPECT_EQ(One("fail-setbroken"), "autotest: fail-setbroken on 2 buildings");
  EXPECT_TRUE(Has(One("fail-state"), " n=3 s0=0 s1=0 s2=0 s3=2 "));
  LogCapture capture;
  EXPECT_TRUE(test::ExecuteFamilyCommand("fail-hold", {}));
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_EQ(fixture[0]->repair_state, 0);
}

TEST_F(HarnessBreakdownsTest, NumbersAreWholeTokensAndOtherShapesAreNotTheFamilys) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {key_, "1x", "10", "2", "0"}, {key_, "10", "10", "2", ""}, {key_, "10", "10", "99999999999", "0"}})
    EXPECT_EQ(One("fail-create", args), "autotest: FAILED fail-create: wrong arguments");
  EXPECT_EQ(One("fail-allowed", {"yes"}), "autotest: FAILED fail-allowed: wrong arguments");
  EXPECT_EQ(One("fail-arm", {"1e3"}), "autotest: FAILED fail-arm: wrong arguments");
  EXPECT_EQ(One("fail-lightning-all", {"+1"}), "autotest: FAILED fail-lightning-all: wrong arguments");
  EXPECT_EQ(One("fail-report"),
            "autotest: PASS fail-report  n=0 eligible=0 allowed=1 states=[0 0 0 0] advanced=0 expected=0.0+-0.0 "
            "stamped=0 inspection=0 badInvariant=0");
  // A far tile ends the spawning at once: no line of the family's own.
  LogCapture capture;
  EXPECT_TRUE(test::ExecuteFamilyCommand("fail-create", {key_, "2147483647", "0", "2", "0"}));
  for (const std::string& line : capture.lines()) EXPECT_EQ(line.find("autotest: fail-create"), std::string::npos);
  for (const auto& [name, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"fail-create", {key_, "1", "1", "1"}}, {"fail-allowed", {}}, {"fail-nothing", {}}})
    EXPECT_FALSE(test::ExecuteFamilyCommand(name, args)) << name;
}

}  // namespace
}  // namespace vux::game::testing
