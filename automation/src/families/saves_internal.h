#pragma once
// What the stage-event family shares with the harness's save functions: the
// save panel opened for a new slot, and the slot number "last" stands for.
namespace vux::test {

// Picks the lowest slot number without a save file of either kind as the
// harness's slot, logs "autotest: new save slot <n>" and opens the save
// panel as its button does.
void OpenSavePanel();
// No harness slot: "last" names nothing until the next "save-panel".
void ResetHarnessSaveSlot();

}  // namespace vux::test
