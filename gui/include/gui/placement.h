#pragma once
// Placement rules and purchase: whether a building, a scenery item or a
// surface (grass or pavement) may go on a map tile, whether the dozer can
// clear a tile, and the operations that carry a placement out (pay, count
// the day's statistics, ask the World to create the object, paint or clear
// the tile). The place and tool modes use the tests for their previews; the
// command appliers call a test first and the operation only when it passed.
//
// Tiles come from replays, bots and harnesses too: a tile outside the grid
// fits nothing and the dozer removes nothing there. A building fits nowhere
// when its "size" is not its footprint's (or is outside 1..23), or when its
// key needs more than the 63 characters the placement payload holds; a
// scenery item fits nowhere when its key or name needs more than 31. A
// rotation above 3 (building) fits nothing.
//
// Objects standing on tiles are read through the World's object links.
// Main thread only.
#include <cstdint>

namespace vux::tables {
struct BuildingDef;
struct SceneryDef;
}  // namespace vux::tables
namespace vux::world {
struct World;
}

namespace vux::gui {

// The preview of a footprint test: each visited tile with its result.
struct FootprintPreview {
  void (*outline)(void* context, std::uint32_t x, std::uint32_t y, bool fits) = nullptr;
  void* context = nullptr;
};

bool BuildingFits(world::World& world, const tables::BuildingDef& def, std::uint32_t x, std::uint32_t y,
                  int rotation);
// The same test, visiting every footprint tile even after a misfit.
bool BuildingFitsWithPreview(world::World& world, const tables::BuildingDef& def, std::uint32_t x,
                             std::uint32_t y, int rotation, const FootprintPreview& preview);
bool SceneryFits(world::World& world, const tables::SceneryDef& def, std::uint32_t x, std::uint32_t y,
                 int direction);
// The definition's surface is grass ("path_flag" not 0), else pavement.
bool IsGrass(const tables::SceneryDef& def);
bool SurfaceFits(world::World& world, const tables::SceneryDef& def, std::uint32_t x, std::uint32_t y);

// False, changing nothing, unless the cash is above the build cost.
bool BuyBuilding(world::World& world, const tables::BuildingDef& def, std::uint32_t x, std::uint32_t y,
                 int rotation);
// False, changing nothing, unless the cash is at least the cost.
bool BuyScenery(world::World& world, const tables::SceneryDef& def, std::uint32_t x, std::uint32_t y,
                int direction);
// The caller makes sure the cash suffices; a tile outside the grid is left alone.
void PaintSurfaceTile(world::World& world, const tables::SceneryDef& def, std::uint32_t x, std::uint32_t y);

bool DozerCanRemoveAt(world::World& world, std::uint32_t x, std::uint32_t y);
// True when something was removed.
bool DozerRemoveAt(world::World& world, std::uint32_t x, std::uint32_t y);

}  // namespace vux::gui
