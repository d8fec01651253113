#pragma once
// The demo's pictures drawn by code (private to the demo writer): icons,
// buildings, the GUI's sprites, the full-screen screens and the cursor.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert_testsupport/fixture_demo_art.h"

namespace vux::testsupport::demo_pictures {

// The DejaVu faces at the sizes the demo uses; null when the font files are
// missing (then `error` says why).
struct Faces {
  std::shared_ptr<const DemoFace> body, bold, title, small, big, huge;
  std::string error;
};
const Faces& DemoFaces();

// A pictogram centred on (cx, cy), `size` pixels across.
void DrawIcon(Picture& p, std::string_view icon, double cx, double cy, double size, Rgb colour);

// How a kind of building looks: wall and roof colours and its sign's icon.
struct BuildingLook {
  Rgb wall, roof;
  const char* icon;
};
BuildingLook LookOf(std::string_view key);
// A building of `tiles_w` x `tiles_h` tiles in a picture of `w` x `h`;
// `built` of 4 draws the finished building, less its scaffold going up.
// `unit`: the pixels a tile adds to the footprint's width (32 on the map,
// less in the panels' small pictures).
// `turn` (0 to 3) is the side the building shows, as the player turns it.
Picture BuildingPicture(std::string_view key, int tiles_w, int tiles_h, int w, int h, int built, double unit = 16.0,
                        int turn = 0);

// The thumbnail frames of the build panel, one per building icon number.
// `Icon(key)` is the building's icon number (its frame).
int BuildingIcon(std::string_view key);
const std::vector<std::string>& IconBuildings();

// Every GUI sprite: the layouts' panels and controls and the sprites the
// game itself names (bar, radar, progress panel, thumbnails, stars...).
std::vector<ArchiveSpriteFixture> GuiSprites();

// The full-screen pictures ("Data/Screens/<name>.tga") and the cursor.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Screens();
std::vector<std::uint8_t> CursorTga();

// The island as a small picture (the radar's and the scenario pictures').
Picture IslandPicture(int w, int h);

}  // namespace vux::testsupport::demo_pictures
