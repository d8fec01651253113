#pragma once
// Bresenham lines into the scene's colour half or a 16-bit surface, every
// pixel checked against the target.
#include <cstdint>

namespace vux::ui {
struct Renderer;
}

namespace vux::line_draw {

struct Line {
  std::int32_t start_x = 0;
  std::int32_t start_y = 0;
  std::int32_t abs_dx = 0;
  std::int32_t dy = 0;
  std::int32_t step_x = 1;  // +1 or -1
  std::uint8_t x_major = 0;
};

// False (line rejected) unless x0 < width, x1 >= 0, y0 < height and y1 > 0.
// The start is the end with the smaller y (the second when y1 < y0); x-major
// when dy < |dx|.
bool Prepare(std::int32_t width, std::int32_t height, std::int32_t x0, std::int32_t y0, std::int32_t x1,
             std::int32_t y1, Line* out);
// Plots the start, then |dx| (x-major) or dy steps; a pixel is written only
// when 0 <= x < width and 0 <= y < height. Strides in elements.
void Draw32(const Line& line, std::uint32_t* scene, std::int32_t stride, std::int32_t width, std::int32_t height,
            std::uint16_t colour);
void Draw16(const Line& line, std::uint16_t* pixels, std::int32_t stride, std::int32_t width, std::int32_t height,
            std::uint16_t colour);

}  // namespace vux::line_draw

namespace vux::ui::renderer {
// Into the scene, or into the active surface moved by its origin; bounded by
// the target's own size. Counts "ui.line-draw".
void DrawLine(Renderer& r, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint16_t colour);
}  // namespace vux::ui::renderer
