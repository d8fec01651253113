/*
 * Does the pixel and rectangle arithmetic beneath the renderer, on plain pointers, sizes and small
 * view records. The clipping functions work out what may be drawn; the fill and copy loops do no
 * bounds checks, so their spans must be cut beforehand. Strides count pixels, not bytes. For
 * fades, StepFade advances the state and yields a level, and ApplyFade blends pixels for levels 1
 * to 4.
 */
#include "render/renderer_ops.h"

#include <algorithm>
#include <cstdint>

namespace vux::renderer_ops {

// 0x7C00, 0x03E0 and 0x001F are the red, green and blue fields of RGB555; 0xF800, 0x07E0 and
// 0x001F are those of RGB565. They must agree with the shifts in PackColor.
PixelWords PixelWordsFor(bool is555) {
  if (is555) return {0x7BDE, 0x739C, 0x7FFF, 0x1CE7, 0x3DEF, 0x5AD6, 0x7C00, 0x03E0, 0x001F, 10, 5, 31};
  return {0xF7DE, 0xE79C, 0xFFFF, 0x39E7, 0x7BEF, 0xB5D6, 0xF800, 0x07E0, 0x001F, 11, 6, 63};
}

// Inputs are cut to 8 bits, so 256 counts as 0. The low bits are then dropped: (255, 128, 0) gives
// 0x7C00 | 0x0200 = 0x7E00 in RGB555 and 0xF800 | 0x0400 = 0xFC00 in RGB565.
std::uint16_t PackColor(bool is555, unsigned r, unsigned g, unsigned b) {
  r &= 0xFF;
  g &= 0xFF;
  b &= 0xFF;
  if (is555) return static_cast<std::uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
  return static_cast<std::uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
}

// Trims a sprite to the view by moving its position and source edges together. The early returns
// come before the first change, so a false result leaves the arguments as they were.
ClipResult ClipRect(const ClipView& view, std::int32_t& x, std::int32_t& y, std::int32_t& src_left,
                    std::int32_t& src_top, std::int32_t& src_right, std::int32_t& src_bottom) {
  std::int64_t vw = view.width;
  std::int64_t vh = view.height;
  // The view is measured in scene pixels: a width of 800 spans 400 at level 0 and 1600 at level 2.
  // Drawing straight to a surface ignores the zoom.
  if (!view.draw_to_surface) {
    if (view.zoom_level == 0) {
      vw = static_cast<std::uint32_t>(view.width) / 2u;
      vh = static_cast<std::uint32_t>(view.height) / 2u;
    } else if (view.zoom_level == 2) {
      vw *= 2;
      vh *= 2;
    }
  }
  const std::int64_t right_bound = std::int64_t{view.x} + vw;
  const std::int64_t bottom_bound = std::int64_t{view.y} + vh;
  ClipResult result;
  // The bounds are inclusive, so a sprite that merely touches an edge counts as visible and may
  // end up with zero width or height.
  if (x > right_bound || y > bottom_bound) return result;
  if (std::int64_t{x} + src_right - src_left < view.x || std::int64_t{y} + src_bottom - src_top < view.y) return result;
  // With the view at 0, x = -10 and source columns 0 to 50, src_left becomes 10 and x becomes 0,
  // leaving 40 columns.
  if (x < view.x) {
    src_left += view.x - x;
    x = view.x;
  }
  // Must follow the left cut, as it uses the new x and src_left. Continuing with a right bound of
  // 30, src_right becomes 10 + 30 = 40.
  if (std::int64_t{x} + src_right - src_left > right_bound)
    src_right = static_cast<std::int32_t>(src_left + (right_bound - x));
  if (y < view.y) {
    src_top += view.y - y;
    y = view.y;
  }
  if (std::int64_t{y} + src_bottom - src_top > bottom_bound)
    src_bottom = static_cast<std::int32_t>(src_top + (bottom_bound - y));
  result.visible = true;
  // Taken after trimming, so the recorded rectangle covers the part that is drawn, in target
  // coordinates.
  if (view.record) {
    result.recorded = true;
    result.rect = {x, y, x + (src_right - src_left), y + (src_bottom - src_top)};
  }
  return result;
}

namespace {

// The viewport's width or height in scene pixels: halved into the scene at
// zoom level 0 and doubled at level 2, unless drawn straight to the screen.
std::int64_t VisibleExtent(const VisibleView& view, std::int64_t size) {
  // During the overlay pass the zoom counts even when drawing to a surface.
  if (view.zoom_level == 1 || (view.draw_to_surface && !view.overlay_pass)) return size;
  if (view.zoom_level == 0) return size / 2;
  if (view.zoom_level == 2) return size * 2;
  return size;
}

}  // namespace

// The sum is formed in 64 bits; with the unsigned width in 32 bits, a negative position would turn
// into a huge value and pass. A span that ends exactly at view.x still counts as visible.
bool IsColumnSpanVisible(const VisibleView& view, std::int32_t x, std::int32_t hot_x, std::uint32_t width) {
  return x <= view.x + VisibleExtent(view, view.width) && std::int64_t{x} - hot_x + width >= view.x;
}

bool IsRectVisible(const VisibleView& view, std::int32_t x, std::int32_t y, std::int32_t hot_x, std::int32_t hot_y,
                   std::uint32_t width, std::uint32_t height, std::int32_t) {
  return IsColumnSpanVisible(view, x, hot_x, width) && y <= view.y + VisibleExtent(view, view.height) &&
         std::int64_t{y} - hot_y + height >= view.y;
}

// Rectangles that only touch also intersect: 0 to 10 and 10 to 20 give the empty span 10 to 10 and
// true. On false, out isn't written.
bool IntersectRects(const screen::Rect& a, const screen::Rect& b, screen::Rect& out) {
  if (a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top) return false;
  out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return true;
}

// Leaves out alone for an unknown level, so the caller's earlier scale survives.
bool ZoomScale(std::int32_t level, float& out) {
  switch (level) {
    case 0:
      out = 2.0f;
      return true;
    case 1:
      out = 1.0f;
      return true;
    case 2:
      out = 0.5f;
      return true;
    default:
      return false;
  }
}

// A rectangle wholly outside yields a zero or negative size and not an error, so test both before
// use: 900 to 950 on a width of 800 gives 800 - 900 = -100.
Span ClipFill(const screen::Rect& rect, std::int32_t width, std::int32_t height) {
  const std::int32_t left = std::max(rect.left, 0);
  const std::int32_t top = std::max(rect.top, 0);
  const std::int32_t right = std::min(rect.right, width);
  const std::int32_t bottom = std::min(rect.bottom, height);
  return {left, top, right - left, bottom - top};
}

// Writes the colour into the low half of each word and keeps the high half: 0xABCD1234 filled with
// 0x7FFF becomes 0xABCD7FFF.
void FillScene(std::uint32_t* scene, std::int32_t stride, const Span& s, std::uint16_t colour) {
  for (std::int32_t row = 0; row < s.height; ++row) {
    std::uint32_t* d = scene + static_cast<std::ptrdiff_t>(s.y + row) * stride + s.x;
    for (std::int32_t k = 0; k < s.width; ++k) d[k] = (d[k] & 0xFFFF0000u) | colour;
  }
}

void FillBackBuffer(std::uint16_t* pixels, std::int32_t stride, const Span& s, std::uint16_t colour) {
  for (std::int32_t row = 0; row < s.height; ++row) {
    std::uint16_t* d = pixels + static_cast<std::ptrdiff_t>(s.y + row) * stride + s.x;
    // A negative width would put the end before the start, and std::fill would run off the row.
    std::fill(d, d + std::max(s.width, 0), colour);
  }
}

void ClearRows(std::uint16_t* pixels, std::size_t count, std::uint16_t colour) { std::fill(pixels, pixels + count, colour); }

namespace {

// Every destination word is written back, as the source's or as it was, so
// that the compiler can take many words a step; where the rows overlap its
// alias check keeps them word by word.
[[gnu::always_inline]] inline void CopyKeyedBody(const std::uint16_t* src, std::int32_t src_stride,
                                                 std::uint16_t* dst, std::int32_t dst_stride, std::int32_t width,
                                                 std::int32_t rows, std::uint16_t key) {
  for (std::int32_t row = 0; row < rows; ++row) {
    const std::uint16_t* s = src + static_cast<std::ptrdiff_t>(row) * src_stride;
    std::uint16_t* d = dst + static_cast<std::ptrdiff_t>(row) * dst_stride;
    for (std::int32_t k = 0; k < width; ++k) {
      const std::uint16_t v = s[k];
      d[k] = v != key ? v : d[k];
    }
  }
}

// Compiled for instructions that the processor may lack, so it must be reached only through the
// check in CopyKeyed. The body is forced inline so that it is built anew for each target.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void CopyKeyedWide(const std::uint16_t* src,
                                                                       std::int32_t src_stride, std::uint16_t* dst,
                                                                       std::int32_t dst_stride, std::int32_t width,
                                                                       std::int32_t rows, std::uint16_t key) {
  CopyKeyedBody(src, src_stride, dst, dst_stride, width, rows, key);
}

__attribute__((target("avx2"))) void CopyKeyedAvx2(const std::uint16_t* src, std::int32_t src_stride,
                                                   std::uint16_t* dst, std::int32_t dst_stride, std::int32_t width,
                                                   std::int32_t rows, std::uint16_t key) {
  CopyKeyedBody(src, src_stride, dst, dst_stride, width, rows, key);
}

// Uses no extended instruction set beyond the build's own, which makes it the fallback.
void CopyKeyedPlain(const std::uint16_t* src, std::int32_t src_stride, std::uint16_t* dst, std::int32_t dst_stride,
                    std::int32_t width, std::int32_t rows, std::uint16_t key) {
  CopyKeyedBody(src, src_stride, dst, dst_stride, width, rows, key);
}

using CopyKeyedFn = void (*)(const std::uint16_t*, std::int32_t, std::uint16_t*, std::int32_t, std::int32_t,
                             std::int32_t, std::uint16_t);

}  // namespace

void CopyKeyed(const std::uint16_t* src, std::int32_t src_stride, std::uint16_t* dst, std::int32_t dst_stride,
               std::int32_t width, std::int32_t rows, std::uint16_t key) {
  // The choice is made once, on the first call, and C++ guards that initialisation between
  // threads. CopyKeyedWide needs all three AVX-512 parts, since its target names them all.
  static const CopyKeyedFn copy = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
      return CopyKeyedWide;
    return __builtin_cpu_supports("avx2") ? CopyKeyedAvx2 : CopyKeyedPlain;
  }();
  copy(src, src_stride, dst, dst_stride, width, rows, key);
}

// Moves the fade on by one call and returns the level to draw, or -1 when none is active. From
// level 0 with the counter at 0, levels 0 to 3 come back three times each, then 4 for 24 calls
// (one on arrival, 20 held, three before descending), then 3 to 1 three times each and a last 0.
std::int32_t StepFade(ui::RendererFade& fade) {
  if (fade.active == 0) return -1;
  if (fade.holding != 0) {
    if (--fade.hold <= 0) fade.holding = 0;
    return 4;
  }
  // Setting returning here keeps this branch from being entered again once the hold is over.
  if (fade.level == 4 && fade.returning == 0) {
    fade.hold = 20;
    fade.returning = 1;
    fade.holding = 1;
    return 4;
  }
  // Ends the fade before the step below could take the level under 0. Clearing returning lets the
  // next fade start upwards.
  if (fade.level == 0 && fade.returning != 0) {
    fade.active = 0;
    fade.returning = 0;
    return 0;
  }
  // The level is saved before the step, so a change shows on the following call.
  const std::uint32_t level = fade.level;
  if (fade.frame_counter++ >= 2) {
    fade.level = fade.returning != 0 ? fade.level - 1 : fade.level + 1;
    fade.frame_counter = 0;
  }
  return static_cast<std::int32_t>(level);
}

// Blends in place, so it needs freshly drawn pixels; a second pass over the same ones would fade
// them further. Pixels must lie in one run without row padding. Level 0 or a level above 4 changes
// nothing.
void ApplyFade(std::uint16_t* pixels, std::int32_t width, std::int32_t height, std::uint32_t level, blit::Masks m,
               blit::WaterColors w) {
  if (level == 0 || level > 4 || width <= 0 || height <= 0) return;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  const std::uint16_t half = m.half();
  // The mask is shifted along with the pixel, which clears bits that c >> 2 would push into the
  // neighbouring colour field.
  const std::uint16_t quarter = static_cast<std::uint16_t>(m.quarter() >> 2);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t c = pixels[i];
    const auto h = static_cast<std::uint16_t>((c & half) >> 1);
    const auto q = static_cast<std::uint16_t>((c >> 2) & quarter);
    switch (level) {
      // Half plus a quarter keeps about three quarters of the pixel: a field of 20 gives 10 + 5 =
      // 15, to which the water colour's quarter is added.
      case 1:
        pixels[i] = static_cast<std::uint16_t>(h + q + w.quarter());
        break;
      case 2:
        pixels[i] = static_cast<std::uint16_t>(h + w.half());
        break;
      case 3:
        pixels[i] = static_cast<std::uint16_t>(q + w.three_quarter());
        break;
      // Only level 4 gets here, because the check at the top stops the others; the pixel turns
      // white.
      default:
        pixels[i] = 0xFFFF;
        break;
    }
  }
}

}  // namespace vux::renderer_ops
