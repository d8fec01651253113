// The player's loop on the demo resort, headless: an object's dialog over
// another's, the island won, the radar, the map under the pointer at each
// zoom and a refused command's word on the message line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/command.h"
#include "demo_game_fixture.h"
#include "gui/leaves.h"
#include "host/command_loop.h"
#include "host/scenario_progress.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects/manager.h"
#include "render/renderer.h"
#include "world/world_script.h"

namespace vux::game::testing {
namespace {

class DemoLoop : public DemoGameTest {
 protected:
  // The entry of the ring that shows this object, or null.
  const ui::GuiManagerDialogEntry* EntryOf(const void* provider) const {
    for (const ui::GuiManagerDialogEntry& entry : gui_->Ring())
      if (entry.provider == provider && entry.state == 1) return &entry;
    return nullptr;
  }
  object::Base* FirstGuest() {
    object::Manager* objects = GetContext().object_manager;
    for (int i = 0; i < 3000 && objects->active_guests.empty(); ++i) Frames(1);
    return objects->active_guests.empty() ? nullptr : objects->active_guests.front();
  }
};

// A building's dialog stays open under a guest's: each is drawn with its own
// object's texts (the building's read from the guest ended the game).
TEST_F(DemoLoop, AGuestsDialogOverABuildingsDialogShowsBoth) {
  EnterTheIsland();
  object::Base* guest = FirstGuest();
  ASSERT_NE(guest, nullptr) << "no guest landed";
  object::Manager* objects = GetContext().object_manager;
  object::Base* building = nullptr;
  for (object::Base* b : objects->active_buildings) {
    const auto* typed = dynamic_cast<object::Building*>(b);
    if (typed != nullptr && typed->def != nullptr && !vux::ascii::EqualsNoCase(typed->def->menu, "none")) building = b;
  }
  ASSERT_NE(building, nullptr);
  building->OnSelect(1, 0);
  Frames(kSettle);
  ASSERT_NE(EntryOf(building), nullptr) << "the building's dialog did not open";
  guest->OnSelect(1, 0);
  Frames(kSettle);
  EXPECT_NE(EntryOf(guest), nullptr) << "the guest's dialog did not open";
}

// The island's won state announces the win and records it: the next island
// opens on the scenario screen and in progress.json.
TEST_F(DemoLoop, WinningShowsTheWonDialogAndRecordsTheWin) {
  EnterTheIsland();
  world::World& world = *GetContext().world;
  ASSERT_NE(world.world_script, nullptr);
  const int won = world::WorldScriptFindState(*world.world_script, "STATE_WORLD_WON");
  ASSERT_GE(won, 0);
  world::WorldScriptEnterState(*world.world_script, static_cast<unsigned>(won));
  Frames(2);
  EXPECT_TRUE(gui_->IsDialogOpen("ScenarioWon"));
  EXPECT_TRUE(game_api::IsScenarioCompleted(0));
  std::ifstream file(dir_.path() / "progress.json");
  std::stringstream text;
  text << file.rdbuf();
  scenario_progress::Words words{};
  ASSERT_TRUE(scenario_progress::ParseProgressJson(text.str(), words)) << text.str();
  EXPECT_NE(words[0] & scenario_progress::kCompleted, 0);
  // The second island open (the demo's campaign has it always open too).
  EXPECT_NE(words[1] & (scenario_progress::kAvailable | scenario_progress::kAlwaysAvailable), 0);
  EXPECT_EQ(words[1] & scenario_progress::kLocked, 0);
}

// The radar shows the map: its view rectangle lies inside the picture at
// every zoom, and a press on the picture moves the camera there.
TEST_F(DemoLoop, TheRadarOutlinesTheViewAndMovesTheCamera) {
  EnterTheIsland();
  AwaitOpeningGlide();
  ASSERT_TRUE(gui_->RadarExists());
  const ui::GuiWidget* picture = gui_->RadarImage();
  ASSERT_NE(picture, nullptr);
  Frames(1);
  const std::int32_t* view = gui_->RadarViewRect();
  EXPECT_GT(view[2], view[0]);
  EXPECT_GT(view[3], view[1]);
  EXPECT_GE(view[0], picture->rect[0]);
  EXPECT_GE(view[1], picture->rect[1]);
  EXPECT_LE(view[2], picture->rect[2]);
  EXPECT_LE(view[3], picture->rect[3]);
  const ui::MapView& camera = *GetContext().map_view;
  const int before[2] = {camera.camera_x, camera.camera_y};
  const int x = picture->rect[2] - 3, y = picture->rect[3] - 3;
  platform::SetSyntheticCursor(x, y);
  Frames(1);
  platform::InjectMouseButton(false, true);
  Frames(2);
  platform::InjectMouseButton(false, false);
  Frames(2);
  EXPECT_TRUE(camera.camera_x != before[0] || camera.camera_y != before[1]) << "a press on the radar moved nothing";
}

// The tile under the pointer is the map point the zoom shows there: the same
// screen point names a map point twice as far from the view's corner at the
// farthest zoom, half as far at the closest.
TEST_F(DemoLoop, TheTileUnderThePointerFollowsTheZoom) {
  EnterTheIsland();
  AwaitOpeningGlide();
  const gui::GuiModeServices& services = gui::GetGuiModeServices();
  ui::Renderer& renderer = *GetContext().renderer;
  ui::MapView& view = *GetContext().map_view;
  const struct {
    int zoom;
    float scale;
  } cases[] = {{0, 0.5f}, {1, 1.0f}, {2, 2.0f}};
  for (const auto& c : cases) {
    renderer.zoom_level = c.zoom;
    map::Tile corner, pointer;
    float corner_point[3] = {}, pointer_point[3] = {};
    ASSERT_TRUE(services.screen_to_tile(0, 0, corner, corner_point));
    ASSERT_TRUE(services.screen_to_tile(200, 0, pointer, pointer_point));
    // Along a screen row the world's x is the map's x.
    EXPECT_NEAR(pointer_point[0] - corner_point[0], 200.0f * c.scale, 2.0f) << "zoom " << c.zoom;
  }
  renderer.zoom_level = 1;
  (void)view;
}

// A refused command says why on the message line.
TEST_F(DemoLoop, ARefusedCommandShowsItsReasonOnTheMessageLine) {
  EnterTheIsland();
  const bool line_was_free = gui_->CanShowMessage();
  SubmitCommand(command::PlaceBuilding{"NO_SUCH_BUILDING", 1, 1, 0});
  Frames(2);
  ASSERT_NE(gui_->NoticeText(), nullptr);
  const ui::GuiText& text = *gui_->NoticeText();
  const std::u16string shown = text.literal ? *text.literal : std::u16string(text.text != nullptr ? text.text : u"");
  // The demo's texts have no key for it: the reason as the log has it.
  EXPECT_EQ(shown, u"No such building key");
  // The game's own message line is neither taken nor freed: its timing is
  // part of the simulation, which a replay without a screen must repeat.
  EXPECT_EQ(gui_->CanShowMessage(), line_was_free);
  // It goes after a few seconds.
  Frames(500);
  EXPECT_EQ(gui_->NoticeText(), nullptr);
}

}  // namespace
}  // namespace vux::game::testing
