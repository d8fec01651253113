// The world script's value-read and command drivers and the shark and
// vehicle drivers on the running demo resort, driven by a headless script as
// the harness runs them: the drivers that put back what they change leave
// the world hash as it was (the checkpoints, but for the generator, where
// they draw); two runs give the same lines.
#include <gtest/gtest.h>

#include <string>

#include "harness_run_fixture.h"

namespace vux::game::testing {
namespace {

TEST_F(HarnessRunTest, TheScriptSharkAndVehicleDriversRunOnTheDemoResort) {
  DriverScript script{std::string(kBoot) + "await world-loaded\nstep 100\n"};
  // Sharks first: the values driver needs one.
  for (const char* count : {"1", "50"}) script.Other("objects.shark-spawn", count);
  script.text += "step 20\nworld-hash\n";
  script.Restoring("world.get-script-value.drive");
  // These draw random numbers: message delays, random values, the private
  // objects' construction.
  for (const char* driver : {"world.script-execute-command-fixture", "objects.vehicle-state-driver",
                             "objects.vehicle-route-driver", "objects.shark-get-value",
                             "objects.vehicle-presentation-live"})
    script.Drawing(driver);
  script.text += "step 50\nworld-hash\nquit\n";
  const std::string lines = RunDriverScriptTwice(script);
  // The spawn posts one placement a pass and counts nothing; the values
  // driver reads eleven values for each of six shark values a pass.
  EXPECT_NE(lines.find("autotest: call-drive objects.shark-spawn 50 calls-delta=0"), std::string::npos) << lines;
  EXPECT_NE(lines.find("autotest: call-drive objects.shark-get-value 50 calls-delta=3300"), std::string::npos) << lines;
  for (const char* driver : {"world.get-script-value.drive", "world.script-execute-command-fixture",
                             "objects.vehicle-state-driver", "objects.vehicle-route-driver"})
    for (const char* count : {"1", "50"})
      EXPECT_NE(lines.find(std::string("autotest: call-drive ") + driver + " " + count + " calls-delta=0"),
                std::string::npos)
          << driver << "\n" << lines;
}

}  // namespace
}  // namespace vux::game::testing
