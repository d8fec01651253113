#pragma once
// The renderer's entry points to the blit kernels: each names its target with
// its real size, clips the draw to it on all four sides (blit::ClipRle and
// friends), adds the pixel-format words, keyline colour and light buffer of
// the renderer, and counts its call where a counter is named. Frames must have
// passed blit::ValidateFrame (shape-only for Shadow and RleCopy32).
//
// For the half-resolution forms ("ZoomOut", "HalfRes") the placement is in
// full-scale coordinates and the target is the real, smaller buffer.
#include <cstddef>
#include <cstdint>

#include "render/blit.h"
#include "render/screen_rect.h"

namespace vux::ui {
struct Renderer;
}

namespace vux::ui::pixel_primitives {

template <class T>
struct Target {
  T* pixels = nullptr;
  std::int32_t pitch = 0;  // elements a row
  std::int32_t width = 0;
  std::int32_t height = 0;
};
using Target16 = Target<std::uint16_t>;
using Target32 = Target<std::uint32_t>;
using Target8 = Target<std::uint8_t>;

// Where a frame lands: its top-left clip corner at (x, y), the frame size and
// the clip rectangle in frame coordinates.
struct Placement {
  std::int32_t x = 0, y = 0;
  std::int32_t width = 0, height = 0;
  std::int32_t clip_left = 0, clip_top = 0, clip_right = 0, clip_bottom = 0;
};

// The renderer's scene, and its active surface (null pixels when none).
Target32 SceneTarget(Renderer& r);
Target16 SurfaceTarget(Renderer& r);
Target8 LightTarget(Renderer& r);

// The scene rectangle the last full-resolution depth draw wrote, as a
// word offset into its target and a size; taking it clears it. An object
// pass keeps these to ask for an object's scene lines ahead of its next draw.
struct DepthDrawSpan {
  std::size_t first = 0;
  std::int32_t pitch = 0, width = 0, rows = 0;
};
DepthDrawSpan TakeLastDepthDraw();

blit::Masks ContextBlendMasks(const Renderer& r);
blit::WaterColors ContextWaterColors(const Renderer& r);
std::uint16_t GetMaskHalf(const Renderer& r);     // "ui.blit-calls-get-mask-half"
std::uint16_t GetMaskQuarter(const Renderer& r);  // "ui.blit-calls-get-mask-quarter"

void Ui16(Target16 dst, const std::uint8_t* frame, const std::uint16_t* palette, const Placement& p);
void Ui32(Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette, const Placement& p);
// The same from the frame decoded (blit::DecodeFrame), same output.
void Ui16(Target16 dst, const blit::DecodedFrame& frame, const std::uint16_t* palette, const Placement& p);
void Ui32(Target32 dst, const blit::DecodedFrame& frame, const std::uint16_t* palette, const Placement& p);
void Translucent16(const Renderer& r, Target16 dst, const std::uint8_t* frame, const std::uint16_t* palette,
                   const Placement& p);
void Translucent32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette,
                   const Placement& p);
// Into the active surface (position moved by its origin) when the renderer
// draws to a surface, else into the scene. "ui.blit-calls-translucent-select"
void TranslucentSelect(Renderer& r, const std::uint8_t* frame, const std::uint16_t* palette, const Placement& p);
void Type2(Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette,
           const Placement& p);  // "ui.blit-calls-type2"

// blit::Depth with the renderer's masks, keyline = white and, for kind 3, the
// renderer's light buffer (pitch = screen width), which must cover the target
// (a lit draw into a larger target draws nothing).
void DepthFromContext(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette,
                      const Placement& p, std::uint32_t depth, std::int32_t base_row, blit::DepthKind kind,
                      bool half_res);
// Kind 3 when lit, else 1 when keyline and zoom level is not 2, else 0; half
// resolution at zoom level 2. "ui.blit-calls-actor-select"
void ActorSelect(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette,
                 const Placement& p, std::uint32_t depth, std::int32_t base_row, bool lit, bool keyline);
// Kind 3, half resolution at zoom level 2. "ui.blit-calls-depth-lit-select"
void DepthLitSelect(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette,
                    const Placement& p, std::uint32_t depth, std::int32_t base_row);
void Depth32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette,
             const Placement& p, std::uint32_t depth, std::int32_t base_row);
void DepthKeyline32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette,
                    const Placement& p, std::uint32_t depth, std::int32_t base_row);
void DepthZoomOut32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette,
                    const Placement& p, std::uint32_t depth, std::int32_t base_row);
void DepthType12Unscaled32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette,
                           const Placement& p, std::uint32_t depth);
void DepthType12ZoomOut32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette,
                          const Placement& p, std::uint32_t depth);
void DepthLit32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette,
                const Placement& p, std::uint32_t depth, std::int32_t base_row);
void DepthLitZoomOut32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette,
                       const Placement& p, std::uint32_t depth, std::int32_t base_row);

// blit::Ramp with the renderer's masks; ghost and half resolution as named.
void DepthRamp32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint8_t* ramp,
                 const std::uint16_t* palette, const Placement& p, std::uint32_t depth, float scale);
void DepthRampGhost32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint8_t* ramp,
                      const std::uint16_t* palette, const Placement& p, std::uint32_t depth, float scale);
void DepthRampZoomOut32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint8_t* ramp,
                        const std::uint16_t* palette, const Placement& p, std::uint32_t depth, float scale);
void DepthRampGhostZoomOut32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint8_t* ramp,
                             const std::uint16_t* palette, const Placement& p, std::uint32_t depth, float scale);

void Shadow32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const Placement& p, std::uint32_t depth);
void ShadowZoomOut32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const Placement& p,
                     std::uint32_t depth);

// A width x height rectangle of a water block (src_width x src_height words,
// the mask beside it or null) from (src_x, src_y) to (dst_x, dst_y).
void WaterFullRes(const Renderer& r, Target32 dst, const std::uint32_t* src, const std::uint8_t* mask,
                  std::int32_t src_width, std::int32_t src_height, std::int32_t src_x, std::int32_t src_y,
                  std::int32_t dst_x, std::int32_t dst_y, std::int32_t width, std::int32_t height);
void WaterHalfRes(const Renderer& r, Target32 dst, const std::uint32_t* src, const std::uint8_t* mask,
                  std::int32_t src_width, std::int32_t src_height, std::int32_t src_x, std::int32_t src_y,
                  std::int32_t dst_x, std::int32_t dst_y, std::int32_t width, std::int32_t height);

void RleToBytes8(Target8 dst, const std::uint8_t* frame, const Placement& p);  // "ui.blit-calls-rle-to-bytes8"
void RleToBytes8ZoomOut(Target8 dst, const std::uint8_t* frame,
                        const Placement& p);  // "ui.blit-calls-rle-to-bytes8ZoomOut"
// `src` is a plain byte image of p.width x p.height. "ui.blit-calls-max-bytes8"
void MaxBytes8(Target8 dst, const std::uint8_t* src, const Placement& p);
// blit::RleClear of a shape-only frame with the clip given as a rectangle.
// "ui.blit-calls-rle-copy32"
void RleCopy32(Target8 dst, const std::uint8_t* frame, std::int32_t x, std::int32_t y, std::int32_t width,
               std::int32_t height, const screen::Rect& clip);

// 8-bit bitmaps of src_width x src_height (pitch src_width): the rectangle
// (src_x, src_y, width, height) to (dst_x, dst_y).
struct BitmapSource {
  const std::uint8_t* pixels = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
};
void Bitmap8Opaque32(Target32 dst, BitmapSource src, const std::uint16_t* palette, std::int32_t src_x,
                     std::int32_t src_y, std::int32_t dst_x, std::int32_t dst_y, std::int32_t width,
                     std::int32_t height);
void Bitmap8Keyed32(Target32 dst, BitmapSource src, const std::uint16_t* palette, std::int32_t src_x,
                    std::int32_t src_y, std::int32_t dst_x, std::int32_t dst_y, std::int32_t width,
                    std::int32_t height);
void Bitmap8KeyedMasked32(Target32 dst, BitmapSource src, const std::uint16_t* palette, std::int32_t src_x,
                          std::int32_t src_y, std::int32_t dst_x, std::int32_t dst_y, std::int32_t width,
                          std::int32_t height, std::uint16_t mask);
// Rows start at the destination's row 0.
void Bitmap8Keyed16(Target16 dst, BitmapSource src, const std::uint16_t* palette, std::int32_t src_x,
                    std::int32_t src_y, std::int32_t dst_x, std::int32_t width, std::int32_t height);

}  // namespace vux::ui::pixel_primitives
