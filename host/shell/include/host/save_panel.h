#pragma once
// The save and load panels' operations: the save panel ("SaveGameMenu" with
// "SaveListBox") writes the running game into a new or an existing slot and
// deletes slots; the load panel ("LoadGameMenu" with "LoadListBox" and
// "LoadInfoBox") lists the slots newest first, shows the selected one and
// requests a load, which the next frame's pending-load step performs in both
// phases. Every operation works on the Game of the game context on the main
// thread; without the list box it needs, an operation does nothing.
#include <cstdint>

namespace vux::game { class Game; }

namespace vux::ui::save_panel {

// Rebuilds the Game's slot list from "savegames" (newest first) and clears
// the load-list-filled flag.
void ScanSaveSlots();
// "LoadListBox" from the slot list (sets load list filled); "SaveListBox"
// with the empty-slot row first, then the slots.
void FillLoadList();
void FillSaveList();
// Empties the slot list and clears the load-list-filled flag.
void ClearSaveSlots();
// Writes the running game into the slot of "SaveListBox"'s selected row:
// row 0 (or nothing selected) takes the lowest number no slot file has;
// row r > 0 overwrites slot r - 1. A failure logs "save slot %d: %s" and
// leaves the slot's old files as they were; after a success an old ".dat"
// file of the number moves to "savegames/legacy/".
void WriteSave();
// Whether the save list's selected row is an existing slot.
bool IsExistingSlotSelected();
// The scenario index of the slot shown in the info box; -1 when none.
std::int32_t SelectedImageId();
// The load list's selected row becomes the pending slot and the main menu
// the next state (the game stages the slot before it leaves a running state).
void RequestLoadSelected();
// Phase one of the load of slot `index` of the Game's list while the running
// game goes on: true when staged. When refused, false after logging
// "load <slot path>: <reason>" and showing that line on the message ticker.
// The pending slot is -1 afterwards either way.
bool StageSlotLoad(game::Game& game, std::int32_t index);
// Scans the slots and makes the slot of that number the pending load slot
// (the main menu is not made next); false when no slot has the number.
bool RequestSlotLoad(std::int32_t number);
// Removes the selected slot's file and scans again.
void DeleteSelectedSave();
void DeleteSelectedLoad();
// Per frame: the five info rows of the load list's selected slot.
void UpdateLoadInfoBox(game::Game* game);
// Per frame while a load is pending in the main menu: phase one of the
// requested slot ("load %s: %s" when refused), then at once phase two:
// install, the World rebuilt from the save, finish.
void LoadPendingSave(game::Game* game);

// The GUI actions' and the GUI manager's links to these operations, and the
// load panel's scenario picture.
void InstallLinks();

}  // namespace vux::ui::save_panel

namespace vux::ui {

// Installs the save panel's self-check drivers; true.
bool RegisterSaveSlotDrivers();

}  // namespace vux::ui
