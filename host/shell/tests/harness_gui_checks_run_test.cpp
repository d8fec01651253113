// The harness's GUI checks in the Zandrovia program on the imported demo
// resort, hidden on SDL's dummy video driver: the canvas check, the control
// commands and probes, a click through gui-click and the dump, twice with the
// same outcome.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "harness_run_fixture.h"
#include "testsupport/temp_dir.h"

namespace vux::game::testing {
namespace {

// The lines of the log that begin with `prefix`, without their time prefix.
std::string LinesOf(const std::string& log, const std::string& prefix) {
  std::string lines;
  for (std::size_t at = log.find("] " + prefix); at != std::string::npos; at = log.find("] " + prefix, at + 1)) {
    lines += log.substr(at + 2, log.find('\n', at) - at - 2) + "\n";
  }
  return lines;
}

TEST_F(HarnessRunTest, AHiddenGuiScriptChecksCanvasControlsAndDump) {
  dir_.Write("game/s/gui.txt",
             std::string(kBoot) +
                 "await world-loaded\n"
                 "gui-canvas-check\n"
                 "expect-last mismatch 0\nexpect-last leaked 0\nexpect-last restored 1\nexpect-last live 0\n"
                 "expect-last fills 4\n"
                 "gui-state\n"
                 "gui-open BuildPanel\nwait 0 3\n"
                 "expect gui-open-dialogs 1\nexpect gui-context-0 0 1000000\n"
                 "gui-state BuildPanel\n"
                 "gui-move buildpanel BUTTON 0\n"
                 "gui-click BuildPanel Dialog 0\nwait 0 3\n"
                 "gui-dump\n"
                 "gui-close BuildPanel\nwait 0 3\n"
                 "expect gui-entries 0\n"
                 "gui-close-all\ngui-state\nquit\n");
  std::string first;
  for (int run = 0; run < 2; ++run) {
    std::filesystem::remove(dir_.path() / "game" / "zandrovia.log");
    ASSERT_EQ(Run("s/gui.txt", "VUX_HIDDEN=1"), 0) << Log();
    const std::string log = Log();
    EXPECT_EQ(LinesOf(log, "autotest: FAILED"), "") << log;
    EXPECT_NE(log.find("autotest: summary passed=8 failed=0"), std::string::npos) << log;
    EXPECT_NE(log.find("mismatch=0 leaked=0 restored=1 live=0 fills=4"), std::string::npos) << log;
    EXPECT_NE(log.find("autotest: gui-state-dialog BuildPanel entry=1 state=1 visible=1 provider=0"),
              std::string::npos);
    EXPECT_NE(log.find("autotest: gui-move buildpanel x="), std::string::npos);
    EXPECT_NE(log.find("autotest: gui-dump widgets="), std::string::npos);
    const std::string dump = vux::testsupport::ReadFile(dir_ / "game" / "gui-dump.json");
    EXPECT_TRUE(nlohmann::json::accept(dump)) << dump.substr(0, 200);
    EXPECT_EQ(dump.find('\n'), dump.size() - 1);
    // The same clicks give the same GUI state and canvas counts in both runs.
    const std::string outcome = LinesOf(log, "autotest: gui-state ") + LinesOf(log, "autotest: gui-canvas-check");
    if (run == 0) {
      first = outcome;
    } else {
      EXPECT_EQ(outcome, first);
    }
  }
}

}  // namespace
}  // namespace vux::game::testing
