#pragma once
// What the files of the map-mode drivers share: the GUI manager, the tile
// under a screen point, the camera centred on a tile, and the aim's search
// over the screen.
#include <cstdint>
#include <functional>

#include "gui/manager.h"
#include "world/map.h"

namespace vux::gui::mode_drivers {

// The GUI manager of the running game, or null.
ui::GuiManager* Gui();
// Installs the place modes' wheel, focus, aim, check and scenery pick drivers.
void RegisterPlaceClickDrivers();
// Installs the tool modes' focus, aim and check drivers.
void RegisterToolClickDrivers();

// A screen point on the map: its tile and world point.
struct ScreenHit {
  int x = 0, y = 0;
  map::Tile tile;
  float point[3] = {};
};
// The tile and world point under a screen point; false off the map.
bool ScreenTile(int x, int y, ScreenHit& hit);
// Of the screen points y 120-420 and x 200-596 (steps of 6) that are on the
// map and `wanted`, the one nearest to (cx, cy); the first found wins ties.
bool NearestScreenPoint(int cx, int cy, const std::function<bool(const ScreenHit&)>& wanted, ScreenHit& out);
void CentreCameraOn(map::Tile tile);
// Not on the map's border and no object on the 3 x 3 tiles around.
bool IsTileAreaEmpty(std::uint32_t x, std::uint32_t y);

}  // namespace vux::gui::mode_drivers
