// How a building shows in the map view beyond its baked sprite: the first
// bake, growing and shrinking previews, night lights or shadow, animations
// that stop while it is closed, a dirty toilet's smell and flies, a broken
// building's smoke and icons, its screen rectangle and the light mask that
// hides the lights of buildings behind it.
#include <algorithm>

#include "base/call_counter.h"
#include "building_internal.h"
#include "building_work.h"
#include "game/context.h"
#include "objects/manager.h"
#include "world/construction.h"
#include "world/world.h"

namespace vux::object {
namespace {

using namespace building_detail;

test::CallCounter g_draw("objects.building-draw");
test::CallCounter g_overlay("objects.building-overlay");
test::CallCounter g_light_mask("objects.building-light-mask");

// Replaced as a whole by SetBuildingView. Any entry may be null, so each is tested before it is
// called.
BuildingView g_view;

float GameTime() { return Services().game_time ? Services().game_time() : 0.0f; }

// Without a construction service the work counts as finished.
float Progress(const Building& b, bool demolish) {
  const world::World* w = CurrentWorld();
  if (w == nullptr || w->construction == nullptr) return 1.0f;
  const auto id = static_cast<std::int32_t>(b.id);
  return demolish ? construction::runtime::DemolishProgress(w->construction, id)
                  : construction::runtime::BuildProgress(w->construction, id);
}

// Without a construction animation one preview is cut at the progress, or at what remains when
// demolishing: progress 0.25 leaves 0.7499. Otherwise the construction sprite is drawn first and
// the building's own over it, each with its own fraction.
void DrawGrowing(Building& b, bool demolish) {
  if (g_view.draw_preview == nullptr) return;
  const float p = Progress(b, demolish);
  if (!b.def->has_construction_animation) {
    g_view.draw_preview(b, false, demolish ? 1.0f - p - 0.0001f : p, true);
    return;
  }
  std::int32_t heights[2] = {0, 0};
  if (g_view.frame_heights) g_view.frame_heights(b, heights);
  float fractions[2];
  SplitPreviewFractions(static_cast<float>(heights[0]), static_cast<float>(heights[1]), p, demolish, fractions);
  g_view.draw_preview(b, true, fractions[0], false);
  g_view.draw_preview(b, false, fractions[1], true);
}

// True only for the update that passes the mark: from 19.4 to 19.6 crosses 19.5, and the next step
// from 19.6 does not.
bool Crossed(float previous, float now, float mark) { return previous < mark && now >= mark; }

void DrawLightsOrShadow(Building& b) {
  if (g_view.light_effects == nullptr || !g_view.light_effects()) return;
  const float now = DayTime();
  // Falling back to the present time means that no mark counts as crossed.
  const float previous = g_view.previous_day_time ? g_view.previous_day_time() : now;
  if (b.light_map_offset != -1 && (Crossed(previous, now, b.lights_on) || Crossed(previous, now, b.lights_off)) &&
      g_view.request_full_redraw)
    g_view.request_full_redraw();
  const int zoom = g_view.zoom_level ? g_view.zoom_level() : 0;
  std::uint8_t* buffer = g_view.light_buffer ? g_view.light_buffer() : nullptr;
  // Must come before this building's own light is added: it clears the lights of buildings behind,
  // and would otherwise work on a buffer that already holds this one's.
  if (zoom != 2) b.DrawLightMask(buffer);
  // The night spans midnight, hence "or": with lights on at 20 and off at 6, both 23 and 3 are
  // night and 12 is not. DayFor is the exact opposite and must change along with it.
  const bool night = now >= b.lights_on || !(now > b.lights_off);
  if (b.open_status == 0 && night && b.light_map_offset != -1 && buffer != nullptr) {
    if (g_view.expand_light) g_view.expand_light(b, b.light_map_offset, zoom == 2);
  } else if (b.shadow_offset != -1 && g_view.draw_frame) {
    g_view.draw_frame(b, b.shadow_offset);
  }
}

// For behaviour 18, flies come from 21 visits and smoke joins them from 31, so 25 visits show
// flies alone. The smoke of repair state 3 applies to any building and rises from its top.
void DrawDirt(Building& b) {
  if (g_view.draw_effect == nullptr) return;
  const float t = GameTime();
  if (b.def->behavior == 18) {
    if (b.visits_since_cleaned > 30) g_view.draw_effect("test_smoke", b.position, t);
    if (b.visits_since_cleaned >= 21) g_view.draw_effect("fly", b.position, t);
  }
  if (b.repair_state == 3) g_view.draw_effect("smoke", b.top_world_pos, t);
}

void ViewOrigin(std::int32_t out[2]) {
  out[0] = out[1] = 0;
  if (g_view.view_origin) g_view.view_origin(out);
}

// The rectangle (left, top, right, bottom) of an animation's frame in view pixels.
bool FrameRect(const Building& b, std::int32_t animation, const std::int32_t origin[2], std::int32_t out[4]) {
  // Holds left, top, width and height. With screen x 100, origin 10, left -20 and width 64, the
  // result runs from 90 to 154. On failure out is not written.
  std::int32_t frame[4];
  if (g_view.frame_rect == nullptr || !g_view.frame_rect(b, animation, frame)) return false;
  std::int32_t screen[2] = {0, 0};
  if (Services().world_to_screen) Services().world_to_screen(b.position, screen);
  out[0] = screen[0] + frame[0] + origin[0];
  out[1] = screen[1] + frame[1] + origin[1];
  out[2] = out[0] + frame[2];
  out[3] = out[1] + frame[3];
  return true;
}

// Right and bottom edges are exclusive, so rectangles that merely touch do not meet.
bool Meet(const std::int32_t a[4], const std::int32_t b[4]) {
  return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

bool DayFor(const Building& b, float now) { return now > b.lights_off && now < b.lights_on; }

}  // namespace

void SetBuildingView(const BuildingView& view) { g_view = view; }
const BuildingView& GetBuildingView() { return g_view; }

void SplitPreviewFractions(float main_height, float construction_height, float p, bool demolish, float out[2]) {
  const float taller = std::max(main_height, construction_height);
  const float shorter = std::min(main_height, construction_height);
  const bool main_taller = main_height >= construction_height;
  float taller_fraction = 0.0f, shorter_fraction = 0.0f;
  if (!demolish) {
    shorter_fraction = p;
    taller_fraction = taller > 0.0f ? p * shorter / taller : p;
  } else {
    taller_fraction = 1.0f - p;
    shorter_fraction = shorter > 0.0f ? (1.0f - p) * taller / shorter : 1.0f - p;
  }
  out[0] = main_taller ? shorter_fraction : taller_fraction;
  out[1] = main_taller ? taller_fraction : shorter_fraction;
}

// Bit 1 of the job state is a build job, bit 2 a demolish job. A pending bake waits until the
// build job is gone, then takes a whole call by itself. Lights and animations need a building with
// no job at all.
void Building::Draw() {
  g_draw.Count();
  const std::int32_t jobs = BuildJobState(*this);
  if (burn && (jobs & 1) == 0) {
    UpdateScreenCells(position[0], position[1], position[2]);
    if (g_view.bake) g_view.bake(*this);
    burn = false;
    if (g_view.draw_preview) g_view.draw_preview(*this, false, 1.0f, true);
    return;
  }
  if ((jobs & 1) != 0) {
    DrawGrowing(*this, false);
  } else if ((jobs & 2) != 0) {
    DrawGrowing(*this, true);
  } else if (burn_limbo) {
    if (g_view.draw_preview) g_view.draw_preview(*this, false, 1.0f, true);
    // time_in_limbo is the game time at which limbo ends, not a duration. The bake itself follows
    // on the next call, through burn.
    if (GameTime() > time_in_limbo) {
      burn = true;
      burn_limbo = false;
      time_in_limbo = 0.0f;
    }
  }
  if (jobs == 0) {
    DrawLightsOrShadow(*this);
    // The clock moves on only while the building is open, so a closed one keeps showing the frame
    // it stopped at.
    if (def->animation_count > 0 && open_status == 0) anim_time = GameTime();
    if (def->animation_count > 0 && g_view.draw_animations) g_view.draw_animations(*this, anim_time);
  }
  if ((jobs & 2) == 0) DrawDirt(*this);
}

// At most one icon: a power shortage hides the spanner, and demolition hides both.
void Building::DrawOverlay() {
  g_overlay.Count();
  if ((BuildJobState(*this) & 2) != 0 || g_view.draw_icon == nullptr) return;
  if (closed_for_power)
    g_view.draw_icon("UI3_fb_shortage", top_world_pos);
  else if (repair_state == 3)
    g_view.draw_icon("UI3_fb_spanner", top_world_pos);
}

// When no frame is available the previous rectangle stays. The caller gets the building's own
// array, which the next call overwrites.
const std::int32_t* Building::UpdateScreenRect() {
  std::int32_t rect[4], origin[2];
  ViewOrigin(origin);
  if (FrameRect(*this, -1, origin, rect)) std::copy(rect, rect + 4, screen_rect);
  return screen_rect;
}

void Building::UpdateScreenCells(float x, float y, float z) {
  const float saved[3] = {position[0], position[1], position[2]};
  // FrameRect projects the building's stored position, so the wanted one is put there for the call
  // and taken back before the early return below.
  position[0] = x, position[1] = y, position[2] = z;
  std::int32_t rect[4], origin[2];
  ViewOrigin(origin);
  const bool ok = FrameRect(*this, 0, origin, rect);
  position[0] = saved[0], position[1] = saved[1], position[2] = saved[2];
  if (!ok) return;
  const std::int32_t block = g_view.block_size ? g_view.block_size() : 0;
  // A missing block size puts everything in cell 0 instead of dividing by zero. With blocks of 32,
  // a frame from 70 to 130 gives 2 and 4 + 1 = 5.
  const auto cell = [block](std::int32_t v) { return block == 0 ? 0 : v / block; };
  screen_extents[0] = cell(rect[0]);
  screen_extents[1] = cell(rect[1]);
  screen_extents[2] = cell(rect[2]) + 1;
  screen_extents[3] = cell(rect[3]) + 1;
}

void Building::DrawLightMask(std::uint8_t* light_buffer) {
  g_light_mask.Count();
  std::int32_t mine[4], origin[2];
  ViewOrigin(origin);
  if (!FrameRect(*this, pick_offset, origin, mine)) return;
  std::int32_t view[4] = {0, 0, 0, 0};
  if (g_view.view_rect) g_view.view_rect(view);
  const std::int32_t screen[4] = {view[0], view[1], view[0] + view[2], view[1] + view[3]};
  if (!Meet(mine, screen)) return;
  const Manager* m = game::GetContext().object_manager;
  if (m == nullptr) return;
  // Only buildings earlier in the list are treated as lying behind. If this one is not listed, the
  // search ends at the list's end and all of them are looked at.
  const auto at = std::find(m->active_buildings.begin(), m->active_buildings.end(), this);
  const float now = DayTime();
  for (auto it = at; it != m->active_buildings.begin();) {
    // The list holds buildings made by the same factory as this one.
    const Base* o = *--it;
    if (o == nullptr || o->type != kBuilding) continue;
    const auto* other = static_cast<const Building*>(o);
    if (other->open_status != 0 || other->light_map_offset == -1 || DayFor(*other, now)) continue;
    std::int32_t lit[4];
    if (!FrameRect(*other, other->light_map_offset, origin, lit) || !Meet(lit, mine)) continue;
    const std::int32_t cut[4] = {std::max({lit[0], mine[0], screen[0]}), std::max({lit[1], mine[1], screen[1]}),
                                 std::min({lit[2], mine[2], screen[2]}), std::min({lit[3], mine[3], screen[3]})};
    // Two overlapping pairs need not share an area: lit 0 to 50, mine 40 to 100 and screen 60 to
    // 200 give a cut from 60 to 50, which must be dropped.
    if (cut[0] < cut[2] && cut[1] < cut[3] && g_view.clear_lights) g_view.clear_lights(light_buffer, *this, cut);
  }
}

}  // namespace vux::object
