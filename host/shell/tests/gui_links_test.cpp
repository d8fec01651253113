// The GUI's link records filled by the running game: the actions, modes and
// ticker reach the game's GUI manager, its music player keeps the settings'
// playlist, and nothing is reached once the game is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "audio/sound_bank.h"
#include "content_testsupport/fixture_pack.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/game_hooks.h"
#include "gui/actions.h"
#include "gui/control_values.h"
#include "gui/credits.h"
#include "gui/drop_down.h"
#include "gui/gui_layouts.h"
#include "gui/manager.h"
#include "gui/modes.h"
#include "gui/music_player.h"
#include "gui/ticker_list.h"
#include "gui/variable_game_env.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/game_services.h"
#include "host/settings_store.h"
#include "host/world_test_state.h"
#include "live_game_fixture.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects_testsupport/building_work_fixtures.h"
#include "render/sprite_bank.h"
#include "testsupport/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace vux::game;
namespace api = vux::game::game_api;
namespace ui = vux::ui;

using GuiLinksTest = vux::game::testing::GuiLinkedGameTest;

TEST_F(GuiLinksTest, ActionsReachTheGamesManagerAndItsMusicPlayer) {
  const vux::gui::GuiActionHost& host = vux::gui::GetGuiActionHost();
  ASSERT_NE(host.music_command, nullptr);
  host.music_command(9);  // all tracks, whatever the time of day
  EXPECT_TRUE(gui_->Music().AllTracks());
  Services().MusicCommand(8);  // the options' playlist mode goes the same way
  EXPECT_FALSE(gui_->Music().AllTracks());
  host.set_ticker_visible(true);
  EXPECT_TRUE(gui_->Ticker().Visible());
  host.request_zoom(2);
  EXPECT_EQ(GetContext().requested_zoom, 2);
  // No World: no objects, no cash, no staff to pick.
  EXPECT_FALSE(host.world_exists());
  EXPECT_FALSE(host.object_exists(0));
  EXPECT_EQ(host.cash(), 0.0f);
  EXPECT_EQ(host.select_staff(11, 0), 0);
  EXPECT_EQ(host.select_staff(11, 6), -1);
  EXPECT_EQ(ui::GetGuiManagerHost().whole_hour(13.99f), 13u);
  EXPECT_EQ(ui::GetGuiManagerHost().quarter_minutes(10.5f), 30);
}

// The tables' context values (the object browser's row count, value 6)
// are the game's GUI manager's.
TEST_F(GuiLinksTest, TheTablesContextIsTheGamesManagers) {
  const vux::gui::ListSources& lists = vux::gui::GetListSources();
  ASSERT_NE(lists.set_context, nullptr);
  ASSERT_NE(lists.get_context, nullptr);
  lists.set_context(6, 14);
  EXPECT_EQ(gui_->Context(6), 14);
  gui_->SetContext(9, 3);
  EXPECT_EQ(lists.get_context(9), 3);
}

TEST_F(GuiLinksTest, TheMusicPlayerWritesItsPlaylistIntoTheSettings) {
  Settings& settings = *game_->settings.get();
  const std::size_t defaults = settings.tracks.size();
  ASSERT_GT(defaults, 0u);
  auto track = std::make_unique<vux::audio::PlaylistTrack>();
  track->file = "mine.mp3";
  track->directory = "music\\";
  gui_->Music().GetPlaylist().tracks.push_back(std::move(track));
  gui_->Music().RebuildList(false);
  gui_->Music().OnPanelVisibilityChanged(0);  // closing the panel saves
  ASSERT_FALSE(settings.tracks.empty());
  EXPECT_EQ(settings.tracks.back().track, "mine.mp3");
}

TEST_F(GuiLinksTest, ModesFollowTheGamesManagerAndDoNothingWithoutAWorld) {
  const vux::gui::GuiModeServices& services = vux::gui::GetGuiModeServices();
  EXPECT_EQ(services.world(), nullptr);
  vux::map::Tile tile;
  float point[3] = {};
  EXPECT_FALSE(services.screen_to_tile(10, 10, tile, point));
  gui_->SetFollowedObject(5);
  services.update_follow_camera();  // no object 5: the following ends
  EXPECT_EQ(gui_->FollowedObject(), -1);
}

TEST_F(GuiLinksTest, CreditsResetVideoAndLeavingTheResortReachTheGame) {
  const vux::gui::GuiActionHost& host = vux::gui::GetGuiActionHost();
  ASSERT_NE(host.create_credits, nullptr);
  host.create_credits();
  vux::ui::GuiCredits* roll = gui_->CreditsRoll();
  ASSERT_NE(roll, nullptr);
  host.create_credits();  // one roll at a time
  EXPECT_EQ(gui_->CreditsRoll(), roll);
  host.destroy_credits();
  EXPECT_EQ(gui_->CreditsRoll(), nullptr);
  host.destroy_credits();

  Settings& settings = *game_->settings.get();
  settings.nudge_scroll = settings.sea_effects = settings.light_effects = 0;
  settings.keyline = 1;
  host.reset_video_settings();
  EXPECT_EQ(settings.nudge_scroll + settings.sea_effects + settings.light_effects, 3);
  EXPECT_EQ(settings.keyline, 0);

  // A photo asked for just before leaving is not taken in the next resort.
  gui_->RequestPhoto();
  LiveInWorldLinks().clear_camera_grab();
  EXPECT_FALSE(gui_->PhotoRequested());
}

// The same game over a small world of buildings, staff and guests.
class GuiLinksWorldTest : public GuiLinksTest {
 protected:
  void SetUp() override {
    GuiLinksTest::SetUp();
    if (HasFatalFailure()) return;
    work_ = std::make_unique<vux::object_test::WorkWorld>();
  }
  void TearDown() override {
    work_.reset();
    GuiLinksTest::TearDown();
  }
  static std::int32_t Id(const vux::object::Base* o) { return static_cast<std::int32_t>(o->id); }
  std::unique_ptr<vux::object_test::WorkWorld> work_;
};

std::int32_t g_busy_building = -1;

TEST_F(GuiLinksWorldTest, TheHiringCheckReadsTheHomesStaffAndJobs) {
  const vux::gui::GuiActionHost& host = vux::gui::GetGuiActionHost();
  const vux::gui::GuiModeServices& modes = vux::gui::GetGuiModeServices();
  vux::object::Building* bar = work_->Open("STAFFBAR");
  vux::object::Building* toilet = work_->Open("TOILET", 900.0f, 640.0f);
  EXPECT_EQ(host.staff_max("STAFFBAR"), 2);
  EXPECT_EQ(host.staff_max("BUILDERHUT"), 50);
  EXPECT_EQ(host.staff_max("staffbar"), 2);  // keys name buildings whatever their case
  EXPECT_EQ(host.staff_max("NOSUCHKEY"), 0);
  bar->male_staff = 1;
  bar->female_staff = 1;
  EXPECT_EQ(host.building_staff(Id(bar)), 2);
  EXPECT_EQ(host.building_staff(987654), 0);
  EXPECT_EQ(host.building_staff(-1), 0);

  struct Restore {
    vux::object::ObjectServices saved = vux::object::Services();
    ~Restore() { vux::object::SetObjectServices(saved); }
  } restore;
  vux::object::ObjectServices services = restore.saved;
  services.has_job = [](std::int32_t id, bool) { return id == g_busy_building; };
  vux::object::SetObjectServices(services);
  g_busy_building = Id(toilet);
  for (const auto has_job : {host.building_has_job, modes.building_has_job}) {
    ASSERT_NE(has_job, nullptr);
    EXPECT_TRUE(has_job(Id(toilet)));
    EXPECT_FALSE(has_job(Id(bar)));
    EXPECT_FALSE(has_job(987654));
  }
  EXPECT_TRUE(modes.building_is_toilet(Id(toilet)));
  EXPECT_FALSE(modes.building_is_toilet(Id(bar)));
  EXPECT_FALSE(modes.scenery_cleanable(Id(bar)));  // not scenery
  EXPECT_FALSE(modes.scenery_repairable(-5));
}

TEST_F(GuiLinksWorldTest, TheRectangleSelectsTheGuestsInsideWhicheverCornerItStartsAt) {
  const vux::gui::GuiModeServices& modes = vux::gui::GetGuiModeServices();
  vux::object::Guest* inside = work_->AddGuest("tourist", 200.0f, 200.0f);
  vux::object::Guest* edge = work_->AddGuest("tourist", 300.0f, 250.0f);
  vux::object::Guest* outside = work_->AddGuest("tourist", 400.0f, 200.0f);
  struct Case {
    float x0, y0, x1, y1;
    int selected;
  };
  for (const Case& c : {Case{100, 100, 300, 300, 2}, Case{300, 300, 100, 100, 2}, Case{300, 100, 100, 300, 2},
                        Case{150, 150, 250, 250, 1}, Case{500, 500, 600, 600, 0}}) {
    SCOPED_TRACE(c.x0);
    EXPECT_EQ(modes.select_guests_in(c.x0, c.y0, c.x1, c.y1), c.selected);
    EXPECT_EQ(inside->select_level != 0, c.selected >= 1);
    EXPECT_EQ(edge->select_level != 0, c.selected == 2);
    EXPECT_EQ(outside->select_level, 0u);  // each rectangle starts from no selection
  }
  // Nothing under a cursor that does not point into the world.
  EXPECT_EQ(modes.first_under_cursor(10, 10, false), -1);
  EXPECT_FALSE(modes.any_under_cursor(10, 10));
  EXPECT_FALSE(modes.select_under_cursor(10, 10));
  modes.drop_all_selections();
}

vux::map::Tile g_cursor_tile;

TEST_F(GuiLinksWorldTest, AClickSelectsARaisedGuestNextToTheCursorBeforeOneOnIt) {
  vux::map::Grid& grid = *work_->grid;
  work_->World().map_grid = &grid;
  vux::gui::GuiModeServices modes = vux::gui::GetGuiModeServices();
  modes.screen_to_tile = [](int, int, vux::map::Tile& tile, float point[3]) {
    tile = g_cursor_tile;
    point[0] = point[1] = point[2] = 0.0f;
    return true;
  };
  vux::gui::SetGuiModeServices(modes);
  g_cursor_tile = {40, 40};
  const vux::map::Tile next = grid.GetNeighbour(40, 40, 0);
  const auto at = [&grid](vux::map::Tile tile) { return grid.TileToWorldPoint(tile.column, tile.row, 4); };
  const auto on = at(g_cursor_tile), beside = at(next);
  vux::object::Guest* plain = work_->AddGuest("tourist", on.x, on.y);
  vux::object::Guest* raised = work_->AddGuest("tourist", beside.x, beside.y);
  ASSERT_EQ(grid.CellAt(40, 40).object_ids.size(), 1u);
  raised->select_level = 1;
  // Every guest is drawn at the screen's corner here: the point hits both.
  EXPECT_TRUE(modes.select_under_cursor(0, 10));
  EXPECT_EQ(plain->select_level, 0u);
  EXPECT_NE(raised->select_level, 0u);

  raised->select_level = 0;
  EXPECT_TRUE(modes.select_under_cursor(0, 10));  // now the one on the cursor's tile
  EXPECT_NE(plain->select_level, 0u);

  g_cursor_tile = {300, 2};  // off the map: nobody, and nothing under the cursor
  plain->select_level = raised->select_level = 0;
  EXPECT_FALSE(modes.select_under_cursor(0, 10));
  EXPECT_EQ(plain->select_level + raised->select_level, 0u);
}

// Buttons fire a set time after their press, by the game's clock; radio
// groups and check boxes without a provider show and set game variables.
TEST_F(GuiLinksTest, ControlsReachTheGamesClockAndVariables) {
  const vux::gui::ControlHooks& hooks = vux::gui::GetControlHooks();
  ASSERT_NE(hooks.now, nullptr);
  game_->clock.seconds = 12.5f;
  EXPECT_EQ(vux::gui::ControlNow(), 12.5f);
  EXPECT_GE(vux::gui::FindAction("StartNewGame"), 0) << "the action rows are kept";
  game_->selected_scenario = 3;
  EXPECT_EQ(vux::gui::ReadIntVariable(nullptr, "GAME_SCENARIO_SELECT"), 3);
  vux::gui::WriteIntVariable(nullptr, "GAME_SCENARIO_SELECT", 0);
  EXPECT_EQ(game_->selected_scenario, 0);
  ASSERT_NE(hooks.set_music_volume, nullptr);
  hooks.set_music_volume(0.25f);
  EXPECT_EQ(game_->settings.get()->music_volume, 0.25f);
  EXPECT_EQ(hooks.get_weather_override(vux::gui::kWeatherRed), 0.0f);  // no weather: nothing
}

// The scenario screen's title, description, picture and status follow the
// game record: the scenario chosen and its campaign progress (a win marks
// the island completed), and the sandbox flag.
TEST_F(GuiLinksTest, TheScenarioScreenReadsTheGameRecordsScenarioAndProgress) {
  const auto text = vux::gui::MakeGameTextEnv();
  const auto image = vux::gui::MakeGameImageEnv();
  game_->selected_scenario = 2;
  game_->progress[1] = 4;      // always available
  game_->progress[2] = 8 | 2;  // completed
  EXPECT_EQ(text->CurrentScenario(), 2);
  EXPECT_EQ(image->CurrentScenario(), 2);
  EXPECT_TRUE(text->ScenarioCompleted(2));
  EXPECT_FALSE(text->ScenarioAlwaysAvailable(2));
  EXPECT_FALSE(text->ScenarioCompleted(1));
  EXPECT_TRUE(text->ScenarioAlwaysAvailable(1));
  EXPECT_FALSE(text->ScenarioCompleted(12)) << "past the campaign's words";
  EXPECT_FALSE(text->IsSandbox());
  game_->sandbox_mode = true;
  EXPECT_TRUE(text->IsSandbox());
  EXPECT_TRUE(image->IsSandbox());
}

}  // namespace
