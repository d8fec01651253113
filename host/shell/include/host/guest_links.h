#pragma once
// Puts the running game's services into the guests' service record.
namespace vux::host {

// Fills the guests' services from the current World (its script host,
// weather, feedback, statistics, scenic value and litter, walk points), the
// game parameters, the sound and the scenery and vehicle objects (the texts,
// the provider search and building permission the guests find themselves). Entries whose subject is not built yet (guest sprites
// from the sprite bank, the GUI's dialogs and context, the developer flag,
// the debug drawing, litter placement, bench seats and vandal claims) stay
// empty; the guests skip an empty entry, and without a World every entry
// answers as the record says for a missing one. Call before the first World
// is made.
void InstallGuestLinks();

}  // namespace vux::host
