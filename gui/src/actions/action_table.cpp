/*
 * Gives each GUI action a table row of name, number and entry function, and runs every action
 * through one dispatcher. The generated entry functions and the hook that controls call by number
 * both end in DispatchGuiAction. It sends music actions straight to the host, checks the
 * preconditions of the others, then tries the interface bodies and, if none takes the action, the
 * world bodies. Game access goes through the shared g_host, whose hooks may be null.
 * InstallGuiActions must run before controls can reach the table through their hooks.
 */
#include <string_view>

#include "actions_internal.h"
#include "base/ascii.h"
#include "base/call_counter.h"
#include "gui/actions.h"
#include "gui/control_values.h"
#include "gui/manager.h"
#include "objects/object.h"

namespace vux::gui {
namespace {

GuiActionHost g_host;

// Counts dispatches that passed the range check and the preconditions; refused ones leave it
// unchanged.
test::CallCounter g_actions_counter{"ui.gui-actions"};

#define VUX_ROW(entry, name) GuiActionRow{name, GuiAction::k##entry, &gui_action_entries::entry},
// Both row kinds use the same macro, so the table holds them all. Too many rows for
// kGuiActionCount would not compile; too few would leave empty rows at the end.
constexpr std::array<GuiActionRow, kGuiActionCount> MakeTable() {
  return {{VUX_GUI_ACTIONS(VUX_ROW, VUX_ROW)}};
}
#undef VUX_ROW

// The same rows in the controls' form: the action number is the entry.
std::array<ActionRow, kGuiActionCount> MakeControlRows() {
  std::array<ActionRow, kGuiActionCount> rows{};
  for (std::size_t i = 0; i < kGuiActionCount; ++i)
    rows[i] = ActionRow{kGuiActionTable[i].name, static_cast<int>(kGuiActionTable[i].action)};
  return rows;
}

const ActionRow* ControlRows(std::size_t* count) {
  // Built on the first call and kept until the program ends, so the returned pointer stays valid.
  static const std::array<ActionRow, kGuiActionCount> rows = MakeControlRows();
  if (count != nullptr) *count = rows.size();
  return rows.data();
}

void CallBoundAction(int entry, int dialog_id) {
  // The negative test belongs here, because DispatchGuiAction checks only the upper end.
  if (entry < 0 || entry >= static_cast<int>(GuiAction::kCount)) return;
  DispatchGuiAction(static_cast<GuiAction>(entry), dialog_id);
}

// Writes code only when it returns true. The numbers have gaps; 14 is sent by kMP3Refresh, which
// also has dialogs to change.
bool IsMusicForward(GuiAction action, int& code) {
  switch (action) {
    case GuiAction::kMP3Sun: code = 0; return true;
    case GuiAction::kMP3Moon: code = 1; return true;
    case GuiAction::kMP3Repeat: code = 2; return true;
    case GuiAction::kMP3Shuffle: code = 3; return true;
    case GuiAction::kMP3Delete: code = 4; return true;
    case GuiAction::kMP3MoveUp: code = 5; return true;
    case GuiAction::kMP3MoveDown: code = 6; return true;
    case GuiAction::kMP3Play: code = 7; return true;
    case GuiAction::kMP3Next: code = 10; return true;
    case GuiAction::kMP3Previous: code = 11; return true;
    case GuiAction::kMP3Stop: code = 12; return true;
    case GuiAction::kMP3Pause: code = 13; return true;
    case GuiAction::kMP3Default: code = 15; return true;
    default: return false;
  }
}

bool NeedsProvider(GuiAction action) {
  switch (action) {
    case GuiAction::kSellButton: case GuiAction::kConfirmSell: case GuiAction::kBreakObject:
    case GuiAction::kCallRepair: case GuiAction::kCallCleaner: case GuiAction::kOpenBuilding:
    case GuiAction::kCloseBuilding: case GuiAction::kNextBuilding: case GuiAction::kPrevBuilding:
    case GuiAction::kDismissConfirm: case GuiAction::kStaffFire: case GuiAction::kNextStaff:
    case GuiAction::kPrevStaff: case GuiAction::kStaffSend: case GuiAction::kStaffHome:
    case GuiAction::kIncStaffHours: case GuiAction::kDecStaffHours: case GuiAction::kSetStaffWages:
    case GuiAction::kSetStaffShift:
      return true;
    default:
      return false;
  }
}

// The staff class of an icon action, 0 for any other action.
std::int32_t IconClass(GuiAction action) {
  switch (action) {
    case GuiAction::kCleanerIcon: return kStaffCleaner;
    case GuiAction::kBuilderIcon: return kStaffBuilder;
    case GuiAction::kMechanicIcon: return kStaffMechanic;
    case GuiAction::kRepIcon: return kStaffRep;
    case GuiAction::kLifeguardIcon: return kStaffLifeguard;
    case GuiAction::kSecurityIcon: return kStaffSecurity;
    default: return 0;
  }
}

bool ObjectExists(std::int32_t id) { return g_host.object_exists != nullptr && g_host.object_exists(id); }

bool PreconditionsHold(GuiAction action, ui::GuiManager* manager, object::Base* provider) {
  if (NeedsProvider(action)) {
    if (provider == nullptr) return false;
    if (action == GuiAction::kDismissConfirm || action == GuiAction::kStaffHome) {
      // A missing hook reads as no home, so both actions are refused without it.
      const std::int32_t home = g_host.home_building != nullptr ? g_host.home_building(provider) : -1;
      if (home == -1 || !ObjectExists(home)) return false;
    }
  }
  if (action == GuiAction::kDismissStaff || action == GuiAction::kStaffSetAllWages ||
      action == GuiAction::kStaffSetAllShift) {
    // These three work on the staff member whose id is in context 12, not on the provider.
    if (manager == nullptr || !ObjectExists(manager->Context(12))) return false;
  }
  if (const std::int32_t type = IconClass(action); type != 0) {
    if (g_host.class_has_objects == nullptr || !g_host.class_has_objects(type)) return false;
  }
  return true;
}

}  // namespace

const std::array<GuiActionRow, kGuiActionCount> kGuiActionTable = MakeTable();

GuiAction FindGuiAction(const char* name) {
  if (name == nullptr) return GuiAction::kCount;
  GuiAction found = GuiAction::kCount;
  // The scan does not stop at a match, so the last of several equal names wins. An unknown name
  // yields kCount, which DispatchGuiAction drops.
  for (const GuiActionRow& row : kGuiActionTable)
    if (ascii::EqualsNoCase(row.name, name)) found = row.action;
  return found;
}

GuiActionEntry LookupGuiAction(const char* name) {
  if (name == nullptr) return nullptr;
  GuiActionEntry found = nullptr;
  for (const GuiActionRow& row : kGuiActionTable)
    if (ascii::EqualsNoCase(row.name, name)) found = row.entry;
  return found;
}

std::uint64_t GuiActionCount() { return g_actions_counter.calls.load(); }

void SetGuiActionHost(const GuiActionHost& host) { g_host = host; }
const GuiActionHost& GetGuiActionHost() { return g_host; }

void InstallGuiActions() {
  // Starts from the installed hooks, so the ones not set here survive.
  ControlHooks hooks = GetControlHooks();
  hooks.actions = &ControlRows;
  hooks.call_action = &CallBoundAction;
  SetControlHooks(hooks);
}

ui::GuiManager* ActionManager() { return dynamic_cast<ui::GuiManager*>(CurrentManager()); }

void DispatchGuiAction(GuiAction action, std::int32_t dialog_id) {
  if (action >= GuiAction::kCount) return;
  // Comes before the manager lookup, so music actions work without a manager, and they count even
  // when the hook is null.
  if (int code = 0; IsMusicForward(action, code)) {
    if (g_host.music_command != nullptr) g_host.music_command(code);
    g_actions_counter.Count();
    return;
  }
  ui::GuiManager* manager = ActionManager();
  object::Base* provider = manager != nullptr ? manager->VariableProvider() : nullptr;
  if (!PreconditionsHold(action, manager, provider)) return;
  if (!RunInterfaceAction(action, dialog_id, manager)) RunWorldAction(action, dialog_id, manager, provider);
  g_actions_counter.Count();
}

namespace gui_action_entries {
#define VUX_ENTRY(entry, name) \
  void entry(std::int32_t dialog_id) { DispatchGuiAction(GuiAction::k##entry, dialog_id); }
// Rows of the second kind get no function body here.
#define VUX_SKIP(entry, name)
VUX_GUI_ACTIONS(VUX_ENTRY, VUX_SKIP)
#undef VUX_ENTRY
#undef VUX_SKIP
}  // namespace gui_action_entries

}  // namespace vux::gui
