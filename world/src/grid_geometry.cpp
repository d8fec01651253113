// Tile geometry of the map grid: neighbours, world and tile conversions,
// footprint walks and placement tests.
#include <algorithm>
#include <cstdint>

#include "base/call_counter.h"
#include "base/fatal.h"
#include "content/world_params.h"
#include "world/map.h"

namespace vux::map {

namespace {

// Counts GetNeighbour calls, bad directions included. Walk and the adjacency queries go through
// GetNeighbour, so one footprint query can add many.
test::CallCounter g_neighbour_counter("map.grid-neighbour");
test::CallCounter g_tile_to_world_counter("map.tile-to-world");

}  // namespace

// Declared in map.h: the inline queries there count it too.
test::CallCounter detail::grid_queries("map.grid-queries");

namespace {

// Odd columns lie half a tile lower than even ones, so the row change of a sideways step depends
// on the parity of the column it starts from. With both cases combined, direction 0 always moves
// the origin by (+half, -half) and direction 2 by (+half, +half).
struct Step {
  std::int32_t column;
  std::int32_t row_even;  // row step from an even column
  std::int32_t row_odd;   // from an odd column
};

// Directions N, NE, E, SE, S, SW, W, NW.
constexpr Step kSteps[8] = {{+1, -1, 0}, {+2, 0, 0}, {+1, 0, +1}, {0, +1, +1},
                            {-1, 0, +1}, {-2, 0, 0}, {-1, -1, 0}, {0, -1, -1}};

constexpr int kNorth = 0;
constexpr int kEast = 2;
constexpr int kSouth = 4;
constexpr int kWest = 6;

// (value + step) modulo `size`, stepping across the edge to the far side.
std::uint32_t WrapStep(std::uint32_t value, std::int32_t step, std::uint32_t size) {
  // The remainder of a negative number stays negative in C++, so a step below zero needs `size`
  // added once. Value 0, step -1, size 128 gives -1 and then 127. The size must not be 0.
  const std::int64_t n = size;
  const std::int64_t v = (static_cast<std::int64_t>(value % size) + step) % n;
  return static_cast<std::uint32_t>(v < 0 ? v + n : v);
}

// A step count of zero or less returns the tile as given, not wrapped, so a side length of 1
// (passed as side - 1) stays put.
Tile Walk(const Grid& grid, Tile tile, int direction, int steps) {
  for (int i = 0; i < steps; ++i) tile = grid.GetNeighbour(tile.column, tile.row, direction);
  return tile;
}

std::uint32_t ClampTo128(std::int64_t v) { return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 128)); }

}  // namespace

// A direction outside 0 to 7 returns the input tile, not reduced to the grid. Parity is read
// before wrapping, so the half-tile stagger carries across the left and right edges only when the
// width is even.
Tile Grid::GetNeighbour(std::uint32_t column, std::uint32_t row, int direction) const {
  g_neighbour_counter.Count();
  if (direction < 0 || direction > 7) return Tile{column, row};
  const Step& s = kSteps[direction];
  const std::int32_t dr = (column & 1u) != 0 ? s.row_odd : s.row_even;
  return Tile{WrapStep(column, s.column, width), WrapStep(row, dr, height)};
}

// Slot d of `out` is the neighbour in direction d. The pointers refer to the grid's own cells, and
// at the map edge they point to the far side.
void Grid::GetNeighbourCells(std::uint32_t column, std::uint32_t row, std::array<GridCell*, 8>& out) {
  detail::grid_queries.Count();
  for (int d = 0; d < 8; ++d) {
    const Tile t = GetNeighbour(column, row, d);
    out[static_cast<std::size_t>(d)] = &CellAt(t.column, t.row);
  }
}

bool Grid::AreTilesAdjacent(std::uint32_t column_a, std::uint32_t row_a, std::uint32_t column_b,
                            std::uint32_t row_b) const {
  detail::grid_queries.Count();
  // GetNeighbour returns wrapped tiles, so the second tile is reduced the same way before the
  // comparison. Tiles on opposite edges therefore count as adjacent.
  const Tile b{column_b % width, row_b % height};
  for (int d = 0; d < 8; ++d) {
    if (GetNeighbour(column_a, row_a, d) == b) return true;
  }
  return false;
}

WorldPoint Grid::TileToWorldOrigin(std::uint32_t column, std::uint32_t row) const {
  const auto t = static_cast<std::int64_t>(tile_size);
  const std::int64_t h = t / 2;
  const std::int64_t x = h * column;
  // Even columns sit half a tile higher. With a tile size of 64, column 3 row 2 gives (96, 128)
  // and column 2 row 2 gives (64, 96). In row 0 an even column has a negative y.
  const std::int64_t y = t * row - ((column & 1u) == 0 ? h : 0);
  return WorldPoint{static_cast<float>(x), static_cast<float>(y), 0.0f};
}

WorldPoint Grid::TileToWorldCenter(std::uint32_t column, std::uint32_t row) const {
  WorldPoint p = TileToWorldOrigin(column, row);
  p.y += static_cast<float>(tile_size / 2);
  return p;
}

// The origin is the top corner of the tile's diamond. Mode 1 gives the bottom corner, 2 the left,
// 3 the right and 4 the centre; other modes leave the origin.
WorldPoint Grid::TileToWorldPoint(std::uint32_t column, std::uint32_t row, int mode) const {
  g_tile_to_world_counter.Count();
  WorldPoint p = TileToWorldOrigin(column, row);
  const auto t = static_cast<float>(tile_size);
  const auto h = static_cast<float>(tile_size / 2);
  switch (mode) {
    case 1: p.y += t - 1.0f; break;
    case 2: p.x -= h; p.y += h; break;
    case 3: p.x += h; p.y += h; break;
    case 4: p.y += h; break;
    default: break;
  }
  return p;
}

TileRect Grid::ScreenRectToTileRect(const ScreenRect& rect, const MapViewLink& view) const {
  detail::grid_queries.Count();
  const WorldPoint wa = view.ScreenToWorld(ScreenPoint{rect.left, rect.top});
  const WorldPoint wb = view.ScreenToWorld(ScreenPoint{rect.right, rect.bottom});
  const Tile a = WorldPointToTile(wa.x, wa.y);
  const Tile b = WorldPointToTile(wb.x, wb.y);
  const ScreenPoint origin = view.ViewportOrigin();
  // The two corner tiles are projected back to the screen by their centres, to see on which side
  // of each centre the rectangle's edge falls. The viewport origin is added so that both are in
  // the same coordinates.
  const ScreenPoint sa = view.WorldToScreen(TileToWorldCenter(a.column, a.row));
  const ScreenPoint sb = view.WorldToScreen(TileToWorldCenter(b.column, b.row));
  const std::int64_t xa = static_cast<std::int64_t>(sa.x) + origin.x;
  const std::int64_t ya = static_cast<std::int64_t>(sa.y) + origin.y;
  const std::int64_t xb = static_cast<std::int64_t>(sb.x) + origin.x;
  const std::int64_t yb = static_cast<std::int64_t>(sb.y) + origin.y;
  const std::int64_t c0 = rect.left < xa ? static_cast<std::int64_t>(a.column) - 1 : a.column;
  // The parity tested is that of the first column after its own adjustment, so the column has to
  // be settled before the row.
  const std::int64_t r0 = (rect.top < ya && (c0 & 1) != 0) ? static_cast<std::int64_t>(a.row) - 1 : a.row;
  const std::int64_t c1 = xb < rect.right ? static_cast<std::int64_t>(b.column) + 1 : b.column;
  const std::int64_t r1 = yb < rect.bottom ? static_cast<std::int64_t>(b.row) + 1 : b.row;
  TileRect out;
  out.first_column = ClampTo128(c0);
  out.first_row = ClampTo128(r0);
  // An end before the start means the range ran over the map edge, and it is then extended to 128.
  // Columns 120 to 5 become 120 to 128, a count of 9. Both ends are inclusive, so the counts are
  // at least 1.
  const std::uint32_t last_column = c1 < c0 ? 128u : ClampTo128(c1);
  const std::uint32_t last_row = r1 < r0 ? 128u : ClampTo128(r1);
  out.columns = last_column - out.first_column + 1;
  out.rows = last_row - out.first_row + 1;
  return out;
}

// Each rotation starts at a different corner of the same block, `a` tiles along north/south and
// `b` along east/west. The start is first moved that many steps less one, so that `inner` and
// `outer` lead back across the block. Rotation 2 starts at the anchor itself, one row below the
// given tile.
FootprintWalk Grid::OrientFootprintTraversal(Tile tile, int a, int b, int rotation) const {
  detail::grid_queries.Count();
  FootprintWalk walk;
  walk.tile = Tile{tile.column % width, (tile.row + 1) % height};
  switch (rotation) {
    case 0:
      walk.tile = Walk(*this, Walk(*this, walk.tile, kNorth, a - 1), kWest, b - 1);
      walk.inner = kEast;
      walk.outer = kSouth;
      break;
    case 1:
      walk.tile = Walk(*this, walk.tile, kWest, b - 1);
      walk.inner = kEast;
      walk.outer = kNorth;
      break;
    case 2:
      walk.inner = kWest;
      walk.outer = kNorth;
      break;
    case 3:
      walk.tile = Walk(*this, walk.tile, kNorth, a - 1);
      walk.inner = kWest;
      walk.outer = kSouth;
      break;
    default:
      break;
  }
  return walk;
}

// Detects wrapping by order. Without a wrap, the west end has a smaller column than the north end,
// and the far corner has no larger row than the start. At width 128, column 1 with a = b = 2 gives
// left 127 and top column 3, so the footprint crosses.
bool Grid::IsFootprintCrossingMapBoundary(std::uint32_t column, std::uint32_t row, int a, int b) const {
  detail::grid_queries.Count();
  std::uint32_t left = column;
  for (int i = 0; i < a; ++i) left = WrapStep(left, -1, width);
  const Tile top = Walk(*this, Tile{column, row}, kNorth, b);
  const Tile end = Walk(*this, top, kWest, a);
  return static_cast<std::int32_t>(left) > static_cast<std::int32_t>(top.column) ||
         static_cast<std::int32_t>(end.row) > static_cast<std::int32_t>(row);
}

// Turns the offset (u, v) by a quarter per rotation: (u, v), (v, -u), (-u, -v), (-v, u). The
// corner it is measured from turns too: bottom, right, top, left. The sides `a` and `b` swap axes
// at odd rotations.
std::pair<float, float> Grid::GetFootprintOffsetPoint(std::uint32_t column, std::uint32_t row, int a, int b, float u,
                                                      float v, unsigned rotation) const {
  detail::grid_queries.Count();
  if (rotation > 3) fatal::UnhandledInput("Grid::GetFootprintOffsetPoint", "a rotation above 3");
  const auto t = static_cast<float>(tile_size);
  const auto h = static_cast<float>(tile_size / 2);
  Tile ref{column, row};
  switch (rotation) {
    case 0: {
      const WorldPoint o = TileToWorldOrigin(ref.column, ref.row);
      return {o.x + u, o.y + (t - 1.0f) + v};
    }
    case 1: {
      ref = Walk(*this, ref, kNorth, a - 1);
      const WorldPoint o = TileToWorldOrigin(ref.column, ref.row);
      return {o.x + h + v, o.y + h - u};
    }
    case 2: {
      ref = Walk(*this, Walk(*this, ref, kNorth, b - 1), kWest, a - 1);
      const WorldPoint o = TileToWorldOrigin(ref.column, ref.row);
      return {o.x - u, o.y - v};
    }
    default: {
      ref = Walk(*this, ref, kWest, b - 1);
      const WorldPoint o = TileToWorldOrigin(ref.column, ref.row);
      return {o.x - h - v, o.y + h + u};
    }
  }
}

bool Grid::CanPlaceSceneryTile(std::uint32_t column, std::uint32_t row, const tables::SceneryDef& def) const {
  detail::grid_queries.Count();
  const std::uint32_t f = CellAt(column, row).flags;
  const auto m = static_cast<std::uint32_t>(def.build_on);
  // This compares the whole flag word as a number and is not a bit test.
  if (f <= cell::kFreeDeep) return false;
  // Only a mask of exactly kLand takes this branch, where paths block and kBuilding is not
  // consulted. A mask with further bits uses the test below, where buildings block and paths do
  // not.
  if (m == cell::kLand) return (f & cell::kLand) != 0 && (f & cell::kPath) == 0;
  return (f & m) != 0 && (f & cell::kBuilding) == 0;
}

bool Grid::CanPlaceBuildingEdge(std::uint32_t column, std::uint32_t row, const tables::BuildingDef& def) const {
  detail::grid_queries.Count();
  const std::uint32_t f = CellAt(column, row).flags;
  const auto m = static_cast<std::uint32_t>(def.build_on);
  if ((f & (cell::kBuilding | cell::kBorderBlocked)) != 0) return false;
  // The literal bits get a cell past this test whatever `build_on` holds, but the terrain rules
  // below still decide.
  if ((f & (m | 0xE0000100u)) == 0) return false;
  const bool land = (m & cell::kLand) != 0;
  const bool beach = (m & cell::kBeachTerrain) != 0;
  if (land && beach) return (f & (cell::kLand | cell::kBeachTerrain)) != 0;
  if (land) return (f & cell::kLand) != 0;
  if (beach) return (f & cell::kBeachTerrain) != 0;
  // Reached when the definition asks for neither land nor beach terrain.
  return (f & cell::kBeach) == 0;
}

}  // namespace vux::map
