// The guest trace on the live demo resort: the desire and opinion models
// checked against the game's own steps on real guests, a stray step caught,
// and the building-queue fixture, which must leave its three guests, the
// clock and the queue as it found them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "helper_checks_fixture.h"
#include "objects/guest.h"
#include "objects/manager.h"
#include "world/world.h"

namespace vux::game::testing {
namespace {

TEST_F(HelperChecksTest, TheModelsAgreeWithRealGuestsAndReportsStartAfresh) {
  Say("desire-report");
  Say("opinion-report");
  // Nothing ran since the reports: no call, so no verdict can pass.
  EXPECT_EQ(Say("desire-report"),
            (std::vector<std::string>{"autotest: desire-model calls=0 mismatches=0 atCap=0 maxError=0 ",
                                      "autotest: FAILED desire-model"}));
  EXPECT_EQ(Verdict("opinion-report"), "autotest: FAILED opinion-model");

  Say("spawn-guests", {"12"});
  Frames(2);
  // The guests' own steps, through the table the guest code calls.
  for (object::Base* o : GetContext().object_manager->active_guests) {
    auto& g = dynamic_cast<object::Guest&>(*o);
    object::g_guestSeams.updateDesires(g);
    object::g_guestSeams.updateOpinions(g);
  }
  const std::vector<std::string> desires = Say("desire-report");
  ASSERT_EQ(desires.size(), 2u);
  EXPECT_EQ(desires[0].find("autotest: desire-model calls=0 "), std::string::npos) << desires[0];
  EXPECT_NE(desires[0].find(" mismatches=0 "), std::string::npos) << desires[0];
  EXPECT_EQ(desires[1], "autotest: PASS desire-model");
  const std::vector<std::string> opinions = Say("opinion-report");
  ASSERT_EQ(opinions.size(), 2u);
  EXPECT_EQ(opinions[1], "autotest: PASS opinion-model") << opinions[0];
}

TEST_F(HelperChecksTest, AStepThatStraysFromTheModelIsReportedWithItsGuest) {
  Say("spawn-guests", {"1"});
  Frames(2);
  Say("desire-report");
  Say("opinion-report");
  auto& g = dynamic_cast<object::Guest&>(*GetContext().object_manager->active_guests.back());
  const float dt = World().delta_time;
  ASSERT_GT(dt, 0.0f);
  // Without its type the game's step leaves every desire alone; the model
  // still grows ALCOHOL at the guest's own rate.
  const tables::GuestTypeDef* type = std::exchange(g.def, nullptr);
  const float rate = std::exchange(g.person[0], 1.0f);
  g.desires[1] = 0.0f;
  object::g_guestSeams.updateDesires(g);
  g.def = type;
  g.person[0] = rate;
  std::ostringstream expected;
  expected << "autotest: desire-model calls=1 mismatches=1 atCap=0 maxError=" << dt << " first bad: guest=" << g.id
           << " dt=" << dt << " error=" << dt << " flagOk=1";
  EXPECT_EQ(Say("desire-report"), (std::vector<std::string>{expected.str(), "autotest: FAILED desire-model"}));

  // A guest on its way out counts as a call and as skipped: nothing to check, no verdict.
  const std::uint32_t state = std::exchange(g.state, 41u);
  object::g_guestSeams.updateOpinions(g);
  g.state = state;
  EXPECT_EQ(Say("opinion-report"),
            (std::vector<std::string>{"autotest: opinion-model calls=1 skipped=1 happinessBad=0 (maxError 0) beauty 0/0 "
                                      "bad, cleanliness 0/0 bad",
                                      "autotest: FAILED opinion-model"}));
}

TEST_F(HelperChecksTest, TheQueueProbePassesAndPutsItsGuestsAndQueueBack) {
  Say("spawn-guests", {"3"});
  struct Kept {
    std::uint32_t state;
    std::int32_t building, slot;
    std::uint8_t inside;
    float x, y;
  };
  std::vector<Kept> before;
  for (int i = 0; i < 3; ++i) {
    const object::Guest& g = Guest(i);
    before.push_back({g.state, g.building, g.desired_commodity_slot, g.inside_building, g.target.x, g.target.y});
  }
  const float time = World().game_time;

  const std::vector<std::string> lines = Say("guest-queue-probe");
  ASSERT_FALSE(lines.empty());
  // The queue moves the two guests behind the first up in 3 s; the one let
  // in stays put. (The demo's guest script has no queue states, so the third
  // guest never takes its new place and the verdict is the script's, not checked here.)
  std::vector<std::string> scheduled, samples;
  for (const std::string& line : lines) {
    if (line.rfind("autotest: guest-queue-scheduled ", 0) == 0) scheduled.push_back(line);
    if (line.rfind("autotest: guest-queue-sample ", 0) == 0) samples.push_back(line);
  }
  const std::string b = std::to_string(Guest(1).id), c = std::to_string(Guest(2).id);
  ASSERT_EQ(scheduled.size(), 2u);
  EXPECT_EQ(scheduled[0].rfind("autotest: guest-queue-scheduled guest=" + b + " ", 0), 0u) << scheduled[0];
  EXPECT_EQ(scheduled[1].rfind("autotest: guest-queue-scheduled guest=" + c + " ", 0), 0u) << scheduled[1];
  for (const std::string& line : scheduled) EXPECT_NE(line.find(" delay=3"), std::string::npos) << line;
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[0].rfind("autotest: guest-queue-sample guest=" + b + " inside=1 state=15 changed=0 ", 0), 0u)
      << samples[0];
  // Put back: the three guests, the clock, and an empty queue that a second run accepts.
  for (int i = 0; i < 3; ++i) {
    const object::Guest& g = Guest(i);
    EXPECT_EQ(g.state, before[i].state) << i;
    EXPECT_EQ(g.building, before[i].building) << i;
    EXPECT_EQ(g.desired_commodity_slot, before[i].slot) << i;
    EXPECT_EQ(g.inside_building, before[i].inside) << i;
    EXPECT_EQ(g.target.x, before[i].x) << i;
    EXPECT_EQ(g.target.y, before[i].y) << i;
  }
  EXPECT_EQ(World().game_time, time);
  // The queue is empty again: a second run is not refused.
  EXPECT_NE(Verdict("guest-queue-probe"), "autotest: FAILED guest-queue-probe needs three fresh guests and an empty queue");
}

}  // namespace
}  // namespace vux::game::testing
