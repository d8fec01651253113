// The map view's projection wrappers and camera moves.
#include <algorithm>
#include <bit>
#include <cmath>

#include "base/call_counter.h"
#include "map_view/map_view_internal.h"
#include "render/map_view.h"
#include "render/renderer.h"

namespace vux::ui {
namespace {

using render_geometry::FloatToIntWrap;

test::CallCounter g_height{"ui.map-view.get-terrain-height"};
test::CallCounter g_depth{"ui.map-view.get-depth"};
test::CallCounter g_screen_to_world{"ui.map-view.screen-to-world-point"};
test::CallCounter g_world_to_screen{"ui.map-view.world-to-screen"};

// Camera velocity changes and tween durations below this count as zero in this file.
constexpr float kTiny = 1.0f / 8388608.0f;  // 2^-23

}  // namespace

// ---- Projection ----

map_math::Terrain MapView::Terrain() const {
  // While an ObjectPass has the memo on, the terrain is built on the first call and handed back on
  // later ones, so the services are asked once per pass. Outside a pass each call asks them again.
  HeightMemo& m = height_memo_;
  if (m.on && m.terrain_held) return m.pass_terrain;
  map_math::Terrain t;
  // A map size of zero or less leaves the default size of map_math::Terrain in place, and a
  // missing grid or height field leaves its default sample fields.
  if (map_width > 0) t.map_width = map_width;
  if (map_height > 0) t.map_height = map_height;
  const MapViewServices& s = GetMapViewServices();
  MapHeightField field;
  if (s.has_grid != nullptr && s.has_grid() && s.height_field != nullptr && s.height_field(&field)) {
    t.columns = field.columns;
    t.rows = field.rows;
    t.samples = field.samples;
    t.scale = field.scale;
  }
  if (m.on) {
    m.pass_terrain = t;
    m.terrain_held = true;
  }
  return t;
}

// With the memo on, this remembers one point and its height. A repeated query for that point
// returns at once, and a query for another point on the same terrain still reuses the derived
// cells. With the memo off it computes from scratch and stores nothing.
double MapView::HeightAt(const map_math::Terrain& t, std::int32_t x, std::int32_t y) const {
  HeightMemo& m = height_memo_;
  if (!m.on) return map_math::TerrainHeight(t, x, y);
  const map_math::Terrain& k = m.terrain;
  // The terrain is compared by its fields, with samples compared by address only, so heights
  // rewritten in place during a pass would go unnoticed. The scale is compared by its bits, so
  // that a NaN still matches itself and does not force a rebuild on each call.
  if (!m.held || k.samples != t.samples || k.columns != t.columns || k.rows != t.rows ||
      k.map_width != t.map_width || k.map_height != t.map_height ||
      std::bit_cast<std::uint32_t>(k.scale) != std::bit_cast<std::uint32_t>(t.scale)) {
    // A changed terrain needs new cells, and skipping the else branch here also keeps a height of
    // the old terrain from being returned for the same x and y.
    m.terrain = t;
    m.cells = map_math::CellsOf(t);
  } else if (m.x == x && m.y == y) {
    return m.height;
  }
  m.held = true;
  m.x = x;
  m.y = y;
  m.height = map_math::TerrainHeight(t, m.cells, x, y);
  return m.height;
}

double MapView::GetTerrainHeight(std::int32_t x, std::int32_t y) const {
  g_height.Count();
  return HeightAt(Terrain(), x, y);
}

// Takes y in world units, where GetTerrainHeight takes it in map pixels. It bypasses the height
// memo, though Terrain() may still answer from it.
double MapView::GetTerrainHeightF(std::int32_t x, std::int32_t world_y) const {
  return map_math::TerrainHeightAtWorld(Terrain(), x, world_y);
}

void MapView::WorldToInt(const float* world, std::int32_t* x, std::int32_t* y) const {
  const auto p = map_math::WorldToInt(world);
  *x = p.x;
  *y = p.y;
}

// Both outputs are zeroed first, so a caller gets tile (0, 0) when no world_to_tile service is
// set.
void MapView::WorldToTile(const float* world, std::uint32_t* column, std::uint32_t* row) const {
  *column = *row = 0;
  const MapViewServices& s = GetMapViewServices();
  if (s.world_to_tile != nullptr) s.world_to_tile(world[0], world[1], column, row);
}

// No camera position goes into this, so the result is in map pixels, not relative to the view. The
// tile size falls back to 64 without a service.
void MapView::TileToScreen(std::int32_t* out, const std::uint32_t* tile) const {
  const MapViewServices& s = GetMapViewServices();
  const std::int32_t size = s.tile_size != nullptr ? s.tile_size() : 64;
  const auto p = map_math::TileToScreen(Terrain(), size, tile[0], tile[1]);
  out[0] = p.x;
  out[1] = p.y;
}

void MapView::ScreenToWorldPoint(float* out, const std::int32_t* point) const {
  g_screen_to_world.Count();
  map_math::ScreenToWorldPoint(Terrain(), point[0], point[1], out);
}

// Map pixels are lifted by the terrain height and then made relative to the camera. A point at map
// y 400 on terrain of height 20, with camera_y 80, lands at 400 - 20 - 80 = 300. The difference is
// taken in 64 bits so that it cannot overflow before it is saturated.
void MapView::WorldToScreen(const float* world, std::int32_t* out) const {
  g_world_to_screen.Count();
  const auto p = map_math::WorldToInt(world);
  const std::int32_t h = FloatToIntWrap(HeightAt(Terrain(), p.x, p.y));
  out[0] = WorldToScreenX(world);
  // Saturated rather than wrapped: callers add frame offsets to it.
  out[1] = map_view_detail::Saturate(std::int64_t{p.y} - h - camera_y);
}

std::int32_t MapView::WorldToScreenX(const float* world) const {
  return map_view_detail::Saturate(std::int64_t{map_math::WorldToInt(world).x} - camera_x);
}

void MapView::WorldToScreen(const float* position, std::int32_t& x, std::int32_t& y) const {
  std::int32_t out[2];
  WorldToScreen(position, out);
  x = out[0];
  y = out[1];
}

std::uint32_t MapView::GetDepth(const float* position) const {
  g_depth.Count();
  const auto p = map_math::WorldToInt(position);
  // The unsigned cast catches negative rows and rows past 4095 in one test. Such rows skip the
  // depth formula: -1 gives 0xFFFF0000 and 5000 gives 0.
  if (static_cast<std::uint32_t>(p.y) > 4095u) return static_cast<std::uint32_t>(p.y) & 0xFFFF0000u;
  return map_math::DepthAtHeight(depth_plane_offset, depth_slant_offset, p.y, HeightAt(Terrain(), p.x, p.y));
}

// Reads the cell height under the position, which IsVisibleAgainstBuilding adds to the mover's
// depth. Without a grid or the needed services the offset is 0.
std::int32_t MapView::ActorTileOffset(const float* position) const {
  const MapViewServices& s = GetMapViewServices();
  if (s.has_grid == nullptr || !s.has_grid() || s.world_to_tile == nullptr || s.cell_height == nullptr) return 0;
  std::uint32_t column = 0;
  std::uint32_t row = 0;
  s.world_to_tile(position[0], position[1], &column, &row);
  return s.cell_height(column, row);
}

void MapView::Origin(std::int32_t& x, std::int32_t& y) const {
  x = viewport_x;
  y = viewport_y;
}

// ---- Camera ----

void MapView::ClampCamera() {
  // The bounds depend on the renderer's zoom level, so without a renderer the camera stays where
  // it is. It also stays when ClampBounds returns false.
  if (renderer == nullptr) return;
  map_camera::Bounds b;
  if (!map_camera::ClampBounds(renderer->zoom_level, viewport_width, viewport_height,
                               map_width > 0 ? map_width : map_math::kMapSize,
                               map_height > 0 ? map_height : map_math::kMapSize, b))
    return;
  // Unlike std::clamp, these two stay defined should lo exceed hi.
  auto clamp_int = [](std::int32_t v, std::int32_t lo, std::int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); };
  auto clamp_float = [](float v, std::int32_t lo, std::int32_t hi) {
    return v < static_cast<float>(lo) ? static_cast<float>(lo) : (v > static_cast<float>(hi) ? static_cast<float>(hi) : v);
  };
  // The whole-pixel and the float position are clamped alike, since ScrollToWorldPoint starts its
  // tween from the float one.
  camera_x = clamp_int(camera_x, b.min_x, b.max_x);
  camera_y = clamp_int(camera_y, b.min_y, b.max_y);
  camera_pos_x = clamp_float(camera_pos_x, b.min_x, b.max_x);
  camera_pos_y = clamp_float(camera_pos_y, b.min_y, b.max_y);
}

// A delta below kTiny, or a NaN, leaves both the last input and the velocity of its axis
// unchanged. The sum is held within 60 either way, so 50 plus 20 becomes 60.
void MapView::AddCameraVelocity(float dx, float dy) {
  if (std::fabs(dx) >= kTiny) {
    input_x = dx;
    velocity_x = std::clamp(velocity_x + dx, -60.0f, 60.0f);
  }
  if (std::fabs(dy) >= kTiny) {
    input_y = dy;
    velocity_y = std::clamp(velocity_y + dy, -60.0f, 60.0f);
  }
}

// Writes both forms of the position before clamping them together. Velocity and tween state are
// not touched.
void MapView::SetCameraPos(std::int32_t x, std::int32_t y) {
  if (renderer != nullptr) renderer::ClearLightBuffer(*renderer);
  camera_x = x;
  camera_y = y;
  camera_pos_x = static_cast<float>(x);
  camera_pos_y = static_cast<float>(y);
  ClampCamera();
}

// Aims the camera so that the point sits in the middle of the renderer's area. The unnamed third
// coordinate is ignored and the terrain height is used instead. For x 1000, y 800, height 20 and a
// renderer of 800 by 600, the target is 1000 - 400 = 600 and 400 - 20 - 300 = 80.
void MapView::ScrollToWorldPoint(float x, float y, double, float duration) {
  const MapViewServices& s = GetMapViewServices();
  const float now = s.game_time != nullptr ? s.game_time() : 0.0f;
  const std::int32_t mx = FloatToIntWrap(x);
  const std::int32_t my = FloatToIntWrap(static_cast<double>(y) * 0.5);
  const std::int32_t h = FloatToIntWrap(GetTerrainHeight(mx, my));
  const std::int32_t sw = renderer != nullptr ? renderer->width : 0;
  const std::int32_t sh = renderer != nullptr ? renderer->height : 0;
  const std::int32_t tx = map_view_detail::Wrap32(std::int64_t{mx} - sw / 2);
  const std::int32_t ty = map_view_detail::Wrap32(std::int64_t{my} - h - sh / 2);
  // A timed scroll only records its start, end and clock here and leaves the camera in place. The
  // velocity is zeroed so that earlier movement does not carry on into the tween. The target is
  // stored unclamped.
  if (duration >= kTiny) {
    camera_locked = tween_active = 1;
    tween_duration = duration;
    tween_start_time = now;
    tween_from_x = FloatToIntWrap(camera_pos_x);
    tween_from_y = FloatToIntWrap(camera_pos_y);
    tween_to_x = tx;
    tween_to_y = ty;
    velocity_x = velocity_y = 0;
    return;
  }
  camera_pos_x = static_cast<float>(tx);
  camera_pos_y = static_cast<float>(ty);
  camera_x = tx;
  camera_y = ty;
  ClampCamera();
  if (renderer != nullptr) renderer::ClearLightBuffer(*renderer);
}

// The bar's height is taken off the bottom, and a negative result becomes 0 before the unsigned
// cast would turn it into a huge size. The renderer is not told here; ResetViewport does that.
void MapView::SetViewportSize(std::int32_t width, std::int32_t height) {
  const std::int32_t bar = renderer != nullptr ? renderer->gui_bar_height : 0;
  viewport_x = viewport_y = 0;
  viewport_width = static_cast<std::uint32_t>(std::max(width, 0));
  viewport_height = static_cast<std::uint32_t>(std::max(height - bar, 0));
}

void MapView::ResetViewport() {
  if (renderer == nullptr) return;
  // Only the height is worked out again from the renderer; the position and the width go on as
  // they were last set.
  viewport_height = static_cast<std::uint32_t>(std::max(renderer->height - renderer->gui_bar_height, 0));
  const std::int32_t rect[4] = {viewport_x, viewport_y, static_cast<std::int32_t>(viewport_width),
                                static_cast<std::int32_t>(viewport_height)};
  renderer::SetViewport(*renderer, rect);
}

}  // namespace vux::ui
