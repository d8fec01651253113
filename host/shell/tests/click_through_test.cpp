// The demo resort played through its own GUI: the game created on the
// imported demo installation, every click a mouse event injected into the
// platform's input (the path a real click takes: input backend, the game's
// input, the GUI manager's mouse routing, the widget, the action table),
// frames of a fixed 40 ms. From the intro to the main menu, the scenario
// screen, the loading screen and the demo island; there from the bar's build
// button to the build panel, a thumbnail, the building mode and a click on
// free land, which the command loop turns into a building.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/pack_path.h"
#include "content/world_params.h"
#include "convert_testsupport/fixture_demo_resort.h"
#include "demo_game_fixture.h"
#include "game/context.h"
#include "gui/containers.h"
#include "gui/control_values.h"
#include "gui/controls.h"
#include "gui/image_list.h"
#include "gui/manager.h"
#include "gui/modes.h"
#include "gui/placement.h"
#include "gui/value_controls.h"
#include "host/command_loop.h"
#include "host/game_api.h"
#include "host/game.h"
#include "objects/building.h"
#include "objects/object_queries.h"
#include "objects/staff.h"
#include "platform/input.h"
#include "render/map_view.h"
#include "world/map.h"
#include "world/path_tiles.h"
#include "world/world.h"

namespace {

using namespace vux::game;
using vux::game::testing::kSettle;
namespace ts = vux::testsupport;
namespace ui = vux::ui;

class ClickThroughTest : public vux::game::testing::DemoGameTest {
 protected:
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
  // The panel's thumbnails come from the scenario's catalog, one list of
  // them on each of the three tabs, the first tab's shown.
  const auto lists = TabbedLists();
  ASSERT_EQ(lists.size(), 3u);
  std::size_t thumbnails = 0, shown = 0;
  for (const auto& [tab, list] : lists) {
    thumbnails += list->thumbnails.size();
    shown += list->IsVisible() ? 1 : 0;
  }
  EXPECT_GT(thumbnails, 0u);
  EXPECT_EQ(shown, 1u);

  ClickButton("PlaceBuilding");
  EXPECT_FALSE(gui_->IsDialogOpen("BuildPanel"));
  EXPECT_TRUE(gui_->IsDialogOpen("CancelBuildMode"));
  EXPECT_EQ(gui_->CurrentMode(), ui::kModeBuilding);
  // The cancel button leaves it.
  ClickButton("ExitBuildMode");
  EXPECT_FALSE(gui_->IsDialogOpen("CancelBuildMode"));
  EXPECT_EQ(gui_->CurrentMode(), ui::kModeDefault);
}

// Build button, a thumbnail, the place button, a click on free land: the
// command the building mode submits is applied at the next tick, and the
// snack bar stands on the island, paid for.
TEST_F(ClickThroughTest, ABuildingIsPlacedByClicksFromTheBuildPanel) {
  ASSERT_NO_FATAL_FAILURE(ClickIntoTheResort());
  vux::world::World& world = *GetContext().world;
  ASSERT_NE(GetContext().map_view, nullptr);
  const int snack_bar = DefIndex("FASTFOOD");
  ASSERT_GE(snack_bar, 0);
  const vux::tables::BuildingDef& def = world.world_params->buildings[static_cast<std::size_t>(snack_bar)];
  ASSERT_GT(def.build_cost, 0);
  const int before = world.CountBuildings(snack_bar);
  const float cash = world.player->cash;
  ASSERT_GT(cash, static_cast<float>(def.build_cost));

  ClickButton("BuildList");
  ASSERT_TRUE(gui_->IsDialogOpen("BuildPanel"));
  ClickThumbnail(snack_bar);
  EXPECT_EQ(gui_->Context(0), snack_bar);
  ClickButton("PlaceBuilding");
  ASSERT_EQ(gui_->CurrentMode(), ui::kModeBuilding);

  // The point is taken on a view at rest: the scenario's opening glide
  // runs out first.
  ASSERT_NO_FATAL_FAILURE(AwaitOpeningGlide());
  int x = 0, y = 0;
  ASSERT_TRUE(FreeLandPoint(def, x, y));
  const std::uint32_t applied = GetCommandLoopStats().applied;
  ClickAt(x, y);
  EXPECT_EQ(GetCommandLoopStats().applied, applied + 1);
  EXPECT_EQ(world.CountBuildings(snack_bar), before + 1);
  EXPECT_EQ(world.player->cash, cash - static_cast<float>(def.build_cost));
  // The tile taken for the pointer is the one the map view draws under it.
  vux::map::Tile cursor;
  float point[3] = {};
  ASSERT_TRUE(vux::gui::GetGuiModeServices().screen_to_tile(x, y, cursor, point));
  const vux::map::WorldPoint centre = GetContext().map_grid->TileToWorldCenter(cursor.column, cursor.row);
  const float at[3] = {centre.x, centre.y, 0.0f};
  std::int32_t drawn[2] = {0, 0};
  GetContext().map_view->WorldToScreen(at, drawn);
  EXPECT_NEAR(drawn[0], x, 40);
  EXPECT_NEAR(drawn[1], y, 40);
  // Placed without Shift: the mode is left.
  EXPECT_EQ(gui_->CurrentMode(), ui::kModeDefault);
  EXPECT_FALSE(gui_->IsDialogOpen("CancelBuildMode"));
}

// A building dialog, added to the in-game layout: closing and opening the
// hotel, the price of its third commodity, and the lifeguards' browser,
// whose hire button is the staff browser's own.
constexpr char kHotelDialog[] =
    "DialogItem Hotels(420,120,780,420,none,40,1) {\r\n"
    " Button(20,40,100,70,bar_b,TIP_A,CloseBuilding,None)\r\n"
    " Button(120,40,200,70,bar_b,TIP_A,OpenBuilding,None)\r\n"
    " NumberAdjust(20,100,100,120,1,0,COMMOD_PRICE_2,0)\r\n"
    " Button(20,160,100,190,bar_b,TIP_A,LifeguardBrowser,None)\r\n"
    "}\r\n";

TEST_F(ClickThroughTest, TheHotelsDialogClosesAndReopensItSetsAPriceAndHiresALifeguard) {
  ASSERT_NO_FATAL_FAILURE(ClickIntoTheResort());
  // The dialog goes first into the pack's layout, whose text after
  // "StartDebug" is not read (the "#vux-gui" header line is the file loader's).
  std::string layout = ts::ReadFile(dir_.path() / vux::pack_path::Selected() / "gui" / "in_game.gui");
  layout = kHotelDialog + layout.substr(layout.find('\n') + 1);
  gui_->LoadScriptText(layout.c_str(), static_cast<unsigned>(layout.size()));
  gui_->SetMode(ui::kModeDefault);
  Frames(kSettle);
  vux::object::Building* hotel = nullptr;
  vux::object::Building* tower = nullptr;
  for (vux::object::Base* o : GetContext().object_manager->active_buildings) {
    auto* b = dynamic_cast<vux::object::Building*>(o);
    if (b != nullptr && b->def->key == "hotel") hotel = b;
    if (b != nullptr && b->def->key == "baywatch") tower = b;
  }
  ASSERT_NE(hotel, nullptr);
  ASSERT_NE(tower, nullptr);
  // The hotel's dialog opens on the hotel, as selecting the hotel opens it
  // (the demo's building sprites have no "pick" frame for a click to hit).
  ASSERT_TRUE(gui_->ShowDialog("Hotels", hotel, false));
  Frames(kSettle);
  ASSERT_TRUE(gui_->IsDialogOpen("Hotels"));

  ClickButton("CloseBuilding");
  EXPECT_EQ(hotel->open_status, 1) << "closed";
  ClickButton("OpenBuilding");
  EXPECT_EQ(hotel->open_status, 0) << "open again";

  const float price = hotel->commodity_price[2];
  const ui::GuiNumberAdjust* adjust = nullptr;
  for (ui::GuiWidget* widget : gui_->Widgets())
    if (auto* a = dynamic_cast<const ui::GuiNumberAdjust*>(widget); a != nullptr && a->variable == "COMMOD_PRICE_2") adjust = a;
  ASSERT_NE(adjust, nullptr);
  const ui::GuiButton& up = *adjust->increment;
  ClickAt((up.Left() + up.Right()) / 2, (up.Top() + up.Bottom()) / 2);
  EXPECT_FLOAT_EQ(hotel->commodity_price[2], price + 1.0f);

  const auto lifeguards = [&] {
    int count = 0;
    for (vux::object::Base* o : GetContext().object_manager->active_others) {
      const auto* member = dynamic_cast<const vux::object::Staff*>(o);
      count += member != nullptr && o->type == vux::object::kLifeguard && member->home == static_cast<std::int32_t>(tower->id);
    }
    return count;
  };
  const int before = lifeguards();
  ClickButton("LifeguardBrowser");
  ClickButton("HireNewStaff");
  EXPECT_EQ(lifeguards(), before + 1) << "a lifeguard hired into the tower";
}

// Both kinds of scenario of the demo enter through the game's API, lay
// their path tiles from the scenario's own tilesets and draw frames, with
// no fatal error on the way (the fixture turns one into an exception).
class DemoScenarioKindTest : public vux::game::testing::DemoGameTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DemoScenarioKindTest, TheFirstScenarioIsEnteredAndDrawn) {
  const bool sandbox = GetParam();
  vux::game::game_api::SetSandboxMode(sandbox);
  ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  EXPECT_EQ(game_->sandbox_mode, sandbox);
  const vux::world::World& world = *GetContext().world;
  ASSERT_NE(world.map_view, nullptr);
  ASSERT_NE(world.path_tiles, nullptr);
  EXPECT_EQ(world.path_tiles->pavement_name, sandbox ? "pathtile_paving" : "pathtile_sand");
  // The tileset's autotile table was read: the lone tile's frame and the
  // frame of a path running north-south.
  EXPECT_EQ(world.path_tiles->masks[0], 0);
  EXPECT_EQ(world.path_tiles->masks[1 | 16], 5);
  EXPECT_NO_THROW(Frames(25));
  EXPECT_TRUE(InState(kInWorld));
  // The start-up script's buildings stand in either kind.
  EXPECT_FALSE(vux::object::object_manager::GetListByClass(world.object_manager, vux::object::kBuilding).empty());
}

INSTANTIATE_TEST_SUITE_P(CampaignAndSandbox, DemoScenarioKindTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Sandbox") : std::string("Campaign");
                         });

}  // namespace
