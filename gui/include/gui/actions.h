#pragma once
// The button actions: the table of the 120 action names a layout may bind,
// the lookup a button uses once at construction, and the one dispatcher
// through which every action runs with its shared preconditions.
//
// A name binds the row with the same length and the same characters, ASCII
// letters compared without case; the last matching row wins; no match binds
// nothing. Several names share one action (aliases): "IncMinDist" runs
// "IncMaxDist", "DecMinDist" "DecMaxDist", "MP3_AmpPlay" "MP3Play",
// "StopPaint" "ExitBuildMode".
//
// Dispatch: the actions on the shown building or staff member end uncounted
// without a current provider (the variable provider of the installed GUI
// manager); "DismissConfirm" and "StaffHome" also without a known home
// building; "DismissStaff", "StaffSetAllWages" and "StaffSetAllShift" without
// an existing object of the id in context value 12; the staff icons without
// an object of their class. Every other action, including one whose body
// refuses, counts once in "ui.gui-actions".
//
// What the actions reach above the GUI comes through GuiActionHost, filled by
// the shell; every pointer may stay null (that step then does nothing, reads
// give 0 or false). Commands go through the controls' submit hook. Main
// thread only.
#include <array>
#include <cstdint>
#include <vector>

#include "gui/action_list.h"

namespace vux::object {
class Base;
}

namespace vux::gui {

#define VUX_GUI_ACTION_ID(entry, name) k##entry,
#define VUX_GUI_ACTION_SKIP(entry, name)

// The distinct actions, in table order.
enum class GuiAction : std::int32_t { VUX_GUI_ACTIONS(VUX_GUI_ACTION_ID, VUX_GUI_ACTION_SKIP) kCount };
#undef VUX_GUI_ACTION_ID
#undef VUX_GUI_ACTION_SKIP

using GuiActionEntry = void (*)(std::int32_t dialog_id);

struct GuiActionRow {
  const char* name;
  GuiAction action;
  GuiActionEntry entry;
};

inline constexpr std::size_t kGuiActionCount = 120;
extern const std::array<GuiActionRow, kGuiActionCount> kGuiActionTable;

// The entry bound to `name`; null when no row matches or the name is null.
GuiActionEntry LookupGuiAction(const char* name);
// The action bound to `name`, or GuiAction::kCount for none.
GuiAction FindGuiAction(const char* name);
// Runs one action for the button of dialog `dialog_id`.
void DispatchGuiAction(GuiAction action, std::int32_t dialog_id);
// The completed actions so far (the counter "ui.gui-actions").
std::uint64_t GuiActionCount();

// One entry per action, named like it (underscores dropped).
namespace gui_action_entries {
#define VUX_GUI_ACTION_DECL(entry, name) void entry(std::int32_t dialog_id);
#define VUX_GUI_ACTION_SKIP(entry, name)
VUX_GUI_ACTIONS(VUX_GUI_ACTION_DECL, VUX_GUI_ACTION_SKIP)
#undef VUX_GUI_ACTION_DECL
#undef VUX_GUI_ACTION_SKIP
}  // namespace gui_action_entries

// Staff classes of the staff actions (the object types of the object lists).
enum StaffType : std::int32_t {
  kStaffLifeguard = 7, kStaffMechanic = 8, kStaffRep = 9, kStaffBuilder = 10, kStaffCleaner = 11,
  kStaffSecurity = 12,
};

struct GuiActionHost {
  // The sound object's far hearing distance.
  float (*far_distance)() = nullptr;
  void (*set_far_distance)(float distance) = nullptr;
  // The renderer's zoom level 0..2 and the game context's zoom request.
  int (*zoom_level)() = nullptr;
  void (*request_zoom)(int level) = nullptr;
  // The music player's panel command (codes 0..15).
  void (*music_command)(int code) = nullptr;
  void (*toggle_music_panel)() = nullptr;
  // A message to the World: sender and receiver -2, the type, all else 0.
  void (*post_world_message)(int type) = nullptr;
  // Game states: 1 main menu, 4 reset, 5 load, 6 game won.
  void (*set_next_state)(int state) = nullptr;
  bool (*sandbox)() = nullptr;
  void (*set_sandbox)(bool on) = nullptr;
  void (*request_quit)(int code) = nullptr;
  // Clears the scenario progress and writes it.
  void (*reset_scenario_progress)() = nullptr;
  // Settings: write the store; the video defaults with the animated sea on.
  void (*save_settings)() = nullptr;
  void (*reset_video_settings)() = nullptr;
  // The save panel.
  void (*scan_save_slots)() = nullptr;
  void (*clear_save_slots)() = nullptr;
  void (*fill_load_list)() = nullptr;
  void (*fill_save_list)() = nullptr;
  void (*request_load_selected)() = nullptr;
  bool (*existing_slot_selected)() = nullptr;
  void (*write_save)() = nullptr;
  void (*delete_selected_save)() = nullptr;
  void (*delete_selected_load)() = nullptr;
  bool (*world_exists)() = nullptr;
  // Objects: the guests' selection, whether an id or a class has an object,
  // a staff member's home building id (-1 none).
  void (*clear_guest_selection)() = nullptr;
  bool (*object_exists)(std::int32_t id) = nullptr;
  bool (*class_has_objects)(std::int32_t type) = nullptr;
  std::int32_t (*home_building)(const object::Base* staff) = nullptr;
  // The message ticker list and the credits roll.
  void (*set_ticker_visible)(bool visible) = nullptr;
  void (*create_credits)() = nullptr;
  void (*destroy_credits)() = nullptr;
  // The building and staff actions. The chosen building definition may be
  // placed (not held back by the build tree, allowed); the player's cash, its
  // build cost (-1: no such definition) and whether it has a footprint.
  bool (*building_placeable)(std::int32_t def) = nullptr;
  float (*cash)() = nullptr;
  std::int32_t (*building_cost)(std::int32_t def) = nullptr;
  bool (*building_has_footprint)(std::int32_t def) = nullptr;
  void (*save_grid_map)() = nullptr;
  // The next (or previous) building of the World's order, wrapping; its
  // definition's "menu" (null: no such building).
  std::int32_t (*adjacent_building)(std::int32_t id, bool forward) = nullptr;
  const char* (*building_menu)(std::int32_t id) = nullptr;
  // The next (or previous) member of the staff member's class.
  std::int32_t (*adjacent_staff)(std::int32_t id, bool forward) = nullptr;
  // Select the object and open its dialog.
  void (*select_object)(std::int32_t id) = nullptr;
  // A staff member's working hours and wage; the ids of a class's objects.
  bool (*staff_shift)(std::int32_t id, std::int32_t& start, std::int32_t& end) = nullptr;
  std::int32_t (*staff_wage)(std::int32_t id) = nullptr;
  std::int32_t (*object_type)(std::int32_t id) = nullptr;
  void (*objects_of_type)(std::int32_t type, std::vector<std::int32_t>& ids) = nullptr;
  // The hiring home check: buildings of a key, the key's maximum staff, a
  // building's staff count and whether it has a build or demolish job.
  void (*objects_named)(const char* key, std::vector<std::int32_t>& ids) = nullptr;
  std::int32_t (*staff_max)(const char* key) = nullptr;
  std::int32_t (*building_staff)(std::int32_t id) = nullptr;
  bool (*building_has_job)(std::int32_t id) = nullptr;
  // The selected-staff cycle: one member of the type for the slot (-1 none).
  std::int32_t (*select_staff)(std::int32_t type, std::int32_t slot) = nullptr;
  object::Base* (*object_by_id)(std::int32_t id) = nullptr;
  // The command loop: whether it runs for a World, which one, and its tick.
  bool (*command_loop)(const void*& world, std::uint64_t& tick) = nullptr;
};
void SetGuiActionHost(const GuiActionHost& host);
const GuiActionHost& GetGuiActionHost();

// The pending dialog refresh after a hire or dismissal: redraws the open
// dialogs once the command loop's tick moved on; forgotten when the World
// changes or the loop stops. Called at the start of every GUI update.
void RefreshCommandDialogs();

// Installs the table into the controls' hooks (lookup rows and the call of a
// bound entry), keeping every other hook as it is.
void InstallGuiActions();

}  // namespace vux::gui
