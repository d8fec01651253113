// A hidden run with a fixed frame time plays the same frames on any machine:
// a wait's milliseconds and the click macro's waits are game time then, so
// two runs of one script reach the same ticks and log the same lines.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "harness_run_fixture.h"

namespace vux::game::testing {
namespace {

// The harness's lines without their times.
std::string Untimed(const std::string& log) {
  static const std::regex time(R"( (ms|hash-ms)=[0-9.]+| after [0-9]+ ms,)");
  std::string lines;
  for (std::size_t at = log.find("] autotest: "); at != std::string::npos; at = log.find("] autotest: ", at + 1))
    lines += std::regex_replace(log.substr(at + 2, log.find('\n', at) - at - 2), time, "") + "\n";
  return lines;
}

TEST_F(HarnessRunTest, AHiddenRunWithAFixedFrameTimeWaitsInGameTime) {
  // 0.02 s a frame: the click is 3 + 6 frames, "wait 500" 25 and "wait 50 1" 3.
  dir_.Write("game/s/steps.txt", std::string(kBoot) +
                                     "await world-loaded\ncommand-report\ngui-open BuildPanel\n"
                                     "gui-click BuildPanel Tab 1\ncommand-report\nwait 500\ncommand-report\n"
                                     "wait 50 1\ncommand-report\nworld-hash\nquit\n");
  std::vector<std::string> runs;
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(Run("s/steps.txt", "VUX_HIDDEN=1"), 0) << Log();
    const std::string lines = Untimed(Log());
    std::smatch tick;
    std::vector<int> ticks;
    for (auto it = lines.cbegin(); std::regex_search(it, lines.cend(), tick, std::regex("command-report tick=([0-9]+)"));
         it = tick.suffix().first)
      ticks.push_back(std::stoi(tick[1]));
    ASSERT_EQ(ticks.size(), 4u) << lines;
    EXPECT_EQ(ticks[1] - ticks[0], 9) << lines;
    EXPECT_EQ(ticks[2] - ticks[1], 25) << lines;
    EXPECT_EQ(ticks[3] - ticks[2], 3) << lines;
    runs.push_back(lines);
    std::filesystem::remove(dir_.path() / "game" / "zandrovia.log");
  }
  EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace
}  // namespace vux::game::testing
