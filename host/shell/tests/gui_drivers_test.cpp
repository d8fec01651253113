// The GUI's call drivers on the live demo resort, run as a script runs them
// ("call-drive <counter> <count>"): what each submitted, and that the GUI is
// put back as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/call_counter.h"
#include "command_fixture.h"
#include "gui/control_values.h"
#include "gui/drivers.h"
#include "gui/manager.h"
#include "testsupport/log_capture.h"

namespace vux::game::testing {
namespace {

using vux::testsupport::LogCapture;

class GuiDriversTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_TRUE(gui::RegisterGuiActionDrivers());
    ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  }
  // The lines of one "call-drive".
  std::vector<std::string> Drive(const std::string& counter, int count) {
    LogCapture capture;
    EXPECT_TRUE(test::ExecuteCallCounterCommand("call-drive", {counter, std::to_string(count)}));
    return capture.lines();
  }
  // Records what the drivers submit instead of queueing it.
  struct Submitted {
    explicit Submitted() : saved(gui::GetControlHooks()) {
      Commands().clear();
      gui::ControlHooks hooks = saved;
      hooks.submit_command = [](const command::Command& c) { Commands().push_back(c); };
      gui::SetControlHooks(hooks);
    }
    ~Submitted() { gui::SetControlHooks(saved); }
    static std::vector<command::Command>& Commands() {
      static std::vector<command::Command> commands;
      return commands;
    }
    gui::ControlHooks saved;
  };
};

TEST_F(GuiDriversTest, OpenBuildingOpensAClosedBuildingOneFrameLater) {
  object::Building& hotel = *BuildingOf("HOTEL");
  const int id = static_cast<int>(hotel.id);
  EXPECT_EQ(Drive("GuiActionCloseBuilding", id).back(), "autotest: call-drive GuiActionCloseBuilding " +
                                                            std::to_string(id) + " calls-delta=0");
  Frames(2);
  ASSERT_TRUE(hotel.user_closed);
  Drive("GuiActionOpenBuilding", id);
  EXPECT_TRUE(hotel.user_closed) << "applied in the same frame";
  Frames(2);
  EXPECT_FALSE(hotel.user_closed);
}

TEST_F(GuiDriversTest, HireNewStaffTakesTheCountAsTheClassAndRestoresTheContext) {
  ui::GuiManager& gui = *gui_;
  object::Base* before = FindOfType(object::kGuest);
  gui.SetVariableProvider(before);
  gui.SetContext(11, 4);
  gui.SetContext(12, 77);
  Submitted submitted;
  Drive("GuiActionHireNewStaff", 3);
  ASSERT_EQ(Submitted::Commands().size(), 1u);
  EXPECT_EQ(Submitted::Commands()[0], command::Command{command::HireStaff{"Rep"}});
  for (const int outside : {6, -1}) Drive("GuiActionHireNewStaff", outside);
  EXPECT_EQ(Submitted::Commands().size(), 1u) << "classes outside 0-5 hire no one";
  EXPECT_EQ(gui.Context(11), 4);
  EXPECT_EQ(gui.Context(12), 77);
  EXPECT_EQ(gui.VariableProvider(), before);
}

TEST_F(GuiDriversTest, ExitDialogResumeClosesEveryDialogAndResumes) {
  ui::GuiManager& gui = *gui_;
  gui.ShowDialog("PauseBox", nullptr, false);
  const object::Building& hotel = *BuildingOf("HOTEL");
  Submitted submitted;
  Drive("GuiActionExitDialogResume", static_cast<int>(hotel.id));
  Frames(1);
  EXPECT_EQ(gui.GetDialogCount(), 0);
  ASSERT_EQ(Submitted::Commands().size(), 1u);
  EXPECT_EQ(Submitted::Commands()[0], command::Command{command::ResumeGame{}});
  Drive("GuiActionClosePause", static_cast<int>(hotel.id));
  ASSERT_EQ(Submitted::Commands().size(), 2u);
  EXPECT_EQ(Submitted::Commands()[1], command::Command{command::SetPaused{false}});
}

TEST_F(GuiDriversTest, ConfirmSellCountsItselfAndMissingObjectsAreRefused) {
  const object::Building& hotel = *BuildingOf("HOTEL");
  EXPECT_EQ(Drive("GuiActionConfirmSell", static_cast<int>(hotel.id)).back(),
            "autotest: call-drive GuiActionConfirmSell " + std::to_string(hotel.id) + " calls-delta=1");
  const std::vector<std::string> lines = Drive("GuiActionConfirmSell", 4000000);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "autotest: FAILED GuiActionConfirmSell needs gameplay and an object id");
  EXPECT_EQ(Drive("GuiActionCallRepair", 4000000)[0],
            "autotest: FAILED GuiAction command driver needs gameplay and an object id");
  game_api::SetNextState(kMainMenu);
  Frames(2);
  ASSERT_EQ(GetContext().world, nullptr);
  EXPECT_EQ(Drive("GuiActionHireNewStaff", 3)[0],
            "autotest: FAILED GuiAction command driver needs gameplay and an object id");
}

}  // namespace
}  // namespace vux::game::testing
