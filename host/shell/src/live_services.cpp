/*
 * Connects the game with its GUI, input, sound and renderer in both directions. LiveGameServices
 * carries the game's calls to the objects the context holds at that moment, while the functions
 * installed by InstallGuiManagerHost() let the GUI manager ask back for the mouse, settings, World
 * state and radar contents. No object is cached between calls, so one that is replaced or missing
 * needs no notice here: a missing one makes the call a no-op or gives a neutral answer. The GUI
 * host has to be installed before the GUI manager relies on those callbacks.
 */
#include "live_services.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "audio/loop_sounds.h"
#include "audio/sound.h"
#include "base/pack_path.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "gui/gui_layouts.h"
#include "gui/list_box.h"
#include "gui/manager.h"
#include "host/command_loop.h"
#include "host/game_api.h"
#include "host/pending_load.h"
#include "host/save_load.h"
#include "gui/modes.h"
#include "host/game.h"
#include "host/pending_load.h"
#include "host/save_panel.h"
#include "host/settings_store.h"
#include "content/world_params.h"
#include "objects/building.h"
#include "objects/class_cast.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "render/map_view.h"
#include "platform/input.h"
#include "render/cursor.h"
#include "render/day_night.h"
#include "render/renderer.h"
#include "render/text_table.h"
#include "world/weather.h"
#include "world/world.h"
#include "gui_compose.h"

namespace vux::game {
namespace {

// Input codes of the main-menu chord.
constexpr int kChordHeldFirst = 17;
// This one has to be newly pressed, while the codes on either side have to be held.
constexpr int kChordPressed = 63;
constexpr int kChordHeldSecond = 29;
// Sound play mode of a looping sample.
constexpr unsigned char kLoop = 2;

ui::Input* CurrentInput() { return GetContext().input; }
audio::Sound* CurrentSoundObject() { return GetContext().sound; }
// Two steps can fail here: there may be no game, or a game that has no GUI manager yet. Callers
// must test the result for null.
ui::GuiManager* CurrentGui() {
  Game* game = GetContext().game;
  return game != nullptr ? game->gui_manager.get() : nullptr;
}
Settings* CurrentSettings() {
  Game* game = GetContext().game;
  return game != nullptr ? game->settings.get() : nullptr;
}

// ---- The GUI manager's host ---------------------------------------------------

void ReadMouse(ui::MouseState& mouse) {
  // Without an input object mouse keeps what the caller had in it, so the last known state stays
  // in force.
  const ui::Input* input = CurrentInput();
  if (input == nullptr) return;
  mouse.x = input->mouse_x;
  mouse.y = input->mouse_y;
  mouse.wheel = input->wheel;
  mouse.left = input->left_button;
  mouse.right = input->right_button;
}

void StoreDialogPosition(int x, int y, int dialog_id) {
  if (Settings* settings = CurrentSettings()) settings_store::StoreDialogPosition(*settings, x, y, dialog_id);
}

// x and y carry a position only when the result is true; without settings they are not touched.
bool FindDialogPosition(int dialog_id, int& x, int& y) {
  Settings* settings = CurrentSettings();
  return settings != nullptr && settings_store::FindDialogPosition(*settings, dialog_id, &x, &y);
}

void ClearDialogPositions() {
  if (Settings* settings = CurrentSettings()) settings_store::ClearDialogPositions(*settings);
}

// The next render loads the current state's layout again (and opens the
// video options, from where a resolution change comes).
void RequestGuiReload() {
  if (Game* game = GetContext().game) game->video_options_request = true;
}

// Only the low eight bits of flags reach the sound object: 258 would arrive as 2, the looping
// mode.
void PlayGuiSample(const char* name, int flags, float scale) {
  if (audio::Sound* sound = CurrentSoundObject(); sound != nullptr && name != nullptr)
    sound->Play(name, static_cast<unsigned char>(flags), scale);
}

bool WorldPaused() {
  const world::World* world = GetContext().world;
  return world != nullptr && world->paused;
}

// Falls back to 1 and not 0, so anything scaled by it keeps its normal pace in the menus, where no
// World runs.
float WorldSpeed() {
  const world::World* world = GetContext().world;
  return world != nullptr ? world->speed : 1.0f;
}

bool Sandbox() {
  const Game* game = GetContext().game;
  return game != nullptr && game->sandbox_mode;
}

// A null name or a missing manager gives null, just as an unknown list box has to be expected to,
// so callers need a single test.
ui::GuiListBoxData* FindListBox(const char* name) {
  ui::GuiManager* gui = CurrentGui();
  return gui != nullptr && name != nullptr ? gui->FindListBox(name) : nullptr;
}

// ---- The radar ----------------------------------------------------------------

bool RadarMapOfView(ui::RadarMap& map) {
  const ui::MapView* view = GetContext().map_view;
  // The view alone is not enough, a World must be running too. On false the map is left as it was.
  if (view == nullptr || GetContext().world == nullptr) return false;
  map.width = view->map_width;
  map.height = view->map_height;
  map.camera_x = view->camera_x;
  map.camera_y = view->camera_y;
  return true;
}

// One dot of the radar: the object's kind, class and world position.
ui::RadarObject RadarDot(const object::Base& o, std::int32_t kind) {
  ui::RadarObject r;
  r.kind = kind;
  r.type = o.type;
  r.x = o.position[0];
  r.y = o.position[1];
  return r;
}

// Adds to out without clearing it, so several lists can be gathered one after another. Null
// entries are skipped.
void AppendRadarDots(const std::vector<object::Base*>& list, std::int32_t kind, std::vector<ui::RadarObject>& out) {
  for (const object::Base* o : list)
    if (o != nullptr) out.push_back(RadarDot(*o, kind));
}

// Collects the dots in a fixed order: buildings, then other objects, then guests. A reader that
// draws them in turn paints guests over buildings.
void RadarObjectsOfWorld(std::vector<ui::RadarObject>& out) {
  // Cleared before the tests below, so that without a World the radar gets an empty list and not
  // the dots of an earlier call.
  out.clear();
  const object::Manager* objects = GetContext().object_manager;
  if (objects == nullptr || GetContext().world == nullptr) return;
  for (object::Base* o : objects->active_buildings) {
    const auto* building = object::ClassCast<object::Building>(o);
    // The footprint comes from the definition, so a building without one cannot be shown and is
    // left out.
    if (building == nullptr || building->def == nullptr) continue;
    ui::RadarObject r = RadarDot(*o, ui::RadarObject::kBuilding);
    // The sides are those of the definition, not turned. A building of 3 by 2 with rotation 1 is
    // still handed over as 3 by 2, and direction alone tells of the turn.
    r.size_x = building->def->width;
    r.size_y = building->def->height;
    r.direction = building->rotation;
    out.push_back(r);
  }
  AppendRadarDots(objects->active_others, ui::RadarObject::kOther, out);
  AppendRadarDots(objects->active_guests, ui::RadarObject::kGuest, out);
}

void RadarSetCamera(int x, int y) {
  if (ui::MapView* view = GetContext().map_view) view->SetCameraPos(x, y);
}

}  // namespace

GameServices& LiveServices() {
  // Built on the first call and the same object from then on. It has no fields, so it does not
  // matter how early that call comes.
  static LiveGameServices services;
  return services;
}

// Fills a fresh host completely before installing it, so the GUI manager never sees a half-filled
// one. The callbacks capture nothing and look into the context when they are called, which lets
// this run before a game or World exists.
void InstallGuiManagerHost() {
  ui::GuiManagerHost host;
  host.read_mouse = ReadMouse;
  host.change_resolution = game_api::ChangeResolution;
  host.store_dialog_position = StoreDialogPosition;
  host.find_dialog_position = FindDialogPosition;
  host.clear_dialog_positions = ClearDialogPositions;
  host.request_gui_reload = RequestGuiReload;
  host.play_sample = PlayGuiSample;
  host.world_paused = WorldPaused;
  host.world_speed = WorldSpeed;
  host.sandbox = Sandbox;
  host.current_scenario = [] { return GetContext().game != nullptr ? GetContext().game->selected_scenario : 0; };
  host.scenario_completed = [](std::int32_t index) { return game_api::IsScenarioCompleted(index); };
  host.scenario_always_available = [](std::int32_t index) { return game_api::IsScenarioAlwaysAvailable(index); };
  host.make_mode = gui::MakeGuiMode;
  host.world_exists = [] { return GetContext().world != nullptr; };
  // A dialog that closes leaves its object hovered, not selected.
  host.reduce_selection_to_hover = [](void* provider) {
    // A cast from void* adjusts nothing, so the provider must have been stored as an object::Base
    // pointer. A pointer to another class in the hierarchy could end up at the wrong address.
    if (provider != nullptr) static_cast<object::Base*>(provider)->ReduceSelectionToHover();
  };
  host.radar_map = RadarMapOfView;
  host.radar_objects = RadarObjectsOfWorld;
  host.set_camera = RadarSetCamera;
  ui::SetGuiManagerHost(host);
}

// A missing game counts as nothing loaded.
bool LiveGameServices::LoadPending(Game* game) { return game != nullptr && ui::LoadPendingFor(*game); }
bool LiveGameServices::StagePendingSlot(Game* game) {
  // Here true means that nothing stands in the way: there is no game, no slot is pending (-1), or
  // the slot was staged. Only a failed staging gives false, unlike LoadPending(), where a missing
  // game does.
  return game == nullptr || game->pending_load_slot == -1 ||
         ui::save_panel::StageSlotLoad(*game, game->pending_load_slot);
}
void LiveGameServices::LoadPendingSave(Game* game) { ui::save_panel::LoadPendingSave(game); }
void LiveGameServices::UpdateLoadInfoBox(Game* game) { ui::save_panel::UpdateLoadInfoBox(game); }

void LiveGameServices::GuiUpdate(float delta) {
  if (ui::GuiManager* gui = CurrentGui()) gui->Update(delta);
}

void LiveGameServices::GuiDrawSurfaces() {
  if (ui::GuiManager* gui = CurrentGui()) gui->DrawSurfaces();
}

void LiveGameServices::GuiCompose() {
  ui::GuiManager* gui = CurrentGui();
  ui::Renderer* renderer = GetContext().renderer;
  if (gui == nullptr || renderer == nullptr) return;
  // Taken before ComposeGui() runs, so the photo is captured ahead of this call's GUI and cursor.
  gui->CapturePhotoIfRequested();
  ComposeCursor cursor;
  cursor.cursor = GetContext().cursor;
  // Without input the cursor keeps the position a fresh ComposeCursor starts with.
  if (const ui::Input* input = CurrentInput()) {
    cursor.x = input->mouse_x;
    cursor.y = input->mouse_y;
  }
  const Settings* settings = CurrentSettings();
  // Missing settings count as the system cursor being in use.
  cursor.system_cursor = settings == nullptr || settings->system_cursor != 0;
  ComposeGui(*gui, *renderer, cursor);
}

void LiveGameServices::GuiLoadScript(const char* file) {
  if (ui::GuiManager* gui = CurrentGui()) gui->LoadScript(file);
}

void LiveGameServices::GuiOpenVideoOptions() {
  if (ui::GuiManager* gui = CurrentGui()) gui->OpenVideoOptions();
}

void LiveGameServices::GuiSetModeNone() {
  if (ui::GuiManager* gui = CurrentGui()) gui->SetMode(ui::kModeNone);
}

// A null name opens nothing, so a state without a dialog can pass it on.
void LiveGameServices::GuiOpenDialog(const char* name) {
  if (ui::GuiManager* gui = CurrentGui(); gui != nullptr && name != nullptr) gui->ShowDialog(name, nullptr, false);
}

void LiveGameServices::GuiCloseAllDialogs() {
  if (ui::GuiManager* gui = CurrentGui()) gui->CloseAllDialogs();
}

int LiveGameServices::GuiSelectedRows(const char* list_box) {
  const ui::GuiListBoxData* box = FindListBox(list_box);
  return box != nullptr ? static_cast<int>(box->selection.size()) : 0;
}

// Restarts the list box's selected-row iteration, as its other readers expect.
bool LiveGameServices::GuiFirstSelectedRowIsZero(const char* list_box) {
  ui::GuiListBoxData* box = FindListBox(list_box);
  if (box == nullptr) return false;
  box->selection_cursor = 0;
  // Looks at the first entry of the selection only, not for row 0 anywhere in it: a selection of
  // 0, 3 gives true, one of 3, 0 gives false.
  return !box->selection.empty() && box->selection.front() == 0;
}

// Language 0 is used as long as there are no settings.
const char* LiveGameServices::GuiScriptFile(const char* layout) {
  const Settings* settings = CurrentSettings();
  return gui::gui_layouts::FileFor(layout, settings != nullptr ? settings->language_in_use : 0);
}

void LiveGameServices::InputClearButtonState() {
  if (ui::Input* input = CurrentInput()) ui::InputClearButtonState(*input);
}


// The full qualification is needed: the bare name would find this method and recurse.
void LiveGameServices::RunCommandTick(Game* running, bool switched) { vux::game::RunCommandTick(running, switched); }

// Goes through the command loop and does not touch the World here, so WorldSpeedLevel() need not
// show the new level right after this call.
void LiveGameServices::SubmitGameSpeed(int level) { SubmitCommand(command::SetGameSpeed{level}); }

int LiveGameServices::WorldSpeedLevel() {
  const world::World* world = GetContext().world;
  return world != nullptr ? world->speed_level : 0;
}

void LiveGameServices::InputUpdate() {
  if (ui::Input* input = CurrentInput()) ui::InputUpdate(*input);
}

// The button state has to be exactly 1. Any other value, even a nonzero one, is no click.
bool LiveGameServices::LeftClick() {
  const ui::Input* input = CurrentInput();
  return input != nullptr && input->left_button == 1;
}

// Two keys must be held at the moment the third is newly pressed, so the chord does not count for
// as long as all three stay down merely because they are held.
bool LiveGameServices::MenuChordPressed() {
  const ui::Input* input = CurrentInput();
  return input != nullptr && ui::InputKeyHeld(*input, kChordHeldFirst) && ui::InputKeyPressed(*input, kChordPressed) &&
         ui::InputKeyHeld(*input, kChordHeldSecond);
}

// Runs on the game's clock, so it needs the game as well as the cursor.
void LiveGameServices::CursorUpdate() {
  const Context& context = GetContext();
  if (context.cursor != nullptr && context.game != nullptr) ui::CursorUpdate(context.cursor, context.game->clock.delta);
}

// The two are tested apart, so the loop sounds still get their frame when there is no sound
// object.
void LiveGameServices::SoundUpdate(float delta) {
  if (audio::Sound* sound = CurrentSoundObject()) sound->Update(delta);
  if (audio::LoopSounds* loops = audio::CurrentLoopSounds()) loops->UpdateFrame(delta);
}

// Returns the channel, or -1 when there is no sound object or no sample name. SetChannelVolume()
// ignores negative channels, so the result can be handed to it untested.
int LiveGameServices::PlayLoop(const char* sample) {
  audio::Sound* sound = CurrentSoundObject();
  return sound != nullptr && sample != nullptr ? sound->Play(sample, kLoop, 0.0f) : -1;
}

void LiveGameServices::SetChannelVolume(int channel, float volume) {
  if (audio::Sound* sound = CurrentSoundObject(); sound != nullptr && channel >= 0) sound->SetChannelVolume(channel, volume);
}

void LiveGameServices::StopAllChannels() {
  if (audio::Sound* sound = CurrentSoundObject()) sound->StopAllSamples();
}

void LiveGameServices::PlayMusic(const char* track) {
  audio::Sound* sound = CurrentSoundObject();
  if (sound == nullptr || track == nullptr) return;
  // The pack's own music, mod layer first.
  const std::string path = pack_path::Resolve(pack_path::Selected(), std::string("music/") + track).string();
  sound->PlayStream(path.c_str());
}

void LiveGameServices::CloseMusic() {
  if (audio::Sound* sound = CurrentSoundObject()) sound->CloseStream();
}

// Takes the renderer's size at the time of the call, so after a change of resolution it has to be
// called again to cover the new area.
void LiveGameServices::SetViewportFull() {
  if (ui::Renderer* renderer = GetContext().renderer) {
    const std::int32_t whole[4] = {0, 0, renderer->width, renderer->height};
    ui::renderer::SetViewport(*renderer, whole);
  }
}

// Shows the finished World frame. The day and night lighting needs the caller's wish, a weather
// object and a World for its game time; if one of them is missing the frame is presented plainly.
void LiveGameServices::Present(bool day_night) {
  const Context& context = GetContext();
  ui::Renderer* renderer = context.renderer;
  if (renderer == nullptr) return;
  const weather::Weather* weather = context.weather;
  if (day_night && weather != nullptr && context.world != nullptr) {
    // Without settings the light effects are off, but the day and night presentation itself still
    // takes place.
    const Settings* settings = context.game != nullptr ? context.game->settings.get() : nullptr;
    ui::PresentDayNight(*renderer, static_cast<std::int32_t>(weather->state),
                        settings != nullptr && settings->light_effects != 0,
                        std::span<const std::uint16_t>(weather->light_tables), context.world->game_time);
  } else {
    ui::renderer::PresentWorld(*renderer);
  }
  // Comes after either way of presenting, so lost surfaces are restored with or without the
  // lighting. PresentFrame() leaves this step out.
  ui::renderer::RestoreLostSurfaces(*renderer);
}

void LiveGameServices::PresentFrame() {
  if (ui::Renderer* renderer = GetContext().renderer) ui::renderer::Present(*renderer);
}

// Changes the renderer first and tells the input afterwards, so the input's screen size follows a
// size the renderer has accepted.
void LiveGameServices::ChangeRendererResolution(int width, int height) {
  ui::Renderer* renderer = GetContext().renderer;
  // Asking for the size already in use does nothing, which avoids a needless mode change; the
  // input is then not told either.
  if (renderer == nullptr || (renderer->width == width && renderer->height == height)) return;
  if (!ui::renderer::ChangeResolution(*renderer, width, height)) {
    // The failure can come before the texts are loaded. The key itself is shown then, so the user
    // still gets a message.
    const char16_t* text = ui::text_table::Current() != nullptr ? ui::text_table::Lookup("ERROR_DIRECTX") : u"ERROR_DIRECTX";
    ShowErrorAndExit(GetContext().host_window, text);
  }
  if (ui::Input* input = CurrentInput()) ui::InputSetScreenSize(*input, width, height);
}

}  // namespace vux::game
