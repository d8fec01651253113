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

// The control drivers "GuiControl...": seven drive a temporary control bound
// to a keyword and the object of the count's id, "GuiControlSpeed" sets the
// game speed; "GuiRange...", "GuiControlsSea..." and "GuiControlsList..."
// (the playlist mode) check the settings an earlier click wrote,
// "GuiControlsMusicPanel" opens the playlist.
bool RegisterGuiControls();
// "GuiListBeer" and "GuiListShow": choose another beer or show for the
// building of the count's id, as its drop-down list would.
bool RegisterGuiLists();
// "GuiManagerDialogsLive" (the dialog definitions) and
// "GuiManagerPanelsDrive" (panel operation 0-7).
bool RegisterGuiDialogDrivers();
// "GuiSortTables": the browsers opened, or their tables redrawn.
bool RegisterGuiSortDrivers();
// "GuiTableShiftUp" and "GuiTableShiftDown": a staff member's shift moved by
// an hour, wrapping around the day.
bool RegisterGuiTables();

// "GuiModesPlaceLive" (place mode 1, 4, 5, 7 or 8 with item 0),
// "GuiModesPlaceClickEnter" (place mode 1, 5, 7 or 8 with the cheapest
// suitable scenery item and the smallest priced building), and the place
// modes' "GuiModesPlaceLiveWheel", "GuiModesPlaceClickFocus",
// "GuiModesPlaceClickAim" (count: variant x 10 + mode), "GuiModesPlaceClickCheck"
// (the aim's count), "GuiModesPlaceSceneryPick" (a step) and
// "GuiModesPlaceSceneryPicked".
bool RegisterPlaceModeDrivers();
// Ends a place aim that is waiting for its check: the cash an aim without
// cash zeroed is given back. The harness calls it between scripts.
void EndModeDriverAims();
// "GuiModeSwitch" (RunSwitch), "GuiModeClickEnter" (a tool mode; send
// staff takes the first builder, lifeguard, cleaner, mechanic, rep or
// security guard), and the tool modes' "GuiModeClickFocus",
// "GuiModeClickAim" (count: mode x 10 + variant) and "GuiModeClickCheck".
bool RegisterToolModeDrivers();
// Any GUI mode id, as the mode switch would.
void RunSwitch(int mode);

}  // namespace vux::gui
