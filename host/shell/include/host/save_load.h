#pragma once
// Loading a JSON save into the running game: the links through which the
// save code reaches the game (the World's section readers, the campaign's
// scenario facts, the sprite bank, the hand-over of a staged load to the
// pending load) and the step that runs a staged load's phase two.
namespace vux::game { class Game; }

namespace vux::host {

// Fills the World's save readers, the load links of phase one and the
// object records' sprite maker. Call before the first load.
void InstallSaveLoad();

}  // namespace vux::host

namespace vux::ui::save_panel {

// Phase two of the waiting staged load, when one waits: the slot list is
// emptied and the pending slot cleared, the install step runs, the current
// state is left, the in-world state of the saved scenario is entered with its
// save-loading flag and the World rebuilt from the save, the state finishes
// its load, the GUI bar and the ferry button are brought up to date, and the
// finish step runs. The game's generator is as it was before (a load draws
// nothing from it). False, doing nothing, when no staged load waits.
bool RunPendingLoad(game::Game& game);

}  // namespace vux::ui::save_panel
