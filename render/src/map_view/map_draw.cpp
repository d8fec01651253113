// The map view's drawing: the sea blocks, the object passes with culling,
// darkening under the sea plane, tile highlights, the sea share of the view
// and the depth test of a mover against a building.
#include <algorithm>

#include "base/call_counter.h"
#include "map_view/map_view_internal.h"
#include "render/map_view.h"
#include "render/pixel_primitives.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"

namespace vux::ui {
namespace {

namespace pp = pixel_primitives;
using render_geometry::FloatToIntWrap;

test::CallCounter g_effects{"ui.map-effects"};
test::CallCounter g_draw_sea{"ui.map-view.draw-sea"};
test::CallCounter g_darken{"ui.map-view.darken-by-depth"};
test::CallCounter g_water_draw{"map.water-draw"};

constexpr std::uint32_t kSeaFlags = 0x60000000u;  // free deep or free shallow water

}  // namespace

// Draws one square block of water words at origin, cut to what ClipRect leaves. The mask may be
// null, as DrawSea passes one only for some blocks.
void DrawWaterBlock(Renderer& r, const std::uint32_t* words, std::int32_t size, const std::int32_t* origin,
                    const std::uint8_t* mask) {
  g_water_draw.Count();
  if (words == nullptr || size <= 0) return;
  std::int32_t x = origin[0];
  std::int32_t y = origin[1];
  std::int32_t left = 0, top = 0, right = size, bottom = size;
  // ClipRect works in place: it can move x and y and shrink the source rectangle, so the blit
  // below must use the changed values. Nothing is drawn when it returns false.
  if (!renderer::ClipRect(r, &x, &y, &left, &top, &right, &bottom)) return;
  const bool half = r.zoom_level == 2;
  auto blit = half ? pp::WaterHalfRes : pp::WaterFullRes;
  blit(r, pp::SceneTarget(r), words, mask, size, size, left, top, x, y, right - left, bottom - top);
}

// Draws the mapped blocks within the visible range, row by row. The result is true in each case,
// also when there is no renderer or the blocks are not built.
bool MapView::DrawSea() {
  g_effects.Count();
  g_draw_sea.Count();
  if (renderer == nullptr || !blocks_built) return true;
  const MapViewServices& s = GetMapViewServices();
  const auto range = map_effects::VisibleSeaBlocks(camera_x, camera_y, viewport_width, viewport_height, block_size,
                                                   renderer->zoom_scale, across, down);
  for (std::int32_t row = range.first_row; row < range.end_row; ++row) {
    for (std::int32_t column = range.first_column; column < range.end_column; ++column) {
      const MapBlock& b = blocks[static_cast<std::size_t>(map_blocks::BlockIndex(across, column, row))];
      if (!b.mapped || b.pixels == nullptr) continue;
      // Blocks lie edge to edge from the map's corner, so column 3 of 128-pixel blocks with
      // camera_x 300 starts at 384 - 300 = 84. The product is taken in 64 bits before saturating.
      const std::int32_t origin[2] = {
          map_view_detail::Saturate(static_cast<std::int64_t>(block_size) * column - camera_x),
          map_view_detail::Saturate(static_cast<std::int64_t>(block_size) * row - camera_y)};
      // A mask is requested only for blocks of 128 pixels; other sizes are drawn with none.
      const std::uint8_t* mask = s.water_mask != nullptr && block_size == 128 ? s.water_mask(column, row, b.water) : nullptr;
      DrawWaterBlock(*renderer, b.pixels, block_size, origin, mask);
    }
  }
  // Empties the renderer's queue of dirty rectangles without using them, so none queued up to this
  // point is left for a later reader.
  screen::Rect discarded;
  while (renderer::PopDirtyRect(*renderer, &discarded)) {
  }
  return true;
}

// Tells whether the object's current frame touches the visible view. A missing renderer, service,
// sprite or animation counts as not visible, so callers skip the object.
bool MapView::ClipObjectRect(const MapObject* object) const {
  const MapViewServices& s = GetMapViewServices();
  if (renderer == nullptr || object == nullptr || s.object_sprite == nullptr || s.object_position == nullptr)
    return false;
  const SpriteInstance* sprite = s.object_sprite(object);
  // An empty animation list must be caught before CurrentAnim is asked for below.
  if (sprite == nullptr || sprite->sprite == nullptr || sprite->sprite->anims.empty()) return false;
  float pos[3] = {0, 0, 0};
  s.object_position(object, pos);
  const auto p = map_math::WorldToInt(pos);
  const SpriteAnim& anim = sprite->CurrentAnim();
  // This goes through the height memo during an ObjectPass, so asking again for the same object's
  // spot costs little.
  const std::int32_t h = FloatToIntWrap(GetTerrainHeight(p.x, p.y));
  const std::int32_t x = map_view_detail::Saturate(std::int64_t{p.x} + sprite->GetDrawOffsetX() - camera_x);
  // The frame's top edge is the ground point moved by the hotspot and lifted by the terrain. With
  // p.y 400, hotspot -50, height 20 and camera_y 80 it is 250.
  const std::int32_t y = map_view_detail::Saturate(std::int64_t{p.y} + anim.hotspot_y - h - camera_y);
  const renderer_ops::VisibleView view{renderer->viewport[0], renderer->viewport[1], renderer->viewport[2],
                                       renderer->viewport[3], renderer->zoom_level, renderer->draw_to_surface != 0,
                                       renderer->overlay_pass != 0};
  return renderer_ops::IsRectVisible(view, x, y, 0, 0, anim.width, anim.height);
}

namespace {

// Each object is reached through records scattered over the heap (the
// object, its sprite, the sprite's instance, and for a guest the further
// lines of its record that its draw reads); taken one object at a time the
// cull and the draw wait for each in turn. A batch's records are asked for
// together first, so that their fetches overlap, and the batch is then
// culled and drawn from the cache.
constexpr std::int32_t kWarmBatch = 16;

// Works in rounds over the whole batch, the objects first and their sprites last, so that by the
// time object_sprite is called the objects are already on their way to the cache. A prefetch is
// only a hint and changes no result. The second one, 64 bytes on, reaches the next cache line
// where lines are 64 bytes long.
void WarmBatch(const MapViewServices& s, MapObject* const* objects, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    if (objects[i] == nullptr) continue;
    __builtin_prefetch(objects[i]);
    __builtin_prefetch(static_cast<const char*>(objects[i]) + 64);
  }
  if (s.warm_object != nullptr)
    for (std::int32_t i = 0; i < count; ++i)
      if (objects[i] != nullptr) s.warm_object(objects[i]);
  if (s.object_sprite == nullptr) return;
  for (std::int32_t i = 0; i < count; ++i) {
    if (objects[i] == nullptr) continue;
    if (const SpriteInstance* sprite = s.object_sprite(objects[i])) {
      __builtin_prefetch(sprite);
      __builtin_prefetch(reinterpret_cast<const char*>(sprite) + 64);
    }
  }
}

// Calls `each` with every object of the list and its place, a warmed batch
// at a time.
template <class Each>
void ForEachWarmed(const MapViewServices& s, MapObject* const* objects, std::int32_t count, Each each) {
  // A list of 40 is taken as 0 to 15, 16 to 31 and 32 to 39. Null entries are skipped but still
  // use up their index, so the place given to each matches the list.
  for (std::int32_t first = 0; first < count; first += kWarmBatch) {
    const std::int32_t end = std::min(count, first + kWarmBatch);
    WarmBatch(s, objects + first, end - first);
    for (std::int32_t i = first; i < end; ++i)
      if (objects[i] != nullptr) each(objects[i], i);
  }
}

// How many places ahead an object's scene lines are asked for: far enough
// for them to arrive before its draw, near enough to stay in the cache.
constexpr std::int32_t kSceneAhead = 2;

}  // namespace

// Holds the view's terrain height memo on for one pass over the objects.
class ObjectPass {
 public:
  // Starts from an empty memo, so no terrain or height from before the pass can be reused.
  explicit ObjectPass(const MapView& view) : memo_(view.height_memo_) {
    memo_ = MapView::HeightMemo{};
    memo_.on = true;
  }
  // Turns the memo off and drops its terrain, so that the next call outside the pass reads the
  // services afresh.
  ~ObjectPass() { memo_ = MapView::HeightMemo{}; }
  ObjectPass(const ObjectPass&) = delete;
  ObjectPass& operator=(const ObjectPass&) = delete;

 private:
  // Refers to the view's own memo, so the view must outlive the pass.
  MapView::HeightMemo& memo_;
};

// Finds the spans recorded when this list was last drawn, one per place. A list is recognised by
// its first object alone. If the list has since changed behind that object, the old spans merely
// warm the wrong lines, as they serve only for prefetching. The reference is good until the next
// call, which may add or erase entries.
std::vector<pp::DepthDrawSpan>& MapView::DrawsOf(MapObject* const* objects, std::int32_t count) {
  constexpr std::size_t kLists = 4;
  const MapObject* first = count > 0 ? objects[0] : nullptr;
  auto it = std::find_if(last_draws_.begin(), last_draws_.end(), [&](const ListDraws& l) { return l.first == first; });
  if (it == last_draws_.end()) {
    // At most four lists are remembered; the one added earliest makes room, however recently it
    // was used.
    if (last_draws_.size() >= kLists) last_draws_.erase(last_draws_.begin());
    last_draws_.push_back({first, {}});
    it = last_draws_.end() - 1;
  }
  // Resizing keeps the spans already recorded and gives new places default ones.
  it->spans.resize(static_cast<std::size_t>(std::max(count, 0)));
  return it->spans;
}

// The first and the last line of each row (a character is a line or two
// wide), where the span still lies inside the scene.
void MapView::WarmSceneLines(const pp::DepthDrawSpan& span) const {
  // An empty span has no lines to fetch, and rows - 1 below needs at least one row.
  if (span.rows <= 0 || span.width <= 0 || renderer == nullptr) return;
  const auto target = pp::SceneTarget(*renderer);
  const std::size_t size = static_cast<std::size_t>(target.pitch) * static_cast<std::size_t>(target.height);
  // The span may date from an earlier draw, when the scene had another size. Its offset means
  // something only under the same pitch, and its last pixel must lie inside the buffer. At pitch
  // 800 and height 600 there are 480000 words, so a span from 479195 with 2 rows of width 10 would
  // end at 480005 and is skipped.
  if (target.pixels == nullptr || span.pitch != target.pitch ||
      span.first + static_cast<std::size_t>(span.rows - 1) * static_cast<std::size_t>(span.pitch) +
              static_cast<std::size_t>(span.width) > size)
    return;
  const std::uint32_t* line = target.pixels + span.first;
  for (std::int32_t row = 0; row < span.rows; ++row, line += span.pitch) {
    __builtin_prefetch(line);
    __builtin_prefetch(line + span.width - 1);
  }
}

// Draws the list in its given order and counts the guests that get drawn. The drawing_objects flag
// is raised on the renderer for the length of the pass and lowered at the end, also when a missing
// service means nothing is drawn. The last parameter is unused.
void MapView::DrawObjects(MapObject* const* objects, std::int32_t count, std::int32_t) {
  const MapViewServices& s = GetMapViewServices();
  if (renderer != nullptr) renderer->drawing_objects = 1;
  visible_guests = 0;
  const ObjectPass pass(*this);
  if (objects != nullptr && s.object_type != nullptr && s.draw_object != nullptr) {
    std::vector<pp::DepthDrawSpan>& draws = DrawsOf(objects, count);
    ForEachWarmed(s, objects, count, [&](MapObject* o, std::int32_t i) {
      // The place ahead has not been overwritten yet, so it still holds the span of the list's
      // previous draw, a good guess for where the object will land now.
      if (i + kSceneAhead < count) WarmSceneLines(draws[static_cast<std::size_t>(i + kSceneAhead)]);
      pp::DepthDrawSpan& drawn = draws[static_cast<std::size_t>(i)];
      // Reset before the early returns, so an object that is hidden or culled leaves a default
      // span and not a stale one.
      drawn = {};
      if (s.object_shown != nullptr && !s.object_shown(o)) return;
      const std::int32_t type = s.object_type(o);
      // Only the types picked by DrawObjectsCulls are tested against the view; the others go to
      // draw_object wherever they are. Guests are counted after this test, so culled ones are left
      // out.
      if (map_culling::DrawObjectsCulls(type) && !ClipObjectRect(o)) return;
      if (map_culling::IsGuestType(type)) ++visible_guests;
      // Takes and drops whatever span an earlier draw left behind, so that the one taken after
      // draw_object belongs to this object.
      pp::TakeLastDepthDraw();
      s.draw_object(o);
      drawn = pp::TakeLastDepthDraw();
    });
  }
  if (renderer != nullptr) renderer->drawing_objects = 0;
}

// Draws the overlays in a pass of its own, with a fresh height memo. Unlike DrawObjects, it
// applies the view test to objects of each type.
void MapView::RenderVisibleObjects(MapObject* const* objects, std::int32_t count) {
  const MapViewServices& s = GetMapViewServices();
  if (objects == nullptr || s.draw_overlay == nullptr) return;
  const ObjectPass pass(*this);
  ForEachWarmed(s, objects, count, [&](MapObject* o, std::int32_t) {
    // Most objects draw nothing over the scene: asking first spares placing
    // each of them on the screen.
    if (s.object_has_overlay != nullptr && !s.object_has_overlay(o)) return;
    if (ClipObjectRect(o)) s.draw_overlay(o);
  });
}

void MapView::DarkenByDepth() {
  g_effects.Count();
  g_darken.Count();
  if (renderer == nullptr) return;
  const auto target = pp::SceneTarget(*renderer);
  // Without scene pixels there is nothing to darken, though the call has already been counted.
  if (target.pixels == nullptr) return;
  map_effects::DarkenByDepth({target.pixels, target.width, target.height}, camera_y, depth_plane_offset,
                             depth_slant_offset, renderer->words.half_mask);
}

// Gathers the tile, two of its neighbours and the camera state into one record and leaves the
// drawing to map_effects. It returns true even when a missing renderer, grid or service means that
// nothing is drawn.
bool MapView::DrawTileHighlight(std::uint32_t column, std::uint32_t row, std::uint32_t colour) {
  g_effects.Count();
  const MapViewServices& s = GetMapViewServices();
  if (renderer == nullptr || s.has_grid == nullptr || !s.has_grid() || s.neighbour == nullptr ||
      s.tile_point == nullptr)
    return true;
  const auto target = pp::SceneTarget(*renderer);
  if (target.pixels == nullptr) return true;
  map_effects::TileHighlight h;
  h.tile_size = s.tile_size != nullptr ? s.tile_size() : 64;
  h.column = column;
  h.row = row;
  s.neighbour(column, row, 2, &h.column2, &h.row2);
  s.neighbour(column, row, 3, &h.column3, &h.row3);
  s.tile_point(column, row, 0, h.origin);
  h.camera_x = camera_x;
  h.camera_y = camera_y;
  h.zoom_level = renderer->zoom_level;
  h.zoom_scale = renderer->zoom_scale;
  h.plane_offset = static_cast<std::int32_t>(depth_plane_offset);
  h.slant_offset = static_cast<std::int32_t>(depth_slant_offset);
  // Only the low 16 bits of the colour are kept, so 0x12345 is drawn as 0x2345.
  h.colour = static_cast<std::uint16_t>(colour);
  map_effects::DrawTileHighlight({target.pixels, target.width, target.height}, Terrain(), h, nullptr);
  return true;
}

// Returns false both when no loader is set and when the loader itself reports failure.
bool MapView::LoadWaterAnim(const char* path) {
  const MapViewServices& s = GetMapViewServices();
  return s.load_water != nullptr && s.load_water(path);
}

// Works out what share of the tiles in view is sea. The view's top left and bottom right corners
// are turned into tiles, and the cells between them are counted. It returns 0 when a service is
// missing or the grid or range is empty.
double MapView::GetVisibleTileRange() const {
  const MapViewServices& s = GetMapViewServices();
  if (s.has_grid == nullptr || !s.has_grid() || s.world_to_tile == nullptr || s.cell_flags == nullptr ||
      s.grid_size == nullptr)
    return 0.0;
  const float scale = renderer != nullptr ? renderer->zoom_scale : 1.0f;
  const std::int32_t w = map_culling::ScaledViewSize(viewport_width, scale);
  const std::int32_t h = map_culling::ScaledViewSize(viewport_height, scale);
  std::uint32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
  // World y has twice the scale of map pixels, hence the factor of 2. The far corner is the last
  // pixel inside the view: with camera_y 100 and a height of 600 it is 699, which gives world y
  // 1398.
  s.world_to_tile(static_cast<float>(camera_x), static_cast<float>(camera_y) * 2.0f, &c0, &r0);
  s.world_to_tile(static_cast<float>(std::int64_t{camera_x} + w - 1), static_cast<float>(std::int64_t{camera_y} + h - 1) * 2.0f,
                  &c1, &r1);
  const map_culling::TileRange range = map_culling::FixTileRange(
      {static_cast<std::int32_t>(c0), static_cast<std::int32_t>(r0), static_cast<std::int32_t>(c1),
       static_cast<std::int32_t>(r1)});
  std::uint32_t columns = 0, rows = 0;
  s.grid_size(&columns, &rows);
  if (columns == 0 || rows == 0) return 0.0;
  const std::int64_t span_c = range.end_column - range.first_column;
  const std::int64_t span_r = range.end_row - range.first_row;
  if (span_c <= 0 || span_r <= 0) return 0.0;
  // A cell counts once if either of the two sea bits is set. Indexes past the grid's edge wrap
  // round by the remainder, so the range may run beyond the last column or row.
  std::int64_t count = 0;
  for (std::int32_t r = range.first_row; r < range.end_row; ++r)
    for (std::int32_t c = range.first_column; c < range.end_column; ++c)
      if ((s.cell_flags(static_cast<std::uint32_t>(c) % columns, static_cast<std::uint32_t>(r) % rows) & kSeaFlags) != 0)
        ++count;
  return map_culling::SeaShare(count, span_c, span_r);
}

// A mover at or beyond the building's y is visible without a further test. One with a smaller y is
// compared with the depth already stored in the scene at its screen position, so the scene must
// have been drawn first. With no scene to read it counts as visible.
bool MapView::IsVisibleAgainstBuilding(const float* mover, float building_y) const {
  if (mover[1] >= building_y) return true;
  if (renderer == nullptr) return true;
  const auto scene = pp::SceneTarget(*renderer);
  if (scene.pixels == nullptr) return true;
  std::int32_t p[2];
  WorldToScreen(mover, p);
  // At zoom level 2 the scene holds half as many pixels each way, so the position is halved to
  // match.
  if (renderer->zoom_level == 2) {
    p[0] /= 2;
    p[1] /= 2;
  }
  // A mover outside the view is tested at the nearest edge pixel. The inner max keeps the upper
  // limit from falling below 0, which std::clamp does not allow.
  p[0] = std::clamp(p[0], 0, std::max(0, std::min(renderer->viewport[2], scene.width) - 1));
  p[1] = std::clamp(p[1], 0, std::max(0, std::min(renderer->viewport[3], scene.height) - 1));
  // The mover's depth is raised by its tile's height and a margin of 48, then cut to 16 bits,
  // because the scene keeps depth in the upper half of each word.
  const std::uint32_t depth =
      (GetDepth(mover) + static_cast<std::uint32_t>(ActorTileOffset(mover)) + 48u) & 0xFFFFu;
  const std::uint32_t stored = scene.pixels[static_cast<std::size_t>(p[1]) * static_cast<std::size_t>(scene.width) +
                                            static_cast<std::size_t>(p[0])] >> 16;
  // Equal depth counts as visible; only a greater stored depth hides the mover.
  return stored <= depth;
}

}  // namespace vux::ui
