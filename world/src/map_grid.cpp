// Map grid: creation from the map pack, areas, boat points and the tile class file.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "base/fatal.h"
#include "base/os.h"
#include "base/pack_path.h"
#include "game/fatal_error.h"
#include "world/map.h"

namespace vux::map {

namespace fs = std::filesystem;

namespace {

// The public functions bump these on entry, so calls that are then ignored or rejected count too.
// The areas counter also covers the boat data.
test::CallCounter g_lifecycle_counter("map.grid-lifecycle");
test::CallCounter g_areas_counter("map.grid-areas");

// One count serves all grids in the process. Relaxed order is enough for the number itself, but a
// reader must not infer from it that other threads' cell writes are visible.
std::atomic<std::uint64_t> g_cell_flag_changes{0};

// A function-local static is built on first use, so the path can be set or read even during
// another file's static initialisation.
fs::path& PackDirectoryStore() {
  static fs::path directory;
  return directory;
}

constexpr int kWaterBlocks = 32;       // baked blocks per side of the map view
constexpr int kWaterBlockPixels = 128;  // map pixels per block side
constexpr std::uint32_t kWaterScan = 5;  // tiles per side checked under a block's corner

// The words are stored column by column with a fixed stride of kMapTiles, whatever the grid's own
// height: tile (2, 3) reads word 2 * kMapTiles + 3. Words missing at the end count as 0, and tiles
// past kMapTiles are not touched. The island count is added to, so it relies on a freshly made
// grid.
void FillTerrain(Grid& grid, std::span<const std::uint32_t> words) {
  const std::uint32_t columns = std::min(grid.width, kMapTiles);
  const std::uint32_t rows = std::min(grid.height, kMapTiles);
  for (std::uint32_t x = 0; x < columns; ++x) {
    for (std::uint32_t y = 0; y < rows; ++y) {
      const std::size_t at = static_cast<std::size_t>(x) * kMapTiles + y;
      const std::uint32_t word = at < words.size() ? words[at] : 0;
      // Shoreline keeps nothing else, but still counts for the island when it
      // came with land or beach terrain.
      grid.CellAt(x, y).flags = (word & cell::kBeach) != 0 ? cell::kBeach : word;
      if ((word & (cell::kLand | cell::kBeachTerrain)) != 0) ++grid.island_size;
    }
  }
}

// Marks a view block as water when any tile in a 5 by 5 square from its corner tile has a water
// flag. Block (2, 3) starts at map pixel (256, 384), which goes through world coordinates to a
// tile. It has to run before SetBorder, which would wipe the water flags on the edge tiles.
void MarkWaterBlocks(const Grid& grid, MapViewLink& view) {
  for (int i = 0; i < kWaterBlocks; ++i) {
    for (int j = 0; j < kWaterBlocks; ++j) {
      const WorldPoint point = view.MapPixelToWorld(kWaterBlockPixels * i, kWaterBlockPixels * j);
      const Tile corner = grid.WorldPointToTile(point.x, point.y);
      bool water = false;
      for (std::uint32_t dc = 0; dc < kWaterScan && !water; ++dc) {
        for (std::uint32_t dr = 0; dr < kWaterScan && !water; ++dr) {
          water = (grid.CellAt(corner.column + dc, corner.row + dr).flags & (cell::kShallowWater | cell::kDeepSea)) != 0;
        }
      }
      if (water) view.MarkBlockWater(i, j);
    }
  }
}

// The assignment replaces the whole flag word, so terrain on the outermost tiles is lost from here
// on. The subtractions need a width and height of at least 1, which NewGrid enforces.
void SetBorder(Grid& grid) {
  for (std::uint32_t x = 0; x < grid.width; ++x) {
    grid.CellAt(x, 0).flags = cell::kBorder;
    grid.CellAt(x, grid.height - 1).flags = cell::kBorder;
  }
  for (std::uint32_t y = 0; y < grid.height; ++y) {
    grid.CellAt(0, y).flags = cell::kBorder;
    grid.CellAt(grid.width - 1, y).flags = cell::kBorder;
  }
}

std::unique_ptr<Grid> NewGrid(unsigned width, unsigned height, int tile_size, const char* grid_file) {
  // Checked before anything is allocated, as the cell count below and the edge arithmetic in
  // SetBorder both rely on these limits.
  if (width < 1 || height < 1 || width > kMaxGridSide || height > kMaxGridSide) {
    fatal::UnhandledInput("CreateGrid", "a grid size out of range");
  }
  auto grid = std::make_unique<Grid>();
  grid->tile_size = static_cast<std::uint32_t>(tile_size);
  grid->width = width;
  grid->height = height;
  // Widening before the multiplication keeps the product from wrapping at 32 bits.
  grid->cells.resize(static_cast<std::size_t>(width) * height);
  grid->grid_file = grid_file != nullptr ? grid_file : "";
  return grid;
}

// Both ways of creating a grid end here. The water scan needs the terrain flags already filled in;
// a null view merely skips that scan.
void FinishGrid(Grid& grid, std::span<const std::uint32_t> words, MapViewLink* view) {
  FillTerrain(grid, words);
  if (view != nullptr) MarkWaterBlocks(grid, *view);
  SetBorder(grid);  // after the island count, so border land still counts
}

// Being noreturn, it lets WriteAreaState index the lists straight after its check.
[[noreturn]] void AreaIndexOutOfRange(const char* place, int kind, int index) {
  char text[96];
  std::snprintf(text, sizeof text, "an area kind or index out of range (kind %d, area %d)", kind, index);
  fatal::UnhandledInput(place, text);
}

// Kind 0 means the beach area, 1 the sea area and 2 both under the same index. An unknown kind is
// ignored, but a bad index is fatal. Both lists are checked before either is written, so a failing
// call changes nothing.
void WriteAreaState(Grid& grid, int kind, int index, std::uint8_t closed, const char* place) {
  ++g_areas_counter.calls;
  if (kind < 0 || kind > 2) return;
  const auto fits = [index](const std::vector<Area>& list) {
    return index >= 0 && static_cast<std::size_t>(index) < list.size();
  };
  // "Not 1" means the beach list is involved and "not 0" the sea list. Kind 2 with index 3 thus
  // needs at least four areas in each.
  if ((kind != 1 && !fits(grid.beach_areas)) || (kind != 0 && !fits(grid.sea_areas))) {
    AreaIndexOutOfRange(place, kind, index);
  }
  if (kind != 1) grid.beach_areas[static_cast<std::size_t>(index)].closed = closed;
  if (kind != 0) grid.sea_areas[static_cast<std::size_t>(index)].closed = closed;
}

// The area of `areas` that holds the world point, or nothing.
std::optional<unsigned> SearchAreas(const Grid& grid, const std::vector<Area>& areas, float x, float y, float z) {
  if (grid.tile_size < 2 || grid.width == 0 || grid.height == 0 || areas.empty()) return std::nullopt;
  const Tile tile = grid.WorldPointToTile(x, y);
  // The tile's unsigned coordinates are widened to signed 64 bits so that comparing them with the
  // box bounds cannot turn a negative bound into a huge number.
  const auto c = static_cast<std::int64_t>(tile.column);
  const auto r = static_cast<std::int64_t>(tile.row);
  std::optional<unsigned> boxed;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const Area& a = areas[i];
    // There is no break, so when boxes overlap the last matching area wins. The bounds are
    // inclusive on all sides.
    if (a.x0 <= c && c <= a.x1 && a.y0 <= r && r <= a.y1) boxed = static_cast<unsigned>(i);
  }
  // Any box hit settles the search; the distance to single tiles is measured only for a point
  // outside every box.
  if (boxed) return boxed;
  // The nearest-tile search takes the first tile of the first area as its starting candidate, so
  // that area must have one.
  if (areas.front().tiles.empty()) return std::nullopt;
  // The height z is taken against zero rather than the tile's height. It adds the same amount for
  // each tile, so the horizontal distance decides the order.
  const auto distance = [&](const std::pair<std::int32_t, std::int32_t>& t) {
    const WorldPoint o = grid.TileToWorldOrigin(static_cast<std::uint32_t>(t.first), static_cast<std::uint32_t>(t.second));
    const double dx = static_cast<double>(x) - o.x;
    const double dy = static_cast<double>(y) - o.y;
    const double dz = static_cast<double>(z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  };
  double best = distance(areas.front().tiles.front());
  unsigned best_area = 0;
  bool first = true;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    for (const auto& t : areas[i].tiles) {
      if (first) {  // the starting candidate itself
        first = false;
        continue;
      }
      // Later distances are rounded to float before comparing, whereas the starting one keeps
      // double precision; this can decide near ties. The strict comparison below keeps the earlier
      // tile on an exact tie.
      const double d = static_cast<float>(distance(t));
      if (d < best) {
        best = d;
        best_area = static_cast<unsigned>(i);
      }
    }
  }
  return best_area;
}

}  // namespace

// ---- cells ------------------------------------------------------------------

void CellFlags::Changed() { g_cell_flag_changes.fetch_add(1, std::memory_order_relaxed); }
std::uint64_t CellFlagChanges() { return g_cell_flag_changes.load(std::memory_order_relaxed); }

// ---- pack directory and lifecycle ----------------------------------------------

void SetPackDirectory(std::u16string_view game_directory) {
  // CreateGrid reads its map from this directory, so it has to be set beforehand. A second call
  // replaces the path.
  PackDirectoryStore() = os::PathFromUtf16(game_directory) / pack_path::Selected();
}

// This refers to the stored path itself, so a reference kept across SetPackDirectory shows the new
// value.
const fs::path& PackDirectory() { return PackDirectoryStore(); }

// The caller owns the returned grid and gives it back through DestroyGrid. Until the final release
// a unique_ptr holds it, so an exception on the way frees it. Read errors are reported as fatal
// with the reader's own text.
Grid* CreateGrid(unsigned width, unsigned height, int tile_size, const char* height_file, float height_scale,
                 const char* grid_file, MapViewLink* view) {
  ++g_lifecycle_counter.calls;
  (void)height_file;  // names the same map as the grid path, which the readers take
  std::unique_ptr<Grid> grid = NewGrid(width, height, tile_size, grid_file);
  const fs::path& pack = PackDirectory();
  std::string error;
  bool has_height = false;
  // Two results are kept apart here: the return value says whether the lookup worked, has_height
  // whether the map has heights. A map without them is no error and leaves height_samples unset.
  if (!map_pack::HasHeightMap(pack, grid->grid_file, has_height, error)) game::FatalError("%s", error.c_str());
  if (has_height) {
    map_pack::HeightSamples samples;
    if (!map_pack::ReadHeightSamples(pack, grid->grid_file, samples, error)) game::FatalError("%s", error.c_str());
    grid->height_samples = std::move(samples);
    grid->height_scale = height_scale;
  }
  std::vector<std::uint32_t> words;
  if (!map_pack::ReadTerrainWords(pack, grid->grid_file, words, error)) game::FatalError("%s", error.c_str());
  FinishGrid(*grid, words, view);
  return grid.release();
}

// Builds a grid from words the caller already has, without reading the pack, and so leaves the
// height samples unset. The words are copied into cells, so the span need only live during the
// call.
Grid* CreateGridFromTerrain(unsigned width, unsigned height, int tile_size, std::span<const std::uint32_t> words,
                            const char* grid_file, MapViewLink* view) {
  ++g_lifecycle_counter.calls;
  std::unique_ptr<Grid> grid = NewGrid(width, height, tile_size, grid_file);
  FinishGrid(*grid, words, view);
  return grid.release();
}

void DestroyGrid(Grid* grid) {
  ++g_lifecycle_counter.calls;
  delete grid;
}

// ---- areas --------------------------------------------------------------------

bool Grid::IsAreaOpen(int kind, int index) const {
  ++g_areas_counter.calls;
  // An unknown kind reads as closed, whereas a bad index for a known kind is fatal.
  if (kind < 0 || kind > 2) return false;
  const auto fits = [index](const std::vector<Area>& list) {
    return index >= 0 && static_cast<std::size_t>(index) < list.size();
  };
  if ((kind != 1 && !fits(beach_areas)) || (kind != 0 && !fits(sea_areas))) {
    fatal::UnhandledInput("Grid::IsAreaOpen", "an area kind or index out of range");
  }
  const auto i = static_cast<std::size_t>(index);
  if (kind == 0) return beach_areas[i].closed == 0;
  if (kind == 1) return sea_areas[i].closed == 0;
  // For kind 2 one closed side is enough to make the pair closed.
  return beach_areas[i].closed == 0 && sea_areas[i].closed == 0;
}

// The stored byte is the inverse of the name: 0 is open and 1 is closed.
void Grid::SetAreaOpen(int kind, int index) { WriteAreaState(*this, kind, index, 0, "Grid::SetAreaOpen"); }
void Grid::SetAreaClosed(int kind, int index) { WriteAreaState(*this, kind, index, 1, "Grid::SetAreaClosed"); }

// A failed search is fatal instead of returning a default, because 0 is itself a valid area index.
unsigned Grid::GetBeachAreaOfPoint(float x, float y, float z) const {
  ++g_areas_counter.calls;
  const std::optional<unsigned> area = SearchAreas(*this, beach_areas, x, y, z);
  if (!area) fatal::UnhandledInput("Grid::GetBeachAreaOfPoint", "a point outside every area search");
  return *area;
}

unsigned Grid::GetSeaAreaOfPoint(float x, float y, float z) const {
  ++g_areas_counter.calls;
  const std::optional<unsigned> area = SearchAreas(*this, sea_areas, x, y, z);
  if (!area) fatal::UnhandledInput("Grid::GetSeaAreaOfPoint", "a point outside every area search");
  return *area;
}

// An area's index is its position in order of adding. Kind 2 pairs the beach and sea areas of
// equal index, so the two lists must be filled in matching order.
void Grid::AddBeachArea(Area area) {
  ++g_areas_counter.calls;
  beach_areas.push_back(std::move(area));
}

void Grid::AddSeaArea(Area area) {
  ++g_areas_counter.calls;
  sea_areas.push_back(std::move(area));
}

// ---- boat data --------------------------------------------------------------------

void Grid::AddBoatPoint(float x, float y, float z, int kind) {
  ++g_areas_counter.calls;
  // Points over the limit are dropped silently, and one of kind 1 then does not become the unload
  // point either.
  if (boat_point_count >= kMaxBoatPoints) return;
  boat_points[boat_point_count] = WorldPoint{x, y, z};
  // The index is taken before the count goes up, so it names the point just stored. With several
  // points of kind 1 the last one wins.
  if (kind == 1) unload_point = static_cast<std::int32_t>(boat_point_count);
  ++boat_point_count;
}

void Grid::SetBoatEntry(float x, float y, float z, int direction, float a, float b) {
  ++g_areas_counter.calls;
  // BoatGate takes the direction last, after a and b, unlike the parameter list.
  boat_entry = BoatGate{x, y, z, a, b, direction};
}

void Grid::SetBoatExit(float x, float y, float z, int direction, float a, float b) {
  ++g_areas_counter.calls;
  boat_exit = BoatGate{x, y, z, a, b, direction};
}

// ---- tile class file -------------------------------------------------------------------

std::uint32_t TileClass(std::uint32_t f, std::uint32_t previous) {
  // The first match wins, so the order sets the priority: a word with both land and water flags
  // gets the land class.
  if ((f & cell::kLand) != 0) return 0x80000001u;
  if ((f & (cell::kShallowWater | cell::kDeepSea)) != 0) return 0x40000004u;
  // These compare the whole word, not a bit, so any further flag makes them miss and the tests
  // below decide.
  if (f == 0x10 || f == 0x20 || f == 0x80 || f == 0x8040) return f;
  if ((f & cell::kBeachTerrain) != 0) return 0x80000002u;
  if ((f & cell::kBeach) != 0) return cell::kBeach;
  // A word that matches nothing repeats the class of the tile before it.
  return previous;
}

bool Grid::SaveTileClassMap(const fs::path& directory, std::string& error) const {
  // The grid path comes from the pack: only its file name is used, and only
  // when it is a plain name, so a crafted pack cannot aim the write elsewhere.
  const std::size_t slash = grid_file.find_last_of("/\\");
  const std::string name = ascii::ToLower(slash == std::string::npos ? grid_file : grid_file.substr(slash + 1));
  if (!ascii::IsPackPath(name) || name.find('/') != std::string::npos) {
    error = "tile class file: unusable grid path \"" + grid_file + "\"";
    return false;
  }
  // The size is fixed by kMapTiles, not by this grid, at four bytes a tile. The loops below fill
  // it exactly.
  std::string bytes(static_cast<std::size_t>(kMapTiles) * kMapTiles * 4, '\0');
  std::uint32_t previous = 0;
  std::size_t at = 0;
  for (std::uint32_t x = 0; x < kMapTiles; ++x) {
    for (std::uint32_t y = 0; y < kMapTiles; ++y) {
      // The class carries over from one column's last tile to the next column's first; before the
      // very first tile it is 0.
      previous = TileClass(CellAt(x, y).flags, previous);
      // Written low byte first on any machine: 0x80000001 becomes 01 00 00 80.
      for (int b = 0; b < 4; ++b) bytes[at++] = static_cast<char>((previous >> (8 * b)) & 0xFF);
    }
  }
  const fs::path folder = directory / kTileClassFolder;
  std::error_code ignored;
  // The result is ignored because a folder that cannot be used makes the write below fail and
  // report it. Only this one level is created, so the parent directory must exist.
  fs::create_directory(folder, ignored);
  return os::WriteFileAtomically(folder / name, bytes, error);
}

}  // namespace vux::map
