#pragma once
// The map grid of the running world: 128 x 128 tiles on a staggered isometric
// layout, one flag word per tile, the ids of the objects standing on it and a
// depth offset; beside the cells the beach and sea areas with their open state,
// the boat route points, the island size and the map's optional height samples.
//
// Tile coordinates are unsigned and wrap: every lookup reduces the column
// modulo the width and the row modulo the height first, so a negative
// coordinate passed as an unsigned value lands on the far side of the map.
//
// Geometry (world space, T = tile size, H = T / 2): the origin (top corner) of
// tile (c, r) is (H c, T r - H when c is even); its centre the origin plus
// (0, H); its bottom corner the origin plus (0, T - 1); its left and right
// corners the origin plus (-H, H) and (+H, H). Directions 0..7 are the
// neighbours N, NE, E, SE, S, SW, W, NW; d ^ 4 is the opposite of d; even
// directions share an edge, odd ones a corner.
//
// Impossible inputs stop the process through vux::fatal::UnhandledInput with
// the place and text given below; map pack failures during creation end the
// game through vux::game::FatalError with the reader's message.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/call_counter.h"
#include "content/map_pack.h"
#include "world/map_view_link.h"

namespace vux::tables {
struct SceneryDef;
struct BuildingDef;
}  // namespace vux::tables

namespace vux::map {

// Fields of the cell flag word.
namespace cell {
inline constexpr std::uint32_t kTerrain = 0xF;
inline constexpr std::uint32_t kLand = 0x1;
inline constexpr std::uint32_t kBeachTerrain = 0x2;
inline constexpr std::uint32_t kShallowWater = 0x4;
inline constexpr std::uint32_t kDeepSea = 0x8;
inline constexpr std::uint32_t kBuilding = 0x10;
inline constexpr std::uint32_t kBorder = 0x20;
inline constexpr std::uint32_t kBorderBlocked = 0x40;
inline constexpr std::uint32_t kAroundBuilding = 0x80;
inline constexpr std::uint32_t kBeach = 0x100;
inline constexpr std::uint32_t kMargin = 0x200;
inline constexpr std::uint32_t kUnnamed = 0x400;
inline constexpr std::uint32_t kBuilt = 0x800;
inline constexpr std::uint32_t kGrass = 0x7000;
inline constexpr std::uint32_t kBlocked = 0x8000;
inline constexpr std::uint32_t kNeighbours = 0xFF0000;
inline constexpr int kNeighboursShift = 16;
inline constexpr std::uint32_t kSurface = 0xF000000;
inline constexpr int kSurfaceShift = 24;
inline constexpr std::uint32_t kPath = 0x10000000;
inline constexpr std::uint32_t kFreeDeep = 0x20000000;
inline constexpr std::uint32_t kFreeShallow = 0x40000000;
inline constexpr std::uint32_t kFreeLand = 0x80000000;
}  // namespace cell

inline constexpr std::uint32_t kMapTiles = 128;   // tiles per side in play
inline constexpr std::uint32_t kTileSize = 64;    // world units per tile in play
inline constexpr std::size_t kMaxBoatPoints = 10;
// The largest width or height CreateGrid accepts.
inline constexpr std::uint32_t kMaxGridSide = 1024;
// Where SaveTileClassMap writes, below the directory it is given.
inline constexpr const char* kTileClassFolder = "tileclass";

struct Tile {
  std::uint32_t column = 0;
  std::uint32_t row = 0;
  friend bool operator==(const Tile&, const Tile&) = default;
};

// A cell's flag word, read as a std::uint32_t. Every word that is made, copied
// or changes value moves one process-wide count (CellFlagChanges), so what
// was worked out from the cells, such as a route, can tell cheaply that no
// cell has changed since.
class CellFlags {
 public:
  CellFlags() { Changed(); }
  explicit CellFlags(std::uint32_t value) : value_(value) { Changed(); }
  CellFlags(const CellFlags& other) : value_(other.value_) { Changed(); }
  ~CellFlags() { Changed(); }
  CellFlags& operator=(const CellFlags& other) { return Set(other.value_); }
  CellFlags& operator=(std::uint32_t value) { return Set(value); }
  CellFlags& operator|=(std::uint32_t bits) { return Set(value_ | bits); }
  CellFlags& operator&=(std::uint32_t bits) { return Set(value_ & bits); }
  CellFlags& operator^=(std::uint32_t bits) { return Set(value_ ^ bits); }
  operator std::uint32_t() const { return value_; }  // NOLINT: read as a plain word
  std::uint32_t value() const { return value_; }

 private:
  static void Changed();
  CellFlags& Set(std::uint32_t value) {
    if (value != value_) {
      value_ = value;
      Changed();
    }
    return *this;
  }
  std::uint32_t value_ = 0;
};

// The count of cell flag words made, copied, dropped or changed so far in the
// process; equal counts mean no cell anywhere has changed in between.
std::uint64_t CellFlagChanges();

struct GridCell {
  CellFlags flags;
  std::vector<std::int32_t> object_ids;  // objects standing on the tile
  std::uint16_t height = 0;              // depth offset written by building footprints
};

struct Area {
  std::vector<std::pair<std::int32_t, std::int32_t>> tiles;  // (column, row)
  std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;               // inclusive bounding box
  std::uint8_t closed = 0;                                   // areas start open
};

struct BoatGate {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float a = 0.0f, b = 0.0f;
  std::int32_t direction = 0;
};

// Out values of ScreenRectToTileRect.
struct TileRect {
  std::uint32_t first_column = 0;
  std::uint32_t first_row = 0;
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
};

// Result of OrientFootprintTraversal: the walk starts at `tile` and goes
// `inner` within a row of the footprint, `outer` from row to row. For a
// rotation above 3 only `tile` is written.
struct FootprintWalk {
  Tile tile;
  int inner = -1;
  int outer = -1;
};

struct Grid {
  std::uint32_t tile_size = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<GridCell> cells;  // column x, row y at x + width * y
  std::optional<map_pack::HeightSamples> height_samples;
  float height_scale = 0.0f;
  std::vector<Area> beach_areas;
  std::vector<Area> sea_areas;
  std::string grid_file;  // the map's legacy grid path given at creation
  std::array<WorldPoint, kMaxBoatPoints> boat_points{};
  std::uint32_t boat_point_count = 0;
  std::int32_t unload_point = 0;
  BoatGate boat_entry;
  BoatGate boat_exit;
  std::int32_t island_size = 0;  // cells whose terrain word had land or beach terrain at creation

  // ---- cells ----
  // Inline: the movement and the route search read a cell at nearly every step.
  GridCell& CellAt(std::uint32_t column, std::uint32_t row) { return cells[CellIndex(column, row)]; }
  const GridCell& CellAt(std::uint32_t column, std::uint32_t row) const { return cells[CellIndex(column, row)]; }
  // Index into `cells` of the wrapped tile. Tiles inside the grid, nearly
  // every one asked for, skip the division.
  std::size_t CellIndex(std::uint32_t column, std::uint32_t row) const {
    const std::uint32_t c = column < width ? column : column % width;
    const std::uint32_t r = row < height ? row : row % height;
    return static_cast<std::size_t>(c) + static_cast<std::size_t>(width) * r;
  }

  // ---- areas (kind 0 beach areas, 1 sea areas, 2 both lists at one index) ----
  // Any other kind: false. A bad index: UnhandledInput "Grid::IsAreaOpen",
  // "an area kind or index out of range".
  bool IsAreaOpen(int kind, int index) const;
  // Any other kind: nothing. A bad index: UnhandledInput "Grid::SetAreaOpen"
  // (or "Grid::SetAreaClosed"), "an area kind or index out of range (kind %d, area %d)".
  void SetAreaOpen(int kind, int index);
  void SetAreaClosed(int kind, int index);
  // The area holding the point: the last area whose bounding box holds its
  // tile, else the area of the nearest area tile (the earlier one on a tie).
  // A failed search: UnhandledInput "Grid::GetBeachAreaOfPoint" (or
  // "Grid::GetSeaAreaOfPoint"), "a point outside every area search".
  unsigned GetBeachAreaOfPoint(float x, float y, float z) const;
  unsigned GetSeaAreaOfPoint(float x, float y, float z) const;
  void AddBeachArea(Area area);
  void AddSeaArea(Area area);

  // ---- boat data ----
  // Stores the point when fewer than 10 are stored (kind 1 makes it the
  // unload point); an eleventh point is ignored.
  void AddBoatPoint(float x, float y, float z, int kind);
  void SetBoatEntry(float x, float y, float z, int direction, float a, float b);
  void SetBoatExit(float x, float y, float z, int direction, float a, float b);

  // ---- geometry ----
  // The neighbour in direction 0..7 (wrapped); any other direction gives the tile.
  Tile GetNeighbour(std::uint32_t column, std::uint32_t row, int direction) const;
  // The cells of directions 0..7 in order.
  void GetNeighbourCells(std::uint32_t column, std::uint32_t row, std::array<GridCell*, 8>& out);
  // Whether tile b is one of the eight neighbours of tile a.
  bool AreTilesAdjacent(std::uint32_t column_a, std::uint32_t row_a, std::uint32_t column_b,
                        std::uint32_t row_b) const;
  // The tile under a world point; (0, 0) when the tile size is below 2.
  // Inline with TileToPathPoint: the movement asks for them millions of times a day.
  Tile WorldPointToTile(float x, float y) const;
  GridCell& GetCellAtWorldPoint(float x, float y) {
    const Tile t = WorldPointToTile(x, y);
    return CellAt(t.column, t.row);
  }
  // Mode 1 bottom corner, 2 left corner, 3 right corner, 4 centre, any other the origin; z = 0.
  WorldPoint TileToWorldPoint(std::uint32_t column, std::uint32_t row, int mode) const;
  WorldPoint TileToWorldOrigin(std::uint32_t column, std::uint32_t row) const;
  WorldPoint TileToWorldCenter(std::uint32_t column, std::uint32_t row) const;
  // The centre in unsigned arithmetic: the point walkers on paths aim at.
  std::pair<std::uint32_t, std::uint32_t> TileToPathPoint(std::uint32_t column, std::uint32_t row) const;
  // Tiles covering a screen rectangle (in the frame of MapViewLink::ScreenToWorld),
  // one tile of margin where the rectangle reaches past a corner tile's centre;
  // columns and rows clamped to 0..128.
  TileRect ScreenRectToTileRect(const ScreenRect& rect, const MapViewLink& view) const;
  // Where a footprint of a x b tiles begins for a rotation 0..3 (the tile is
  // first moved one row down) and the walk directions.
  FootprintWalk OrientFootprintTraversal(Tile tile, int a, int b, int rotation) const;
  // Whether a footprint of a x b tiles at the tile wraps around a map edge.
  bool IsFootprintCrossingMapBoundary(std::uint32_t column, std::uint32_t row, int a, int b) const;
  // An entrance, walk or serve point of a footprint: the offset (u, v) turned
  // by the rotation from the footprint's reference corner. A rotation above 3:
  // UnhandledInput "Grid::GetFootprintOffsetPoint", "a rotation above 3".
  std::pair<float, float> GetFootprintOffsetPoint(std::uint32_t column, std::uint32_t row, int a, int b, float u,
                                                  float v, unsigned rotation) const;
  // Placement tests of one tile against a definition's "build_on" mask.
  bool CanPlaceSceneryTile(std::uint32_t column, std::uint32_t row, const tables::SceneryDef& def) const;
  bool CanPlaceBuildingEdge(std::uint32_t column, std::uint32_t row, const tables::BuildingDef& def) const;

  // ---- tile class file ----
  // Writes the 65,536-byte tile class file (16,384 little-endian int32, entry
  // x * 128 + y the class of column x, row y) atomically to
  // `directory`/"tileclass"/<the grid path's file name, lower-cased>; the
  // folder is made when missing. False with `error` when the name is not a
  // plain lower-case file name ("tile class file: unusable grid path \"%s\"")
  // or the write fails (the writer's message).
  bool SaveTileClassMap(const std::filesystem::path& directory, std::string& error) const;
};

namespace detail {

// "map.grid-queries", counted by the grid's queries, the inline ones here included.
extern test::CallCounter grid_queries;

// Truncates toward zero and keeps the low 32 bits; magnitudes of 2^63 or more
// (and NaN) count as 0.
inline std::uint32_t WorldCoordinate(float v) {
  const double d = static_cast<double>(v);
  if (!(std::fabs(d) < 9223372036854775808.0)) return 0;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(d)));
}

}  // namespace detail

inline Tile Grid::WorldPointToTile(float x, float y) const {
  detail::grid_queries.Count();
  if (tile_size < 2) return Tile{0, 0};
  const std::uint32_t half = tile_size / 2;
  const std::uint32_t wx = detail::WorldCoordinate(x);
  const std::uint32_t wy = detail::WorldCoordinate(y);
  // The game's tiles, 64 wide, halve by a shift; other sizes divide. (Not
  // std::has_single_bit: without a popcount instruction that is a library call.)
  const bool pow2 = (half & (half - 1)) == 0;
  const int shift = std::countr_zero(half);
  const std::uint32_t l = pow2 ? wx >> shift : wx / half;
  const std::uint32_t h = pow2 ? wy >> shift : wy / half;
  const std::uint32_t gx = wx - l * half;
  const std::uint32_t gy = wy - h * half;
  std::uint32_t column = l;
  std::uint32_t row = 0;
  if ((l & 1u) == (h & 1u)) {
    const bool right = half - gy < gx;
    column = right ? l + 1 : l;
    row = right ? (h + (h & 1u)) / 2 : h / 2;
  } else {
    const bool right = gy < gx;
    column = right ? l + 1 : l;
    row = ((h & 1u) == 0 || right) ? h / 2 : (h + 1) / 2;
  }
  return Tile{column < width ? column : column % width, row < height ? row : row % height};
}

inline std::pair<std::uint32_t, std::uint32_t> Grid::TileToPathPoint(std::uint32_t column, std::uint32_t row) const {
  detail::grid_queries.Count();
  const std::uint32_t h = tile_size / 2;
  const std::uint32_t y = tile_size * row - ((column & 1u) == 0 ? h : 0u) + h;
  return {h * column, y};
}

// The class a flag word has in the tile class file; `previous` is the class of
// the entry before it.
std::uint32_t TileClass(std::uint32_t flags, std::uint32_t previous);

// The selected pack's directory, from which CreateGrid and the water sheet
// loader read map documents: the game directory joined with "packs/<id>".
void SetPackDirectory(std::u16string_view game_directory);
const std::filesystem::path& PackDirectory();

// Builds the grid of the map named by `grid_file` from the pack directory:
// terrain words, the optional height samples (height scale kept only with
// them), the has-water marks of the view's blocks (none when `view` is null)
// and the border. `width` and `height` must be 1..1024 (else UnhandledInput
// "CreateGrid", "a grid size out of range"). A map pack failure ends the game
// through FatalError with the reader's message. Free with DestroyGrid.
Grid* CreateGrid(unsigned width, unsigned height, int tile_size, const char* height_file, float height_scale,
                 const char* grid_file, MapViewLink* view);
// The same from terrain words already read (entry x * 128 + y for column x,
// row y; missing entries count as 0), without height samples.
Grid* CreateGridFromTerrain(unsigned width, unsigned height, int tile_size, std::span<const std::uint32_t> words,
                            const char* grid_file, MapViewLink* view);
// Nothing for null.
void DestroyGrid(Grid* grid);

}  // namespace vux::map
