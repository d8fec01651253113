// Zoom requests, camera keys, edge scrolling, the right-button drag, the
// in-world hotkeys, and the order in which the World is drawn.
#include <cstdint>

#include "base/call_counter.h"
#include "game/context.h"
#include "world_internal.h"

namespace vux::world {
namespace {

test::CallCounter g_zoom("world.apply-zoom-request");
test::CallCounter g_camera("world.update-camera-input");
test::CallCounter g_hotkeys("world.update-hotkeys");
test::CallCounter g_draw("world.draw");
test::CallCounter g_overlays("world.draw-object-overlays");

constexpr float kKeyScrollSpeed = 150.0f;
constexpr float kDragScale = 10.0f;
constexpr int kKeyLeft = 203, kKeyRight = 205, kKeyUp = 200, kKeyDown = 208;
constexpr int kKeyPause = 25, kKeyLoad = 63, kKeySave = 62, kKeyOptions = 60, kKeyMusic = 50;
constexpr int kKeyBuild = 48, kKeyScenery = 31, kKeyZoomIn = 201, kKeyZoomOut = 209;
constexpr int kKeyFaster = 13, kKeySlower = 12;
constexpr int kDragCursor = 3;

void ScreenSize(std::uint32_t& w, std::uint32_t& h) {
  std::int32_t size[2] = {800, 600};
  const auto& host = GetHostLinks();
  if (host.screen_size) host.screen_size(size);
  w = static_cast<std::uint32_t>(size[0]);
  h = static_cast<std::uint32_t>(size[1]);
}

bool Pressed(int code) {
  const auto& host = GetHostLinks();
  return host.key_pressed && host.key_pressed(code);
}

bool Held(int code) {
  const auto& host = GetHostLinks();
  return host.key_held && host.key_held(code);
}

// Each held key adds its own velocity, so opposite keys cancel and two neighbouring keys scroll
// diagonally. A held scroll key also ends following, even when there is no map view to take the
// velocity.
void KeyScroll(World& w, float v) {
  const auto& host = GetHostLinks();
  const struct { int key; float dx, dy; } keys[] = {
      {kKeyLeft, -v, 0.0f}, {kKeyRight, v, 0.0f}, {kKeyUp, 0.0f, -v}, {kKeyDown, 0.0f, v}};
  bool any = false;
  for (const auto& k : keys) {
    if (!Held(k.key)) continue;
    any = true;
    if (w.map_view && host.add_camera_velocity) host.add_camera_velocity(*w.map_view, k.dx, k.dy);
  }
  if (any && host.stop_following) host.stop_following();
}

void EdgeScroll(World& w, float v) {
  const auto& host = GetHostLinks();
  if (!detail::Option("NudgeScroll") || !host.cursor_position || !w.map_view || !host.add_camera_velocity) return;
  // Starting at -1 means that no edge matches if the link leaves the cursor unset. On a screen 800
  // wide the right edge is column 799, and in a corner both axes scroll.
  std::int32_t cursor[2] = {-1, -1};
  host.cursor_position(cursor);
  std::uint32_t sw = 0, sh = 0;
  ScreenSize(sw, sh);
  if (cursor[0] == 0) host.add_camera_velocity(*w.map_view, -v, 0.0f);
  if (cursor[0] == static_cast<std::int32_t>(sw) - 1) host.add_camera_velocity(*w.map_view, v, 0.0f);
  if (cursor[1] == 0) host.add_camera_velocity(*w.map_view, 0.0f, -v);
  if (cursor[1] == static_cast<std::int32_t>(sh) - 1) host.add_camera_velocity(*w.map_view, 0.0f, v);
}

bool InsideView(World& w) {
  const auto& host = GetHostLinks();
  if (!w.map_view || !host.view_rect || !host.cursor_position) return false;
  std::int32_t rect[4] = {};
  std::int32_t cursor[2] = {};
  host.view_rect(*w.map_view, rect);
  host.cursor_position(cursor);
  return cursor[0] >= rect[0] && cursor[0] < rect[2] && cursor[1] >= rect[1] && cursor[1] < rect[3];
}

// camera_drag in the context carries the drag from one call to the next, so the cursor is changed
// once at the start and restored once on release. While a main item is hovered no drag starts, and
// one already under way stops moving the camera but stays active.
void RightDrag(World& w, float dt) {
  const auto& host = GetHostLinks();
  game::Context& ctx = game::GetContext();
  const bool held = host.right_button_held && host.right_button_held();
  if (!held) {
    if (ctx.camera_drag) {
      ctx.camera_drag = false;
      if (host.set_cursor_shape) host.set_cursor_shape(0);
      if (host.set_cursor_drag) host.set_cursor_drag(false);
    }
    return;
  }
  if (host.main_item_hovered && host.main_item_hovered()) return;
  // InsideView is false without a map view, which makes the dereference below valid. Outside the
  // view the camera stays still, yet the drag still begins.
  if (InsideView(w) && host.add_camera_velocity && host.mouse_motion) {
    std::int32_t motion[2] = {};
    host.mouse_motion(motion);
    host.add_camera_velocity(*w.map_view, dt * static_cast<float>(motion[0]) * kDragScale,
                             dt * static_cast<float>(motion[1]) * kDragScale);
  }
  if (!ctx.camera_drag) {
    if (host.set_cursor_shape && host.camera_input_allowed && host.camera_input_allowed()) host.set_cursor_shape(kDragCursor);
    if (host.set_cursor_drag) host.set_cursor_drag(true);
    ctx.camera_drag = true;
  }
}

// Submits the opposite of the present value and does not write w.paused itself. During a forced
// pause the key has no effect.
void TogglePause(World& w) {
  const auto& host = GetHostLinks();
  if (w.forced_paused) return;
  if (host.submit_paused) host.submit_paused(!w.paused);
  if (host.pause_box) host.pause_box(!w.paused);
}

void Toggle(Panel panel) {
  const auto& host = GetHostLinks();
  if (host.toggle_panel) host.toggle_panel(panel);
}

int CurrentZoom() {
  const auto& host = GetHostLinks();
  return host.zoom_level ? host.zoom_level() : 1;
}

void DrawLists(World& w, void (*draw)(ui::MapView&, int)) {
  if (w.map_view == nullptr || draw == nullptr) return;
  for (int list : {kBuildingList, kOtherList, kGuestList}) draw(*w.map_view, list);
}

}  // namespace

// Shifts the camera in two steps, first to the matching position for level 1, then to the one for
// the requested level. On a screen 800 wide, going from 0 to 2 moves x by -200 and then -400;
// going back adds 400 and then 200, so the camera returns to where it was. Without the camera
// links the new level still takes effect, but the position stays.
void ApplyZoomRequest(World& w) {
  g_zoom.Count();
  const auto& host = GetHostLinks();
  const int requested = game::GetContext().requested_zoom;
  const int old = CurrentZoom();
  // Without a zoom_level link CurrentZoom answers 1 as a default, not as a level that was read, so
  // no request is applied.
  if (requested == old || !host.zoom_level) return;
  if (host.set_zoom_level) host.set_zoom_level(requested);
  if (host.randomize_rain) host.randomize_rain();
  if (w.map_view == nullptr || !host.camera_position || !host.set_camera_position) return;
  std::uint32_t sw = 0, sh = 0;
  ScreenSize(sw, sh);
  std::int32_t camera[2] = {};
  host.camera_position(*w.map_view, camera);
  std::int32_t x = camera[0], y = camera[1];
  if (old == 2) {
    x += static_cast<std::int32_t>(sw / 2);
    y += static_cast<std::int32_t>(sh / 2);
  } else if (old == 0) {
    x -= static_cast<std::int32_t>(sw / 4);
    y -= static_cast<std::int32_t>(sh / 4);
  }
  if (requested == 2) {
    x -= static_cast<std::int32_t>(sw / 2);
    y -= static_cast<std::int32_t>(sh / 2);
  } else if (requested == 0) {
    x += static_cast<std::int32_t>(sw / 4);
    y += static_cast<std::int32_t>(sh / 4);
  }
  host.set_camera_position(*w.map_view, x, y);
}

// Both scrolls get the same amount, 3 for a frame delta of 0.02, so key and edge scrolling add up
// when used together.
void UpdateCameraInput(World& w) {
  g_camera.Count();
  const float dt = detail::FrameDelta();
  const float v = kKeyScrollSpeed * dt;
  KeyScroll(w, v);
  EdgeScroll(w, v);
  RightDrag(w, dt);
}

// The zoom keys only store a request, which ApplyZoomRequest carries out. Both work from the zoom
// read once, so with both pressed at level 1 the zoom-out line comes last and the request is 2.
void UpdateHotkeys(World& w) {
  g_hotkeys.Count();
  const auto& host = GetHostLinks();
  if (Pressed(kKeyPause)) TogglePause(w);
  if (Pressed(kKeyLoad)) Toggle(kLoadGameMenu);
  if (Pressed(kKeySave)) Toggle(kSaveGameMenu);
  if (Pressed(kKeyOptions)) Toggle(kInGameOptions);
  if (Pressed(kKeyMusic)) Toggle(kMusicPanel);
  if (Pressed(kKeyBuild)) Toggle(kBuildPanel);
  if (Pressed(kKeyScenery)) Toggle(kSceneryPanel);
  game::Context& ctx = game::GetContext();
  const int zoom = CurrentZoom();
  if (Pressed(kKeyZoomIn) && zoom > 0) ctx.requested_zoom = zoom - 1;
  if (Pressed(kKeyZoomOut) && zoom < 2) ctx.requested_zoom = zoom + 1;
  int level = w.speed_level < 0 ? 0 : (w.speed_level > 2 ? 2 : w.speed_level);  // a saved level may be anything
  // The speed keys, by contrast, build on each other: at level 1, pressing both submits 2 and then
  // 1. A press at the limit submits the unchanged level again.
  if (Pressed(kKeyFaster)) {
    level = level + 1 > 2 ? 2 : level + 1;
    if (host.submit_speed) host.submit_speed(level);
  }
  if (Pressed(kKeySlower)) {
    level = level - 1 < 0 ? 0 : level - 1;
    if (host.submit_speed) host.submit_speed(level);
  }
}

// The call order is the layering: the sea goes under the objects, depth darkening works on what
// has been drawn so far, and the rain follows it and so is not darkened. The rain call is the one
// that does not need a map view.
void Draw(World& w) {
  g_draw.Count();
  const auto& host = GetHostLinks();
  if (w.map_view && host.reset_viewport) host.reset_viewport(*w.map_view);
  if (w.map_view && host.draw_sea) host.draw_sea(*w.map_view);
  DrawLists(w, host.draw_objects);
  if (game::GetContext().depth_darkening && w.map_view && host.darken_by_depth) host.darken_by_depth(*w.map_view);
  if (host.draw_rain) host.draw_rain(w);
}

void DrawObjectOverlays(World& w) {
  g_overlays.Count();
  DrawLists(w, GetHostLinks().draw_overlays);
}

}  // namespace vux::world
