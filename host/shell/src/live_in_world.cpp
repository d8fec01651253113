/*
 * Builds the table of functions through which a running resort reaches its World, view, sound, GUI
 * and music. World functions act on the World passed to them; the others look up their object in
 * the context, or through Services(), at each call, so the table can be filled before those
 * objects exist. Most of the lookups turn a missing object into a no-op or a neutral value, while
 * an unreadable campaign ends in a fatal error. Two things outlast a call: the arrival host,
 * rebuilt in place for the World last asked about, and the music player that overrides the GUI
 * manager's.
 */
#include <cstdio>
#include <optional>
#include <string>

#include "audio/loop_sounds.h"
#include "audio/scripted_sound.h"
#include "audio/sound.h"
#include "base/pack_path.h"
#include "content/scenario_load.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "gui/manager.h"
#include "gui/music_player.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/game_services.h"
#include "host/settings_store.h"
#include "host/world_test_state.h"
#include "live_arrival_host.h"
#include "platform/input.h"
#include "render/cursor.h"
#include "render/map_view.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "world/ferry.h"
#include "world/weather.h"
#include "world/world.h"

namespace vux::game {
namespace {

// The World is given the cursor and input that the context holds at this moment.
world::World* CreateWorld(const char* key, bool loading) {
  Context& context = GetContext();
  return world::Create(context.cursor, context.input, key, loading);
}
void DestroyWorld(world::World* world) { world::Destroy(world); }
void UpdateWorld(world::World& world) { world::Update(world); }
void DrawWorld(world::World& world) { world::Draw(world); }
void DrawOverlays(world::World& world) { world::DrawObjectOverlays(world); }
bool Paused(world::World& world) { return world.paused; }
float TimeOfDay(world::World& world) { return world.day_time; }
// Without a ferry the result is false and arrival is left as it was, so read it only after true.
bool PopDueBoat(world::World& world, ferry::Arrival* arrival) {
  return world.ferry != nullptr && ferry::ferry_facade::PopDueBoat(world.ferry, arrival);
}
float SeaShare() {
  const ui::MapView* view = GetContext().map_view;
  return view != nullptr ? static_cast<float>(view->GetVisibleTileRange()) : 0.0f;
}
int GuestsDrawn() {
  const ui::MapView* view = GetContext().map_view;
  return view != nullptr ? view->visible_guests : 0;
}
// Writes all three outputs in either case, so none of the pointers may be null. The number falls
// back to 1 while the others fall back to 0, which keeps it usable as a divisor.
void CrowdSettings(float* max_volume, float* max_number, float* fade_time) {
  // Without a sound script there is no crowd to hear.
  const audio::ScriptedSound* sound = audio::CurrentScriptedSound();
  *max_volume = sound != nullptr ? sound->tables.crowd_max_volume : 0.0f;
  *max_number = sound != nullptr ? sound->tables.crowd_max_number : 1.0f;
  *fade_time = sound != nullptr ? sound->tables.crowd_fade_time : 0.0f;
}
// position needs room for three floats. Without sound the listener sits at the origin and the far
// distance is 0.
void Listener(float* position, float* far_distance) {
  const audio::Sound* sound = GetContext().sound;
  for (int i = 0; i < 3; ++i) position[i] = sound != nullptr ? sound->listener[i] : 0.0f;
  *far_distance = sound != nullptr ? sound->far_distance : 0.0f;
}
// A negative channel is ignored, so the -1 that the live PlayLoop returns on failure can be passed
// on without a test.
void FadeChannel(int channel, float volume, float seconds) {
  if (audio::Sound* sound = GetContext().sound; sound != nullptr && channel >= 0)
    sound->FadeChannelTo(channel, volume, seconds);
}
void PlayBird(const char* name, const float* position, float scale) {
  if (audio::LoopSounds* loops = audio::CurrentLoopSounds()) loops->PlaySpriteSound(name, position, scale, 1, -1);
}
void DrawLoadingPicture(int number) {
  // Large enough for any int: the fixed text takes 25 characters, the longest number 11
  // (-2147483648) and the terminator 1, which makes 37 of the 40 bytes.
  char path[40];
  std::snprintf(path, sizeof path, "data/screens/loading_%d.tga", number);
  game_api::DrawFullscreenTga(path);
}
// Brings the display to the saved resolution. With check_support set, a width the renderer rejects
// is replaced by 800x600 both on screen and in the stored settings; without it the saved size is
// applied untested.
void ApplyResolution(bool check_support) {
  Context& context = GetContext();
  Settings* settings = context.game != nullptr ? context.game->settings.get() : nullptr;
  if (settings == nullptr) return;
  // Only the width is tested, and a missing renderer counts as no support. A saved 1600x1200 whose
  // width is refused therefore ends as 800x600.
  if (check_support && (context.renderer == nullptr || !ui::renderer::IsModeSupported(*context.renderer, settings->res_width))) {
    game_api::ChangeResolution(800, 600);
    // The fallback goes into the settings too, so a later call without the check applies 800x600
    // and not the refused size again.
    settings->res_width = 800;
    settings->res_height = 600;
    settings_store::Save(*settings);
    return;
  }
  game_api::ChangeResolution(settings->res_width, settings->res_height);
}
void ScatterRain() { weather::runtime::RandomizeRainDrops(); }
void UnloadStaleSprites(float game_time) {
  if (ui::SpriteBank* bank = ui::GetSpriteBank()) bank->UnloadStale(game_time);
}
float GameTime(world::World& world) { return world.game_time; }
void ResetZoom() {
  if (ui::Renderer* renderer = GetContext().renderer) ui::renderer::SetZoomLevel(*renderer, 1);
}
int PlayLoop(const char* sample) { return Services().PlayLoop(sample); }
void SetChannelVolume(int channel, float volume) { Services().SetChannelVolume(channel, volume); }
void StopAllChannels() { Services().StopAllChannels(); }

// Reads the campaign of the selected pack afresh on each call, so the key follows a change of
// pack. Sandbox and campaign keep separate lists, and the game's selected_scenario is looked up in
// the one that fits the mode. Without a game it is entry 0 of the campaign list.
std::string ScenarioKey() {
  Game* game = GetContext().game;
  scenario_load::Campaign campaign;
  std::string error;
  if (!scenario_load::LoadCampaign(pack_path::Selected(), campaign, error)) {
    // The message is passed as an argument and not as the format, so a percent sign in the error
    // text does no harm.
    FatalError("%s", ("Campaign: " + error + ". Import the game data again").c_str());
  }
  const bool sandbox = game != nullptr && game->sandbox_mode;
  return SelectedScenarioKey(sandbox ? campaign.sandbox_scenarios : campaign.campaign_scenarios,
                             game != nullptr ? game->selected_scenario : 0);
}

// One World at a time lands arrivals.
ArrivalHost* ArrivalHostOf(world::World& world) {
  // A host holds its World by reference, which cannot be pointed elsewhere, so emplace destroys
  // the old host and builds a new one in the same storage. A pointer from an earlier call then
  // speaks for the newest World, and none may be used once that World is destroyed.
  static std::optional<LiveArrivalHost> host;
  host.emplace(world);
  return &*host;
}

audio::MusicPlayer* g_music_player = nullptr;

// A player set for the resort (tests set their own), else the GUI manager's.
audio::MusicPlayer* Music() { return g_music_player != nullptr ? g_music_player : audio::GetMusicPlayer(); }

// The game owns the manager, so it is fetched anew for each call and not kept.
ui::GuiManager* Gui() {
  Game* game = GetContext().game;
  return game != nullptr ? game->gui_manager.get() : nullptr;
}
void SetGuiMode(int mode) {
  if (ui::GuiManager* gui = Gui()) gui->SetMode(mode);
}
void LoadGuiScript(const char* file) { Services().GuiLoadScript(file); }
void UpdateRadarView() {
  if (ui::GuiManager* gui = Gui()) gui->UpdateRadarViewRect();
}
// The drawn cursor takes the system cursor's place.
void SetSoftwareCursor(bool enabled) {
  if (ui::SoftwareCursor* cursor = GetContext().cursor) ui::CursorSetSystemHidden(cursor, enabled ? 1 : 0);
}
void ClearInputButtons() { Services().InputClearButtonState(); }
// In the sandbox this actively hides the bar, so one left over from a campaign scenario goes away
// too.
void ShowProgressPanel() {
  ui::GuiManager* gui = Gui();
  if (gui == nullptr) return;
  Game* game = GetContext().game;
  if (game != nullptr && game->sandbox_mode) {
    gui->HideProgressBar();
  } else {
    gui->SetProgressVisibleUnlessSandbox();
  }
}
void HideProgressPanel() {
  if (ui::GuiManager* gui = Gui()) gui->HideProgressBar();
}
// Withdraws a photo that was requested but not yet taken; GuiCompose() in the live services takes
// it when it next runs.
void ClearCameraGrab() {
  if (ui::GuiManager* gui = Gui()) gui->CancelPhotoRequest();
}
// Mode 1 stands in when there are no settings to read.
int PlaylistMode() {
  Game* game = GetContext().game;
  const Settings* settings = game != nullptr ? game->settings.get() : nullptr;
  return settings != nullptr ? settings->playlist_mode : 1;
}
void MusicSetNight(int night) {
  if (audio::MusicPlayer* player = Music()) player->SetNight(night);
}
// Both buttons are switched in one go, so the sun and moon never differ in state.
void SetDayNightButtons(bool enabled) {
  ui::GuiManager* gui = Gui();
  if (gui == nullptr) return;
  for (const char* action : {"MP3_Sun", "MP3_Moon"}) {
    if (enabled) {
      gui->ResetActionButtons(action);
    } else {
      gui->DisableActionButtons(action);
    }
  }
}
// Only stores the mode in the playlist. Restarting and stopping are links of their own,
// RestartPlaylist() and StopMusic(), which act on the same playlist.
void SetPlaylistSelection(int selection) {
  if (audio::MusicPlayer* player = Music()) player->GetPlaylist().mode = selection;
}
void RestartPlaylist() {
  if (audio::MusicPlayer* player = Music()) player->GetPlaylist().RestartTimeOfDay();
}
void StopMusic() {
  if (audio::MusicPlayer* player = Music()) player->GetPlaylist().StopStream();
}

// The order matters: the blocks are unmapped while the old size still stands, and the camera is
// clamped last, so that its limits are checked with the new viewport size in place.
void ResizeView(int width, int height) {
  ui::MapView* view = GetContext().map_view;
  if (view == nullptr) return;
  view->UnmapBlocks();
  view->SetViewportSize(width, height);
  view->ClampCamera();
}

}  // namespace

// The player is not owned here. Whoever sets one must pass null before destroying it, which also
// hands the music back to the GUI manager's player.
void SetInWorldMusicPlayer(audio::MusicPlayer* player) { g_music_player = player; }

// Without a map view the view counts as land with no guests drawn.
InWorldLinks LiveInWorldLinks() {
  InWorldLinks links;
  links.create_world = CreateWorld;
  links.destroy_world = DestroyWorld;
  links.update_world = UpdateWorld;
  links.draw_world = DrawWorld;
  links.draw_overlays = DrawOverlays;
  links.paused = Paused;
  links.time_of_day = TimeOfDay;
  links.sea_share = SeaShare;
  links.guests_drawn = GuestsDrawn;
  links.crowd_settings = CrowdSettings;
  links.listener = Listener;
  links.fade_channel = FadeChannel;
  links.play_bird = PlayBird;
  links.pop_due_boat = PopDueBoat;
  links.play_loop = PlayLoop;
  links.set_channel_volume = SetChannelVolume;
  links.stop_all_channels = StopAllChannels;
  links.scenario_key = ScenarioKey;
  links.draw_loading_picture = DrawLoadingPicture;
  links.apply_resolution = ApplyResolution;
  links.scatter_rain = ScatterRain;
  links.unload_stale_sprites = UnloadStaleSprites;
  links.game_time = GameTime;
  links.reset_zoom = ResetZoom;
  links.arrival_host = ArrivalHostOf;
  links.set_gui_mode = SetGuiMode;
  links.load_gui_script = LoadGuiScript;
  links.update_radar_view = UpdateRadarView;
  links.set_software_cursor = SetSoftwareCursor;
  links.clear_input_buttons = ClearInputButtons;
  links.show_progress_panel = ShowProgressPanel;
  links.hide_progress_panel = HideProgressPanel;
  links.playlist_mode = PlaylistMode;
  links.music_set_night = MusicSetNight;
  links.set_day_night_buttons = SetDayNightButtons;
  links.set_playlist_selection = SetPlaylistSelection;
  links.restart_playlist = RestartPlaylist;
  links.stop_music = StopMusic;
  links.clear_camera_grab = ClearCameraGrab;
  // Goes straight to the GUI's function, with no wrapper in this file to test for a missing
  // object.
  links.drop_gui_message = gui::DropGuiMessage;
  links.resize_view = ResizeView;
  return links;
}

}  // namespace vux::game
