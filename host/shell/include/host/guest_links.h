#pragma once
// Puts the running game's services into the guests' service record.
namespace vux::host {

// Fills the guests' services from the current World (its script host,
// weather, feedback, statistics, scenic value and litter, walk points, the
// provider search, building permission and litter placement), the game
// parameters, the current text table, the developer flag, the sound and the
// scenery and vehicle objects (bins, benches, vandal claims). The sprites,
// the GUI's dialogs and the drawing primitives come from their own
// installers. Without a World every entry answers as the record says for a
// missing one. Also the staff's script programs, day length and drawing of a
// rescued guest. Call before the first World is made.
void InstallGuestLinks();

}  // namespace vux::host
