#pragma once
// The map modes' click drivers on the live demo resort, as a hidden script
// plays them: the drivers installed, the island entered, the synthetic
// cursor's click and the aims ended after each test.
#include <gtest/gtest.h>

#include <string>

#include "command_fixture.h"
#include "gui/drivers.h"
#include "gui/manager.h"
#include "gui/modes.h"
#include "platform/input.h"

namespace vux::game::testing {

class GuiModeClickTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_TRUE(gui::RegisterPlaceModeDrivers());
    ASSERT_TRUE(gui::RegisterToolModeDrivers());
    ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
    ASSERT_NO_FATAL_FAILURE(AwaitOpeningGlide());
  }
  void TearDown() override {
    gui::EndModeDriverAims();
    platform::ClearSyntheticCursor();
    CommandTest::TearDown();
  }
  // A driver's run with no failure line.
  void Clean(const std::string& counter, int count) {
    for (const std::string& line : Drive(counter, count))
      EXPECT_EQ(line.find("FAILED"), std::string::npos) << counter << " " << count << ": " << line;
  }
  // A left click where the synthetic cursor stands.
  void Click() {
    Frames(1);
    platform::InjectMouseButton(false, true);
    Frames(1);
    platform::InjectMouseButton(false, false);
    Frames(kSettle);
  }
  float& Cash() { return GetContext().world->player->cash; }
  std::size_t Buildings() { return GetContext().object_manager->active_buildings.size(); }
  void EnterBuildingMode() {
    Clean("GuiModesPlaceClickEnter", ui::kModeBuilding);
    Frames(1);
    ASSERT_EQ(gui_->CurrentMode(), ui::kModeBuilding);
    Clean("GuiModesPlaceClickFocus", ui::kModeBuilding);
    Frames(2);
  }
};

}  // namespace vux::game::testing
