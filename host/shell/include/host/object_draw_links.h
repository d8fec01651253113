#pragma once
// The objects' drawing primitives over the running game's renderer and map
// view.
namespace vux::host {

// Fills the guests' line and rectangle drawing, the staff's screen point,
// scale, marker lines, smile and keyline switch, and the objects' terrain
// height, each answering for the renderer, map view, sprite bank and object
// manager current at the call (nothing drawn, height 0 without them). Call
// before the first World is made.
void InstallObjectDrawLinks();

}  // namespace vux::host
