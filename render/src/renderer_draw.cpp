// Pixel, fill and surface-copy primitives; every write is clipped to its target.
#include <algorithm>
#include <cstdint>

#include "render/renderer.h"
#include "surface_access.h"

namespace vux::ui::renderer {
namespace {

// Copies src's rectangle (sx, sy, w, h) keyed to (dx, dy) of dst, cut to both.
void KeyedCopy(const RendererSurface& src, std::int64_t sx, std::int64_t sy, std::int64_t w, std::int64_t h,
               RendererSurface& dst, std::int64_t dx, std::int64_t dy, std::uint16_t key) {
  // Cuts one axis: s and d are the source and target starts, n the length. With s = -3, d = 2, n =
  // 10, the start moves to s = 0, d = 5 and n = 7; a target limit of 8 then leaves n = 3. Moving
  // both starts together keeps the picture aligned. The 64-bit values keep extreme coordinates
  // from overflowing.
  auto clip = [](std::int64_t& s, std::int64_t& d, std::int64_t& n, std::int64_t s_limit, std::int64_t d_limit) {
    if (s < 0) { d -= s; n += s; s = 0; }
    if (d < 0) { s -= d; n += d; d = 0; }
    n = std::min({n, s_limit - s, d_limit - d});
    return n > 0;
  };
  if (!clip(sx, dx, w, src.width, dst.width) || !clip(sy, dy, h, src.height, dst.height)) return;
  // Reached only when both axes keep at least one pixel, so the start offsets lie inside both
  // surfaces. Strides are given in pixels and equal the width, as rows are stored without padding.
  renderer_ops::CopyKeyed(src.pixels.data() + sy * src.width + sx, src.width, dst.pixels.data() + dy * dst.width + dx,
                          dst.width, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), key);
}

// Cuts the rectangle to the screen first, then writes either to the 32-bit scene or to the active
// 16-bit surface, depending on draw_to_surface. In the second case the surface's origin says where
// it sits on the screen.
void Fill(Renderer& r, const screen::Rect& rect, std::uint16_t colour) {
  const renderer_ops::Span span = renderer_ops::ClipFill(rect, r.width, r.height);
  if (span.width <= 0 || span.height <= 0) return;
  if (r.draw_to_surface == 0) {
    // The span was cut to r.width and r.height, not to the buffer, and the buffer is empty after a
    // refused size.
    if (r.scene.size() < static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height)) return;
    renderer_ops::FillScene(r.scene.data(), r.width, span, colour);
    return;
  }
  RendererSurface* s = ActiveSurface(r);
  if (s == nullptr) return;
  // The screen span moved into the surface, then cut to the surface.
  const screen::Rect moved{span.x - s->origin_x, span.y - s->origin_y, span.x + span.width - s->origin_x,
                           span.y + span.height - s->origin_y};
  // With origin_x 100, a screen span from 90 to 150 becomes -10 to 50 and is cut to 0 to 50.
  const renderer_ops::Span inside = renderer_ops::ClipFill(moved, s->width, s->height);
  if (inside.width > 0 && inside.height > 0) renderer_ops::FillBackBuffer(s->pixels.data(), s->width, inside, colour);
}

}  // namespace

// Takes screen coordinates in both modes; for a surface the origin is subtracted. Points outside
// the target are dropped without notice.
void PutPixel(Renderer& r, std::int32_t x, std::int32_t y, std::uint16_t colour) {
  if (r.draw_to_surface != 0) {
    RendererSurface* s = ActiveSurface(r);
    if (s == nullptr) return;
    // Widened before subtracting, so a far-off point can't wrap round into the surface.
    const std::int64_t sx = std::int64_t{x} - s->origin_x;
    const std::int64_t sy = std::int64_t{y} - s->origin_y;
    if (sx < 0 || sy < 0 || sx >= s->width || sy >= s->height) return;
    s->pixels[static_cast<std::size_t>(sy * s->width + sx)] = colour;
    return;
  }
  if (x < 0 || y < 0 || x >= r.width || y >= r.height) return;
  const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width) + static_cast<std::size_t>(x);
  // Replaces the low 16 bits with the colour and keeps the high 16, as FillScene does.
  if (at < r.scene.size()) r.scene[at] = (r.scene[at] & 0xFFFF0000u) | colour;
}

// The rectangle is left, top, right, bottom, with right and bottom exclusive: 10 to 20 colours
// pixels 10 through 19.
void FillRect(Renderer& r, const std::int32_t* rect, std::uint16_t colour) {
  NotifyFill(&r, false, rect, colour);
  Fill(r, {rect[0], rect[1], rect[2], rect[3]}, colour);
}

// The rectangle is left, top, width, height, so {10, 20, 30, 40} reaches to right 40 and bottom
// 60.
void FillRectBySize(Renderer& r, const std::int32_t* rect, std::uint16_t colour) {
  NotifyFill(&r, true, rect, colour);
  const std::int64_t right = std::int64_t{rect[0]} + rect[2];
  const std::int64_t bottom = std::int64_t{rect[1]} + rect[3];
  // A left of 2,000,000,000 plus an equal width would wrap negative in 32 bits and empty the fill;
  // cut stops it at INT32_MAX.
  auto cut = [](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
  Fill(r, {rect[0], rect[1], cut(right), cut(bottom)}, colour);
}

// On true, the position and source edges have been trimmed in place and the caller must draw with
// those values. On false they are unchanged and nothing should be drawn.
bool ClipRect(Renderer& r, std::int32_t* x, std::int32_t* y, std::int32_t* src_left, std::int32_t* src_top,
              std::int32_t* src_right, std::int32_t* src_bottom) {
  // Rectangles are recorded only for objects, with tracking on, and while the scene as a whole
  // isn't already marked invalid.
  const bool record = r.dirty_tracking != 0 && r.drawing_objects != 0 && r.scene_invalidated == 0;
  const renderer_ops::ClipView view{r.viewport[0], r.viewport[1], r.viewport[2], r.viewport[3],
                                    r.draw_to_surface != 0, r.zoom_level, record};
  const renderer_ops::ClipResult result = renderer_ops::ClipRect(view, *x, *y, *src_left, *src_top, *src_right,
                                                                 *src_bottom);
  if (result.recorded)
    AddDirtyRect(r, result.rect.left, result.rect.top, result.rect.right, result.rect.bottom);
  return result.visible;
}

void BlitSurface(Renderer& r, std::int32_t x, std::int32_t y, std::int32_t source) {
  BlitSurfaceKeyed(r, x, y, 0, source);
}

// A negative position returns before anything changes. After that the destination becomes the
// active surface, even if the copy is then refused because a surface is missing or both are the
// same.
void BlitSurfaceKeyed(Renderer& r, std::int32_t x, std::int32_t y, std::int32_t destination, std::int32_t source) {
  if (x < 0 || y < 0) return;
  SetActiveSurface(r, destination);
  RendererSurface* dst = SurfaceAt(r, destination);
  const RendererSurface* src = SurfaceAt(r, source);
  if (dst == nullptr || src == nullptr || dst == src) return;
  // The surface no longer holds just the key colour, so the next ClearSurface must really fill it.
  dst->cleared = 0;
  KeyedCopy(*src, 0, 0, src->width, src->height, *dst, x, y, r.colour_key);
}

// Here rect is left, top, right, bottom within the source, and point is the position on surface 0.
// A zero-width rectangle passes this test and is dropped later by KeyedCopy.
void BlitSurfaceRect(Renderer& r, const std::int32_t* point, const std::int32_t* rect, std::int32_t source) {
  if (rect[2] < rect[0] || rect[2] < 0 || rect[3] < rect[1]) return;
  SetActiveSurface(r, 0);
  RendererSurface* dst = SurfaceAt(r, 0);
  const RendererSurface* src = SurfaceAt(r, source);
  if (dst == nullptr || src == nullptr || dst == src) return;
  dst->cleared = 0;
  KeyedCopy(*src, rect[0], rect[1], std::int64_t{rect[2]} - rect[0], std::int64_t{rect[3]} - rect[1], *dst, point[0],
            point[1], r.colour_key);
}

// Returns the index of a new surface as large as rect, which the caller has to release, or -1 on
// failure. The new surface is left active.
std::int32_t CaptureRect(Renderer& r, const screen::Rect& rect) {
  const std::int64_t width = std::int64_t{rect.right} - rect.left;
  const std::int64_t height = std::int64_t{rect.bottom} - rect.top;
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return -1;
  const std::int32_t index = CreateSurface(r, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
  if (index < 0) return -1;
  // Parts of rect outside the back buffer aren't copied, so they keep the key colour and stay
  // transparent in a keyed blit.
  ClearSurface(r, index);
  SetActiveSurface(r, index);
  // Looked up after CreateSurface, which may have moved the surface records.
  RendererSurface* dst = SurfaceAt(r, index);
  const RendererSurface* back = SurfaceAt(r, 0);
  // Index 0 means that the capture itself took the back buffer's slot, so there is nothing to copy
  // from.
  if (back == nullptr || index == 0) return index;
  // A plain copy of the part inside the back buffer.
  std::int64_t sx = rect.left, sy = rect.top, dx = 0, dy = 0, w = width, h = height;
  // A left of -5 with width 20 gives dx = 5, w = 15 and sx = 0: the first five columns stay
  // uncopied.
  if (sx < 0) { dx = -sx; w += sx; sx = 0; }
  if (sy < 0) { dy = -sy; h += sy; sy = 0; }
  // Goes negative when rect starts beyond the right edge, which is why the loop also tests w.
  w = std::min(w, back->width - sx);
  h = std::min(h, back->height - sy);
  for (std::int64_t row = 0; row < h && w > 0; ++row)
    std::copy_n(back->pixels.data() + (sy + row) * back->width + sx, w,
                dst->pixels.data() + (dy + row) * dst->width + dx);
  dst->cleared = 0;
  return index;
}

}  // namespace vux::ui::renderer
