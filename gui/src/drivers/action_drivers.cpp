// The object-dialog button drivers: a script presses a dialog's button for a
// given world object without the mouse. The object becomes the dialogs'
// provider for the one action, exactly as an open dialog would make it, and
// the GUI is put back as it was afterwards.
#include <array>
#include <cstdint>
#include <utility>

#include "base/call_counter.h"
#include "base/log.h"
#include "commands/command.h"
#include "game/context.h"
#include "gui/actions.h"
#include "gui/control_values.h"
#include "gui/drivers.h"
#include "gui/manager.h"
#include "gui/services.h"
#include "objects/object_queries.h"

namespace vux::gui {
namespace {

// How a driver presses its button.
enum class Press { kAction, kClosePause, kExitDialogResume };

// One row per scripted button. press selects the branch in Drive; action is dispatched in the
// kAction branch alone, so the two dialog-closing rows carry kCount there as a filler.
struct ActionDriver {
  test::CallCounter counter;
  Press press;
  GuiAction action;
  // When false, an id without an object is still accepted: hiring passes n through the context
  // slots, and the provider is then null while the action runs.
  bool needs_object;
};

// Driven by the automation harness only; the actions do not count them.
std::array<ActionDriver, 16> g_drivers = {{
    {test::CallCounter{"GuiActionConfirmSell"}, Press::kAction, GuiAction::kConfirmSell, true},
    {test::CallCounter{"GuiActionHireNewStaff"}, Press::kAction, GuiAction::kHireNewStaff, false},
    {test::CallCounter{"GuiActionDismissConfirm"}, Press::kAction, GuiAction::kDismissConfirm, true},
    {test::CallCounter{"GuiActionOpenBuilding"}, Press::kAction, GuiAction::kOpenBuilding, true},
    {test::CallCounter{"GuiActionCloseBuilding"}, Press::kAction, GuiAction::kCloseBuilding, true},
    {test::CallCounter{"GuiActionCallRepair"}, Press::kAction, GuiAction::kCallRepair, true},
    {test::CallCounter{"GuiActionCallCleaner"}, Press::kAction, GuiAction::kCallCleaner, true},
    {test::CallCounter{"GuiActionIncStaffHours"}, Press::kAction, GuiAction::kIncStaffHours, true},
    {test::CallCounter{"GuiActionDecStaffHours"}, Press::kAction, GuiAction::kDecStaffHours, true},
    {test::CallCounter{"GuiActionSetStaffWages"}, Press::kAction, GuiAction::kSetStaffWages, true},
    {test::CallCounter{"GuiActionSetStaffShift"}, Press::kAction, GuiAction::kSetStaffShift, true},
    {test::CallCounter{"GuiActionStaffSetAllWages"}, Press::kAction, GuiAction::kStaffSetAllWages, true},
    {test::CallCounter{"GuiActionStaffSetAllShift"}, Press::kAction, GuiAction::kStaffSetAllShift, true},
    {test::CallCounter{"GuiActionClosePause"}, Press::kClosePause, GuiAction::kCount, true},
    {test::CallCounter{"GuiActionExitDialogResume"}, Press::kExitDialogResume, GuiAction::kCount, true},
    {test::CallCounter{"GuiActionBreakObject"}, Press::kAction, GuiAction::kBreakObject, true},
}};

// The command sink is an optional hook; while none is installed the command is dropped without a
// log line.
void Submit(const command::Command& command) {
  if (const auto submit = GetControlHooks().submit_command) submit(command);
}

void Drive(ActionDriver& driver, int n) {
  // Selling differs from the other rows: it leaves context slot 12 as it is, dispatches with 0
  // instead of -1, and is counted at the end of Drive.
  const bool confirm_sell = driver.action == GuiAction::kConfirmSell;
  auto* gui = dynamic_cast<ui::GuiManager*>(CurrentManager());
  object::Manager* objects = game::GetObjectManager();
  object::Base* object = game::GetWorld() != nullptr && objects != nullptr
                             ? object::object_manager::ObjectById(objects, static_cast<unsigned>(n))
                             : nullptr;
  // Refusals happen here, before any GUI state is touched, so this return has nothing to restore.
  if (gui == nullptr || game::GetWorld() == nullptr || (driver.needs_object && object == nullptr)) {
    log::Write(confirm_sell ? "autotest: FAILED GuiActionConfirmSell needs gameplay and an object id"
                            : "autotest: FAILED GuiAction command driver needs gameplay and an object id");
    return;
  }
  // Provider and slots 11 and 12 are saved before the first write. The switch below must leave by
  // break, because a return would skip the restore at the end.
  object::Base* const provider = gui->VariableProvider();
  const int slot11 = gui->Context(11);
  const int slot12 = gui->Context(12);
  gui->SetVariableProvider(object);
  if (!confirm_sell) gui->SetContext(12, n);
  if (driver.action == GuiAction::kHireNewStaff) gui->SetContext(11, n);
  switch (driver.press) {
    case Press::kAction:
      DispatchGuiAction(driver.action, confirm_sell ? 0 : -1);
      break;
    case Press::kClosePause:
      gui->ClosePauseDialog();
      Submit(command::SetPaused{false});
      break;
    case Press::kExitDialogResume:
      // No dialog has the id -1: every open dialog closes.
      gui->CloseDialogById(-1);
      gui->CloseDialog("PauseBox");
      Submit(command::ResumeGame{});
      break;
  }
  // Restored after the button's work, so whatever the action itself wrote to the provider or to
  // these two slots is overwritten as well.
  gui->SetVariableProvider(provider);
  gui->SetContext(11, slot11);
  gui->SetContext(12, slot12);
  if (confirm_sell) driver.counter.Count();
}

// The driver receives nothing but the number from the script, so the row index is fixed at compile
// time and each row gets its own function.
template <std::size_t I>
void DriveAt(int n) {
  Drive(g_drivers[I], n);
}

// The fold registers the rows in table order and stops at the first registration that returns
// false, leaving the rows after it without a driver.
template <std::size_t... I>
bool Install(std::index_sequence<I...>) {
  return (test::SetCallDriver(g_drivers[I].counter.name, &DriveAt<I>) && ...);
}

}  // namespace

bool RegisterGuiActionDrivers() {
  Install(std::make_index_sequence<g_drivers.size()>());
  return true;
}

}  // namespace vux::gui
