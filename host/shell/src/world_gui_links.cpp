// What the World's tick and the objects reach of the player's side of the
// game: the input for the camera keys, edge scrolling and right-button drag,
// the cursor, the renderer's zoom and screen size, the player's options, and
// the GUI for the hotkeys' panels, the radar, the progress panel, the message
// line, the staff buttons and the dialogs that objects open for themselves.
// Each link reads the game context at the call and answers "nothing" while
// its object does not exist.
#include "world_gui_links.h"

#include <cstring>

#include "game/context.h"
#include "gui/manager.h"
#include "gui/music_player.h"
#include "host/game.h"
#include "host/game_services.h"
#include "host/settings_store.h"
#include "live_objects.h"
#include "objects/guest.h"
#include "objects/links.h"
#include "objects/staff.h"
#include "platform/input.h"
#include "render/cursor.h"
#include "render/renderer.h"
#include "render/text_table.h"
#include "world/world_links.h"

namespace vux::game {
namespace {

// The Game owns the manager; the pointer is for use within the call and is null until both exist.
ui::GuiManager* Gui() {
  Game* game = GetContext().game;
  return game != nullptr ? game->gui_manager.get() : nullptr;
}

const ui::Input* CurrentInput() { return GetContext().input; }

// Names are matched exactly, case included. An unknown name, a null name or missing settings all
// read as off.
bool PlayerOption(const char* name) {
  const Game* game = GetContext().game;
  const Settings* settings = game != nullptr ? game->settings.get() : nullptr;
  // The name must be tested before strcmp, which does not accept null.
  if (settings == nullptr || name == nullptr) return false;
  if (std::strcmp(name, "NudgeScroll") == 0) return settings->nudge_scroll != 0;
  if (std::strcmp(name, "SeaEffects") == 0) return settings->sea_effects != 0;
  if (std::strcmp(name, "Keyline") == 0) return settings->keyline != 0;
  return false;
}

void TogglePanel(world::Panel panel) {
  ui::GuiManager* gui = Gui();
  if (gui == nullptr) return;
  // There is no default case, so a panel value not listed here does nothing; a new panel needs its
  // own line.
  switch (panel) {
    case world::kLoadGameMenu: gui->ToggleLoadGameMenu(); break;
    case world::kSaveGameMenu: gui->ToggleSaveGameMenu(); break;
    case world::kInGameOptions: gui->ToggleInGameOptions(); break;
    case world::kMusicPanel: gui->ToggleMusicPanel(); break;
    case world::kBuildPanel: gui->ToggleBuildPanel(); break;
    case world::kSceneryPanel: gui->ToggleSceneryPanel(); break;
  }
}

void FillInputLinks(world::HostLinks& h) {
  h.option = PlayerOption;
  // Answers false without an input object, so no camera key seems held.
  h.key_held = [](int code) { return CurrentInput() != nullptr && ui::InputKeyHeld(*CurrentInput(), code); };
  h.right_button_held = [] { return CurrentInput() != nullptr && CurrentInput()->right_button != 0; };
  // Zero motion is the neutral answer: a drag without input moves nothing.
  h.mouse_motion = [](std::int32_t out[2]) {
    const ui::Input* input = CurrentInput();
    out[0] = input != nullptr ? input->motion_x : 0;
    out[1] = input != nullptr ? input->motion_y : 0;
  };
  // Uses kNoPosition rather than 0 when there is no input, because 0,0 is a real place in the
  // screen's corner and would look like a cursor at the edge.
  h.cursor_position = [](std::int32_t out[2]) {
    const ui::Input* input = CurrentInput();
    out[0] = input != nullptr ? input->mouse_x : ui::kNoPosition;
    out[1] = input != nullptr ? input->mouse_y : ui::kNoPosition;
  };
  h.set_cursor_shape = [](int shape) {
    if (ui::SoftwareCursor* cursor = GetContext().cursor) ui::CursorSetShape(cursor, shape);
  };
  h.set_cursor_drag = [](bool on) {
    if (ui::SoftwareCursor* cursor = GetContext().cursor) ui::CursorSetDragMode(cursor, on ? 1u : 0u);
  };
}

void FillRendererLinks(world::HostLinks& h) {
  // Level 1 is the answer while there is no renderer.
  h.zoom_level = [] {
    const ui::Renderer* renderer = GetContext().renderer;
    return renderer != nullptr ? ui::renderer::GetZoomLevel(*renderer) : 1;
  };
  h.set_zoom_level = [](int level) {
    if (ui::Renderer* renderer = GetContext().renderer) ui::renderer::SetZoomLevel(*renderer, level);
  };
  // Writes nothing without a renderer, so the caller's own starting values stand; set them before
  // the call.
  h.screen_size = [](std::int32_t out[2]) {
    if (const ui::Renderer* renderer = GetContext().renderer) {
      out[0] = renderer->width;
      out[1] = renderer->height;
    }
  };
  h.full_screen_viewport = [] { Services().SetViewportFull(); };
}

void FillGuiLinks(world::HostLinks& h) {
  // False without a GUI, which tells the caller to hold its message back; show_message itself
  // would drop it silently.
  h.can_show_message = [] { return Gui() != nullptr && Gui()->CanShowMessage(); };
  h.show_message = [](const char16_t* text, int repeats) {
    if (ui::GuiManager* gui = Gui()) gui->ShowMessage(text, repeats);
  };
  h.show_message_key = [](const char* key, int repeats) {
    if (ui::GuiManager* gui = Gui()) gui->ShowMessageKey(key, repeats);
  };
  // The feedback history's key entries read in the language in use.
  h.lookup_text = [](const char* key) -> const char16_t* {
    // Both the table and the key are tested before Lookup, so null means that there is no text
    // table yet or no key was given.
    return ui::text_table::Current() != nullptr && key != nullptr ? ui::text_table::Lookup(key) : nullptr;
  };
  h.clear_message_shown = [] {
    if (ui::GuiManager* gui = Gui()) gui->DropMessage();
  };
  h.refresh_dialogs = [] {
    if (ui::GuiManager* gui = Gui()) gui->RefreshAllDialogs();
  };
  h.create_radar = [](int x, int y, const char* image) {
    if (ui::GuiManager* gui = Gui()) gui->CreateRadar(x, y, image);
  };
  h.set_progress_dialog = [](const char* name) {
    if (ui::GuiManager* gui = Gui()) gui->SetProgressDialog(name);
  };
  h.main_item_hovered = [] { return Gui() != nullptr && Gui()->IsMainItemHovered(); };
  h.camera_input_allowed = [] { return Gui() != nullptr && Gui()->CanUseWorldCameraInput(); };
  h.stop_following = [] {
    // -1 is the id for following nothing; FillObjectDialogLinks sends the same value for objects.
    if (ui::GuiManager* gui = Gui()) gui->SetFollowedObject(-1);
  };
  h.toggle_panel = TogglePanel;
  h.set_night_music = [](int night) {
    if (ui::GuiManager* gui = Gui()) gui->Music().SetNight(night);
  };
}

using host::live_objects::ObjectOf;

// The dialogs an object opens carry it as their provider.
void ShowObjectDialog(const char* name, object::Base* object) {
  // The object can be null because callers may pass on the result of ObjectOf for an id that no
  // longer exists; the request is then dropped.
  ui::GuiManager* gui = Gui();
  if (gui != nullptr && name != nullptr && object != nullptr) gui->ShowDialog(name, object, false);
}
void CloseDialogsOf(const object::Base* object) {
  ui::GuiManager* gui = Gui();
  // The cast only fits the GUI's parameter type; the object serves here to say whose dialogs to
  // close.
  if (gui != nullptr && object != nullptr) gui->CloseDialogByProvider(const_cast<object::Base*>(object));
}

// Changes three service tables, for objects, staff and guests, each read, altered and stored back
// on its own. The guests' table is shared with the weather links, which add
// weather_desire_modifiers the same way, so either installer can run first without undoing the
// other.
void FillObjectDialogLinks() {
  object::ObjectServices o = object::Services();
  // Objects name themselves by id, looked up here at the call, while the staff entries below
  // receive the member itself.
  o.show_dialog = [](const char* name, std::int32_t id) { ShowObjectDialog(name, ObjectOf(id)); };
  o.stop_following = [] {
    if (ui::GuiManager* gui = Gui()) gui->SetFollowedObject(-1);
  };
  object::SetObjectServices(o);
  object::StaffServices staff = object::GetStaffServices();
  staff.show_dialog = [](const char* name, object::Base& member) { ShowObjectDialog(name, &member); };
  staff.close_dialogs_of = [](object::Base& member) { CloseDialogsOf(&member); };
  staff.select_dialog_tab = [](const char* name, int tab) {
    if (ui::GuiManager* gui = Gui()) gui->SelectDialogTab(name, tab);
  };
  // The staff type is narrowed to one byte for the GUI, so only values from 0 to 255 arrive
  // unchanged.
  staff.update_staff_buttons = [](int type, bool on) {
    if (ui::GuiManager* gui = Gui()) gui->UpdateStaffButtons(static_cast<unsigned char>(type), on);
  };
  staff.blink_action_buttons = [](const char* action, bool on) {
    if (ui::GuiManager* gui = Gui()) gui->BlinkActionButtons(action, on);
  };
  object::SetStaffServices(staff);
  object::GuestServices guests = object::GetGuestServices();
  guests.close_dialogs = [](const object::Base& provider) { CloseDialogsOf(&provider); };
  // 0 is the answer for any slot while there is no GUI.
  guests.gui_context = [](int slot) { return Gui() != nullptr ? Gui()->Context(slot) : 0; };
  object::SetGuestServices(guests);
}

}  // namespace

// Extends the World's host links, which InstallWeatherSteps also fills, by the same read, fill and
// store. The object, staff and guest tables are stored separately by the last call and do not pass
// through `links`.
void InstallWorldGuiLinks() {
  world::HostLinks links = world::GetHostLinks();
  FillInputLinks(links);
  FillRendererLinks(links);
  FillGuiLinks(links);
  // Set here and not in a fill function. If the id no longer finds an object, CloseDialogsOf
  // receives null and does nothing.
  links.close_dialogs_of = [](std::int32_t id) { CloseDialogsOf(ObjectOf(id)); };
  world::SetHostLinks(links);
  FillObjectDialogLinks();
}

}  // namespace vux::game
