#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/fatal.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/object_queries.h"
#include "objects_internal.h"

namespace vux::object {
namespace {

void ScreenPointOf(const Base& o, std::int32_t out[2]) {
  out[0] = out[1] = 0;
  if (Services().world_to_screen) Services().world_to_screen(o.position, out);
}

std::int32_t ScreenXOf(const Base& o) {
  if (Services().world_to_screen_x) return Services().world_to_screen_x(o.position);
  std::int32_t s[2];
  ScreenPointOf(o, s);
  return s[0];
}

float ZoomScale() { return Services().zoom_scale ? Services().zoom_scale() : 1.0f; }

bool InView(const Base& o) { return Services().object_in_view ? Services().object_in_view(o) : true; }

detail::CursorPass* g_cursor_pass = nullptr;

// The cursor in map-area pixels at the renderer's zoom.
void ReadCursorPoint(std::int64_t& cx, std::int64_t& cy) {
  std::int32_t cursor[2] = {0, 0};
  if (Services().cursor_position) Services().cursor_position(cursor);
  const float zoom = ZoomScale();
  cx = static_cast<std::int64_t>(static_cast<float>(cursor[0]) / zoom);
  cy = static_cast<std::int64_t>(static_cast<float>(cursor[1]) / zoom);
}

void CursorPoint(std::int64_t& cx, std::int64_t& cy) {
  if (g_cursor_pass == nullptr) {
    ReadCursorPoint(cx, cy);
    return;
  }
  cx = g_cursor_pass->x;
  cy = g_cursor_pass->y;
}

// A building draws from the sprite bank through the view: its object sprite
// has no frames, and the view answers for its pick mask.
bool DrawnByView(const Base& o) {
  ObjectSprite::Animation anim;
  return o.type == kBuilding && (!o.sprite || !o.sprite->CurrentAnimation(anim));
}

bool BuildingPick(Base& o) {
  const auto* b = dynamic_cast<const Building*>(&o);
  const BuildingView& view = GetBuildingView();
  if (b == nullptr || view.pick == nullptr) return false;
  std::int64_t cx = 0, cy = 0;
  CursorPoint(cx, cy);
  constexpr std::int64_t kFar = std::int64_t{1} << 30;
  return view.pick(*b, static_cast<std::int32_t>(std::clamp(cx, -kFar, kFar)),
                   static_cast<std::int32_t>(std::clamp(cy, -kFar, kFar)));
}

// The cursor on an opaque pixel of the current frame of an object that the
// view does not draw; without a sprite or an animation there is nothing to hit.
bool FrameTest(const Base& o) {
  if (!o.sprite) return false;
  ObjectSprite::Animation anim;
  if (!o.sprite->CurrentAnimation(anim)) return false;
  std::int64_t cx = 0, cy = 0;
  CursorPoint(cx, cy);
  // The frame's columns first: the screen x needs no terrain height, and the
  // columns alone leave out nearly every object of the resort.
  const std::int64_t lx = cx - (std::int64_t{ScreenXOf(o)} + o.sprite->DrawOffsetX());
  if (lx < 0 || lx >= anim.width) return false;
  std::int32_t s[2];
  ScreenPointOf(o, s);
  const std::int64_t ly = cy - (std::int64_t{s[1]} + anim.anchor_y);
  if (ly < 0 || ly >= anim.height) return false;
  return o.sprite->HitTest(static_cast<std::int32_t>(lx), static_cast<std::int32_t>(ly));
}

// A building the view draws answers through its pick mask.
bool PixelTest(Base& o) { return DrawnByView(o) ? BuildingPick(o) : FrameTest(o); }

// An object the view does not draw (only a building can be: every other
// object, nearly all of the resort's, goes straight here).
bool HitTestOther(Base& o) { return o.visible && FrameTest(o) && InView(o); }

}  // namespace

detail::CursorPass::CursorPass() : outer_(g_cursor_pass) {
  ReadCursorPoint(x, y);
  g_cursor_pass = this;
}

detail::CursorPass::~CursorPass() { g_cursor_pass = outer_; }

bool HitTestCursor(Base* o) {
  if (o->type != kBuilding) return o->IsSelectable() && HitTestOther(*o);
  if (!o->IsSelectable()) return false;
  // A building is on screen when its pick mask is under the cursor.
  if (DrawnByView(*o)) return o->visible && BuildingPick(*o);
  // Only a building in view switches to its pick frame, so the view test
  // comes first here.
  if (!InView(*o) || !o->visible) return false;
  ObjectSprite::Animation anim;
  const bool current_is_pick = o->sprite->CurrentAnimation(anim) && std::strcmp(anim.name, "pick") == 0;
  if (!current_is_pick) o->sprite->SelectAnimationExact("pick");
  return PixelTest(*o);
}

// The view test and the pixel test change nothing, so the pixel test, which
// rejects every object whose frame the cursor is not on, runs first: the
// view test then runs for the few objects under the cursor only.
bool HitTestCursorUnselectable(Base* o) {
  if (o->type != kBuilding) return HitTestOther(*o);
  if (DrawnByView(*o)) return o->visible && BuildingPick(*o);
  return HitTestOther(*o);
}

bool HitTestSelectionRegion(const int anchor[2], const int point[2]) {
  const double s = ZoomScale();
  const auto px = static_cast<std::int64_t>(point[0] * s), py = static_cast<std::int64_t>(point[1] * s);
  const auto ax = static_cast<std::int64_t>(anchor[0] * s), ay = static_cast<std::int64_t>(anchor[1] * s);
  const auto r = static_cast<std::int64_t>(25.0 * s);
  return ax - r < px && px < ax + r && py > ay - r && static_cast<double>(ay) + 2.5 * static_cast<double>(r) > py;
}

bool Person::TrySelectAtScreenPoint(int point[2]) {
  if (!visible) return false;
  if (!sprite) fatal::UnhandledInput("Person::TrySelectAtScreenPoint", "a visible object has no sprite");
  std::int32_t s[2];
  ScreenPointOf(*this, s);
  std::int32_t fx = 0, fy = 0;
  if (!sprite->FindFirstOpaque(fx, fy)) fx = fy = 0;
  ObjectSprite::Animation anim;
  sprite->CurrentAnimation(anim);
  const int anchor[2] = {s[0] + fx + sprite->DrawOffsetX(), s[1] + fy + anim.anchor_y};
  if (!HitTestSelectionRegion(anchor, point)) return false;
  OnSelect(1, 0);
  return true;
}

namespace {

bool DeliverToObject(void* context, std::int32_t receiver, messages::Message& message) {
  if (receiver < 0) return false;
  Base* o = object_manager::ObjectById(static_cast<Manager*>(context), static_cast<unsigned>(receiver));
  return o != nullptr && o->ReceiveMessage(&message);
}

void BuildingsOfKind(void* context, int kind, std::vector<std::int32_t>& out) {
  const auto* m = static_cast<Manager*>(context);
  if (!Services().building_kind) return;
  for (Base* b : m->active_buildings)
    if (b && b->type == kBuilding && Services().building_kind(*b) == kind) out.push_back(static_cast<std::int32_t>(b->id));
}

}  // namespace

void LinkMessageHandler(messages::Handler& handler, Manager& manager) {
  handler.links.context = &manager;
  handler.links.game_time = [](void*) { return Services().game_time ? Services().game_time() : 0.0f; };
  handler.links.world_paused = [](void*) { return Services().world_paused ? Services().world_paused() : false; };
  handler.links.deliver_to_object = DeliverToObject;
  handler.links.buildings_of_kind = BuildingsOfKind;
}

}  // namespace vux::object
