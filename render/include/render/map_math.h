#pragma once
// The map view's pure formulas: projection between world points, map pixels
// and the screen, terrain height and depth, the camera's clamp, the sea and
// culling ranges, the darkening and tile-highlight passes over the scene, the
// block addressing of the baked island and the preview windows. Plain values
// in, plain values out; deterministic on every machine.
//
// World point (x, y, z); map pixel (trunc x, trunc y x 0.5); screen pixel
// relative to the map area: (map x - camera x, map y - height - camera y).
// Depths are 16-bit values, larger nearer the viewer.
#include <cstddef>
#include <cstdint>

namespace vux::render_geometry {

// Truncation toward zero of values in [-2^63, 2^63) taken as a 32-bit
// integer (the low 32 bits); 0 outside that range and for NaN.
std::int32_t FloatToIntWrap(double value);
std::int32_t WorldToMapX(float x);
std::int32_t WorldToMapY(float y);
struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
Point MapToScreen(std::int32_t map_x, std::int32_t map_y, std::int32_t height, std::int32_t camera_x,
                  std::int32_t camera_y);

}  // namespace vux::render_geometry

namespace vux::map_math {

inline constexpr std::int32_t kMapSize = 4096;

// Map size and the optional height field (one byte a sample, row by row).
// A field of fewer than 2 columns or rows counts as none.
struct Terrain {
  std::int32_t map_width = kMapSize;
  std::int32_t map_height = kMapSize;
  std::int32_t columns = 0;
  std::int32_t rows = 0;
  const std::uint8_t* samples = nullptr;  // columns x rows
  float scale = 0.0f;
};

// Bilinear height x scale; 0 off the map, without a field, or for cells
// narrower than one pixel.
double TerrainHeight(const Terrain& terrain, std::int32_t x, std::int32_t y);
// The map pixels one sample cell of a terrain covers, with what divides by
// them without a division: for many heights of one terrain (an object pass
// asks one for every object it places).
struct TerrainCells {
  std::int32_t width = 0;
  std::int32_t height = 0;
  // ceil(2^64 / size): n / size is the high half of n x step for every
  // 32-bit n (0 for size 1, which divides as it is).
  std::uint64_t width_step = 0;
  std::uint64_t height_step = 0;
};
TerrainCells CellsOf(const Terrain& terrain);
// The same height as TerrainHeight, with the terrain's cells made before.
double TerrainHeight(const Terrain& terrain, const TerrainCells& cells, std::int32_t x, std::int32_t y);
// y = trunc(world y x 0.5); 0 for a negative x or y.
double TerrainHeightAtWorld(const Terrain& terrain, std::int32_t x, std::int32_t world_y);
// planeOffset + 16 (y + h) + trunc((y + h) / 4096 x slantOffset), low 16 bits;
// a map y above 4095 (unsigned) gives map y with its low 16 bits cleared.
std::uint32_t Depth(const Terrain& terrain, std::uint32_t plane_offset, std::uint32_t slant_offset,
                    const float* world);
// The same from the map point's y and the terrain height there (y at most 4095).
std::uint32_t DepthAtHeight(std::uint32_t plane_offset, std::uint32_t slant_offset, std::int32_t y, double height);
render_geometry::Point WorldToInt(const float* world);
// The tile's map point (x = tx s / 2, y = ty s / 2 - s / 4 for even tx) with
// the terrain height there subtracted from y.
render_geometry::Point TileToScreen(const Terrain& terrain, std::int32_t tile_size, std::uint32_t tx,
                                    std::uint32_t ty);
// The ground point under map-area point (sx, sy): bisection on the height.
void ScreenToWorldPoint(const Terrain& terrain, std::int32_t sx, std::int32_t sy, float* out);

}  // namespace vux::map_math

namespace vux::map_camera {

double SmoothStep(double t);
// Bounds of the camera at a zoom level for a viewport over a map; false for
// a level without clamping.
struct Bounds {
  std::int32_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
};
bool ClampBounds(std::int32_t zoom_level, std::uint32_t view_width, std::uint32_t view_height,
                 std::int32_t map_width, std::int32_t map_height, Bounds& out);

}  // namespace vux::map_camera

namespace vux::map_blocks {

std::int32_t BlockIndex(std::int32_t across, std::int32_t column, std::int32_t row);
struct Span {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};
// Byte offset and length of block (column, row) in the mapping.
Span SpanOf(std::int32_t across, std::int32_t size, std::int32_t column, std::int32_t row);
// out[i] = depth[i] << 16 | colour[i].
void InterleavePlanes(const std::uint16_t* colour, const std::uint16_t* depth, std::size_t count,
                      std::uint32_t* out);
// Colour of RGB565 as RGB555: ((c >> 1) & 0xFFE0) | (c & 0x1F).
std::uint16_t To555(std::uint16_t colour);
float TempMapProgress(std::int32_t done, std::int32_t total, float scale);
// 0.5, 1, 2 for zoom levels 0, 1, 2 (1 for others).
float MapPixelsPerScreenPixel(std::int32_t zoom_level);
// The map point shown at a point of the view (x, y): the point at the zoom's
// scale, scrolled by the camera. Farthest out a view pixel covers two map
// pixels; the point names the first of them, as the halved draws do.
void ViewPointToMap(std::int32_t x, std::int32_t y, std::int32_t zoom_level, std::int32_t camera_x,
                    std::int32_t camera_y, std::int32_t out[2]);
// One FNV-1a 32 pass over the bytes.
std::uint32_t Fnv1a(std::uint32_t hash, const void* data, std::size_t length);

}  // namespace vux::map_blocks

namespace vux::map_culling {

// End exclusive.
struct TileRange {
  std::int32_t first_column = 0, first_row = 0, end_column = 0, end_row = 0;
};
bool DrawObjectsCulls(std::int32_t type);
bool IsGuestType(std::int32_t type);
std::int32_t ScaledViewSize(std::uint32_t size, float scale);
// A first column or row of 128 becomes 0, an end of 0 becomes 128.
TileRange FixTileRange(TileRange range);
// count / (rows x columns), 0 for a zero count.
double SeaShare(std::int64_t count, std::int64_t columns, std::int64_t rows);

}  // namespace vux::map_culling

namespace vux::map_effects {

struct SceneBuffer {
  std::uint32_t* words = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// First and end (exclusive) blocks covering the view, clipped to a grid of
// across x down blocks; empty when none.
struct BlockRange {
  std::int32_t first_column = 0, first_row = 0, end_column = 0, end_row = 0;
};
BlockRange VisibleSeaBlocks(std::int32_t camera_x, std::int32_t camera_y, std::uint32_t view_width,
                            std::uint32_t view_height, std::int32_t block_size, float zoom_scale, std::int32_t across,
                            std::int32_t down);

// Halves the colour of every word of row i whose depth is not above the sea
// plane's depth of map row camera y + i (0 past row 4095); depth kept.
void DarkenByDepth(SceneBuffer scene, std::int32_t camera_y, std::uint32_t plane_offset, std::uint32_t slant_offset,
                   std::uint16_t half_mask);

struct TileHighlight {
  std::int32_t tile_size = 64;
  std::uint32_t column = 0, row = 0;
  std::uint32_t column2 = 0, row2 = 0;  // neighbour 2
  std::uint32_t column3 = 0, row3 = 0;  // neighbour 3
  float origin[3] = {0, 0, 0};
  std::int32_t camera_x = 0, camera_y = 0;
  std::int32_t zoom_level = 1;
  float zoom_scale = 1.0f;
  std::int32_t plane_offset = 0, slant_offset = 0;
  std::uint16_t colour = 0;
};
struct HighlightStats {
  std::int64_t drawn = 0;
  std::int64_t hidden = 0;
};
// A dithered diamond, depth tested against the scene.
void DrawTileHighlight(SceneBuffer scene, const map_math::Terrain& terrain, const TileHighlight& h,
                       HighlightStats* stats);

}  // namespace vux::map_effects

namespace vux::sprite_preview {

// Depth per depth step, in double precision; 0 for an extent of 0.
float DepthPerPixel(std::int32_t depth_span, std::int32_t extent);
struct Window {
  std::int32_t y = 0;
  std::int32_t source_top = 0;
  std::int32_t source_bottom = 0;
};
// Only the lowest trunc(fraction x height) rows show, at their normal place.
void ClipToLowerPart(Window* window, float fraction, std::int32_t height);
// Only the top trunc((1 - fraction) x height) rows show.
void ClipToUpperPart(Window* window, float fraction, std::int32_t height);
// source bottom = min(source bottom, trunc((fraction - 1) x height)).
void ClipFlat(Window* window, float fraction, std::int32_t height);

}  // namespace vux::sprite_preview
