#pragma once
// The GUI's call drivers for the automation harness: each registration stores
// its drivers into the driver slots of their call counters (run by the
// harness command "call-drive <counter> <count>") and returns true. The game
// installs them as start-up steps.
namespace vux::gui {

// The 16 object-dialog button drivers "GuiAction...": the count is an object
// id (for "GuiActionHireNewStaff" also the staff class index 0-5). Each makes
// the object the dialogs' provider, runs the button's action as its button
// would and puts the provider and context slots 11 and 12 back.
bool RegisterGuiActionDrivers();

}  // namespace vux::gui
