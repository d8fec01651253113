/*
 * Draws one-pixel-wide lines by integer error stepping, into the low halves of 32-bit scene words
 * or into 16-bit surface pixels. DrawLine has Prepare turn two end points into a Line that runs
 * towards growing y, picks the target, and hands the Line to Draw32 or Draw16. Both give Walk a
 * write callback, and Walk clips pixel by pixel. Prepare must have accepted the Line first,
 * because Walk relies on its unsigned lengths, x step and major-axis flag.
 */
#include "render/line_draw.h"

#include <cstdint>
#include <cstdlib>

#include "base/call_counter.h"
#include "render/renderer.h"

namespace vux::line_draw {
namespace {

template <class T, class Write>
void Walk(const Line& line, std::int32_t width, std::int32_t height, Write&& write) {
  std::int64_t x = line.start_x;
  std::int64_t y = line.start_y;
  auto plot = [&] {
    // Pixels off the target are still stepped through, so the visible part of a clipped line
    // matches the unclipped one.
    if (x >= 0 && y >= 0 && x < width && y < height) write(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
  };
  plot();
  const std::int64_t adx = line.abs_dx;
  const std::int64_t dy = line.dy;
  if (line.x_major != 0) {
    // Twice a 31-bit length needs 64 bits. From (0,0) to (4,1) the error starts at -2, reaches 0
    // after the first step, and y rises at x = 2.
    std::int64_t error = 2 * dy - adx;
    for (std::int64_t i = 0; i < adx; ++i) {
      x += line.step_x;
      if (error >= 0) {
        y += 1;
        error -= 2 * adx;
      }
      error += 2 * dy;
      plot();
    }
  } else {
    std::int64_t error = 2 * adx - dy;
    for (std::int64_t i = 0; i < dy; ++i) {
      if (error >= 0) {
        x += line.step_x;
        error -= 2 * dy;
      }
      error += 2 * adx;
      y += 1;
      plot();
    }
  }
}

}  // namespace

bool Prepare(std::int32_t width, std::int32_t height, std::int32_t x0, std::int32_t y0, std::int32_t x1,
             std::int32_t y1, Line* out) {
  if (!(x0 < width && x1 >= 0 && y0 < height && y1 > 0)) return false;
  // Walk only ever adds 1 to y, so the end with the smaller y must come first.
  const bool swap = y1 < y0;
  const std::int32_t sx = swap ? x1 : x0, sy = swap ? y1 : y0;
  const std::int32_t ex = swap ? x0 : x1, ey = swap ? y0 : y1;
  const std::int64_t dx = std::int64_t{ex} - sx;
  const std::int64_t dy = std::int64_t{ey} - sy;
  const std::int64_t adx = dx < 0 ? -dx : dx;
  if (adx > INT32_MAX || dy > INT32_MAX) return false;
  *out = Line{sx, sy, static_cast<std::int32_t>(adx), static_cast<std::int32_t>(dy), dx > 0 ? 1 : -1,
              static_cast<std::uint8_t>(dy < adx ? 1 : 0)};
  return true;
}

void Draw32(const Line& line, std::uint32_t* scene, std::int32_t stride, std::int32_t width, std::int32_t height,
            std::uint16_t colour) {
  Walk<std::uint32_t>(line, width, height, [&](std::int32_t x, std::int32_t y) {
    std::uint32_t& w = scene[static_cast<std::ptrdiff_t>(y) * stride + x];
    w = (w & 0xFFFF0000u) | colour;
  });
}

void Draw16(const Line& line, std::uint16_t* pixels, std::int32_t stride, std::int32_t width, std::int32_t height,
            std::uint16_t colour) {
  Walk<std::uint16_t>(line, width, height,
                      [&](std::int32_t x, std::int32_t y) { pixels[static_cast<std::ptrdiff_t>(y) * stride + x] = colour; });
}

}  // namespace vux::line_draw

namespace vux::ui::renderer {
namespace {
test::CallCounter g_line{"ui.line-draw"};
}

void DrawLine(Renderer& r, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint16_t colour) {
  g_line.calls.fetch_add(1, std::memory_order_relaxed);
  line_draw::Line line;
  if (!line_draw::Prepare(r.viewport[2], r.viewport[3], x0, y0, x1, y1, &line)) return;
  if (r.draw_to_surface == 0) {
    // Draw32 uses width as stride and clips to height, so a scene of another size would be indexed
    // wrongly.
    if (r.scene.size() != static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height)) return;
    line_draw::Draw32(line, r.scene.data(), r.width, r.width, r.height, colour);
    return;
  }
  RendererSurface* s = ActiveSurface(r);
  if (s == nullptr) return;
  // Prepare tested screen coordinates; the surface's pixels start at its own origin.
  line.start_x -= s->origin_x;
  line.start_y -= s->origin_y;
  s->cleared = 0;
  line_draw::Draw16(line, s->pixels.data(), s->width, s->width, s->height, colour);
}

}  // namespace vux::ui::renderer
