#pragma once
// Puts the renderer's map view behind the World's map-view links and fills
// the view's services from the running World and its objects.
namespace vux::host {

// Fills the World's map-view entries (creation with the island of the
// selected pack, the water animation and sea effects, the baked map and its
// depth offsets, the grid's view link and the path tiles' canvas, the
// camera, the sea, the object passes, darkening and the overlay pass) and the
// map view's services: the World's grid, heights, sea and path tiles, its
// clock and start-up flag, the sound's listener, and the objects of the
// World's manager (their type, shown flag, sprite frame and position, their
// own Draw and DrawOverlay, the buildings the rebuild queue bakes again and
// the burnt scenery the self-checks remove). One map view at a time; every
// answer looks its subject up when called, so it follows the current game.
// Call before the first World is made.
void InstallMapViewLinks();

}  // namespace vux::host
