// The map modes' click drivers on the live demo resort, as a hidden script
// plays them: enter, focus, aim, a real click, check; the aim without cash
// and its repayment; the wheel; the scenery pick; the dozer, the follow and
// the camera's photo check.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/call_counter.h"
#include "gui_mode_click_fixture.h"
#include "gui/drivers.h"
#include "gui/manager.h"
#include "gui/modes.h"
#include "platform/input.h"
#include "testsupport/log_capture.h"

namespace vux::game::testing {
namespace {

using vux::testsupport::LogCapture;

TEST_F(GuiModeClickTest, AnAimedClickInTheBuildingModeBuildsAndTheCheckAgrees) {
  ASSERT_NO_FATAL_FAILURE(EnterBuildingMode());
  const std::size_t before = Buildings();
  Clean("GuiModesPlaceClickAim", 5);
  Click();
  Frames(2);  // the placement command is applied on the next update
  Clean("GuiModesPlaceClickCheck", 5);
  EXPECT_EQ(Buildings(), before + 1);
  EXPECT_EQ(gui_->CurrentMode(), ui::kModeDefault);
  // The aim is used up.
  EXPECT_EQ(Drive("GuiModesPlaceClickCheck", 5)[0], "autotest: FAILED GuiModesPlaceClickCheck without a matching Aim");
}

TEST_F(GuiModeClickTest, TheAimWithoutCashIsRepaidByItsCheckANewerAimOrTheScriptsEnd) {
  ASSERT_NO_FATAL_FAILURE(EnterBuildingMode());
  const float cash = Cash();
  ASSERT_GT(cash, 0.0f);
  const std::size_t before = Buildings();
  Clean("GuiModesPlaceClickAim", 25);
  EXPECT_EQ(Cash(), 0.0f);
  // A check of another variant is refused and keeps the aim.
  EXPECT_EQ(Drive("GuiModesPlaceClickCheck", 15)[0], "autotest: FAILED GuiModesPlaceClickCheck without a matching Aim");
  EXPECT_EQ(Cash(), 0.0f);
  Click();
  Frames(2);
  Clean("GuiModesPlaceClickCheck", 25);
  EXPECT_EQ(Cash(), cash);
  EXPECT_EQ(Buildings(), before) << "nothing is bought without cash";
  // A newer aim, and the end of the script, give the cash back too.
  ASSERT_NO_FATAL_FAILURE(EnterBuildingMode());
  Clean("GuiModesPlaceClickAim", 25);
  Clean("GuiModesPlaceClickAim", 45);
  EXPECT_EQ(Cash(), cash);
  Clean("GuiModesPlaceClickAim", 25);
  gui::EndModeDriverAims();
  EXPECT_EQ(Cash(), cash);
}

TEST_F(GuiModeClickTest, RefusedShapesLogTheirFailureLines) {
  EXPECT_EQ(Drive("GuiModesPlaceLiveWheel", 1)[0], "autotest: FAILED GuiModesPlaceLiveWheel invalid mode/input");
  EXPECT_EQ(Drive("GuiModesPlaceClickFocus", 5)[0],
            "autotest: FAILED GuiModesPlaceClickFocus needs gameplay and the mode entered");
  EXPECT_EQ(Drive("GuiModesPlaceSceneryPicked", 0)[0],
            "autotest: FAILED GuiModesPlaceSceneryPicked needs the scenery mode after Pick");
  ASSERT_NO_FATAL_FAILURE(EnterBuildingMode());
  for (const int count : {50, -1, 4})
    EXPECT_EQ(Drive("GuiModesPlaceClickAim", count)[0],
              "autotest: FAILED GuiModesPlaceClickAim needs gameplay, the mode entered and zoom scale 1")
        << count;
  EXPECT_EQ(Drive("GuiModesPlaceSceneryPick", 1)[0],
            "autotest: FAILED GuiModesPlaceSceneryPick needs the scenery mode and a step");
}

TEST_F(GuiModeClickTest, TheWheelTurnsThePreviewOneDirectionEitherWay) {
  ASSERT_NO_FATAL_FAILURE(EnterBuildingMode());
  const auto& mode = dynamic_cast<const ui::GuiModePlaceBuilding&>(*gui_->ModeObject());
  const int start = mode.Direction();
  Clean("GuiModesPlaceLiveWheel", 1);
  Clean("GuiModesPlaceLiveWheel", 3);  // zero turns back
  EXPECT_EQ(mode.Direction(), start);
  Clean("GuiModesPlaceLiveWheel", 2);
  EXPECT_EQ(Drive("GuiModesPlaceLiveWheel", 4)[0], "autotest: FAILED GuiModesPlaceLiveWheel invalid mode/input");
}

TEST_F(GuiModeClickTest, TheSceneryPickTakesAnotherSpriteAndAnEmptyCatalogIsAFailureNotAFault) {
  Clean("GuiModesPlaceClickEnter", ui::kModeScenery);
  Frames(1);
  ASSERT_EQ(gui_->CurrentMode(), ui::kModeScenery);
  Clean("GuiModesPlaceSceneryPick", 1);
  Frames(1);
  Clean("GuiModesPlaceSceneryPicked", 0);
  // No scenery definitions at all: nothing to step through.
  std::vector<tables::SceneryDef> none;
  std::swap(none, GetContext().world->world_params->scenery);
  const std::vector<std::string> lines = Drive("GuiModesPlaceSceneryPick", 3);
  std::swap(none, GetContext().world->world_params->scenery);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("autotest: FAILED counter-check GuiModesPlaceSceneryPick #", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(": no scenery with another sprite"), std::string::npos) << lines[0];
}

TEST_F(GuiModeClickTest, TheDozerRemovesTheGrassTheAimAddedAndEarnsForIt) {
  Clean("GuiModeSwitch", ui::kModeDozer);
  Frames(1);
  ASSERT_EQ(gui_->CurrentMode(), ui::kModeDozer);
  Clean("GuiModeClickFocus", 0);
  Frames(2);
  Clean("GuiModeClickAim", 100);
  Click();
  Frames(2);
  Clean("GuiModeClickCheck", 100);
  EXPECT_EQ(Drive("GuiModeClickCheck", 100)[0], "autotest: FAILED GuiModeClickCheck without a matching Aim");
  EXPECT_EQ(Drive("GuiModeClickAim", 40)[0],
            "autotest: FAILED GuiModeClickAim needs gameplay, the mode entered and zoom scale 1");
}

TEST_F(GuiModeClickTest, TheFollowCheckWantsTheGuestDroppedAndTheCameraCheckNeedsNoAim) {
  ASSERT_EQ(gui_->CurrentMode(), ui::kModeDefault);
  Clean("GuiModeClickAim", 42);
  EXPECT_GE(gui_->FollowedObject(), 0);
  std::vector<std::string> kept = Drive("GuiModeClickCheck", 42);
  ASSERT_FALSE(kept.empty());
  EXPECT_NE(kept[0].find("arg=42 failed: followed object dropped gui mode 4"), std::string::npos) << kept[0];
  Clean("GuiModeClickAim", 42);
  gui_->SetFollowedObject(-1);  // as Escape or a right click on the map drops it
  Clean("GuiModeClickCheck", 42);
  // No photo was asked for: the camera check fails on that alone.
  const std::vector<std::string> lines = Drive("GuiModeClickCheck", 20);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("arg=20 failed: photo flag gui mode 4"), std::string::npos) << lines[0];
  gui_->RequestPhoto();
  Clean("GuiModeClickCheck", 20);
  gui_->CancelPhotoRequest();
}

}  // namespace
}  // namespace vux::game::testing
