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
#include "gui/gui_layouts.h"
#include "gui/manager.h"
#include "gui/modes.h"
#include "gui/music_player.h"
#include "gui/ticker_list.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/game_services.h"
#include "host/settings_store.h"
#include "live_game_fixture.h"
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

}  // namespace
