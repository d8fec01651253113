// The actions that work on the interface itself: camera and zoom, hearing
// distances, radar and progress panels, ticker, music panel, dialogs, saves,
// information panels, menus and game states.
#include "actions_internal.h"
#include "game/rand.h"
#include "gui/control_values.h"
#include "gui/manager.h"
#include "objects/object.h"

namespace vux::gui {
namespace {

using ui::GuiManager;

const GuiActionHost& Host() { return GetGuiActionHost(); }

// A null hook turns the step into a no-op and the rest of the action still runs, so a host may
// fill in just some of the hooks. Any result of the hook is dropped.
template <typename F, typename... Args>
void Call(F* hook, Args... args) {
  if (hook != nullptr) hook(args...);
}

// A missing hook answers no: the game then counts as not sandbox, as having no world and as having
// no existing save slot selected.
bool Ask(bool (*hook)()) { return hook != nullptr && hook(); }

// The command hook belongs to the control hooks, not to the action host. Without it the command is
// dropped silently.
void Submit(const command::Command& command) {
  if (const auto submit = GetControlHooks().submit_command) submit(command);
}

void SetMusicVolume(float v) { Call(GetControlHooks().set_music_volume, v); }
float MusicVolume() {
  const auto get = GetControlHooks().get_music_volume;
  // With no getter the volume reads as silence, so a step up from there sets 0.1.
  return get != nullptr ? get() : 0.0f;
}

// Camera mode on or off.
void CameraMode(GuiManager& gui) {
  // The open dialog is itself the record of camera mode; no separate flag is kept here. Leaving
  // restores the default mode and the radar, and the progress panel too unless this is a sandbox
  // game.
  if (gui.IsDialogOpen("CameraControls")) {
    gui.CloseDialogByName("CameraControls");
    gui.SetMode(ui::kModeDefault);
    gui.SetRadarCreated(true);
    if (!Ask(Host().sandbox)) gui.SetProgressVisibleUnlessSandbox();
    return;
  }
  // Has to come before ShowDialog, or it would close the camera controls as well.
  gui.CloseAllDialogs();
  gui.ShowDialog("CameraControls", nullptr, false);
  gui.SetMode(ui::kModeCamera);
}

// Zooming in lowers the level by one and zooming out raises it by one, each from just two starting
// levels. The callers allow 1 and 2 for in and 0 and 1 for out, so a step lands within 0 to 2; at
// level 0 zooming in does nothing. The pair for the other direction is not read, hence the -1
// fillers.
void Zoom(int in_from, int in_to, int out_from, int out_to, bool zoom_in) {
  if (Host().zoom_level == nullptr) return;
  const int level = Host().zoom_level();
  if (zoom_in && (level == in_from || level == in_to)) Call(Host().request_zoom, level - 1);
  if (!zoom_in && (level == out_from || level == out_to)) Call(Host().request_zoom, level + 1);
}

void ChangeFarDistance(float delta) {
  // The new distance is the current one plus delta, so without the getter there is nothing to
  // start from and no change is made.
  if (Host().far_distance == nullptr) return;
  Call(Host().set_far_distance, Host().far_distance() + delta);
}

void ToggleRadarSize(GuiManager& gui) {
  if (!gui.RadarCreated()) return;
  // The new state is worked out first, so the button picture and the panel are set from the same
  // value.
  const bool expand = !gui.RadarExpanded();
  gui.SetActionButtonGraphic("ToggleRadarSize", expand ? "ui3_scanner_upbutton" : "ui3_scanner_downbutton");
  gui.SetRadarExpanded(expand);
}

void ToggleProgressSize(GuiManager& gui) {
  if (!gui.ProgressShown()) return;
  const bool expand = !gui.ProgressExpanded();
  // The pictures run opposite to the radar's: an expanded progress panel gets the down button, an
  // expanded radar the up button.
  gui.SetActionButtonGraphic("ToggleProgressSize", expand ? "ui3_progress_downbutton" : "ui3_progress_upbutton");
  gui.SetProgressExpanded(expand);
}

void ShowTicker(GuiManager& gui, const char* dialog, const char* action, const char* down, const char* up) {
  // The ticker counts as opened only if the toggle succeeded and the dialog is open afterwards.
  // The button picture and the host's ticker both follow this one flag, so they cannot disagree.
  const bool opened = gui.ToggleDialog(dialog, nullptr, false) && gui.IsDialogOpen(dialog);
  gui.SetActionButtonGraphic(action, opened ? down : up);
  Call(Host().set_ticker_visible, opened);
}

void ChangeMusicVolume(float delta) {
  float v = MusicVolume() + delta;
  // Keeps the result within 0 to 1: 0.95 plus a step of 0.1 gives 1, and 0.05 minus 0.1 gives 0.
  if (v > 1.0f) v = 1.0f;
  if (v < 0.0f) v = 0.0f;
  SetMusicVolume(v);
}

void RedrawSaveMenu(GuiManager& gui, const char* name) { gui.InvalidateDialog(name, false); }

// Reached from kSaveGame when no existing slot is selected, and from kSaveGameConfirm once the
// player has agreed to overwrite. SaveOverBox is that question, so it is closed before the
// confirmation box appears.
void SaveGameConfirm(GuiManager& gui) {
  Call(Host().write_save);
  gui.CloseDialogByName("SaveOverBox");
  gui.ShowDialog("SaveOKBox", nullptr, true);
}

void ExitLoadGame(GuiManager& gui) {
  Call(Host().clear_save_slots);
  // With a world running, just the save and load dialogs close and the game's other dialogs stay.
  // With none, everything closes and the main menu is opened, as there is no game to return to.
  if (Ask(Host().world_exists)) {
    gui.CloseDialogByName("SaveGameMenu");
    gui.CloseDialogByName("LoadGameMenu");
    gui.CloseDialogByName("SaveOKBox");
  } else {
    gui.CloseAllDialogs();
    gui.ShowDialog("MainMenu", nullptr, false);
  }
}

void OpenAlone(GuiManager& gui, const char* name) {
  gui.CloseAllDialogs();
  gui.ShowDialog(name, nullptr, false);
}

// Like the other Run functions here, returns true when the action belongs to this group, even if
// its hooks are null, and false to let the next group try it.
bool RunDialogAction(GuiAction action, std::int32_t dialog_id, GuiManager& gui) {
  switch (action) {
    case GuiAction::kExitDialog: gui.CloseDialogById(dialog_id); return true;
    case GuiAction::kExitDialogResume:
      gui.CloseDialogById(dialog_id);
      gui.CloseDialogByName("PauseBox");
      Submit(command::ResumeGame{});
      return true;
    case GuiAction::kExitDialogMessage:
      gui.CloseDialogById(dialog_id);
      Call(Host().post_world_message, 103);
      return true;
    case GuiAction::kClosePause:
      gui.CloseDialogByName("PauseBox");
      Submit(command::SetPaused{false});
      return true;
    // One action serves both kinds of game: sandbox games toggle their own panel, others the
    // objectives.
    case GuiAction::kShowGoal:
      gui.ToggleDialog(Ask(Host().sandbox) ? "SandBoxPanel" : "Objectives", nullptr, false);
      return true;
    case GuiAction::kInGameOptions: gui.ToggleInGameOptions(); return true;
    case GuiAction::kExitOptions:
      gui.CloseDialogById(dialog_id);
      Call(Host().save_settings);
      return true;
    case GuiAction::kResetVideoOptions: Call(Host().reset_video_settings); return true;
    case GuiAction::kResetAudioOptions:
      // The reset values are half volume for music and three quarters for effects, each sent
      // through its own hook.
      SetMusicVolume(0.5f);
      Call(GetControlHooks().set_effects_volume, 0.75f);
      return true;
    default: return false;
  }
}

bool RunSaveAction(GuiAction action, std::int32_t dialog_id, GuiManager& gui) {
  switch (action) {
    case GuiAction::kLoadGameMenu:
      // The slots are scanned before the menu is opened and the list is filled after it is shown.
      // Closing all dialogs has to precede ShowDialog, or the new menu would go too.
      Call(Host().scan_save_slots);
      gui.CloseAllDialogs();
      gui.ShowDialog("LoadGameMenu", nullptr, true);
      Call(Host().fill_load_list);
      return true;
    case GuiAction::kLoadGamePanel: gui.ToggleLoadGameMenu(); return true;
    case GuiAction::kSaveGamePanel: gui.ToggleSaveGameMenu(); return true;
    case GuiAction::kExitLoadGame: ExitLoadGame(gui); return true;
    case GuiAction::kLoadGame:
      Call(Host().request_load_selected);
      gui.CloseAllDialogs();
      return true;
    case GuiAction::kSaveGame:
      // Nothing is written while the question is open; the write waits for kSaveGameConfirm.
      if (Ask(Host().existing_slot_selected)) {
        gui.ShowDialog("SaveOverBox", nullptr, true);
      } else {
        SaveGameConfirm(gui);
      }
      return true;
    case GuiAction::kSaveGameConfirm: SaveGameConfirm(gui); return true;
    case GuiAction::kDeleteSaveGame: gui.ShowDialog("DeleteSaveConfirmBox", nullptr, true); return true;
    case GuiAction::kDeleteLoadGame: gui.ShowDialog("DeleteLoadConfirmBox", nullptr, true); return true;
    // The list is refilled after the deletion and the menu invalidated after the refill, so the
    // redraw shows the list without the deleted save. The load variant below keeps the same order.
    case GuiAction::kDeleteSaveGameConfirm:
      Call(Host().delete_selected_save);
      gui.CloseDialogById(dialog_id);
      Call(Host().fill_save_list);
      RedrawSaveMenu(gui, "SaveGameMenu");
      return true;
    case GuiAction::kDeleteLoadGameConfirm:
      Call(Host().delete_selected_load);
      gui.CloseDialogById(dialog_id);
      Call(Host().fill_load_list);
      RedrawSaveMenu(gui, "LoadGameMenu");
      return true;
    // A save has just been written, so the slots are scanned again before the list is filled;
    // otherwise the menu would show the state before the save.
    case GuiAction::kExitSaveOK:
      gui.CloseDialogById(dialog_id);
      Call(Host().scan_save_slots);
      Call(Host().fill_save_list);
      RedrawSaveMenu(gui, "SaveGameMenu");
      return true;
    default: return false;
  }
}

bool RunPanelAction(GuiAction action, GuiManager& gui) {
  switch (action) {
    case GuiAction::kPowerPanel: gui.ToggleDialog("PowerPanel", nullptr, false); return true;
    case GuiAction::kMoneyPanel: gui.ToggleDialog("MoneyPanel", nullptr, false); return true;
    case GuiAction::kIslandStatus: gui.ToggleDialog("IslandStatus", nullptr, false); return true;
    case GuiAction::kFerryPanel: gui.ToggleDialog("FerryPanel", nullptr, false); return true;
    // Both actions toggle the same dialog and clear the guest selection either way. The guest
    // variant then picks tab 0, but only if the toggle left the dialog open.
    case GuiAction::kObjectBrowser:
    case GuiAction::kGuestBrowser:
      Call(Host().clear_guest_selection);
      gui.ToggleDialog("ObjectBrowser", nullptr, false);
      if (action == GuiAction::kGuestBrowser && gui.IsDialogOpen("ObjectBrowser"))
        gui.SelectDialogTab("ObjectBrowser", 0);
      return true;
    default: return false;
  }
}

bool RunMenuAction(GuiAction action, std::int32_t dialog_id, GuiManager& gui) {
  switch (action) {
    // Claimed here so that an action of none counts as handled and is not passed on to the world
    // actions.
    case GuiAction::kNone: return true;
    case GuiAction::kStartNewGame: {
      // The low bit of one draw picks the loading screen, so starting a game uses up one number of
      // game::Rand. The screen is shown before the next state is requested.
      const int draw = game::Rand();
      gui.ShowDialog((draw & 1) != 0 ? "LoadingScreen1" : "LoadingScreen2", nullptr, false);
      Call(Host().set_next_state, 5);
      return true;
    }
    case GuiAction::kExitWindows: gui.ShowDialog("ExitConfirmBox", gui.VariableProvider(), true); return true;
    case GuiAction::kExitWindowsConfirm: Call(Host().request_quit, 0); return true;
    case GuiAction::kExitGame: gui.ShowDialog("ExitConfirmBox", nullptr, true); return true;
    case GuiAction::kExitGameConfirm: Call(Host().set_next_state, 1); return true;
    case GuiAction::kShowMainMenu: OpenAlone(gui, "MainMenu"); return true;
    case GuiAction::kExtrasMenu:
      OpenAlone(gui, "ExtrasScreen");
      Call(Host().destroy_credits);
      return true;
    case GuiAction::kCreditsMenu:
      OpenAlone(gui, "CreditsScreen");
      Call(Host().create_credits);
      return true;
    // The flag is set on both paths, so choosing a scenario clears a sandbox choice made earlier.
    case GuiAction::kShowScenSel:
    case GuiAction::kPlaySandBox:
      Call(Host().set_sandbox, action == GuiAction::kPlaySandBox);
      OpenAlone(gui, "ScenarioScreen");
      return true;
    case GuiAction::kResetGame: gui.ShowDialog("ResetConfirmBox", nullptr, true); return true;
    case GuiAction::kResetGameConfirm: Call(Host().set_next_state, 4); return true;
    case GuiAction::kWonGame: Call(Host().set_next_state, 6); return true;
    case GuiAction::kResetProgress: gui.ShowDialog("ResetProgressConfirm", nullptr, true); return true;
    case GuiAction::kResetProgressConfirm:
      gui.CloseDialogById(dialog_id);
      Call(Host().reset_scenario_progress);
      return true;
    default: return false;
  }
}

bool RunViewAction(GuiAction action, GuiManager& gui) {
  switch (action) {
    case GuiAction::kCameraMode: CameraMode(gui); return true;
    case GuiAction::kDoCameraGrab: gui.RequestPhoto(); return true;
    case GuiAction::kLockCamera:
      // Pressing again on the object already followed stops the following: with 42 followed and 42
      // shown, -1 is set; any other shown object takes over. With nothing shown the action still
      // counts as handled.
      if (const object::Base* provider = gui.VariableProvider(); provider != nullptr) {
        const int id = static_cast<int>(provider->id);
        gui.SetFollowedObject(gui.FollowedObject() == id ? -1 : id);
      }
      return true;
    case GuiAction::kToggleRadarSize: ToggleRadarSize(gui); return true;
    case GuiAction::kToggleProgressSize: ToggleProgressSize(gui); return true;
    case GuiAction::kShowTickerList800:
      ShowTicker(gui, "TickerList800", "ShowTickerList800", "UI3_bar_message_down", "UI3_bar_message_up");
      return true;
    case GuiAction::kShowTickerList640:
      ShowTicker(gui, "TickerList640", "ShowTickerList640", "UI2_bar_message_down", "UI2_bar_message_up");
      return true;
    // The confirmation gives way to the progress dialog before the command is sent. As this
    // touches dialogs, it needs a manager, unlike the codes that IsMusicForward sends on.
    case GuiAction::kMP3Refresh:
      gui.CloseDialogByName("MP3RefreshConfirm");
      gui.ShowDialog("MP3Refreshing", nullptr, true);
      Call(Host().music_command, 14);
      return true;
    case GuiAction::kMP3RefreshConfirm: gui.ShowDialog("MP3RefreshConfirm", nullptr, true); return true;
    default: return false;
  }
}

// The actions that need no manager.
bool RunHeadlessAction(GuiAction action) {
  // Kept apart so that zoom, distance and volume still work when no manager is installed.
  switch (action) {
    case GuiAction::kZoomIn: Zoom(1, 2, -1, -1, true); return true;
    case GuiAction::kZoomOut: Zoom(-1, -1, 0, 1, false); return true;
    case GuiAction::kIncMaxDist: ChangeFarDistance(5.0f); return true;
    case GuiAction::kDecMaxDist: ChangeFarDistance(-5.0f); return true;
    case GuiAction::kMP3VolUp: ChangeMusicVolume(0.1f); return true;
    case GuiAction::kMP3VolDown: ChangeMusicVolume(-0.1f); return true;
    case GuiAction::kMP3List: Call(Host().toggle_music_panel); return true;
    default: return false;
  }
}

}  // namespace

bool RunInterfaceAction(GuiAction action, std::int32_t dialog_id, GuiManager* manager) {
  if (RunHeadlessAction(action)) return true;
  // Without a manager the interface actions do nothing but still count.
  if (manager == nullptr) return action < GuiAction::kBuildList;
  // Stops at the first group that claims the action. No action is in two groups, so their order
  // does not change the result.
  return RunViewAction(action, *manager) || RunDialogAction(action, dialog_id, *manager) ||
         RunSaveAction(action, dialog_id, *manager) || RunPanelAction(action, *manager) ||
         RunMenuAction(action, dialog_id, *manager);
}

}  // namespace vux::gui
