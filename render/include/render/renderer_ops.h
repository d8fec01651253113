#pragma once
// The renderer's pure helpers on plain values: pixel-format words, colour
// packing, clipping against the viewport, fills, keyed copies and the fade.
#include <cstdint>

#include "render/blit.h"
#include "render/screen_rect.h"

namespace vux::ui {

// The screen fade; zero is "not fading". Start one with active = 1 and the
// rest zero.
struct RendererFade {
  std::uint8_t active = 0;
  std::uint8_t returning = 0;
  std::uint32_t level = 0;  // 0 to 4
  std::int32_t hold = 0;    // frames left at full white
  std::int32_t frame_counter = 0;
  std::uint8_t holding = 0;
};

}  // namespace vux::ui

namespace vux::renderer_ops {

// The 16-bit words of a pixel format that kernels and effects use.
struct PixelWords {
  std::uint16_t half_mask = 0;     // (c & half_mask) >> 1 halves a colour
  std::uint16_t quarter_mask = 0;  // (c & quarter_mask) >> 2 quarters it
  std::uint16_t white = 0;
  std::uint16_t quarter_white = 0;
  std::uint16_t half_white = 0;
  std::uint16_t three_quarter_white = 0;
  std::uint16_t red_mask = 0;
  std::uint16_t green_mask = 0;
  std::uint16_t blue_mask = 0;
  std::int32_t red_shift = 0;
  std::int32_t green_bits = 0;
  std::uint8_t green_max = 0;
  blit::Masks masks() const { return blit::MakeMasks(half_mask, quarter_mask); }
  blit::WaterColors water_colors() const {
    return blit::MakeWaterColors(quarter_white, half_white, three_quarter_white);
  }
};
// RGB555: 0x7BDE, 0x739C, 0x7FFF, 0x1CE7, 0x3DEF, 0x5AD6, 0x7C00, 0x03E0,
// 0x001F, 10, 5, 31. RGB565: 0xF7DE, 0xE79C, 0xFFFF, 0x39E7, 0x7BEF, 0xB5D6,
// 0xF800, 0x07E0, 0x001F, 11, 6, 63.
PixelWords PixelWordsFor(bool is555);

// 8-bit channels to RGB555 ((r >> 3) << 10 | (g >> 3) << 5 | b >> 3) or RGB565
// ((r >> 3) << 11 | (g >> 2) << 5 | b >> 3); channels above 255 are cut to 8 bits.
std::uint16_t PackColor(bool is555, unsigned r, unsigned g, unsigned b);

struct ClipView {
  std::int32_t x = 0, y = 0, width = 0, height = 0;  // the viewport
  bool draw_to_surface = false;
  std::int32_t zoom_level = 1;
  bool record = false;
};

struct ClipResult {
  bool visible = false;
  bool recorded = false;    // `rect` holds the clipped destination to record
  screen::Rect rect;
};

// Clips a blit of the source rectangle src_left..src_right-1 x
// src_top..src_bottom-1 placed at (x, y) against the viewport (into the scene
// its size is halved at zoom level 0 and doubled at level 2), moving the source
// edges and x, y. Invisible when nothing of it lies inside.
ClipResult ClipRect(const ClipView& view, std::int32_t& x, std::int32_t& y, std::int32_t& src_left,
                    std::int32_t& src_top, std::int32_t& src_right, std::int32_t& src_bottom);

struct VisibleView {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  std::int32_t zoom_level = 1;
  bool draw_to_surface = false;
  bool overlay_pass = false;
};
// Whether a frame of width x height with its hotspot at (x, y) may show.
bool IsRectVisible(const VisibleView& view, std::int32_t x, std::int32_t y, std::int32_t hot_x, std::int32_t hot_y,
                   std::uint32_t width, std::uint32_t height, std::int32_t unused = 0);
// The columns alone of that test: IsRectVisible is false whenever this is,
// whatever y, so a caller may skip working out y.
bool IsColumnSpanVisible(const VisibleView& view, std::int32_t x, std::int32_t hot_x, std::uint32_t width);

// False unless the rectangles touch or overlap; `out` is their intersection.
bool IntersectRects(const screen::Rect& a, const screen::Rect& b, screen::Rect& out);
// 2.0, 1.0, 0.5 for levels 0, 1, 2; false (out unchanged) for other levels.
bool ZoomScale(std::int32_t level, float& out);

struct Span {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
};
// A rectangle (left, top, right, bottom) limited to a screen of width x height;
// the span may be empty (width or height 0 or less).
Span ClipFill(const screen::Rect& rect, std::int32_t width, std::int32_t height);

// Colour half of the scene words of the span (depth kept); span inside the scene.
void FillScene(std::uint32_t* scene, std::int32_t stride, const Span& span, std::uint16_t colour);
// 16-bit pixels of the span; span inside the surface.
void FillBackBuffer(std::uint16_t* pixels, std::int32_t stride, const Span& span, std::uint16_t colour);
void ClearRows(std::uint16_t* pixels, std::size_t count, std::uint16_t colour);
// Row by row, every source pixel that differs from `key`; strides in pixels.
void CopyKeyed(const std::uint16_t* src, std::int32_t src_stride, std::uint16_t* dst, std::int32_t dst_stride,
               std::int32_t width, std::int32_t rows, std::uint16_t key);

// The level to apply this frame (0 to 4), or -1 when the fade is not active.
// From level 0: 0, 1, 2, 3 three frames each, 4 for 24 frames, 3, 2, 1 three
// frames each, a last 0, then inactive.
std::int32_t StepFade(ui::RendererFade& fade);
// Blends count pixels with white: 1 three quarters image, 2 half, 3 a quarter,
// 4 white; 0 and other levels leave them.
void ApplyFade(std::uint16_t* pixels, std::int32_t width, std::int32_t height, std::uint32_t level, blit::Masks masks,
               blit::WaterColors colors);

}  // namespace vux::renderer_ops
