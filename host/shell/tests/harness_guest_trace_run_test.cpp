// The guest trace in a headless run of the demo resort: installed by the
// harness at start-up, it checks every guest tick of the run and every guest
// a weather change reaches, and its reports give the same lines twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "harness_run_fixture.h"

namespace vux::game::testing {
namespace {

std::vector<std::string> HarnessLines(const std::string& log) {
  std::vector<std::string> lines;
  for (std::size_t at = log.find("autotest: "); at != std::string::npos; at = log.find("autotest: ", at + 1)) {
    const std::string line = log.substr(at, log.find('\n', at) - at);
    if (line.find(" ms") == std::string::npos && line.find("ms=") == std::string::npos) lines.push_back(line);
  }
  return lines;
}

TEST_F(HarnessRunTest, TheGuestTraceChecksARunAndItsWeatherChange) {
  dir_.Write("game/s/trace.txt", std::string(kBoot) +
                                     "await world-loaded\ndesire-report\nweather-insert 3 0.5\nstep 3000\n"
                                     "desire-report\nopinion-report\nquit\n");
  std::vector<std::string> first;
  for (int run = 0; run < 2; ++run) {
    std::filesystem::remove(dir_ / "game" / "zandrovia.log");
    Headless("s/trace.txt");
    const std::string log = Log();
    const std::vector<std::string> lines = HarnessLines(log);
    // Before any guest has ticked the model has nothing to pass on.
    const auto report = std::find(lines.begin(), lines.end(), "autotest: FAILED desire-model");
    ASSERT_NE(report, lines.end()) << log;
    EXPECT_EQ(*(report - 1), "autotest: desire-model calls=0 mismatches=0 atCap=0 maxError=0 ");
    EXPECT_TRUE(Logged("autotest: PASS weather-modifiers")) << log;
    EXPECT_NE(log.find(" mismatches=0 modifiers: [9]=0.5 max-softdrinks-delta="), std::string::npos) << log;
    EXPECT_TRUE(Logged("autotest: PASS desire-model")) << log;
    EXPECT_TRUE(Logged("autotest: PASS opinion-model")) << log;
    EXPECT_EQ(log.find("helper mismatch"), std::string::npos);
    if (run == 0) first = lines;
    else EXPECT_EQ(lines, first);
  }
}

}  // namespace
}  // namespace vux::game::testing
