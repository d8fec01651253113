// Pure formulas of the map view: projection, terrain, depth, camera bounds,
// block addressing, culling ranges and preview windows.
#include "render/map_math.h"

#include <algorithm>
#include <cmath>

#include "map_view/map_view_internal.h"

namespace vux::render_geometry {

std::int32_t FloatToIntWrap(double value) {
  if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(value))));
}

std::int32_t WorldToMapX(float x) { return FloatToIntWrap(x); }
// A map row covers two world units, and truncation toward zero puts world y of -1 and of 1 both on
// row 0.
std::int32_t WorldToMapY(float y) { return FloatToIntWrap(static_cast<double>(y) * 0.5); }

Point MapToScreen(std::int32_t map_x, std::int32_t map_y, std::int32_t height, std::int32_t camera_x,
                  std::int32_t camera_y) {
  using ui::map_view_detail::Wrap32;
  // The height is subtracted, so higher ground appears further up. The differences are taken in 64
  // bits so that the subtraction itself cannot overflow.
  return {Wrap32(std::int64_t{map_x} - camera_x), Wrap32(std::int64_t{map_y} - height - camera_y)};
}

}  // namespace vux::render_geometry

namespace vux::map_math {

using render_geometry::FloatToIntWrap;

namespace {

// The plain cells: sizes only, divided as they are.
TerrainCells SizesOf(const Terrain& t) {
  // A grid without columns or rows yields zero sizes, which TerrainHeight rejects before it
  // divides by them.
  if (t.columns < 1 || t.rows < 1) return {};
  return {t.map_width / t.columns, t.map_height / t.rows, 0, 0};
}

// The reciprocal 2^64 / size, rounded up, for use in Quotient; size 4 gives 2^62. The reciprocal
// of 1 would not fit in 64 bits, so 0 serves as the mark for plain division.
std::uint64_t StepOf(std::int32_t size) {
  return size > 1 ? ~std::uint64_t{0} / static_cast<std::uint32_t>(size) + 1 : 0;
}

// n / size for n >= 0 and size >= 1.
std::int32_t Quotient(std::int32_t n, std::int32_t size, std::uint64_t step) {
  if (step == 0) return n / size;
  // The top 64 bits of the product are the exact quotient: rounding the reciprocal up adds less
  // than n / 2^64, too little to reach the next whole number for a 32-bit n. For size 3 and n = 5
  // the product is just over 5/3 of 2^64, which gives 1.
  const auto product = static_cast<unsigned __int128>(step) * static_cast<std::uint32_t>(n);
  return static_cast<std::int32_t>(static_cast<std::uint64_t>(product >> 64));
}

}  // namespace

// Adds the reciprocals so that repeated height lookups can skip the divisions. The result fits one
// map size and grid and must be computed again when these change.
TerrainCells CellsOf(const Terrain& t) {
  TerrainCells cells = SizesOf(t);
  cells.width_step = StepOf(cells.width);
  cells.height_step = StepOf(cells.height);
  return cells;
}

// These sizes carry no reciprocals, so Quotient divides; the heights equal those obtained through
// CellsOf.
double TerrainHeight(const Terrain& t, std::int32_t x, std::int32_t y) { return TerrainHeight(t, SizesOf(t), x, y); }

// Blends the four samples around the point bilinearly and scales last. With samples 10 and 20
// above and 30 and 40 below, the middle of the cell gives 15 and 35, then 25 times the scale.
// Points off the map and grids smaller than 2 by 2 have height 0.
double TerrainHeight(const Terrain& t, const TerrainCells& cells, std::int32_t x, std::int32_t y) {
  if (x < 0 || y < 0 || x >= t.map_width || y >= t.map_height) return 0.0;
  if (t.samples == nullptr || t.columns < 2 || t.rows < 2) return 0.0;
  const std::int32_t cw = cells.width;
  const std::int32_t ch = cells.height;
  if (cw < 1 || ch < 1) return 0.0;
  const std::int32_t qx = Quotient(x, cw, cells.width_step);
  const std::int32_t qy = Quotient(y, ch, cells.height_step);
  // Samples c + 1 and r + 1 are read below, so the cell index stops at the last but one column and
  // row. The fractions use the unclamped quotients and so stay below 1.
  const std::int32_t c = std::min(qx, t.columns - 2);
  const std::int32_t r = std::min(qy, t.rows - 2);
  const double fx = static_cast<double>(x - qx * cw) / cw;
  const double fy = static_cast<double>(y - qy * ch) / ch;
  auto h = [&](std::int32_t row, std::int32_t col) {
    return static_cast<double>(t.samples[static_cast<std::size_t>(row) * static_cast<std::size_t>(t.columns) +
                                         static_cast<std::size_t>(col)]);
  };
  const double top = h(r, c) + fx * (h(r, c + 1) - h(r, c));
  const double bottom = h(r + 1, c) + fx * (h(r + 1, c + 1) - h(r + 1, c));
  return (top + fy * (bottom - top)) * t.scale;
}

double TerrainHeightAtWorld(const Terrain& t, std::int32_t x, std::int32_t world_y) {
  // A world y of -1 truncates to row 0 and still gets a height, while -2 gives row -1 and height
  // 0.
  const std::int32_t y = FloatToIntWrap(world_y * 0.5);
  if (x < 0 || y < 0) return 0.0;
  return TerrainHeight(t, x, y);
}

std::uint32_t Depth(const Terrain& t, std::uint32_t plane_offset, std::uint32_t slant_offset, const float* world) {
  const std::int32_t x = render_geometry::WorldToMapX(world[0]);
  const std::int32_t y = render_geometry::WorldToMapY(world[1]);
  // The unsigned cast sends negative rows here too. The high half of y is the result: rows 4096 to
  // 65535 give 0, and row -1 gives 0xFFFF0000, above any 16-bit depth.
  if (static_cast<std::uint32_t>(y) > 4095u) return static_cast<std::uint32_t>(y) & 0xFFFF0000u;
  return DepthAtHeight(plane_offset, slant_offset, y, TerrainHeight(t, x, y));
}

// Sixteen units per row plus a share of the slant, both taken on the row with the ground height
// added back. Plane 0, slant 4096, y 100 and height 20 give 1920 + 120 = 2040. The sum keeps 16
// bits and wraps beyond 65535.
std::uint32_t DepthAtHeight(std::uint32_t plane_offset, std::uint32_t slant_offset, std::int32_t y, double height) {
  const std::int32_t h = FloatToIntWrap(height);
  const std::int64_t yh = static_cast<std::int64_t>(y) + h;
  const std::int64_t slant = FloatToIntWrap(static_cast<double>(yh) / 4096.0 * slant_offset);
  return static_cast<std::uint32_t>(plane_offset + 16 * yh + slant) & 0xFFFFu;
}

render_geometry::Point WorldToInt(const float* world) {
  return {render_geometry::WorldToMapX(world[0]), render_geometry::WorldToMapY(world[1])};
}

// Even columns sit a quarter tile higher than odd ones, which staggers the grid. With s = 128,
// tile (3, 2) lies at 192, 128 and tile (2, 2) at 128, 96, before the terrain height lifts them.
// No camera is subtracted, so callers do that themselves.
render_geometry::Point TileToScreen(const Terrain& t, std::int32_t s, std::uint32_t tx, std::uint32_t ty) {
  using ui::map_view_detail::Wrap32;
  const std::int32_t x = Wrap32(static_cast<std::int64_t>(tx) * (s / 2));
  const std::int32_t y = Wrap32(static_cast<std::int64_t>(ty) * (s / 2) - ((tx & 1u) == 0 ? s / 4 : 0));
  return {x, Wrap32(std::int64_t{y} - FloatToIntWrap(TerrainHeight(t, x, y)))};
}

// Bisects for the height d at which the terrain under row sy + d is itself d high, since raised
// ground is drawn d rows further up. At scale 1 over flat ground of height 40, d runs through
// 127.5, 63.75, 31.875, 47.8 and 39.8, then stops within 3 of the height. The input must already
// include the camera position.
void ScreenToWorldPoint(const Terrain& t, std::int32_t sx, std::int32_t sy, float* out) {
  const std::int32_t top = FloatToIntWrap(t.scale * 255.0);
  double d = top / 2.0;  // halved as a real number: scale 1 starts from 127.5
  double step = d;
  // The limit ends the search where no d comes close enough, as can happen on steep ground; the
  // last guess is then used.
  for (int i = 0; i < 100; ++i) {
    const double h = TerrainHeight(t, sx, ui::map_view_detail::Wrap32(std::int64_t{sy} + FloatToIntWrap(d)));
    if (std::fabs(h - d) <= 3.0) break;
    step *= 0.5;
    d += h > d ? step : -step;
  }
  out[0] = static_cast<float>(sx);
  // Doubling undoes the halving in WorldToMapY.
  out[1] = static_cast<float>(2.0 * (sy + d));
  out[2] = 0.0f;
}

}  // namespace vux::map_math

namespace vux::map_camera {

double SmoothStep(double t) { return 3 * t * t - 2 * t * t * t; }

// Keeps a margin of 64 pixels across and 32 down. At level 1 a 1920 by 1080 view on an 8192 by
// 4096 map gives maxima of 6208 and 2984. A view larger than the map yields a maximum below the
// minimum. For an unknown level, out stays untouched.
bool ClampBounds(std::int32_t level, std::uint32_t w, std::uint32_t h, std::int32_t map_w, std::int32_t map_h,
                 Bounds& out) {
  std::int64_t span_w = 0;
  std::int64_t span_h = 0;
  switch (level) {
    case 2: span_w = 2 * static_cast<std::int64_t>(w); span_h = 2 * static_cast<std::int64_t>(h); break;
    case 1: span_w = w; span_h = h; break;
    case 0: span_w = w / 2; span_h = h / 2; break;
    default: return false;
  }
  out.min_x = 64;
  out.min_y = 32;
  out.max_x = static_cast<std::int32_t>(map_w - span_w - 64);
  out.max_y = static_cast<std::int32_t>(map_h - span_h - 32);
  return true;
}

}  // namespace vux::map_camera

namespace vux::map_blocks {

std::int32_t BlockIndex(std::int32_t across, std::int32_t column, std::int32_t row) { return column + across * row; }

// Byte offset and byte length of a square block of 4-byte words, with blocks stored row by row.
// Across 4, size 256, column 1 and row 2 give block 9, offset 2359296 and length 262144. The
// 64-bit product keeps large maps from overflowing.
Span SpanOf(std::int32_t across, std::int32_t size, std::int32_t column, std::int32_t row) {
  const std::uint64_t words = static_cast<std::uint64_t>(size) * static_cast<std::uint64_t>(size);
  return {words * static_cast<std::uint64_t>(BlockIndex(across, column, row)) * 4u, words * 4u};
}

// Depth goes in the high half, so comparing whole words compares depth first; DarkenByDepth relies
// on this layout.
void InterleavePlanes(const std::uint16_t* colour, const std::uint16_t* depth, std::size_t count,
                      std::uint32_t* out) {
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint32_t>(depth[i]) << 16 | colour[i];
}

// Red and green move down one bit and green loses its lowest bit, while blue stays: 0xFFFF becomes
// 0x7FFF.
std::uint16_t To555(std::uint16_t c) { return static_cast<std::uint16_t>(((c >> 1) & 0xFFE0) | (c & 0x1F)); }

float TempMapProgress(std::int32_t done, std::int32_t total, float scale) {
  return total == 0 ? 0.0f : static_cast<float>(done) / static_cast<float>(total) * scale;
}

float MapPixelsPerScreenPixel(std::int32_t level) {
  switch (level) {
    case 0: return 0.5f;
    case 2: return 2.0f;
    // Other levels count as 1 here, whereas ClampBounds refuses them.
    default: return 1.0f;
  }
}

void ViewPointToMap(std::int32_t x, std::int32_t y, std::int32_t zoom_level, std::int32_t camera_x,
                    std::int32_t camera_y, std::int32_t out[2]) {
  const double scale = MapPixelsPerScreenPixel(zoom_level);
  // Floored, so that a point left of or above the view maps left and up too.
  out[0] = ui::map_view_detail::Wrap32(static_cast<std::int64_t>(std::floor(x * scale)) + camera_x);
  out[1] = ui::map_view_detail::Wrap32(static_cast<std::int64_t>(std::floor(y * scale)) + camera_y);
}

// The caller supplies the starting hash, so data can be hashed in pieces by passing the previous
// result back in. A length of 0 returns the hash unchanged.
std::uint32_t Fnv1a(std::uint32_t hash, const void* data, std::size_t length) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < length; ++i) {
    hash ^= bytes[i];
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace vux::map_blocks

namespace vux::map_culling {

bool DrawObjectsCulls(std::int32_t type) { return type != 1 && type != 2; }
bool IsGuestType(std::int32_t type) { return type == 3; }
std::int32_t ScaledViewSize(std::uint32_t size, float scale) {
  // A scale of 0 does not crash: the infinite or NaN quotient becomes 0 in FloatToIntWrap.
  return render_geometry::FloatToIntWrap(static_cast<double>(size) / scale);
}

// On the 128-tile grid a start of 128 wraps to 0 and an end of 0 means the far edge, so 120 to 0
// becomes 120 to 128.
TileRange FixTileRange(TileRange r) {
  if (r.first_column == 128) r.first_column = 0;
  if (r.first_row == 128) r.first_row = 0;
  if (r.end_column == 0) r.end_column = 128;
  if (r.end_row == 0) r.end_row = 128;
  return r;
}

double SeaShare(std::int64_t count, std::int64_t columns, std::int64_t rows) {
  if (count == 0 || columns * rows == 0) return 0.0;
  return static_cast<double>(count) / static_cast<double>(rows * columns);
}

}  // namespace vux::map_culling

namespace vux::map_effects {

BlockRange VisibleSeaBlocks(std::int32_t camera_x, std::int32_t camera_y, std::uint32_t view_width,
                            std::uint32_t view_height, std::int32_t size, float scale, std::int32_t across,
                            std::int32_t down) {
  BlockRange r;
  if (size <= 0) return r;
  const std::int64_t w = map_culling::ScaledViewSize(view_width, scale);
  const std::int64_t h = map_culling::ScaledViewSize(view_height, scale);
  // Division rounded down, because plain division would put -1 in block 0: with size 256, -1 gives
  // -256 / 256 = -1.
  auto first = [&](std::int64_t v) { return v < 0 ? (v - size + 1) / size : v / size; };
  r.first_column = static_cast<std::int32_t>(std::clamp<std::int64_t>(first(camera_x), 0, across));
  r.first_row = static_cast<std::int32_t>(std::clamp<std::int64_t>(first(camera_y), 0, down));
  // The end is exclusive. With size 256, a camera at 300 and a width of 500 cover blocks 1 to 3,
  // so the end is 4 before clamping. A view wholly left of the map clamps to an empty range.
  r.end_column = static_cast<std::int32_t>(std::clamp<std::int64_t>(first(camera_x + w) + 1, 0, across));
  r.end_row = static_cast<std::int32_t>(std::clamp<std::int64_t>(first(camera_y + h) + 1, 0, down));
  if (r.end_column < r.first_column) r.end_column = r.first_column;
  if (r.end_row < r.first_row) r.end_row = r.first_row;
  return r;
}

void DarkenByDepth(SceneBuffer scene, std::int32_t camera_y, std::uint32_t plane, std::uint32_t slant,
                   std::uint16_t half_mask) {
  // The mask removes bits that the shift moves into a neighbouring channel, and the depth bit that
  // lands in bit 15. A half_mask of 0xF7DE gives 0x7BEF, which turns colour 0xFFFF into 0x7BEF.
  const std::uint32_t colour_mask = static_cast<std::uint32_t>(half_mask >> 1);
  for (std::int32_t i = 0; i < scene.height; ++i) {
    const std::int64_t y = static_cast<std::int64_t>(camera_y) + i;
    std::uint32_t e = 0;
    if (y < 4096) {
      const std::int64_t slant_part = render_geometry::FloatToIntWrap(static_cast<double>(y) / 4096.0 * slant);
      // The formula of DepthAtHeight with a ground height of 0. From row 4096 on, e stays 0 and
      // just words of depth 0 are darkened.
      e = static_cast<std::uint32_t>(plane + 16 * y + slant_part) & 0xFFFFu;
    }
    const std::uint32_t limit = (e << 16) | 0xFFFFu;  // depth <= e, whatever the colour
    std::uint32_t* row = scene.words + static_cast<std::size_t>(i) * static_cast<std::size_t>(scene.width);
    for (std::int32_t x = 0; x < scene.width; ++x) {
      const std::uint32_t w = row[x];
      if (w <= limit) row[x] = (w & 0xFFFF0000u) | ((w >> 1) & colour_mask);
    }
  }
}

// Draws a diamond as a checkerboard, from p0 through the widest row at p2 down to p3. The width
// grows by 4 a row and then shrinks by 4, while the depth f advances by one step a row, so skipped
// rows must advance both.
void DrawTileHighlight(SceneBuffer scene, const map_math::Terrain& terrain, const TileHighlight& hl,
                       HighlightStats* stats) {
  using render_geometry::FloatToIntWrap;
  const auto p0 = map_math::TileToScreen(terrain, hl.tile_size, hl.column, hl.row);
  const auto p2 = map_math::TileToScreen(terrain, hl.tile_size, hl.column2, hl.row2);
  const auto p3 = map_math::TileToScreen(terrain, hl.tile_size, hl.column3, hl.row3);
  const auto origin = map_math::WorldToInt(hl.origin);
  const std::int64_t oh = FloatToIntWrap(map_math::TerrainHeight(terrain, origin.x, origin.y));
  const std::int64_t yh = origin.y + oh;
  std::int64_t f = origin.y > 4095 ? 16
                                   : hl.plane_offset + FloatToIntWrap(static_cast<double>(yh) / 4096.0 * hl.slant_offset) +
                                         16 * yh + 16;
  std::int64_t x0 = std::int64_t{p0.x} - hl.camera_x;
  std::int64_t top = std::int64_t{p0.y} - hl.camera_y;
  std::int64_t middle = std::int64_t{p2.y} - hl.camera_y;
  std::int64_t bottom = std::int64_t{p3.y} - hl.camera_y;
  if (hl.zoom_level == 2) {
    x0 = FloatToIntWrap(static_cast<double>(x0) * hl.zoom_scale);
    top = FloatToIntWrap(static_cast<double>(top) * hl.zoom_scale);
    middle = FloatToIntWrap(static_cast<double>(middle) * hl.zoom_scale);
    bottom = FloatToIntWrap(static_cast<double>(bottom) * hl.zoom_scale);
  }
  // One map row is worth 16 depth units; at a zoom scale of 0.5 a scene row spans two of them and
  // the step is 32.
  const std::int64_t step = FloatToIntWrap(16.0 / hl.zoom_scale);
  auto draw_row = [&](std::int64_t y, std::int64_t width) {
    const std::int64_t parity = y & 1;
    if (y >= 0 && y < scene.height && width > parity && width + (1 - parity) > 1) {
      // Even and odd rows start one pixel apart, which makes the checkerboard. With x0 = 100 and
      // width 5, an even row paints 99, 101 and 103, an odd row 98 and 100. This needs widths of
      // the form 4n + 1, which the steps of 4 preserve.
      const std::int64_t first = (1 - parity) + x0 - width / 2;
      const std::int64_t n = (width + 1 - parity) / 2;
      const std::uint32_t depth = static_cast<std::uint32_t>(f) & 0xFFFFu;
      std::uint32_t* row = scene.words + y * scene.width;
      // Only the pixels of the run that fall inside the scene row.
      const std::int64_t k0 = first < 0 ? (1 - first) / 2 : 0;
      const std::int64_t k1 = first < scene.width ? std::min(n, (scene.width - 1 - first) / 2 + 1) : 0;
      for (std::int64_t k = k0; k < k1; ++k) {
        const std::int64_t x = first + 2 * k;
        if ((row[x] >> 16) <= depth) {
          row[x] = (row[x] & 0xFFFF0000u) | hl.colour;
          if (stats != nullptr) ++stats->drawn;
        } else if (stats != nullptr) {
          ++stats->hidden;
        }
      }
    }
    f += step;
  };
  // Rows above the scene only step the width and depth: skip them at once.
  const std::int64_t limit = scene.height;
  std::int64_t width = 1;
  // Without an upper half this leaves -3, so the lower half starts at width -7 and draws nothing.
  std::int64_t last = -7 + 4;
  std::int64_t y = top;
  if (middle >= top) {
    if (y < 0) {
      // Stops at the row after middle when the upper half lies wholly above the scene. Top -10 and
      // middle 20 skip 10 rows, and row 0 starts at width 41.
      const std::int64_t k = std::min<std::int64_t>(middle + 1, 0) - y;
      width += 4 * k;
      f += step * k;
      last = width - 4;
      y += k;
    }
    for (; y <= middle && y < limit; ++y) {
      draw_row(y, width);
      last = width;
      width += 4;
    }
  }
  width = last - 4;
  y = middle >= top ? middle + 1 : top;
  if (y < 0) {
    const std::int64_t k = std::max<std::int64_t>(std::min<std::int64_t>(bottom + 1, 0) - y, 0);
    width -= 4 * k;
    f += step * k;
    y += k;
  }
  for (; y <= bottom && y < limit && width > -8; ++y) {
    draw_row(y, width);
    width -= 4;
  }
}

}  // namespace vux::map_effects

namespace vux::sprite_preview {

float DepthPerPixel(std::int32_t span, std::int32_t extent) {
  if (extent == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(span) / static_cast<double>(extent));
}

void ClipToLowerPart(Window* w, float fraction, std::int32_t height) {
  using ui::map_view_detail::Saturate;
  const std::int32_t k = render_geometry::FloatToIntWrap(static_cast<double>(fraction) * height);
  const std::int32_t start = Saturate(std::int64_t{height} - k);
  // Moving y by the rows cut keeps the remaining picture in place. Fraction 0.25 of height 80
  // starts at row 60; with source_top 10 and y 100, y becomes 150.
  if (start > w->source_top) {
    w->y = Saturate(std::int64_t{w->y} + start - w->source_top);
    w->source_top = start;
  }
}

void ClipToUpperPart(Window* w, float fraction, std::int32_t height) {
  // Fraction 0.25 of height 80 ends the window at row 60; a window that already ends higher keeps
  // its end.
  const std::int32_t cut = render_geometry::FloatToIntWrap((1.0 - fraction) * height);
  w->source_bottom = std::min(w->source_bottom, cut);
}

// The fraction counts from 1 here: 1.5 of height 80 leaves 40 rows, and 1 or less leaves none.
void ClipFlat(Window* w, float fraction, std::int32_t height) {
  w->source_bottom = std::min(w->source_bottom, render_geometry::FloatToIntWrap((fraction - 1.0) * height));
}

}  // namespace vux::sprite_preview
