// The playlist-mode checks of the GUI's control drivers on the live demo
// resort: the settings' mode as the music panel's radio group writes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/call_counter.h"
#include "command_fixture.h"
#include "gui/control_values.h"
#include "gui/drivers.h"
#include "testsupport/log_capture.h"

namespace vux::game::testing {
namespace {

using vux::testsupport::LogCapture;

class GuiPlaylistModeTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_TRUE(gui::RegisterGuiControls());
    ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  }
  // The radio group's write: the game variable the control is bound to.
  static void Choose(int mode) { gui::GetControlHooks().set_game_variable("PLAYLIST_MODE", &mode); }
  static int Failures(const std::vector<std::string>& lines) {
    int failures = 0;
    for (const std::string& line : lines) failures += line.find("FAILED") != std::string::npos ? 1 : 0;
    return failures;
  }
};

TEST_F(GuiPlaylistModeTest, EachCheckPassesOnlyForTheModeTheRadioGroupWrote) {
  ASSERT_NE(gui::GetControlHooks().set_game_variable, nullptr);
  for (const int mode : {0, 1}) {
    Choose(mode);
    ASSERT_EQ(gui::GetControlHooks().get_playlist_mode(), mode);
    const std::string right = mode == 1 ? "GuiControlsListOn" : "GuiControlsListOff";
    const std::string wrong = mode == 1 ? "GuiControlsListOff" : "GuiControlsListOn";
    EXPECT_EQ(Failures(Drive(right, 3)), 0) << right;
    // Two repetitions: each failure is the counter's line and the driver's own.
    const std::vector<std::string> lines = Drive(wrong, 2);
    EXPECT_EQ(Failures(lines), 4) << wrong;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "autotest: FAILED " + wrong + " real radio group writes playlist mode"),
              lines.end());
  }
}

}  // namespace
}  // namespace vux::game::testing
