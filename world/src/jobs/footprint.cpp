// Building footprints on the map grid: placement, finishing, demolition and
// removal of a building's cells.
#include "world/footprint.h"

#include "construction_internal.h"
#include "game/rand.h"
#include "world/cleaning.h"
#include "world/path_tiles.h"
#include "world/placement.h"

namespace vux::construction {
namespace {

namespace cell = map::cell;
using Layer = tables::BuildingFootprint::Layer;

// A placement value with this bit leaves the cell's free flags alone in PlaceCell; without it a
// building cell loses all three of them.
constexpr std::uint32_t kKeepFreeFlags = 0x08000000;
// The two top bits are the part of a work value that PlaceCell copies straight into the cell's
// flags.
constexpr std::uint32_t kWorkFreeFlags = 0xC0000000;
// The name reads the other way round: ClearFootprint ANDs the flags with this mask, so its set
// bits are the ones that stay. What goes is the complement, 0xCF000890.
constexpr std::uint32_t kClearedByRemoval = 0x30FFF76F;
constexpr std::uint32_t kLitterCleaning = 5;
constexpr std::int32_t kMsgLitterGone = 44;

// Does nothing without a World or its path tiles, so callers may change cell flags first and call
// this unconditionally. Flags are changed before the call throughout, so that the rebuild finds
// the new state.
void RebuildPathTile(map::Tile tile, bool remove) {
  world::World* w = jobs::CurrentWorld();
  if (w && w->path_tiles) {
    w->path_tiles->RebuildTile(static_cast<std::int32_t>(tile.column), static_cast<std::int32_t>(tile.row), remove);
  }
}

// With path tiles the surface goes through them; without, the low four bits of the plate are
// written into the cell's surface bits, so a plate of 0x12 is stored as 2. In that second case the
// closing rebuild has no effect.
void LayBasePlate(map::Tile tile, map::GridCell& c, std::uint32_t plate) {
  world::World* w = jobs::CurrentWorld();
  if (w && w->path_tiles) {
    w->path_tiles->SetSurface(tile.column, tile.row, plate);
  } else {
    c.flags = (c.flags & ~cell::kSurface) | ((plate & 0xFu) << cell::kSurfaceShift);
  }
  RebuildPathTile(tile, false);
}

// Litter under a new surface goes, unless a cleaner is at it; the cleaners
// hear that it went.
void RemoveCoveredLitter(const map::GridCell& c) {
  world::World* w = jobs::CurrentWorld();
  // The loop runs over a copy, so a change to the cell's own list during the calls below cannot
  // upset the iteration.
  const std::vector<std::int32_t> ids = c.object_ids;
  for (const std::int32_t id : ids) {
    // This test also guards the World pointer: without a World nothing exists, so the lines below
    // are reached with w set.
    if (!jobs::Exists(id) || !jobs::NameIs(id, "litter")) continue;
    if (static_cast<std::uint32_t>(cleaning::cleaning_facade::GetJobStatus(w->cleaning, id)) == kLitterCleaning) continue;
    jobs::Post(id, id, kMsgChangeState, 3);
    jobs::MarkDeleted(id);
    messages::Message gone;
    gone.sender = id;
    gone.type = kMsgLitterGone;
    world::PostMessageToWorldClass(*w, gone, jobs::kCleanerType);
  }
}

struct Cell {
  std::uint32_t placement, work, depth, body;
};

// Merges one cell of the four layers into the map cell. The steps build on each other: surface and
// litter go first, then building, height and margin flags are set, and the plate or the solid body
// comes last, because it may take back a free flag that an earlier step gave.
void PlaceCell(map::Grid& grid, map::Tile tile, const Cell& v, std::uint32_t plate) {
  map::GridCell& c = grid.CellAt(tile.column, tile.row);
  // The terrain tests further down use the flags as they were on entry, not as the steps in
  // between leave them.
  const std::uint32_t before = c.flags;
  const bool surfaced = (v.body & cell::kSurface) != 0;
  if (surfaced) {
    if ((c.flags & cell::kPath) != 0) {
      // Clears 0x10000000 and 0x80, then has the path tile removed before the surface bits go and
      // the tile is rebuilt without them.
      c.flags &= 0xEFFFFF7Fu;
      RebuildPathTile(tile, true);
    }
    c.flags &= ~cell::kSurface;
    RebuildPathTile(tile, false);
    RemoveCoveredLitter(c);
  }
  // A cell whose placement holds nothing but the margin bit is not a building cell, so it keeps
  // its free flags here.
  if ((v.placement & ~cell::kMargin) != 0) {
    c.flags |= cell::kBuilding;
    if ((v.placement & kKeepFreeFlags) == 0) c.flags &= ~(cell::kFreeDeep | cell::kFreeShallow | cell::kFreeLand);
  }
  // A depth of 0 means that the layer says nothing about this cell, and the old height stays.
  if (v.depth != 0) c.height = static_cast<std::uint16_t>(v.depth);
  c.flags |= v.work & kWorkFreeFlags;
  if ((v.placement & cell::kMargin) != 0 && (before & cell::kLand) != 0) {
    c.flags |= cell::kFreeLand | cell::kPath | cell::kAroundBuilding;
    RebuildPathTile(tile, false);
  }
  if ((v.work & cell::kFreeLand) != 0) {
    // Land that the work layer frees becomes path, unless the body value is 1; other cells are
    // just marked as lying around the building.
    if ((before & cell::kLand) != 0 && v.body != 1) {
      c.flags |= cell::kPath | cell::kAroundBuilding;
      RebuildPathTile(tile, false);
    } else {
      c.flags |= cell::kAroundBuilding;
    }
  }
  if (surfaced && (before & cell::kBeachTerrain) == 0) {
    LayBasePlate(tile, c, plate);
  } else if (v.body == 1) {
    // Reached when no plate was laid. A body value of 1 closes the cell to walkers on land, even
    // if the margin step above has just set kFreeLand.
    c.flags = (c.flags & ~cell::kFreeLand) | cell::kBuilding;
  }
}

// Picks one plate at random, or 0 for a definition without any. The cast to unsigned keeps the
// index in range: with three plates, a draw of 7 gives 7 % 3 = 1, the second plate.
std::uint32_t DrawBasePlate(const tables::BuildingDef& def) {
  if (def.baseplates.empty()) return 0;
  const auto number = static_cast<std::uint32_t>(game::Rand());
  return static_cast<std::uint32_t>(def.baseplates[number % def.baseplates.size()]);
}

// A definition without a footprint: a block of building cells.
void PlaceBlock(map::Grid& grid, const detail::FootprintView& v, int rows, int cells) {
  map::Tile row_start = v.tile;
  for (int r = 0; r < rows; ++r) {
    map::Tile tile = row_start;
    // Cells of a row follow direction 0 and rows follow direction 6, so 2 rows of 3 cells mark six
    // tiles. The neighbour fetched after the last cell of a row is not used.
    for (int k = 0; k < cells; ++k) {
      map::GridCell& c = grid.CellAt(tile.column, tile.row);
      // Drops 0x80000000 and 0x10. The land test reads the flags before the assignment, so the
      // mask does not affect it.
      c.flags = (c.flags & 0x7FFFFFEFu) | cell::kBuilding | ((c.flags & cell::kLand) != 0 ? cell::kAroundBuilding : 0u);
      tile = grid.GetNeighbour(tile.column, tile.row, 0);
    }
    row_start = grid.GetNeighbour(row_start.column, row_start.row, 6);
  }
}

// ... and a paved ring one tile outside it.
void PaveRing(map::Grid& grid, const detail::FootprintView& v, int rows, int cells) {
  // Two steps, in directions 2 and 4, lead to the corner diagonally outside the first cell. The
  // legs then go round and end on that corner. Each step moves before it marks, so the corner
  // itself is marked last. For 2 rows of 3 cells that is 3 + 4 + 3 + 4 = 14 tiles; those that are
  // not land are passed over.
  map::Tile tile = grid.GetNeighbour(v.tile.column, v.tile.row, 2);
  tile = grid.GetNeighbour(tile.column, tile.row, 4);
  const int legs[4][2] = {{6, rows + 1}, {0, cells + 1}, {2, rows + 1}, {4, cells + 1}};
  for (const auto& leg : legs) {
    for (int s = 0; s < leg[1]; ++s) {
      tile = grid.GetNeighbour(tile.column, tile.row, leg[0]);
      map::GridCell& c = grid.CellAt(tile.column, tile.row);
      if ((c.flags & cell::kLand) == 0) continue;
      c.flags |= cell::kPath | cell::kAroundBuilding;
      RebuildPathTile(tile, false);
    }
  }
}

// Width and height go in unrotated, since the rotation is passed along with them.
void MarkServeTile(map::Grid& grid, const detail::FootprintView& v) {
  const auto [x, y] = grid.GetFootprintOffsetPoint(v.tile.column, v.tile.row, v.width, v.height, v.def->serve_point.x,
                                                   v.def->serve_point.y, static_cast<unsigned>(v.rotation));
  const map::Tile serve = grid.WorldPointToTile(x, y);
  grid.CellAt(serve.column, serve.row).flags |= cell::kFreeLand | cell::kAroundBuilding;
}

// Walks from the building's tile to the far corner of its block and hands that tile's world point
// to the object link. The sides swap for rotations 1 and 3. The first tile counts as one, so a
// block of grid_w 2 and grid_h 3 takes two steps in direction 0 and one in direction 6.
void SetTopPosition(const map::Grid& grid, const detail::FootprintView& v) {
  const bool odd = (v.rotation & 1) != 0;
  const int grid_w = odd ? v.height : v.width;
  const int grid_h = odd ? v.width : v.height;
  map::Tile tile = v.tile;
  for (int s = 1; s < grid_h; ++s) tile = grid.GetNeighbour(tile.column, tile.row, 0);
  for (int s = 1; s < grid_w; ++s) tile = grid.GetNeighbour(tile.column, tile.row, 6);
  const map::WorldPoint p = grid.TileToWorldPoint(tile.column, tile.row, 0);
  const float xyz[3] = {p.x, p.y, p.z};
  const auto& l = world::GetObjectLinks();
  if (object::Manager* m = jobs::Objects(); m && l.set_building_top) l.set_building_top(*m, v.building, xyz);
}

}  // namespace

namespace detail {

// Fills the view that the functions below work from, and leaves it untouched when it returns
// false. The definition and footprint pointers are borrowed from the World's tables. The footprint
// may be null on success, so callers must test it.
bool GetFootprintView(std::int32_t building, FootprintView& out) {
  const auto& l = world::GetObjectLinks();
  object::Manager* objects = jobs::Objects();
  const tables::BuildingDef* def = jobs::BuildingDefinition(building);
  if (def == nullptr || objects == nullptr || !l.building_rotation) return false;
  const int rotation = l.building_rotation(*objects, building);
  constexpr int kMaxSide = tables::BuildingFootprint::kMaxSize;
  // The layers hold 23 cells and the border; a larger size cannot be walked.
  if (rotation < 0 || rotation > 3 || def->width < 0 || def->height < 0 || def->width > kMaxSide ||
      def->height > kMaxSide) {
    return false;
  }
  out.building = building;
  // Cleared first because the result of ObjectTile is not checked: if the lookup fails, the view
  // holds this default tile.
  out.tile = {};
  jobs::ObjectTile(building, out.tile);
  out.rotation = rotation;
  out.width = def->width;
  out.height = def->height;
  out.def = def;
  out.footprint = def->footprint.get();
  return true;
}

}  // namespace detail

namespace runtime {

// Puts a new building on the grid, by its footprint if it has one and otherwise as a block with a
// ring. The serve tile is marked after the cells, because placing a cell can clear the free flag
// that marking sets.
void ApplyBuildingToGrid(Manager* m, std::int32_t building) {
  detail::FootprintView v;
  map::Grid* grid = jobs::Grid();
  if (grid == nullptr || !detail::GetFootprintView(building, v)) return;
  // Rotations 1 and 3 swap the sides: width 2 and height 3 give 2 rows of 3 cells unrotated, and 3
  // rows of 2 cells at rotation 1.
  const bool even = (v.rotation & 1) == 0;
  const int rows = even ? v.width : v.height;
  const int cells = even ? v.height : v.width;
  if (v.footprint != nullptr) {
    ApplyFootprint(m, v.tile.column, v.tile.row, 0, 2, building);
  } else {
    PlaceBlock(*grid, v, rows, cells);
  }
  MarkServeTile(*grid, v);
  if (v.footprint == nullptr) PaveRing(*grid, v, rows, cells);
  SetTopPosition(*grid, v);
}

// Walks the footprint from the given tile, not from the building's own. Three combinations act:
// unfinished with mode 2 places the cells, finished with mode 2 adds the built flag, finished with
// mode 3 opens the solid cells again. Others change no cell.
void ApplyFootprint(Manager*, std::uint32_t x, std::uint32_t y, int finished, int mode, std::int32_t building) {
  detail::FootprintView v;
  map::Grid* grid = jobs::Grid();
  if (grid == nullptr || !detail::GetFootprintView(building, v) || v.footprint == nullptr) return;
  // Drawn once before the walk, so that the cells of one building share a plate.
  const std::uint32_t plate = DrawBasePlate(*v.def);
  const auto& layers = v.footprint->cells;
  detail::WalkFootprint(*grid, v, map::Tile{x, y}, [&](map::Tile tile, int row, int column) {
    const auto r = static_cast<std::size_t>(row);
    const auto k = static_cast<std::size_t>(column);
    const Cell values{layers[Layer::kPlacement][r][k], layers[Layer::kWork][r][k], layers[Layer::kDepth][r][k],
                      layers[Layer::kBody][r][k]};
    map::GridCell& c = grid->CellAt(tile.column, tile.row);
    if (finished != 0 && mode == 2) {
      c.flags |= values.work & cell::kBuilt;
    } else if (finished != 0 && mode == 3) {
      // Leaves the lambda for this cell; the walk goes on with the next one.
      if (values.body != 1) return;
      const std::uint32_t before = c.flags;
      c.flags &= ~cell::kBuilding;
      if ((before & (cell::kLand | cell::kBeachTerrain)) != 0) c.flags |= cell::kFreeLand;
    } else if (finished == 0 && mode == 2) {
      PlaceCell(*grid, tile, values, plate);
    }
  });
}

void ClearFootprint(Manager*, std::int32_t building) {
  detail::FootprintView v;
  map::Grid* grid = jobs::Grid();
  if (grid == nullptr || !detail::GetFootprintView(building, v) || v.footprint == nullptr) return;
  const auto& placement = v.footprint->cells[Layer::kPlacement];
  detail::WalkFootprint(*grid, v, v.tile, [&](map::Tile tile, int row, int column) {
    // Margin-only cells are left as they are, including the path and around-building flags that
    // PlaceCell gave them.
    if ((placement[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] & ~cell::kMargin) == 0) return;
    map::GridCell& c = grid->CellAt(tile.column, tile.row);
    // The terrain has to be read before the mask is applied. It decides which single free flag
    // comes back, with land and beach tested before shallow water and deep sea.
    const std::uint32_t before = c.flags;
    c.flags &= kClearedByRemoval;
    c.height = 0;
    RebuildPathTile(tile, false);
    if ((before & (cell::kLand | cell::kBeachTerrain)) != 0) {
      c.flags |= cell::kFreeLand;
    } else if ((before & cell::kShallowWater) != 0) {
      c.flags |= cell::kFreeShallow;
    } else if ((before & cell::kDeepSea) != 0) {
      c.flags |= cell::kFreeDeep;
    }
  });
}

}  // namespace runtime
}  // namespace vux::construction
