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
// The definition's animation sprites (the first one a flag that scripts and
// beach states switch) keep their animation, clock and facing by building
// id; lights are expanded into, and cut out of, the renderer's light buffer.
void InstallBuildingLinks();

}  // namespace vux::host
