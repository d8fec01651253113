// The scenery mode's record of its last placement, as the place check reads
// it after a real click: set to the aimed origin tile by a placement, kept by
// a click where the item does not fit.
#include <gtest/gtest.h>

#include <string>

#include "gui_mode_click_fixture.h"
#include "world/map.h"

namespace vux::game::testing {
namespace {

using GuiSceneryPlacementTest = GuiModeClickTest;

TEST_F(GuiSceneryPlacementTest, APlacementIsRecordedAndARefusedClickKeepsTheRecord) {
  Clean("GuiModesPlaceClickEnter", ui::kModeScenery);
  Frames(1);
  ASSERT_EQ(gui_->CurrentMode(), ui::kModeScenery);
  const auto* mode = dynamic_cast<const ui::GuiModePlaceScenery*>(gui_->ModeObject());
  ASSERT_NE(mode, nullptr);
  map::Tile last;
  EXPECT_FALSE(mode->LastPlacement(last)) << "nothing placed yet";
  Clean("GuiModesPlaceClickFocus", ui::kModeScenery);
  Frames(2);

  // Variant 0 places: the check wants the record at the aimed origin tile.
  const std::size_t others = GetContext().object_manager->active_others.size();
  Clean("GuiModesPlaceClickAim", ui::kModeScenery);
  Click();
  Frames(2);
  Clean("GuiModesPlaceClickCheck", ui::kModeScenery);
  ASSERT_EQ(GetContext().object_manager->active_others.size(), others + 1);
  ASSERT_TRUE(mode->LastPlacement(last));
  const map::Tile placed = last;

  // Variant 1 clicks where nothing fits: the record stays.
  Clean("GuiModesPlaceClickAim", 10 + ui::kModeScenery);
  Click();
  Frames(2);
  Clean("GuiModesPlaceClickCheck", 10 + ui::kModeScenery);
  ASSERT_TRUE(mode->LastPlacement(last));
  EXPECT_EQ(last, placed);

  // A record the check does not expect is a failure named "last placement".
  Clean("GuiModesPlaceClickAim", ui::kModeScenery);
  std::string lines;
  for (const std::string& line : Drive("GuiModesPlaceClickCheck", ui::kModeScenery)) lines += line + "\n";
  EXPECT_NE(lines.find("last placement "), std::string::npos)
      << lines;
}

}  // namespace
}  // namespace vux::game::testing
