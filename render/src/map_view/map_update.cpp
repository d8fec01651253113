// The map view's per-tick step: camera motion and tweens, streaming blocks
// around the camera, the rebuild queue and the sea animation.
#include <algorithm>
#include <cmath>

#include "base/fatal.h"
#include "map_view/map_view_internal.h"
#include "render/map_view.h"
#include "render/renderer.h"
#include "render/sprite_animation.h"
#include "render/sprite_bank.h"

namespace vux::ui {
namespace {

using render_geometry::FloatToIntWrap;

float GameTime() {
  const MapViewServices& s = GetMapViewServices();
  // Without a clock the time is 0, at which ProcessRebuildQueue finds nothing due.
  return s.game_time != nullptr ? s.game_time() : 0.0f;
}

}  // namespace

void MapView::UpdateTween(float t) {
  const double f = (static_cast<double>(t) - tween_start_time) / tween_duration;
  // Clearing both flags hands the camera to UpdateUnlocked on the next tick; this tick still sets
  // a position from the tween.
  if (f > 1.0) camera_locked = tween_active = 0;
  const float ff = static_cast<float>(f);
  const double s = map_camera::SmoothStep(ff);
  camera_pos_x = static_cast<float>(tween_from_x + (static_cast<double>(tween_to_x) - tween_from_x) * s);
  camera_pos_y = static_cast<float>(tween_from_y + (static_cast<double>(tween_to_y) - tween_from_y) * s);
  camera_x = FloatToIntWrap(camera_pos_x);
  camera_y = FloatToIntWrap(camera_pos_y);
  ClampCamera();
  if (renderer != nullptr) renderer->scene_invalidated = 1;
}

void MapView::UpdateUnlocked(float) {
  camera_pos_x += velocity_x;
  camera_pos_y += velocity_y;
  camera_x = FloatToIntWrap(camera_pos_x);
  camera_y = FloatToIntWrap(camera_pos_y);
  ClampCamera();
  // Odd positions move up to the next even one, 101 to 102. The float position keeps its exact
  // value, so slow movement still adds up over several ticks.
  if (camera_x & 1) camera_x = map_view_detail::Wrap32(std::int64_t{camera_x} + 1);
  if (camera_y & 1) camera_y = map_view_detail::Wrap32(std::int64_t{camera_y} + 1);
  const float scale = renderer != nullptr && renderer->zoom_scale > 0 ? renderer->zoom_scale : 1.0f;
  const float sw = renderer != nullptr ? static_cast<float>(renderer->width) : 0.0f;
  const float sh = renderer != nullptr ? static_cast<float>(renderer->height) : 0.0f;
  // The centre of the view in map pixels: width 1920 at scale 0.5 with the camera at 1000 gives
  // 1920 + 1000 = 2920.
  const std::int32_t listener[2] = {FloatToIntWrap(sw / scale * 0.5f + static_cast<float>(camera_x)),
                                    FloatToIntWrap(sh / scale * 0.5f + static_cast<float>(camera_y))};
  // An axis without input loses half its speed per tick, after this tick's movement was applied.
  // The cutoff below ends the drift, which would otherwise keep invalidating the scene.
  if (input_x == 0.0f) velocity_x *= 0.5f;
  if (input_y == 0.0f) velocity_y *= 0.5f;
  const bool moving = sprite_animation::FastSqrt(velocity_x * velocity_x + velocity_y * velocity_y) > 0.05f;
  if (!moving) velocity_x = velocity_y = 0.0f;
  float world[3];
  ScreenToWorldPoint(world, listener);
  const MapViewServices& s = GetMapViewServices();
  if (s.set_listener != nullptr) s.set_listener(world);
  if (moving && renderer != nullptr) renderer->scene_invalidated = 1;
}

// A locked camera without a tween stands still, but unloading, rebuilding and the water still run.
// A world must exist before the call.
void MapView::UpdateCamera() {
  const MapViewServices& s = GetMapViewServices();
  if (s.has_world == nullptr || !s.has_world()) fatal::UnhandledInput("MapView::UpdateCamera", "a call without a world");
  const float t = GameTime();
  if (camera_locked) {
    if (tween_active) UpdateTween(t);
  } else {
    UpdateUnlocked(t);
  }
  UnloadFarBlocks();
  ProcessRebuildQueue(t);
  if (s.advance_water != nullptr) s.advance_water(t);
  EndFrame();
}

// Clips the rectangle to the map, so column -1 with width 3 queues columns 0 and 1. Blocks already
// waiting are queued again.
void MapView::QueueBlockRebuild(std::int32_t column, std::int32_t row, std::int32_t width, std::int32_t height) {
  const std::int64_t c0 = std::max<std::int64_t>(column, 0);
  const std::int64_t r0 = std::max<std::int64_t>(row, 0);
  const std::int64_t c1 = std::min<std::int64_t>(static_cast<std::int64_t>(column) + width, across);
  const std::int64_t r1 = std::min<std::int64_t>(static_cast<std::int64_t>(row) + height, down);
  for (std::int64_t r = r0; r < r1; ++r)
    for (std::int64_t c = c0; c < c1; ++c)
      rebuild_queue.push_back(map_blocks::BlockIndex(across, static_cast<std::int32_t>(c), static_cast<std::int32_t>(r)));
}

void MapView::ProcessRebuildQueue(float t) {
  if (!std::isfinite(t)) return;
  // An unset or invalid clock starts one second back: t = 10 gives 9, and a gap of exactly 1 is
  // not yet due.
  if (!std::isfinite(last_rebuild_time) || last_rebuild_time < 0.5f) last_rebuild_time = t - 1.0f;
  const double behind = static_cast<double>(t) - static_cast<double>(last_rebuild_time);
  if (!(behind > 1.0)) return;
  // The steps of one second each that the game time is behind, all at once.
  const double steps = std::ceil(behind - 1.0);
  // One block per step. When 3.5 seconds behind, ceil(2.5) = 3 steps allow up to three blocks and
  // leave the clock 0.5 behind.
  const double blocks_due = std::min(steps, static_cast<double>(rebuild_queue.size()));
  for (double i = 0; i < blocks_due; i += 1.0) {
    const std::int32_t index = rebuild_queue.front();
    rebuild_queue.pop_front();
    RebuildBlock(index);
  }
  // The clock advances by the full steps even if the queue ran short, so idle time does not build
  // up into a later burst.
  last_rebuild_time = static_cast<float>(static_cast<double>(last_rebuild_time) + steps);
}

// Loads the block first, then bakes path tiles and finally the buildings that overlap it. An index
// outside the map is ignored.
void MapView::RebuildBlock(std::int32_t index) {
  if (across <= 0 || index < 0 || index >= across * down) return;
  const std::int32_t column = index % across;
  const std::int32_t row = index / across;
  LoadBlockPair(column, row);
  const screen::Rect block{column * block_size, row * block_size, (column + 1) * block_size, (row + 1) * block_size};
  const MapViewServices& s = GetMapViewServices();
  if (s.rebake_path_tiles != nullptr) s.rebake_path_tiles(block);
  if (s.building_count == nullptr || s.building_bake == nullptr) return;
  const std::int32_t count = s.building_count();
  for (std::int32_t i = 0; i < count; ++i) {
    BuildingBake b;
    // The check for empty anims protects the read of anims[0] below.
    if (!s.building_bake(i, &b) || b.job_pending || b.sprite == nullptr || b.sprite->sprite == nullptr ||
        b.sprite->sprite->anims.empty())
      continue;
    // The rectangle below is measured from animation 0, so the sprite must show it as well; the
    // change stays in the sprite afterwards.
    if (b.sprite->anim != 0) {
      b.sprite->anim = 0;
      b.sprite->frame = 0;
    }
    // The building frame's map-pixel rectangle.
    const auto p = map_math::WorldToInt(b.position);
    const std::int64_t h = FloatToIntWrap(GetTerrainHeight(p.x, p.y));
    const SpriteAnim& anim = b.sprite->sprite->anims[0];
    screen::Rect frame;
    frame.left = map_view_detail::Saturate(std::int64_t{p.x} + b.sprite->GetDrawOffsetX());
    frame.top = map_view_detail::Saturate(std::int64_t{p.y} - h + anim.hotspot_y);
    frame.right = frame.left + anim.width;
    frame.bottom = frame.top + anim.height;
    screen::Rect part;
    // The size tests also drop rectangles that merely touch. A building across several blocks is
    // baked here just for the part inside this one.
    if (!renderer_ops::IntersectRects(frame, block, part) || part.right <= part.left || part.bottom <= part.top)
      continue;
    BakeBuilding(*this, *b.sprite, part, b.position, b.width, b.length);
  }
}

// Checks the whole list before queuing, so a bad index leaves the queue unchanged. Saved blocks go
// behind those already waiting, and a full update then runs at once, which needs a world.
bool MapView::RestoreAfterLoad(std::span<const std::int32_t> saved) {
  const std::int32_t total = std::max(across * down, 0);
  for (const std::int32_t index : saved)
    if (index < 0 || index >= total) return false;
  rebuild_queue.insert(rebuild_queue.end(), saved.begin(), saved.end());
  UpdateCamera();
  return true;
}

}  // namespace vux::ui
