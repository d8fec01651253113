// The actions that act on the resort: the building tools, the shown
// building, the staff. Changes go out as player commands.
#include <string_view>
#include <vector>

#include "actions_internal.h"
#include "base/ascii.h"
#include "gui/control_values.h"
#include "gui/manager.h"
#include "objects/object.h"

namespace vux::gui {
namespace {

using ui::GuiManager;

const GuiActionHost& Host() { return GetGuiActionHost(); }

void Submit(const command::Command& command) {
  if (const auto submit = GetControlHooks().submit_command) submit(command);
}

// What hiring needs to know of a class: the profession sent in the command, the name its home
// buildings are looked up by, and the message keys for having no home building and for having no
// free place in one.
struct StaffClass {
  const char* profession;
  const char* home;
  const char* no_home;
  const char* no_space;
};
// The position is the browser index that ToggleBrowser stores in context 11, from 0 for cleaners
// to 5 for security guards. Reordering the rows would hire the wrong class. The icon actions use a
// different numbering.
constexpr StaffClass kStaffClasses[] = {
    {"Cleaner", "CLEANERSHACK", "STAFFB_NOHOME_CLEANERS", "STAFFB_NOSPACE_CLEANERS"},
    {"Builder", "BUILDERYARD", "STAFFB_NOHOME_BUILDERS", "STAFFB_NOSPACE_BUILDERS"},
    {"Mechanic", "HANDYMAN", "STAFFB_NOHOME_MECHANICS", "STAFFB_NOSPACE_MECHANICS"},
    {"Rep", "REP", "STAFFB_NOHOME_REPS", "STAFFB_NOSPACE_REPS"},
    {"Lifeguard", "BAYWATCH", "STAFFB_NOHOME_LIFEGUARDS", "STAFFB_NOSPACE_LIFEGUARDS"},
    {"SecurityGuard", "SECURITY_POST", "STAFFB_NOHOME_SECURITY", "STAFFB_NOSPACE_SECURITY"},
};

// A dialog refresh that waits for the command loop to move on. A null world means none is waiting;
// the pointer is only compared, never followed.
struct Pending {
  const void* world = nullptr;
  std::uint64_t tick = 0;
};
Pending g_pending;

void ArmRefresh() {
  const void* world = nullptr;
  std::uint64_t tick = 0;
  // Without a running loop or a world there is no tick to wait for, so nothing is armed and an
  // earlier request stays as it was.
  if (Host().command_loop == nullptr || !Host().command_loop(world, tick) || world == nullptr) return;
  g_pending = Pending{world, tick};
}

// The dispatcher refuses the actions of RunShownAction when there is no provider, so the 0 for
// null does not come up on that path.
std::uint32_t IdOf(const object::Base* object) { return object != nullptr ? object->id : 0; }

void PlaceBuilding(GuiManager& gui, std::int32_t dialog_id) {
  // Context 0 holds the chosen building definition. This function only prepares placing: it takes
  // no money and submits no command.
  const std::int32_t def = gui.Context(0);
  if (Host().building_placeable == nullptr || !Host().building_placeable(def)) return;
  const std::int32_t cost = Host().building_cost != nullptr ? Host().building_cost(def) : -1;
  const float cash = Host().cash != nullptr ? Host().cash() : 0.0f;
  // Cash must exceed the cost: with a cost of 500, 500 is refused and 501 accepted. Doubles hold
  // every 32-bit cost exactly, which a float cannot. The negated test also refuses a cash value
  // that is not a number, and a missing cost hook gives -1 and is refused.
  if (cost < 0 || !(static_cast<double>(cash) > static_cast<double>(cost))) return;
  gui.CloseDialogById(dialog_id);
  // Only a building with a footprint switches to building mode, but the cancel dialog appears in
  // either case.
  if (Host().building_has_footprint != nullptr && Host().building_has_footprint(def)) gui.SetMode(ui::kModeBuilding);
  gui.ShowDialog("CancelBuildMode", nullptr, false);
}

void MinSceneryPanel(GuiManager& gui) {
  // The stored minimised flag decides the direction, so each branch must change it together with
  // the animation and the button picture; otherwise the next press would repeat the same move.
  if (gui.GetDialogMinimized("SceneryPanel") != 0) {
    gui.AnimateDialog("SceneryPanel", 4, 1.0f, 0);
    gui.SetDialogMinimized("SceneryPanel", 0);
    gui.SetActionButtonGraphic("MinSceneryPanel", "UI3_sc_in");
  } else {
    gui.AnimateDialog("SceneryPanel", 3, 1.0f, 157);
    gui.SetDialogMinimized("SceneryPanel", 1);
    gui.SetActionButtonGraphic("MinSceneryPanel", "UI3_sc_out");
  }
}

bool MenuIsNone(std::int32_t id) {
  const char* menu = Host().building_menu != nullptr ? Host().building_menu(id) : nullptr;
  // No menu and a menu called "none" in any letter case mean the same. Without the hook every
  // building counts as having none, so browsing selects nothing.
  return menu == nullptr || ascii::EqualsNoCase(menu, "none");
}

// At most one lap of the building order: a World where no building has a
// menu would otherwise be walked for ever.
void BrowseBuildings(const object::Base& shown, bool forward) {
  if (Host().adjacent_building == nullptr) return;
  const auto start = static_cast<std::int32_t>(shown.id);
  std::int32_t id = start;
  std::vector<std::int32_t> all;
  if (Host().objects_of_type != nullptr) Host().objects_of_type(2, all);
  // One step more than there are type 2 objects, enough to come back to the start: three buildings
  // allow four steps. Without the list hook there is just one step.
  const std::size_t steps = all.size() + 1;
  for (std::size_t i = 0; i < steps; ++i) {
    id = Host().adjacent_building(id, forward);
    // A negative id means there is no neighbour; meeting the start again means the lap is
    // complete.
    if (id < 0 || id == start) break;
    if (!MenuIsNone(id)) {
      if (Host().select_object != nullptr) Host().select_object(id);
      return;
    }
  }
  // After a full lap without another candidate the shown building is selected again, provided it
  // has a menu itself. A walk ended by a negative id selects nothing.
  if (id == start && !MenuIsNone(start) && Host().select_object != nullptr) Host().select_object(start);
}

void ToggleBrowser(GuiManager& gui, int index) {
  // Read once before anything changes, so a browser closed on the next line is not opened again.
  // Asking for another class while it is open leaves it open and changes just the contexts.
  const bool open = gui.IsDialogOpen("StaffBrowser");
  if (open && gui.Context(10) == index) gui.CloseDialogByName("StaffBrowser");
  if (!open) gui.ShowDialog("StaffBrowser", nullptr, false);
  gui.SetContext(10, index);
  // HireNewStaff reads the class from context 11, so it has to follow the browser's own index in
  // 10.
  gui.SetContext(11, index);
}

void HireNewStaff(GuiManager& gui) {
  const int c = gui.Context(11);
  if (c < 0 || c > 5) return;
  const StaffClass& staff = kStaffClasses[c];
  // The command goes out before the homes are examined. The loop below does not hold it back; it
  // only decides whether the player gets a message or a later refresh.
  Submit(command::HireStaff{staff.profession});
  const std::int32_t max = Host().staff_max != nullptr ? Host().staff_max(staff.home) : 0;
  std::vector<std::int32_t> homes;
  if (Host().objects_named != nullptr) Host().objects_named(staff.home, homes);
  // The message starts as no home and becomes no space once a home was found that is full or busy.
  // With a maximum of 4 and homes holding 4 and 3, the second ends the search if it has no job,
  // and no message appears.
  const char* key = staff.no_home;
  for (const std::int32_t home : homes) {
    const std::int32_t count = Host().building_staff != nullptr ? Host().building_staff(home) : 0;
    const bool busy = Host().building_has_job != nullptr && Host().building_has_job(home);
    if (count < max && !busy) {
      ArmRefresh();
      return;
    }
    key = staff.no_space;
  }
  gui.ShowMessageBox("MessageOKBox", key, nullptr, true);
}

void ShiftHours(const object::Base& shown, int delta) {
  std::int32_t start = 0, end = 0;
  if (Host().staff_shift == nullptr || !Host().staff_shift(static_cast<std::int32_t>(shown.id), start, end)) return;
  // The remainder of a negative number is negative in C++, so 24 is added before the second one:
  // hour 0 minus 1 gives -1, then 23. Hour 23 plus 1 gives 0. Both ends move by the same delta,
  // which keeps the length of the shift.
  const auto wrap = [](std::int32_t hour) { return ((hour % 24) + 24) % 24; };
  Submit(command::SetStaffShift{shown.id, wrap(start + delta), wrap(end + delta)});
}

// Gives every object of the member's type the member's own wage or shift, one command for each.
// The values are read once before the loop, so all commands carry the same ones.
void CopyToClass(std::int32_t member, bool wages) {
  if (Host().object_type == nullptr || Host().objects_of_type == nullptr) return;
  std::vector<std::int32_t> ids;
  Host().objects_of_type(Host().object_type(member), ids);
  std::int32_t start = 0, end = 0;
  // The shift is needed only when shifts are copied; if it cannot be read, no command goes out.
  if (!wages && (Host().staff_shift == nullptr || !Host().staff_shift(member, start, end))) return;
  const std::int32_t wage = Host().staff_wage != nullptr ? Host().staff_wage(member) : 0;
  for (const std::int32_t id : ids) {
    const auto staff = static_cast<std::uint32_t>(id);
    if (wages) {
      Submit(command::CopyStaffWage{staff, wage});
    } else {
      Submit(command::SetStaffShift{staff, start, end});
    }
  }
}

void Icon(GuiManager& gui, std::int32_t type, std::int32_t slot) {
  const std::int32_t id = Host().select_staff != nullptr ? Host().select_staff(type, slot) : -1;
  // A second press that selects the same person stops the following. If nobody was selected, id is
  // -1 and the result is -1 as well, so nothing is followed.
  gui.SetFollowedObject(gui.FollowedObject() == id ? -1 : id);
}

bool RunToolAction(GuiAction action, std::int32_t dialog_id, GuiManager& gui) {
  switch (action) {
    case GuiAction::kBuildList: gui.ToggleBuildPanel(); return true;
    case GuiAction::kPlaceBuilding: PlaceBuilding(gui, dialog_id); return true;
    case GuiAction::kSaveGridMap:
      if (Host().save_grid_map != nullptr) Host().save_grid_map();
      return true;
    case GuiAction::kPaintMap:
      gui.CloseAllDialogs();
      gui.SetMode(ui::kModePaint);
      return true;
    case GuiAction::kExitBuildMode:
      gui.CloseAllDialogs();
      gui.SetMode(ui::kModeDefault);
      return true;
    case GuiAction::kSceneryPanel: gui.ToggleSceneryPanel(); return true;
    case GuiAction::kExitSceneryPanel:
      gui.AnimateDialog("SceneryPanel", 2, 1.0f, 0);
      gui.SetMode(ui::kModeDefault);
      return true;
    case GuiAction::kMinSceneryPanel: MinSceneryPanel(gui); return true;
    case GuiAction::kSceneryDozer:
      // The mode is set before the button flashes, and the scenery panel stays as it is.
      gui.SetMode(ui::kModeDozer);
      gui.FlashActionButtons("SceneryDozer", true);
      return true;
    default: return false;
  }
}

bool RunShownAction(GuiAction action, std::int32_t dialog_id, GuiManager& gui, object::Base* shown) {
  const std::uint32_t id = IdOf(shown);
  switch (action) {
    case GuiAction::kSellButton: gui.ShowDialog("ConfirmDemolish", shown, true); return true;
    case GuiAction::kConfirmSell:
      // Dialogs that show the building close before its demolition is submitted, so none is left
      // displaying an object that is about to go.
      gui.CloseDialogByProvider(shown);
      Submit(command::Demolish{id});
      return true;
    case GuiAction::kBreakObject: Submit(command::BreakObject{id}); return true;
    case GuiAction::kCallRepair: Submit(command::CallRepair{id}); return true;
    case GuiAction::kCallCleaner: Submit(command::CallCleaner{id}); return true;
    case GuiAction::kOpenBuilding: Submit(command::SetBuildingOpen{id, true}); return true;
    case GuiAction::kCloseBuilding: Submit(command::SetBuildingOpen{id, false}); return true;
    case GuiAction::kNextBuilding:
    case GuiAction::kPrevBuilding:
      if (shown != nullptr) BrowseBuildings(*shown, action == GuiAction::kNextBuilding);
      return true;
    case GuiAction::kStaffFire: gui.ShowDialog("ConfirmDismiss", shown, true); return true;
    // Closes the confirmation as well as the dialogs about this person, then arms a refresh, so
    // that the dialogs still open are brought up to date once the loop has moved on.
    case GuiAction::kDismissConfirm:
      Submit(command::DismissStaff{id});
      gui.CloseDialogById(dialog_id);
      gui.CloseDialogByProvider(shown);
      ArmRefresh();
      return true;
    case GuiAction::kNextStaff:
    case GuiAction::kPrevStaff: {
      if (Host().adjacent_staff == nullptr) return true;
      const std::int32_t next = Host().adjacent_staff(static_cast<std::int32_t>(id), action == GuiAction::kNextStaff);
      // A negative id or the same person means there is nobody else to show, and the selection
      // stays.
      if (next >= 0 && next != static_cast<std::int32_t>(id) && Host().select_object != nullptr)
        Host().select_object(next);
      return true;
    }
    case GuiAction::kStaffSend:
      gui.CloseAllDialogs();
      // Context 9 keeps the id of the person to send after the dialogs are gone; it is set before
      // the mode changes.
      gui.SetContext(9, static_cast<int>(id));
      gui.SetMode(ui::kModeSendStaff);
      return true;
    case GuiAction::kStaffHome:
      if (Host().home_building != nullptr && Host().select_object != nullptr)
        Host().select_object(Host().home_building(shown));
      return true;
    case GuiAction::kIncStaffHours: if (shown != nullptr) ShiftHours(*shown, 1); return true;
    case GuiAction::kDecStaffHours: if (shown != nullptr) ShiftHours(*shown, -1); return true;
    case GuiAction::kSetStaffWages: CopyToClass(static_cast<std::int32_t>(id), true); return true;
    case GuiAction::kSetStaffShift: CopyToClass(static_cast<std::int32_t>(id), false); return true;
    default: return false;
  }
}

bool RunStaffAction(GuiAction action, GuiManager& gui) {
  switch (action) {
    case GuiAction::kCleanerBrowser: ToggleBrowser(gui, 0); return true;
    case GuiAction::kBuilderBrowser: ToggleBrowser(gui, 1); return true;
    case GuiAction::kMechanicBrowser: ToggleBrowser(gui, 2); return true;
    case GuiAction::kRepBrowser: ToggleBrowser(gui, 3); return true;
    case GuiAction::kLifeguardBrowser: ToggleBrowser(gui, 4); return true;
    case GuiAction::kSecurityBrowser: ToggleBrowser(gui, 5); return true;
    case GuiAction::kHireNewStaff: HireNewStaff(gui); return true;
    // Only asks. The box gets the member as its provider, and the command itself is left to
    // kDismissConfirm.
    case GuiAction::kDismissStaff: {
      object::Base* member = Host().object_by_id != nullptr ? Host().object_by_id(gui.Context(12)) : nullptr;
      gui.ShowDialog("ConfirmDismiss", member, true);
      return true;
    }
    case GuiAction::kStaffSetAllWages: CopyToClass(gui.Context(12), true); return true;
    case GuiAction::kStaffSetAllShift: CopyToClass(gui.Context(12), false); return true;
    case GuiAction::kCleanerIcon: Icon(gui, 11, 0); return true;
    case GuiAction::kBuilderIcon: Icon(gui, 10, 5); return true;
    case GuiAction::kMechanicIcon: Icon(gui, 8, 3); return true;
    case GuiAction::kRepIcon: Icon(gui, 9, 1); return true;
    case GuiAction::kLifeguardIcon: Icon(gui, 7, 2); return true;
    case GuiAction::kSecurityIcon: Icon(gui, 12, 4); return true;
    default: return false;
  }
}

}  // namespace

void RunWorldAction(GuiAction action, std::int32_t dialog_id, GuiManager* manager, object::Base* provider) {
  if (manager == nullptr) return;
  // The tools are tried first, then the actions on the shown object, then the staff actions. An
  // action that none of them knows is ignored, though the dispatcher still counts it.
  if (RunToolAction(action, dialog_id, *manager)) return;
  if (RunShownAction(action, dialog_id, *manager, provider)) return;
  RunStaffAction(action, *manager);
}

// Has to be called repeatedly to have an effect: each call checks whether the armed refresh is
// due, and a refresh is carried out at most once.
void RefreshCommandDialogs() {
  if (g_pending.world == nullptr) return;
  const void* world = nullptr;
  std::uint64_t tick = 0;
  const bool running = Host().command_loop != nullptr && Host().command_loop(world, tick);
  // A stopped loop or a different world makes the recorded tick meaningless, so the request is
  // dropped.
  if (!running || world != g_pending.world) {
    g_pending = {};
    return;
  }
  // The loop has not moved since arming, so the request stays: armed at tick 100, it waits through
  // calls at 100 and refreshes at the first call that sees another tick, such as 101.
  if (tick == g_pending.tick) return;
  // Cleared before the refresh, so a request armed while the dialogs refresh is not wiped out.
  // Without a manager the request is used up all the same.
  g_pending = {};
  if (ui::GuiManager* manager = ActionManager(); manager != nullptr) manager->RefreshAllDialogs();
}

}  // namespace vux::gui
