// Frame presentation: the scene to the back buffer, the fade, the dirty list,
// the loading bar and 8-bit UI images.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/call_counter.h"
#include "render/blit.h"
#include "render/renderer.h"
#include "render/renderer_jpeg.h"
#include "render/ui_images.h"
#include "surface_access.h"

namespace vux::ui::renderer {
namespace {

test::CallCounter g_present_world{"RendererPresentWorld"};
test::CallCounter g_present{"RendererPresent"};
test::CallCounter g_loading_bar{"RendererDrawLoadingBar"};
test::CallCounter g_draw_image{"RendererDrawImage"};
test::CallCounter g_draw_opaque{"RendererDrawImageOpaque"};
test::CallCounter g_draw_keyed{"RendererDrawImageKeyed"};
test::CallCounter g_draw_masked{"RendererDrawImageMasked"};
test::CallCounter g_draw_surface{"RendererDrawImageSurface"};


// The pixel loops here index the scene as y * width + x without further checks, so they depend on
// this test. SizeOk runs first, so the product is formed only for sizes it accepts.
bool SceneComplete(const Renderer& r) {
  return SizeOk(r.width, r.height) &&
         r.scene.size() == static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height);
}

bool Contains(const screen::Rect& outer, const screen::Rect& inner) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

// The comparisons are strict, so rectangles that only touch do not count. Only corners of n are
// tested: a cross such as n {0,4,10,6} over e {4,0,6,10} gives false, and MergeDirty keeps both.
bool CornerInside(const screen::Rect& n, const screen::Rect& e) {
  auto inside = [&e](std::int32_t x, std::int32_t y) { return e.left < x && x < e.right && e.top < y && y < e.bottom; };
  return inside(n.left, n.top) || inside(n.right, n.top) || inside(n.left, n.bottom) || inside(n.right, n.bottom);
}

// Adds n, leaving out what an entry already covers when that entry holds n or one of its corners.
// The strips left over go through the whole list again, as they may meet other entries. With e
// {0,0,10,10} and n {5,5,15,15} the strips are {10,5,15,15} and {5,10,10,15}.
void MergeDirty(std::deque<screen::Rect>& list, const screen::Rect& n) {
  for (std::size_t i = 0; i < list.size();) {
    // A copy, because the recursive calls below change the list while e's edges are still needed.
    const screen::Rect e = list[i];
    if (Contains(e, n)) return;
    if (Contains(n, e)) {
      // The last entry fills the gap, so i stays put to test it next; the list keeps no fixed
      // order.
      list[i] = list.back();
      list.pop_back();
      continue;
    }
    if (!CornerInside(n, e)) {
      ++i;
      continue;
    }
    // Keep only the parts of n outside e.
    const std::int32_t left = std::max(n.left, e.left);
    const std::int32_t right = std::min(n.right, e.right);
    // The side strips take the full height of n, while the top and bottom strips span only the
    // shared columns, so the strips do not overlap one another.
    if (n.left < e.left) MergeDirty(list, {n.left, n.top, e.left, n.bottom});
    if (n.right > e.right) MergeDirty(list, {e.right, n.top, n.right, n.bottom});
    if (n.top < e.top) MergeDirty(list, {left, n.top, right, e.top});
    if (n.bottom > e.bottom) MergeDirty(list, {left, e.bottom, right, n.bottom});
    return;
  }
  list.push_back(n);
}

// Each scene pixel fills a 2 x 2 block of the surface. An odd last column or row stays unwritten:
// with 5 columns, n stops at 1 and pixels 0 to 3 are set.
void PresentDoubled(const Renderer& r, std::uint16_t* dst, std::int32_t stride, std::int32_t columns,
                    std::int32_t rows) {
  const auto left_mask = static_cast<std::uint16_t>(r.words.half_mask & 0xFFFE);
  for (std::int32_t y = 0; y < rows / 2; ++y) {
    const std::uint32_t* src = r.scene.data() + static_cast<std::ptrdiff_t>(y) * r.width;
    std::uint16_t* top = dst + static_cast<std::ptrdiff_t>(2 * y) * stride;
    std::uint16_t* bottom = top + stride;
    for (std::int32_t n = 0; 2 * n + 1 < columns; ++n) {
      const auto c = static_cast<std::uint16_t>(src[n]);
      top[2 * n] = bottom[2 * n] = static_cast<std::uint16_t>(c & left_mask);
      top[2 * n + 1] = bottom[2 * n + 1] = c;
    }
  }
}

// One row of the scene's colour halves to the back buffer. The compiler
// narrows the words a register at a time; with the wider instruction sets
// that is one step for 16 or 32 words instead of a chain of shuffles.
[[gnu::always_inline]] inline void ColourRowBody(std::uint16_t* dst, const std::uint32_t* src, std::int32_t n) {
  for (std::int32_t x = 0; x < n; ++x) dst[x] = static_cast<std::uint16_t>(src[x]);
}

// The target attribute lets the inlined body use instructions that some processors lack, so this
// may run only after PickColourRow has found the same three features.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void ColourRowWide(std::uint16_t* dst, const std::uint32_t* src,
                                                                         std::int32_t n) {
  ColourRowBody(dst, src, n);
}

__attribute__((target("avx2"))) void ColourRowAvx2(std::uint16_t* dst, const std::uint32_t* src, std::int32_t n) {
  ColourRowBody(dst, src, n);
}

void ColourRowPlain(std::uint16_t* dst, const std::uint32_t* src, std::int32_t n) { ColourRowBody(dst, src, n); }

using ColourRowFn = void (*)(std::uint16_t*, const std::uint32_t*, std::int32_t);

ColourRowFn PickColourRow() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
    return ColourRowWide;
  return __builtin_cpu_supports("avx2") ? ColourRowAvx2 : ColourRowPlain;
}

}  // namespace

// Copies the scene's colours to surface 0 without the rows under the bar; Present is what shows
// them. Surface 0 becomes the active one even if the copy is then skipped.
void PresentWorld(Renderer& r) {
  g_present_world.Count();
  SetActiveSurface(r, 0);
  RendererSurface* s = SurfaceAt(r, 0);
  if (s == nullptr || !SceneComplete(r)) return;
  // Rows are laid out with an even pitch: a surface width of 801 gives 800.
  const std::int32_t stride = s->width & ~1;
  // A bar taller than the scene gives 0 rows, and a smaller surface limits the copy.
  const std::int32_t rows = std::clamp(r.height - r.gui_bar_height, 0, std::min(r.height, s->height));
  const std::int32_t columns = std::min(r.width, stride);
  s->cleared = 0;
  if (r.zoom_level == 0) {
    PresentDoubled(r, s->pixels.data(), stride, columns, rows);
    return;
  }
  static const ColourRowFn colour_row = PickColourRow();
  for (std::int32_t y = 0; y < rows; ++y) {
    const std::uint32_t* src = r.scene.data() + static_cast<std::ptrdiff_t>(y) * r.width;
    std::uint16_t* dst = s->pixels.data() + static_cast<std::ptrdiff_t>(y) * stride;
    colour_row(dst, src, columns);
  }
}

// The order matters: the capture comes before this frame's fade step, the fade changes the
// buffer's pixels, and only then does the host receive them, before the surface is unlocked.
void Present(Renderer& r) {
  if (r.capture_requested != 0) CaptureRectToJpeg(r, {0, 0, r.width, r.height});
  SetActiveSurface(r, 0);
  std::uint16_t* pixels = GetBackBufferBits(r);
  const RendererSurface* s = SurfaceAt(r, 0);
  // The fade advances once per call, even when headless; a negative level means there is nothing
  // to apply.
  const std::int32_t level = renderer_ops::StepFade(r.fade);
  if (level >= 0 && s != nullptr) ApplyFade(r, pixels, s->width, s->height, static_cast<std::uint32_t>(level));
  if (!r.host.headless && r.host.present != nullptr && s != nullptr)
    r.host.present(pixels, static_cast<std::int32_t>(s->pitch), s->width, s->height, r.is555 != 0);
  UnlockSurface(r);
  g_present.Count();
}

void StartFade(Renderer& r) { r.fade = RendererFade{1, 0, 0, 0, 0, 0}; }

void ApplyFade(const Renderer& r, std::uint16_t* pixels, std::int32_t width, std::int32_t height,
               std::uint32_t level) {
  if (pixels == nullptr) return;
  renderer_ops::ApplyFade(pixels, width, height, level, r.words.masks(), r.words.water_colors());
}

void AddDirtyRect(Renderer& r, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  MergeDirty(r.dirty_rects, {left, top, right, bottom});
}

// Takes the entry at the back, in no meaningful order; on an empty list, out is left unchanged.
bool PopDirtyRect(Renderer& r, screen::Rect* out) {
  if (r.dirty_rects.empty()) return false;
  *out = r.dirty_rects.back();
  r.dirty_rects.pop_back();
  return true;
}

// Fills progress * 697 columns from column 51 and shows the frame at once: 0.5 gives 348.5, cut to
// 348 columns. A negative value fills no column, but the frame is still presented.
void DrawLoadingBar(Renderer& r, float progress) {
  const double scaled = static_cast<double>(progress) * 697.0;
  // The bounds keep the cast defined: NaN, infinity and huge values become 0.
  const std::int64_t n = std::isfinite(scaled) && std::fabs(scaled) < 1e9 ? static_cast<std::int64_t>(scaled) : 0;
  if (SceneComplete(r)) {
    // The colour is a running sum kept in double, so steps smaller than 1 add up. Over 697 columns
    // it goes from 11, 105, 150 to about 244, 255, 255.
    double red = 11, green = 105, blue = 150;
    for (std::int64_t i = 0; i < n && 51 + i < r.width; ++i) {
      red += static_cast<double>(0.33428982f);
      green += static_cast<double>(0.21520804f);
      blue += static_cast<double>(0.15064563f);
      const std::uint32_t colour = PackColor(r, static_cast<unsigned>(red), static_cast<unsigned>(green),
                                             static_cast<unsigned>(blue));
      for (std::int32_t y = 551; y <= 570 && y < r.height; ++y)
        r.scene[static_cast<std::size_t>(y) * static_cast<std::size_t>(r.width) + static_cast<std::size_t>(51 + i)] =
            colour;
    }
  }
  PresentWorld(r);
  Present(r);
  g_loading_bar.Count();
}

// Kind 0 draws to the scene, opaque or keyed, kind 10 to the scene keyed and with a mask, and kind
// 11 to the active surface. Other kinds draw nothing.
void DrawImage(Renderer& r, const std::int32_t* point, const std::int32_t* rect, const images::UiImage* image,
               std::int32_t kind, unsigned keyed, unsigned mask) {
  g_draw_image.Count();
  // A pixel byte can index up to entry 255, hence the 256 palette entries.
  if (image == nullptr || image->bits_per_pixel != 8 || image->palette16.size() < 256 ||
      image->pixels.size() < static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height))
    return;
  std::int32_t left = rect[0], top = rect[1], right = rect[2], bottom = rect[3];
  // A zero right or bottom edge selects the image's full size, counted from left and top.
  if (right == 0 || bottom == 0) {
    right = left + image->width;
    bottom = top + image->height;
  }
  std::int32_t x = point[0], y = point[1];
  if (!ClipRect(r, &x, &y, &left, &top, &right, &bottom)) return;
  blit::BitmapRect b{image->width, r.width, left, top, x, y, right - left, bottom - top};
  const std::uint8_t* src = image->pixels.data();
  const std::uint16_t* palette = image->palette16.data();
  const bool scene_ok = SceneComplete(r);
  if (kind == 0 && keyed == 0) {
    if (scene_ok && blit::ClipBitmap(b, image->width, image->height, r.width, r.height))
      blit::Bitmap(r.scene.data(), src, palette, b, false, 0xFFFF);
    g_draw_opaque.Count();
  } else if (kind == 0) {
    // The keyed draw also needs a row to spare below it: in a scene 600 high, y 580 with 20 rows
    // sums to 600, which is not below 600, so nothing is drawn.
    if (scene_ok && std::int64_t{y} + (bottom - top) < r.height &&
        blit::ClipBitmap(b, image->width, image->height, r.width, r.height))
      blit::Bitmap(r.scene.data(), src, palette, b, true, 0xFFFF);
    g_draw_keyed.Count();
  } else if (kind == 10) {
    if (scene_ok && blit::ClipBitmap(b, image->width, image->height, r.width, r.height))
      blit::Bitmap(r.scene.data(), src, palette, b, true, static_cast<std::uint16_t>(mask));
    g_draw_masked.Count();
  } else if (kind == 11) {
    // The clipped point is replaced: the image lands in the surface's top left corner, and the
    // pitch must be the surface's instead of the scene's.
    RendererSurface* s = ActiveSurface(r);
    b.dst_x = 0;
    b.dst_y = 0;
    if (s != nullptr) {
      b.dst_pitch = s->width;
      if (blit::ClipBitmap(b, image->width, image->height, s->width, s->height)) {
        s->cleared = 0;
        blit::Bitmap(s->pixels.data(), src, palette, b);
      }
    }
    g_draw_surface.Count();
  }
}

}  // namespace vux::ui::renderer
