#pragma once
// Puts the running game's sound, GUI and drawing services into the buildings'
// link records.
namespace vux::host {

// Fills the buildings' links (loop sounds, the scripted building sound, the
// GUI manager's dialogs, animation look-up in the sprite bank) and their view
// (the renderer's lights, zoom and redraw, the map view's origin, blocks and
// rectangle, sprites of the bank baked or drawn at a building). Each entry
// looks its subject up when called, so it follows the current game; without
// one it does nothing and answers as the record says for a missing entry.
// The building's flag and turned animation sprites, the construction
// sprite's previews, light expansion and masks, and the definition's
// animation sprites have no subject in the game yet and stay empty.
void InstallBuildingLinks();

}  // namespace vux::host
