// The demo resort played through its own GUI: the game created on the
// imported demo installation, every click a mouse event injected into the
// platform's input (the path a real click takes: input backend, the game's
// input, the GUI manager's mouse routing, the widget, the action table),
// frames of a fixed 40 ms. From the intro to the main menu, the scenario
// screen, the loading screen and the demo island, and there from the bar's
// build button to the build panel and the building mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/sound_bank.h"
#include "base/pack_path.h"
#include "convert_testsupport/fixture_demo_resort.h"
#include "demo_game_fixture.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/game_hooks.h"
#include "game/game_parameters.h"
#include "gui/actions.h"
#include "gui/control_values.h"
#include "gui/controls.h"
#include "gui/gui_layouts.h"
#include "gui/image_list.h"
#include "gui/manager.h"
#include "gui/modes.h"
#include "host/building_links.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/game_services.h"
#include "host/guest_links.h"
#include "host/gui_steps.h"
#include "host/sprite_links.h"
#include "host/world_steps.h"
#include "objects/object_queries.h"
#include "platform/input.h"
#include "render/sprite_bank.h"
#include "scripting/script_vocabulary.h"
#include "scripting/world_vocabulary.h"
#include "testsupport/temp_dir.h"
#include "world/map.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;
using namespace vux::game;
namespace api = vux::game::game_api;
namespace ts = vux::testsupport;
namespace ui = vux::ui;

constexpr int kSettle = 6;

class ClickThroughTest : public vux::game::testing::DemoGameTest {
 protected:
  // A left click at a screen point: the pointer rests there for a frame (a
  // button fires only from hover), goes down, and comes up a frame later.
  void ClickAt(int x, int y) {
    vux::platform::SetSyntheticCursor(x, y);
    Frames(1);
    vux::platform::InjectMouseButton(false, true);
    Frames(1);
    vux::platform::InjectMouseButton(false, false);
    Frames(kSettle);  // the press fires 0.05 s after it; dialogs open and close
  }
  // The shown button bound to an action, clicked at its middle.
  void ClickButton(const char* action) {
    const ui::GuiButton* button = ShownButton(action);
    ASSERT_NE(button, nullptr) << "no shown button for " << action;
    ClickAt((button->Left() + button->Right()) / 2, (button->Top() + button->Bottom()) / 2);
  }
  const ui::GuiButton* ShownButton(const char* action) const {
    const int entry = vux::gui::FindAction(action);
    for (ui::GuiWidget* widget : gui_->Widgets()) {
      const auto* button = dynamic_cast<const ui::GuiButton*>(widget);
      if (button != nullptr && button->left_action == entry && button->IsVisible()) return button;
    }
    return nullptr;
  }

  // From the intro, by clicks alone, into the demo island.
  void ClickIntoTheResort() {
    ClickAt(400, 300);  // the logo
    ClickAt(400, 300);  // the front screen
    ASSERT_TRUE(InState(kMainMenu));
    ASSERT_TRUE(gui_->IsDialogOpen("MainMenu"));
    ClickButton("ShowScenSel");
    ASSERT_TRUE(gui_->IsDialogOpen("ScenarioScreen"));
    ClickButton("StartNewGame");
    Frames(4);  // the loading step's pause, then the World
    ASSERT_TRUE(InState(kInWorld));
  }

};

TEST_F(ClickThroughTest, ClicksLeadFromTheMainMenuThroughTheScenarioScreenIntoTheDemoIsland) {
  ClickAt(400, 300);
  EXPECT_TRUE(gui_->IsDialogOpen("FrontScreen")) << "a click ends the logo";
  ClickAt(400, 300);
  ASSERT_TRUE(InState(kMainMenu));
  EXPECT_TRUE(gui_->IsDialogOpen("MainMenu"));

  // A click beside the button does nothing.
  const ui::GuiButton* scenarios = ShownButton("ShowScenSel");
  ASSERT_NE(scenarios, nullptr);
  ClickAt(scenarios->Right() + 20, scenarios->Bottom() + 20);
  EXPECT_TRUE(gui_->IsDialogOpen("MainMenu"));
  EXPECT_FALSE(gui_->IsDialogOpen("ScenarioScreen"));

  ClickButton("ShowScenSel");
  EXPECT_FALSE(gui_->IsDialogOpen("MainMenu"));
  ASSERT_TRUE(gui_->IsDialogOpen("ScenarioScreen"));
  EXPECT_FALSE(game_->sandbox_mode);
  EXPECT_EQ(game_->selected_scenario, 0);
  // The way back and forth again.
  ClickButton("ShowMainMenu");
  ASSERT_TRUE(gui_->IsDialogOpen("MainMenu"));
  ClickButton("ShowScenSel");
  ASSERT_TRUE(gui_->IsDialogOpen("ScenarioScreen"));

  ClickButton("StartNewGame");
  EXPECT_TRUE(gui_->IsDialogOpen("LoadingScreen1") || gui_->IsDialogOpen("LoadingScreen2") || InState(kInWorld));
  Frames(4);
  ASSERT_TRUE(InState(kInWorld));
  const vux::world::World* world = GetContext().world;
  ASSERT_NE(world, nullptr);
  ASSERT_NE(world->object_manager, nullptr);
  // The island's start-up buildings stand.
  EXPECT_EQ(vux::object::object_manager::GetListByClass(world->object_manager, vux::object::kBuilding).size(),
            ts::DemoBuildings().size());
  EXPECT_EQ(gui_->CurrentMode(), ui::kModeDefault);
}

TEST_F(ClickThroughTest, TheBuildButtonOpensThePanelWhosePlaceButtonStartsTheBuildingMode) {
  ASSERT_NO_FATAL_FAILURE(ClickIntoTheResort());
  ClickButton("BuildList");
  ASSERT_TRUE(gui_->IsDialogOpen("BuildPanel"));
  // The panel's thumbnails come from the scenario's catalog.
  std::vector<const ui::GuiImageList*> lists;
  for (ui::GuiWidget* widget : gui_->Widgets())
    if (const auto* list = dynamic_cast<const ui::GuiImageList*>(widget); list != nullptr && list->IsVisible())
      lists.push_back(list);
  ASSERT_EQ(lists.size(), 3u);
  std::size_t thumbnails = 0;
  for (const ui::GuiImageList* list : lists) thumbnails += list->thumbnails.size();
  EXPECT_GT(thumbnails, 0u);

  ClickButton("PlaceBuilding");
  EXPECT_FALSE(gui_->IsDialogOpen("BuildPanel"));
  EXPECT_TRUE(gui_->IsDialogOpen("CancelBuildMode"));
  EXPECT_EQ(gui_->CurrentMode(), ui::kModeBuilding);
  // The cancel button leaves it.
  ClickButton("ExitBuildMode");
  EXPECT_FALSE(gui_->IsDialogOpen("CancelBuildMode"));
  EXPECT_EQ(gui_->CurrentMode(), ui::kModeDefault);
}

}  // namespace
