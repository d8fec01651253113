/*
 * Draws sprite frames, ramps, shadows, water and paletted bitmaps into pixel targets by cutting
 * the requested rectangle to the target and handing what is left to a blit kernel. Most public
 * functions only fix flags, such as half size, ghost or depth kind, and go through a few private
 * helpers that do the clipping. Blend masks and water colours are read from the renderer's words
 * at the time of the draw, while the select functions also read its zoom level or draw mode to
 * choose a kernel or target. A target without pixels, or a rectangle that clips to nothing, ends
 * the call with nothing drawn. Full-size depth draws also record their visible span, which
 * TakeLastDepthDraw hands out once.
 */
#include "render/pixel_primitives.h"

#include <cstdint>

#include "base/call_counter.h"
#include "render/renderer.h"

namespace vux::ui::pixel_primitives {
namespace {

// Written by DepthFromContext and emptied by TakeLastDepthDraw. It keeps the latest full-size
// depth draw that showed something; half-size draws and draws clipped away leave the older span in
// place.
DepthDrawSpan g_last_depth_draw;

// Counted in the public entry points before any clipping, so a call that draws nothing still
// counts. The private helpers do not count, so a new wrapper over them needs its own counter if it
// is to be seen.
test::CallCounter g_translucent_select{"ui.blit-calls-translucent-select"};
test::CallCounter g_type2{"ui.blit-calls-type2"};
test::CallCounter g_actor_select{"ui.blit-calls-actor-select"};
test::CallCounter g_depth_lit_select{"ui.blit-calls-depth-lit-select"};
test::CallCounter g_rle_to_bytes{"ui.blit-calls-rle-to-bytes8"};
test::CallCounter g_rle_to_bytes_zoom_out{"ui.blit-calls-rle-to-bytes8ZoomOut"};
test::CallCounter g_max_bytes{"ui.blit-calls-max-bytes8"};
test::CallCounter g_rle_copy{"ui.blit-calls-rle-copy32"};
test::CallCounter g_mask_half{"ui.blit-calls-get-mask-half"};
test::CallCounter g_mask_quarter{"ui.blit-calls-get-mask-quarter"};


// The kernel rectangle clipped to the target; false when nothing shows.
template <class T>
bool Clip(const Target<T>& dst, const Placement& p, bool half_res, blit::RleRect& out) {
  // Stops here for the empty targets that SceneTarget, SurfaceTarget and LightTarget return when
  // their buffer cannot be used, so the draw functions need no check of their own.
  if (dst.pixels == nullptr) return false;
  out = {dst.pitch, p.x, p.y, p.width, p.height, p.clip_left, p.clip_top, p.clip_right, p.clip_bottom};
  // The half_res given here must be the one later given to the kernel, since the rectangle is cut
  // for that mode.
  return blit::ClipRle(out, dst.width, dst.height, half_res);
}

// The four DepthRamp functions below are the combinations of ghost and half_res; everything else
// they pass on unchanged.
void Ramp(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint8_t* ramp,
          const std::uint16_t* palette, const Placement& p, std::uint32_t depth, float scale, bool ghost,
          bool half_res) {
  blit::RleRect rect;
  if (Clip(dst, p, half_res, rect))
    blit::Ramp(dst.pixels, frame, ramp, palette, rect, depth, scale, ContextBlendMasks(r), ghost, half_res);
}

// No palette goes in: the kernel has only the frame, the depth, the blend masks and the pixels
// already in the target to work from.
void Shadow(const Renderer& r, Target32 dst, const std::uint8_t* frame, const Placement& p, std::uint32_t depth,
            bool half_res) {
  blit::RleRect rect;
  if (Clip(dst, p, half_res, rect)) blit::Shadow(dst.pixels, frame, rect, depth, ContextBlendMasks(r), half_res);
}

void Water(const Renderer& r, Target32 dst, const std::uint32_t* src, const std::uint8_t* mask,
           std::int32_t src_width, std::int32_t src_height, std::int32_t src_x, std::int32_t src_y, std::int32_t dst_x,
           std::int32_t dst_y, std::int32_t width, std::int32_t height, bool half_res) {
  // Water does not use Clip because it has a source rectangle as well, which must stay within
  // src_width by src_height while the other stays within the target. Only the target and the
  // source are tested for null; the mask goes to the kernel as given.
  if (dst.pixels == nullptr || src == nullptr) return;
  // No separate source pitch is taken, so the rows of the source must lie exactly src_width pixels
  // apart.
  blit::WaterRect rect{src_width, src_x, src_y, width, height, dst.pitch, dst_x, dst_y};
  if (blit::ClipWater(rect, src_width, src_height, dst.width, dst.height, half_res))
    blit::Water(dst.pixels, src, mask, rect, ContextBlendMasks(r), ContextWaterColors(r), half_res);
}

void RleToBytes(Target8 dst, const std::uint8_t* frame, const Placement& p, bool half_res) {
  blit::RleRect rect;
  if (Clip(dst, p, half_res, rect)) blit::RleToBytes(dst.pixels, frame, rect, half_res);
}

// Serves the three 32-bit bitmap functions, which differ only in keyed and mask. As with water,
// the rectangle is cut against both the source and the target, and the source rows must be
// src.width apart.
void Bitmap32(Target32 dst, BitmapSource src, const std::uint16_t* palette, std::int32_t src_x, std::int32_t src_y,
              std::int32_t dst_x, std::int32_t dst_y, std::int32_t width, std::int32_t height, bool keyed,
              std::uint16_t mask) {
  if (dst.pixels == nullptr || src.pixels == nullptr) return;
  blit::BitmapRect rect{src.width, dst.pitch, src_x, src_y, dst_x, dst_y, width, height};
  if (blit::ClipBitmap(rect, src.width, src.height, dst.width, dst.height))
    blit::Bitmap(dst.pixels, src.pixels, palette, rect, keyed, mask);
}

}  // namespace

// Reading empties the record, so a second call without a draw between them returns an empty span.
// To learn the span of one particular draw, take once before it to drop an older span, then once
// after it.
DepthDrawSpan TakeLastDepthDraw() {
  const DepthDrawSpan span = g_last_depth_draw;
  g_last_depth_draw = {};
  return span;
}

Target32 SceneTarget(Renderer& r) {
  // The buffer must hold exactly one entry per pixel: at 800 by 600 that is 480000, and any other
  // size gives an empty target rather than rows read at the wrong offset. The test for empty
  // covers a renderer of 0 by 0, where the sizes would agree.
  if (r.scene.size() != static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) || r.scene.empty())
    return {};
  // The width is given twice, as pitch and as width, because the rows are packed without padding.
  return {r.scene.data(), r.width, r.width, r.height};
}

// Not a plain getter: asking for the target already changes the surface, so call it only when
// about to draw.
Target16 SurfaceTarget(Renderer& r) {
  RendererSurface* s = renderer::ActiveSurface(r);
  if (s == nullptr) return {};
  // Reset before the caller draws, because the pixels can change from here on. It happens even if
  // the draw is then clipped away.
  s->cleared = 0;
  return {s->pixels.data(), s->width, s->width, s->height};
}

// Follows the same size rule as SceneTarget, with one byte per pixel.
Target8 LightTarget(Renderer& r) {
  if (r.light.size() != static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) || r.light.empty())
    return {};
  return {r.light.data(), r.width, r.width, r.height};
}

// Taken from the renderer's words on each call and not kept here, so a change to the words takes
// effect with the next draw.
blit::Masks ContextBlendMasks(const Renderer& r) { return r.words.masks(); }
blit::WaterColors ContextWaterColors(const Renderer& r) { return r.words.water_colors(); }
// Counted on each read. The draws in this code get their masks through ContextBlendMasks and so do
// not add to this count.
std::uint16_t GetMaskHalf(const Renderer& r) {
  g_mask_half.Count();
  return r.words.half_mask;
}
std::uint16_t GetMaskQuarter(const Renderer& r) {
  g_mask_quarter.Count();
  return r.words.quarter_mask;
}

// The Ui functions blend nothing that needs the renderer's masks, so they take no renderer. The
// overloads for a decoded frame clip in the same way and differ only in the kernel that the
// frame's type selects.
void Ui16(Target16 dst, const std::uint8_t* frame, const std::uint16_t* palette, const Placement& p) {
  blit::RleRect rect;
  if (Clip(dst, p, false, rect)) blit::Ui(dst.pixels, frame, palette, rect);
}

void Ui32(Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette, const Placement& p) {
  blit::RleRect rect;
  if (Clip(dst, p, false, rect)) blit::Ui(dst.pixels, frame, palette, rect);
}

void Ui16(Target16 dst, const blit::DecodedFrame& frame, const std::uint16_t* palette, const Placement& p) {
  blit::RleRect rect;
  if (Clip(dst, p, false, rect)) blit::Ui(dst.pixels, frame, palette, rect);
}

void Ui32(Target32 dst, const blit::DecodedFrame& frame, const std::uint16_t* palette, const Placement& p) {
  blit::RleRect rect;
  if (Clip(dst, p, false, rect)) blit::Ui(dst.pixels, frame, palette, rect);
}

void Translucent16(const Renderer& r, Target16 dst, const std::uint8_t* frame, const std::uint16_t* palette,
                   const Placement& p) {
  blit::RleRect rect;
  if (Clip(dst, p, false, rect)) blit::Translucent(dst.pixels, frame, palette, rect, ContextBlendMasks(r));
}

void Translucent32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette,
                   const Placement& p) {
  blit::RleRect rect;
  if (Clip(dst, p, false, rect)) blit::Translucent(dst.pixels, frame, palette, rect, ContextBlendMasks(r));
}

// Draws to the scene when draw_to_surface is 0 and to the active surface otherwise; without an
// active surface it draws nothing.
void TranslucentSelect(Renderer& r, const std::uint8_t* frame, const std::uint16_t* palette, const Placement& p) {
  g_translucent_select.Count();
  if (r.draw_to_surface == 0) {
    Translucent32(r, SceneTarget(r), frame, palette, p);
    return;
  }
  const RendererSurface* s = renderer::ActiveSurface(r);
  if (s == nullptr) return;
  // The surface has its own origin, so the position is made relative to it: x 120 on a surface
  // with origin_x 100 becomes 20. The change is made on a copy, and the clip edges stay as they
  // came.
  Placement moved = p;
  moved.x -= s->origin_x;
  moved.y -= s->origin_y;
  Translucent16(r, SurfaceTarget(r), frame, palette, moved);
}

void Type2(Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette, const Placement& p) {
  g_type2.Count();
  blit::RleRect rect;
  // Whether the frame is drawn whole is decided before the target cut, so
  // that a frame partly off the target behaves as a clipped one.
  if (Clip(dst, p, false, rect)) blit::Type2(dst.pixels, frame, palette, rect);
}

// The common path of the depth functions: check the light buffer if the kind needs it, clip,
// record the span, draw. The order matters, as a draw refused by either check must not replace the
// recorded span.
void DepthFromContext(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette,
                      const Placement& p, std::uint32_t depth, std::int32_t base_row, blit::DepthKind kind,
                      bool half_res) {
  std::uint8_t* light = nullptr;
  if (kind == blit::DepthKind::kLit) {
    // A lit draw needs one light byte for each target pixel, so the buffer must match the
    // renderer's size and the target may not exceed it. If not, the frame is skipped altogether
    // and not drawn unlit: a target 1024 wide on a renderer 800 wide gets nothing. The other kinds
    // pass a null light pointer.
    const bool covers = r.light.size() == static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) &&
                        dst.width <= r.width && dst.height <= r.height && !r.light.empty();
    if (!covers) return;
    light = const_cast<std::uint8_t*>(r.light.data());
  }
  blit::RleRect rect;
  if (!Clip(dst, p, half_res, rect)) return;
  // The span starts at an index into the target's pixels and is measured after clipping. With a
  // pitch of 800, x 20 and y 10 the start is 10 * 800 + 20 = 8020, and clip edges 5 and 25 give a
  // width of 20.
  if (!half_res)
    g_last_depth_draw = {static_cast<std::size_t>(rect.y) * static_cast<std::size_t>(rect.pitch) +
                             static_cast<std::size_t>(rect.x),
                         rect.pitch, rect.clip_right - rect.clip_left, rect.clip_bottom - rect.clip_top};
  // The light rows are r.width apart, which can differ from the target's pitch, so that width is
  // passed separately.
  blit::Depth(dst.pixels, frame, palette, rect, depth, base_row, ContextBlendMasks(r), kind, half_res, r.words.white,
              light, r.width);
}

void ActorSelect(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette,
                 const Placement& p, std::uint32_t depth, std::int32_t base_row, bool lit, bool keyline) {
  g_actor_select.Count();
  const bool zoomed_out = r.zoom_level == 2;
  // Lit wins over keyline, and a keyline is drawn only at full size. At zoom level 2, keyline
  // alone therefore becomes a plain half-size draw, while lit stays lit.
  const blit::DepthKind kind = lit                      ? blit::DepthKind::kLit
                               : keyline && !zoomed_out ? blit::DepthKind::kKeyline
                                                        : blit::DepthKind::kPlain;
  DepthFromContext(r, dst, frame, palette, p, depth, base_row, kind, zoomed_out);
}

// Chooses by zoom level between what DepthLit32 and DepthLitZoomOut32 draw.
void DepthLitSelect(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette,
                    const Placement& p, std::uint32_t depth, std::int32_t base_row) {
  g_depth_lit_select.Count();
  DepthFromContext(r, dst, frame, palette, p, depth, base_row, blit::DepthKind::kLit, r.zoom_level == 2);
}

// From here on the size is fixed by the function called and r.zoom_level is not read, so the
// caller must pick the variant that suits its zoom.
void Depth32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette,
             const Placement& p, std::uint32_t depth, std::int32_t base_row) {
  DepthFromContext(r, dst, frame, palette, p, depth, base_row, blit::DepthKind::kPlain, false);
}
void DepthKeyline32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette,
                    const Placement& p, std::uint32_t depth, std::int32_t base_row) {
  DepthFromContext(r, dst, frame, palette, p, depth, base_row, blit::DepthKind::kKeyline, false);
}
void DepthZoomOut32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette,
                    const Placement& p, std::uint32_t depth, std::int32_t base_row) {
  DepthFromContext(r, dst, frame, palette, p, depth, base_row, blit::DepthKind::kPlain, true);
}
// Takes no base row; the type 12 variants pass 0 for it.
void DepthType12Unscaled32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette,
                           const Placement& p, std::uint32_t depth) {
  DepthFromContext(r, dst, frame, palette, p, depth, 0, blit::DepthKind::kType12, false);
}
void DepthType12ZoomOut32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette,
                          const Placement& p, std::uint32_t depth) {
  DepthFromContext(r, dst, frame, palette, p, depth, 0, blit::DepthKind::kType12, true);
}
void DepthLit32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette,
                const Placement& p, std::uint32_t depth, std::int32_t base_row) {
  DepthFromContext(r, dst, frame, palette, p, depth, base_row, blit::DepthKind::kLit, false);
}
void DepthLitZoomOut32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint16_t* palette,
                       const Placement& p, std::uint32_t depth, std::int32_t base_row) {
  DepthFromContext(r, dst, frame, palette, p, depth, base_row, blit::DepthKind::kLit, true);
}

void DepthRamp32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint8_t* ramp,
                 const std::uint16_t* palette, const Placement& p, std::uint32_t depth, float scale) {
  Ramp(r, dst, frame, ramp, palette, p, depth, scale, false, false);
}
void DepthRampGhost32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint8_t* ramp,
                      const std::uint16_t* palette, const Placement& p, std::uint32_t depth, float scale) {
  Ramp(r, dst, frame, ramp, palette, p, depth, scale, true, false);
}
void DepthRampZoomOut32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint8_t* ramp,
                        const std::uint16_t* palette, const Placement& p, std::uint32_t depth, float scale) {
  Ramp(r, dst, frame, ramp, palette, p, depth, scale, false, true);
}
void DepthRampGhostZoomOut32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const std::uint8_t* ramp,
                             const std::uint16_t* palette, const Placement& p, std::uint32_t depth, float scale) {
  Ramp(r, dst, frame, ramp, palette, p, depth, scale, true, true);
}

void Shadow32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const Placement& p, std::uint32_t depth) {
  Shadow(r, dst, frame, p, depth, false);
}
void ShadowZoomOut32(const Renderer& r, Target32 dst, const std::uint8_t* frame, const Placement& p,
                     std::uint32_t depth) {
  Shadow(r, dst, frame, p, depth, true);
}

void WaterFullRes(const Renderer& r, Target32 dst, const std::uint32_t* src, const std::uint8_t* mask,
                  std::int32_t src_width, std::int32_t src_height, std::int32_t src_x, std::int32_t src_y,
                  std::int32_t dst_x, std::int32_t dst_y, std::int32_t width, std::int32_t height) {
  Water(r, dst, src, mask, src_width, src_height, src_x, src_y, dst_x, dst_y, width, height, false);
}
void WaterHalfRes(const Renderer& r, Target32 dst, const std::uint32_t* src, const std::uint8_t* mask,
                  std::int32_t src_width, std::int32_t src_height, std::int32_t src_x, std::int32_t src_y,
                  std::int32_t dst_x, std::int32_t dst_y, std::int32_t width, std::int32_t height) {
  Water(r, dst, src, mask, src_width, src_height, src_x, src_y, dst_x, dst_y, width, height, true);
}

void RleToBytes8(Target8 dst, const std::uint8_t* frame, const Placement& p) {
  g_rle_to_bytes.Count();
  RleToBytes(dst, frame, p, false);
}
void RleToBytes8ZoomOut(Target8 dst, const std::uint8_t* frame, const Placement& p) {
  g_rle_to_bytes_zoom_out.Count();
  RleToBytes(dst, frame, p, true);
}

void MaxBytes8(Target8 dst, const std::uint8_t* src, const Placement& p) {
  g_max_bytes.Count();
  blit::RleRect rect;
  // Clip tests only the target, so the source is tested here, before the clipping.
  if (src != nullptr && Clip(dst, p, false, rect)) blit::MaxBytes(dst.pixels, src, rect);
}

// Despite the name no colours are passed: the frame goes to the RleClear kernel, which works on a
// byte target.
void RleCopy32(Target8 dst, const std::uint8_t* frame, std::int32_t x, std::int32_t y, std::int32_t width,
               std::int32_t height, const screen::Rect& clip) {
  g_rle_copy.Count();
  blit::RleRect rect;
  // The screen rectangle supplies the clip edges, in the order left, top, right, bottom that
  // Placement expects.
  const Placement p{x, y, width, height, clip.left, clip.top, clip.right, clip.bottom};
  if (Clip(dst, p, false, rect)) blit::RleClear(dst.pixels, frame, rect);
}

void Bitmap8Opaque32(Target32 dst, BitmapSource src, const std::uint16_t* palette, std::int32_t src_x,
                     std::int32_t src_y, std::int32_t dst_x, std::int32_t dst_y, std::int32_t width,
                     std::int32_t height) {
  // The mask 0xFFFF has all 16 bits set; only Bitmap8KeyedMasked32 lets the caller choose another.
  Bitmap32(dst, src, palette, src_x, src_y, dst_x, dst_y, width, height, false, 0xFFFF);
}
void Bitmap8Keyed32(Target32 dst, BitmapSource src, const std::uint16_t* palette, std::int32_t src_x,
                    std::int32_t src_y, std::int32_t dst_x, std::int32_t dst_y, std::int32_t width,
                    std::int32_t height) {
  Bitmap32(dst, src, palette, src_x, src_y, dst_x, dst_y, width, height, true, 0xFFFF);
}
void Bitmap8KeyedMasked32(Target32 dst, BitmapSource src, const std::uint16_t* palette, std::int32_t src_x,
                          std::int32_t src_y, std::int32_t dst_x, std::int32_t dst_y, std::int32_t width,
                          std::int32_t height, std::uint16_t mask) {
  Bitmap32(dst, src, palette, src_x, src_y, dst_x, dst_y, width, height, true, mask);
}
// There is no dst_y: the rectangle is placed at row 0 of the target, so a caller can move it only
// sideways.
void Bitmap8Keyed16(Target16 dst, BitmapSource src, const std::uint16_t* palette, std::int32_t src_x,
                    std::int32_t src_y, std::int32_t dst_x, std::int32_t width, std::int32_t height) {
  if (dst.pixels == nullptr || src.pixels == nullptr) return;
  blit::BitmapRect rect{src.width, dst.pitch, src_x, src_y, dst_x, 0, width, height};
  if (blit::ClipBitmap(rect, src.width, src.height, dst.width, dst.height))
    blit::Bitmap(dst.pixels, src.pixels, palette, rect);
}

}  // namespace vux::ui::pixel_primitives
