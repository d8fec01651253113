// The World query fixture, the performer and staff drivers and the GUI's
// empty-slot check on the running demo resort, driven by a headless script
// as the harness runs them: the drivers that put back what they change leave
// the world hash as it was; two runs give the same lines.
#include <gtest/gtest.h>

#include <string>

#include "harness_run_fixture.h"

namespace vux::game::testing {
namespace {

TEST_F(HarnessRunTest, TheQueryStaffAndSlotDriversRunOnTheDemoResort) {
  DriverScript script{std::string(kBoot) + "await world-loaded\nstep 100\nworld-hash\n"};
  // The demo resort has a lifeguard, but no service staff or rep to draw.
  for (const char* driver : {"world.hour", "objects.staff-happiness-marker", "ui.trivial-slots",
                             "objects.staff-draw.lifeguard", "objects.staff-overlay"})
    script.Restoring(driver);
  // These keep what they change: the lifters' weights, staff thoughts and
  // carried sprites.
  for (const char* count : {"1", "50"}) {
    script.Other("PerformerLifecycleAttachedFixture", count);
    script.Other("objects.staff-attached-fixture", count);
  }
  script.text += "step 50\nworld-hash\nquit\n";
  const std::string lines = RunDriverScriptTwice(script);
  // The fixture's single phases count eleven hours whatever the count; every
  // marker is one call; 256 checks a unit of count.
  for (const char* count : {"1", "50"})
    EXPECT_NE(lines.find(std::string("autotest: call-drive world.hour ") + count + " calls-delta=11"),
              std::string::npos)
        << lines;
  EXPECT_NE(lines.find("autotest: call-drive objects.staff-happiness-marker 50 calls-delta=50"), std::string::npos)
      << lines;
  EXPECT_NE(lines.find("autotest: call-drive ui.trivial-slots 50 calls-delta=12800"), std::string::npos) << lines;
}

}  // namespace
}  // namespace vux::game::testing
