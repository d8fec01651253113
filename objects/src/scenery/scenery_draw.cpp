// Drawing of scenery items, the baked background they leave behind, and the
// checked restore of their saved fields.
#include <algorithm>

#include "../things/things_internal.h"
#include "base/ascii.h"
#include "base/call_counter.h"
#include "content/world_params.h"
#include "game/context.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "scenery_internal.h"

namespace vux::object {
namespace {

using namespace things;

test::CallCounter g_draw("objects.scenery-draw");

void DrawMain(Scenery& s) {
  if (s.sprite) s.sprite->DrawInWorld(s.position, GameTime());
}

bool Crossed(float last, float now, float hour) { return last < hour && now >= hour; }

// The lit span runs over midnight, so either half is enough: with 20.0 and 6.0, both 23 and 3 are
// lit and 12 is not.
bool InLitHours(const Scenery& s, float hour) { return hour >= s.lights_on || hour <= s.lights_off; }

void DrawOccupant(Base& guest, const float xyz[3]) {
  if (Things().draw_guest_toned) Things().draw_guest_toned(guest, xyz);
}

// Draws the item and then its light on top. The frame's hour is compared with the last one so that
// a lamp switching on or off is reported once.
void DrawMode0(Scenery& s) {
  if (s.draw_routine) s.draw_routine(s);
  if (!s.light_sprite) return;
  const float now = DayTime();
  // A negative last_day_time means there is no earlier frame to compare with.
  if (s.last_day_time >= 0.0f &&
      (Crossed(s.last_day_time, now, s.lights_on) || Crossed(s.last_day_time, now, s.lights_off)) &&
      Things().mark_light_change)
    Things().mark_light_change();
  s.last_day_time = now;
  if (Things().lighting_active && Things().lighting_active()) {
    // The light follows the item's direction, set anew on each lit frame.
    Turn(s.light_sprite.get(), DirectionOf(MainSprite(s)));
    if (s.light_routine) s.light_routine(s);
  }
}

// A lounger can be selected through can_select only while it is occupied and its guest hidden; the
// guest is then drawn here as part of it. A guest who is still visible is skipped.
void DrawLounger(Scenery& s) {
  DrawMain(s);
  if (s.state != 4) {
    s.can_select = 0;
    return;
  }
  Base* g = GuestById(static_cast<std::int32_t>(s.attached_guests[0]));
  if (g == nullptr || g->visible) return;
  s.can_select = 1;
  if (g->state == 29) {
    TurnPerson(*g, DirectionOf(MainSprite(s)));
    DrawOccupant(*g, s.position);
  }
}

void DrawBench(Scenery& s) {
  DrawMain(s);
  const std::int32_t d = DirectionOf(MainSprite(s));
  for (std::uint32_t i = 0; i < std::min<std::uint32_t>(s.max_attached, 2); ++i) {
    Base* g = GuestById(static_cast<std::int32_t>(s.attached_guests[i]));
    if (g == nullptr || g->visible) continue;
    // Seated guests face opposite to the bench's own direction, so 2 becomes 6 and 6 becomes 2.
    TurnPerson(*g, (d + 4) % 8);
    float xyz[3] = {s.position[0], s.position[1], 0.0f};
    if (d >= 0 && d <= 7) {
      xyz[0] += static_cast<float>(kSeatOffsets[i][d][0]);
      xyz[1] += static_cast<float>(kSeatOffsets[i][d][1]);
    }
    DrawOccupant(*g, xyz);
  }
}

// Bakes the item into the background with its screen_rect, draws it once more for this frame and
// then turns its own drawing off. RestoreBakedBackground later needs that rectangle to undo the
// picture.
void DrawBurned(Scenery& s) {
  if (ThingSprite* sprite = MainSprite(s); sprite != nullptr && Things().bake_masked)
    Things().bake_masked(*sprite, s.position, s.screen_rect);
  DrawMain(s);
  s.draw_routine = SceneryDrawNothing;
}

void DrawLightMode(Scenery& s) {
  const bool effects = Things().light_effects_on && Things().light_effects_on();
  if (!effects || !InLitHours(s, DayTime())) return;
  // A broken lamp stays dark except on a flash requested by RequestServices. Clearing the flag
  // below limits the flash to one drawing.
  if (s.vandalised && !s.flash_light) return;
  s.flash_light = 0;
  const std::int32_t zoom = Things().zoom_level ? Things().zoom_level() : 0;
  if (zoom < 0 || zoom > 2 || !s.light_sprite || !Things().blit_light) return;
  Things().blit_light(*s.light_sprite, s.position, DirectionOf(MainSprite(s)));
}

// Rectangles that merely touch do not count: 0 to 10 and 10 to 20 give 10 to 10, which is empty.
// The output is written even then.
bool Intersect(const std::int32_t a[4], const std::int32_t b[4], std::int32_t out[4]) {
  out[0] = std::max(a[0], b[0]);
  out[1] = std::max(a[1], b[1]);
  out[2] = std::min(a[2], b[2]);
  out[3] = std::min(a[3], b[3]);
  return out[0] < out[2] && out[1] < out[3];
}

}  // namespace

// Mode 0 calls the item's draw_routine, which comes back here with one of the modes 1 to 5. A
// routine that used mode 0 would call itself without end.
void SceneryDrawByMode(Scenery& s, int mode) {
  ++g_draw.calls;
  switch (mode) {
    case 0: DrawMode0(s); break;
    case 1: DrawMain(s); break;
    case 2: DrawLounger(s); break;
    case 3: DrawBench(s); break;
    case 4: DrawBurned(s); break;
    case 5: DrawLightMode(s); break;
    default: break;
  }
}

void SceneryDrawPreview(Scenery& s) { SceneryDrawByMode(s, 1); }
void SceneryDrawLounger(Scenery& s) { SceneryDrawByMode(s, 2); }
void SceneryDrawBench(Scenery& s) { SceneryDrawByMode(s, 3); }
void SceneryDrawBurned(Scenery& s) { SceneryDrawByMode(s, 4); }
void SceneryDrawLight(Scenery& s) { SceneryDrawByMode(s, 5); }
void SceneryDrawGeneric(Scenery& s) {
  ++g_draw.calls;
  DrawMain(s);
}
void SceneryDrawNothing(Scenery&) { ++g_draw.calls; }

void Scenery::Draw() { SceneryDrawByMode(*this, 0); }

// The order is a priority: sprite type 5 comes before the name, and the name before burning. The
// routine depends on sprite, name and definition, so it is chosen after placing and again after
// loading.
void ScenerySetDraw(Scenery& s) {
  ThingSprite* sprite = MainSprite(s);
  if (sprite != nullptr && sprite->SpriteType() == 5) {
    s.draw_routine = SceneryDrawPreview;
  } else if (s.IsNamed("bench")) {
    s.draw_routine = SceneryDrawBench;
  } else if (s.IsNamed("lounger")) {
    s.draw_routine = SceneryDrawLounger;
  } else if (s.definition != nullptr && s.definition->burn) {
    s.draw_routine = SceneryDrawBurned;
  } else {
    s.draw_routine = SceneryDrawGeneric;
  }
}

// A baked item leaves the background: restore it and bake the buildings it
// covered again.
void RestoreBakedBackground(Scenery& s) {
  // Limits the rectangle to 0 to 4096 in both directions. This copy is also what the buildings are
  // compared with, since the item's own rectangle is emptied below.
  std::int32_t clamp[4] = {std::max(s.screen_rect[0], 0), std::max(s.screen_rect[1], 0),
                           std::min(s.screen_rect[2], 4096), std::min(s.screen_rect[3], 4096)};
  if (Things().restore_background) Things().restore_background(clamp);
  std::fill(std::begin(s.screen_rect), std::end(s.screen_rect), 0);
  if (Things().rebuild_paths) Things().rebuild_paths(clamp);
  Manager* m = game::GetContext().object_manager;
  if (m == nullptr || !Things().building_screen_rect || !Things().bake_building) return;
  // Walks a copy of the list, so the callbacks may change the original. Buildings with a build or
  // demolish job are passed over.
  for (Base* b : std::vector<Base*>(m->active_buildings)) {
    if (b == nullptr) continue;
    const auto* building = dynamic_cast<const Building*>(b);
    if (building != nullptr && (building_api::HasBuildJob(building) || building_api::HasDemolishJob(building)))
      continue;
    std::int32_t rect[4] = {};
    std::int32_t part[4] = {};
    // Only the part of a building inside the restored area is baked again.
    if (Things().building_screen_rect(*b, rect) && Intersect(rect, clamp, part)) Things().bake_building(*b, part);
  }
}

// Checks the whole record before the first field is written, so a refused one leaves the item
// unchanged and names the field in the error. Position and grid size are not set here and must be
// in place before the footprint is joined.
bool RestoreScenery(Scenery& s, const ScenerySaved& saved, std::string& error) {
  const std::string where = std::string("scenery.") + s.definition_key + ": ";
  const std::uint32_t seats = s.IsNamed("bench") ? 2u : 1u;
  if (saved.max_attached != seats) {
    error = where + "max_attached does not match the item's seats";
    return false;
  }
  std::uint32_t taken = 0;
  for (std::uint32_t i = 0; i < 2; ++i) {
    // A gap is allowed: a bench may have seat 0 empty and seat 1 taken. Only the number of guests
    // has to match.
    if (saved.attached_guests[i] == kNoGuest) continue;
    if (i >= seats) {
      error = where + "attached_guests holds a guest past the item's seats";
      return false;
    }
    ++taken;
  }
  if (saved.attached_count != taken) {
    error = where + "attached_count does not match attached_guests";
    return false;
  }
  // Equal to the seats is valid, because UpdateFreeSeat stores that value when no seat is chosen.
  if (saved.free_seat > seats) {
    error = where + "free_seat is past the item's seats";
    return false;
  }
  std::copy(std::begin(saved.attached_guests), std::end(saved.attached_guests), s.attached_guests);
  s.items = saved.items;
  s.attached_count = saved.attached_count;
  s.max_attached = saved.max_attached;
  s.free_seat = saved.free_seat;
  s.vandalised = saved.vandalised;
  s.repair_state = saved.repair_state;
  s.flash_light = saved.flash_light;
  s.pre_vandalism_anim = saved.pre_vandalism_anim;
  std::copy(std::begin(saved.reburn_rect), std::end(saved.reburn_rect), s.reburn_rect);
  std::copy(std::begin(saved.screen_rect), std::end(saved.screen_rect), s.screen_rect);
  s.lights_on = saved.lights_on;
  s.lights_off = saved.lights_off;
  s.sound_playing = saved.sound_playing;
  s.owner_building = saved.owner_building;
  s.can_select = saved.can_select;
  // The routine is a function pointer and not part of the saved fields, so it is chosen anew. A
  // burned item thereby bakes itself again on its next drawing.
  ScenerySetDraw(s);
  SceneryJoinFootprint(s);
  return true;
}

}  // namespace vux::object
