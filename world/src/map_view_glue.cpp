// The World's side of the map view: projection and water marks for the grid,
// the path tiles' canvas, and the view's services over the World's records.
#include "world/map_view_glue.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "game/context.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"

namespace vux::map_view_glue {
namespace {

WorldParts g_parts;

// Read afresh on every call, so the services follow whatever SetWorldParts stored last and must
// cope with a null grid.
map::Grid* Grid() { return g_parts.grid; }

// The view advances the water every tick but reads it only when it draws, so
// the frame is unpacked then, for the latest time it advanced to (times whose
// frame the animation would not take are not kept).
struct WaterDue {
  bool due = false;
  float time = 0.0f;
} g_water_due;

// The flag is cleared after the update, so many mask requests during one draw unpack the frame
// once. It is cleared without water too, dropping the request.
void UnpackDueWater() {
  if (g_water_due.due && g_parts.water != nullptr) water_anim::Update(*g_parts.water, g_water_due.time);
  g_water_due.due = false;
}

}  // namespace

// A water time still pending belongs to the previous parts, so it is discarded with them.
void SetWorldParts(const WorldParts& parts) {
  g_parts = parts;
  g_water_due = {};
}

// Takes the table by value, fills in the services backed by the World and returns it with the
// other entries as they came. The lambdas capture nothing and look up g_parts when called, so the
// table stays usable when the parts change.
ui::MapViewServices WorldServices(ui::MapViewServices s) {
  s.has_grid = [] { return Grid() != nullptr; };
  s.height_field = [](ui::MapHeightField* out) {
    const map::Grid* g = Grid();
    if (g == nullptr || !g->height_samples || g->height_samples->samples.empty()) return false;
    const auto& h = *g->height_samples;
    // The product is formed in 64 bits so it cannot wrap, and a field with fewer samples than its
    // size claims is refused. The view receives a bare pointer into the grid's samples, valid only
    // while they stay in place.
    if (static_cast<std::uint64_t>(h.width) * h.height > h.samples.size()) return false;
    *out = {static_cast<std::int32_t>(h.width), static_cast<std::int32_t>(h.height), h.samples.data(), g->height_scale};
    return true;
  };
  s.tile_size = [] { return Grid() != nullptr ? static_cast<std::int32_t>(Grid()->tile_size) : 64; };
  s.grid_size = [](std::uint32_t* columns, std::uint32_t* rows) {
    *columns = Grid() != nullptr ? Grid()->width : 0;
    *rows = Grid() != nullptr ? Grid()->height : 0;
  };
  s.world_to_tile = [](float x, float y, std::uint32_t* column, std::uint32_t* row) {
    const map::Tile t = Grid() != nullptr ? Grid()->WorldPointToTile(x, y) : map::Tile{};
    *column = t.column;
    *row = t.row;
  };
  s.neighbour = [](std::uint32_t column, std::uint32_t row, std::int32_t direction, std::uint32_t* out_column,
                   std::uint32_t* out_row) {
    // Without a grid a tile is its own neighbour, so the outputs are set either way.
    const map::Tile t = Grid() != nullptr ? Grid()->GetNeighbour(column, row, direction) : map::Tile{column, row};
    *out_column = t.column;
    *out_row = t.row;
  };
  s.tile_point = [](std::uint32_t column, std::uint32_t row, std::int32_t mode, float* out) {
    const map::WorldPoint p = Grid() != nullptr ? Grid()->TileToWorldPoint(column, row, mode) : map::WorldPoint{};
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
  };
  s.cell_flags = [](std::uint32_t column, std::uint32_t row) {
    // A grid can exist with no cells, so both are checked before indexing; the answer is then 0.
    return Grid() != nullptr && !Grid()->cells.empty() ? Grid()->CellAt(column, row).flags.value() : 0u;
  };
  s.cell_height = [](std::uint32_t column, std::uint32_t row) {
    return Grid() != nullptr && !Grid()->cells.empty() ? Grid()->CellAt(column, row).height : std::uint16_t{0};
  };
  s.water_mask = [](std::int32_t column, std::int32_t row, std::int32_t has_water) {
    // The pending frame has to be unpacked first, or the mask would come from an older one.
    UnpackDueWater();
    return water_anim::BlockMask(g_parts.water, column, row, has_water);
  };
  s.advance_water = [](float time) {
    if (g_parts.water != nullptr && water_anim::FrameAt(time) >= 0) g_water_due = {true, time};
  };
  s.load_water = [](const char* path) {
    // Settles the pending time on the old sheet, so that it is not applied to the newly loaded one
    // at the next draw.
    UnpackDueWater();
    return g_parts.water != nullptr && water_anim::LoadPackSheet(*g_parts.water, path, water_anim::EngineAllocator());
  };
  s.rebake_path_tiles = [](const screen::Rect& rect) {
    const ui::MapView* view = ui::GetMapView();
    if (g_parts.path_tiles == nullptr || view == nullptr) return;
    // Limits the 64-bit sums to the int32 range, so a rectangle with extreme edges stays extreme
    // instead of wrapping round to the other side.
    const auto moved = [](std::int64_t v) {
      return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    // The offset turns map pixels into screen pixels. With viewport_x 10 and camera_x 300, a left
    // edge of 320 becomes 30.
    const std::int64_t dx = std::int64_t{view->viewport_x} - view->camera_x;
    const std::int64_t dy = std::int64_t{view->viewport_y} - view->camera_y;
    g_parts.path_tiles->RebuildRect({moved(rect.left + dx), moved(rect.top + dy), moved(rect.right + dx),
                                     moved(rect.bottom + dy)});
  };
  s.set_path_tile = [](std::int32_t x, std::int32_t y, std::uint32_t flags) {
    if (g_parts.path_tiles == nullptr || Grid() == nullptr || Grid()->cells.empty()) return false;
    // The flags are stored before the rebuild, so that the tile is rebuilt from its new state.
    Grid()->CellAt(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).flags = flags;
    g_parts.path_tiles->RebuildTile(x, y, false);
    return true;
  };
  return s;
}

// ---- ViewLink ----

map::WorldPoint ViewLink::MapPixelToWorld(std::int32_t x, std::int32_t y) const {
  // A map pixel row spans two world units in y: pixel (256, 384) becomes (256, 768, 0).
  return {static_cast<float>(x), 2.0f * static_cast<float>(y), 0.0f};
}

void ViewLink::MarkBlockWater(std::int32_t column, std::int32_t row) {
  // MarkWaterBlocks walks a fixed 32 by 32 blocks whatever the view's size, so those outside it
  // are ignored here.
  if (column < 0 || row < 0 || column >= view_.across || row >= view_.down) return;
  view_.blocks[static_cast<std::size_t>(map_blocks::BlockIndex(view_.across, column, row))].water = 1;
}

map::ScreenPoint ViewLink::WorldToScreen(const map::WorldPoint& point) const {
  const float p[3] = {point.x, point.y, point.z};
  std::int32_t out[2];
  view_.WorldToScreen(p, out);
  return {out[0], out[1]};
}

map::ScreenPoint ViewLink::ViewportOrigin() const { return {view_.viewport_x, view_.viewport_y}; }

// Undoes the viewport offset and adds the camera to reach map pixels, then lets the view project
// them back to the world.
map::WorldPoint ViewLink::ScreenToWorld(map::ScreenPoint point) const {
  // Summing in 64 bits and narrowing through unsigned gives wraparound modulo 2^32, where plain
  // int32 sums could overflow, which is undefined.
  const auto wrap = [](std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); };
  const std::int32_t map_point[2] = {wrap(std::int64_t{point.x} - view_.viewport_x + view_.camera_x),
                                     wrap(std::int64_t{point.y} - view_.viewport_y + view_.camera_y)};
  float out[3];
  view_.ScreenToWorldPoint(out, map_point);
  return {out[0], out[1], out[2]};
}

// ---- TileCanvas ----

TileCanvas::~TileCanvas() {
  // Slots already given back by ReleaseSprite are null, so no instance is released twice.
  for (ui::SpriteInstance* s : sprites_)
    if (s != nullptr) bank_.ReleaseInstance(s);
}

TileCanvas::Sprite TileCanvas::CreateSprite(const char* name) {
  sprites_.push_back(bank_.CreateObservedInstance(name));
  // The handle is the size after the push, hence one more than the slot's index. The first sprite
  // gets 1, and 0 is not a valid handle.
  return static_cast<Sprite>(sprites_.size());
}

void TileCanvas::ReleaseSprite(Sprite sprite) {
  if (sprite < 1 || static_cast<std::size_t>(sprite) > sprites_.size()) return;
  ui::SpriteInstance*& s = sprites_[static_cast<std::size_t>(sprite - 1)];
  if (s != nullptr) bank_.ReleaseInstance(s);
  // The slot is emptied but not erased, because erasing it would shift the handles of the sprites
  // after it.
  s = nullptr;
}

// Returns null for a bad handle, a released slot or a sprite without animations, and the callers
// then draw nothing.
ui::SpriteInstance* TileCanvas::Instance(Sprite sprite, std::int32_t frame) const {
  if (sprite < 1 || static_cast<std::size_t>(sprite) > sprites_.size()) return nullptr;
  ui::SpriteInstance* s = sprites_[static_cast<std::size_t>(sprite - 1)];
  if (s == nullptr || s->sprite == nullptr || s->sprite->anims.empty()) return nullptr;
  // The frame is set on the stored instance even though the method is const, so it holds only
  // until the next call for the same sprite.
  s->frame = frame;
  return s;
}

map::ScreenRect TileCanvas::FrameRect(Sprite sprite, std::int32_t frame, const map::WorldPoint& at) const {
  ui::SpriteInstance* s = Instance(sprite, frame);
  if (s == nullptr) return {};
  const float p[3] = {at.x, at.y, at.z};
  const screen::Rect r = s->GetScreenAnchorRect(view_, p);
  return {r.left, r.top, r.right, r.bottom};
}

void TileCanvas::RestoreTileBackground(std::int32_t x, std::int32_t y, Sprite sprite, std::int32_t frame) {
  ui::SpriteInstance* s = Instance(sprite, frame);
  if (s == nullptr) return;
  ui::SpriteAnim& anim = s->CurrentAnim();
  // The restore walks a 62 x 33 tile shape.
  if (anim.width != 62 || anim.height != 33) return;
  // Fetched only after the size check, as the restore would walk a shape of other dimensions
  // wrongly.
  const std::uint8_t* shape = anim.GetFrame(s->frame, s->dir);
  if (shape == nullptr) return;
  // Converts screen to map pixels in 64 bits. The range test that follows lets tiles begin
  // slightly outside the map and also makes the narrowing casts lossless.
  const std::int64_t mx = std::int64_t{x} - view_.viewport_x + view_.camera_x;
  const std::int64_t my = std::int64_t{y} - view_.viewport_y + view_.camera_y;
  if (mx < -64 || my < -64 || mx > view_.map_width || my > view_.map_height) return;
  view_.RestoreTileBackground(static_cast<std::int32_t>(mx), static_cast<std::int32_t>(my),
                              reinterpret_cast<const signed char*>(shape));
}

void TileCanvas::DrawGroundTile(Sprite sprite, std::int32_t frame, const map::WorldPoint& at) {
  ui::SpriteInstance* s = Instance(sprite, frame);
  if (s == nullptr) return;
  const float p[3] = {at.x, at.y, at.z};
  ui::DrawGroundTile(view_, *s, p, 1, 1);
}

// The scenery callbacks are optional: without a count there are no pieces, and the calls below
// become empty results or do nothing.
std::size_t TileCanvas::SceneryCount() const { return scenery_.count != nullptr ? scenery_.count() : 0; }

path::BakedScenery TileCanvas::SceneryAt(std::size_t index) const {
  return scenery_.at != nullptr ? scenery_.at(index) : path::BakedScenery{};
}

void TileCanvas::BakeSceneryRect(std::size_t index, const map::ScreenRect& part, std::int32_t x_offset,
                                 std::int32_t y_offset) {
  if (scenery_.bake_rect != nullptr) scenery_.bake_rect(index, part, x_offset, y_offset);
}

void TileCanvas::SetLoadingBar(float fraction) {
  if (loading_bar_ != nullptr) loading_bar_(fraction);
}

}  // namespace vux::map_view_glue
