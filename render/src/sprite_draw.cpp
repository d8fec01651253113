// Sprite drawing: kernel choice, screen and world placement, toning.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "render/palette_toning.h"
#include "render/pixel_primitives.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"
#include "render/sprite_instance.h"

namespace vux::sprite_draw {

Blitter Choose(const Inputs& in) {
  switch (in.kind) {
    case 1:
      return in.draw_to_surface ? Blitter::kUi16 : Blitter::kUi32;
    case 2:
      return Blitter::kType2;
    case 3:
      return Blitter::kActorSelect;
    case 4:
      return Blitter::kShadow32;
    case 5:
      // In kind 5 the first two animations and any named "lightmap" are drawn as colour images.
      // The rest are shadow shapes with a kernel per zoom level: animation 2 at level 2 gives
      // kShadowZoomOut32.
      if (in.anim < 2 || IsLightmapName(in.anim_name)) return Blitter::kUi32;
      if (in.zoom_level == 0 || in.zoom_level == 1) return Blitter::kShadow32;
      return in.zoom_level == 2 ? Blitter::kShadowZoomOut32 : Blitter::kNone;
    case 6:
      return Blitter::kTranslucentSelect;
    case 12:
      return in.zoom_level == 2 ? Blitter::kDepthType12ZoomOut32 : Blitter::kDepthType12Unscaled32;
    default:
      return Blitter::kNone;
  }
}

// kActorSelect needs the zoom level as well, because Choose gives that kernel for kind 3 at any
// level, while it picks the two ZoomOut kernels only at level 2.
bool HalvesDestination(Blitter blitter, std::int32_t zoom_level) {
  return blitter == Blitter::kShadowZoomOut32 || blitter == Blitter::kDepthType12ZoomOut32 ||
         (blitter == Blitter::kActorSelect && zoom_level == 2);
}

bool IsLightmapName(const char* name) { return name != nullptr && ascii::EqualsNoCase(name, "lightmap"); }

}  // namespace vux::sprite_draw

namespace vux::ui {
namespace {

namespace pp = pixel_primitives;
using sprite_draw::Blitter;

test::CallCounter g_draw_family{"ui.sprite-instance-draw"};
test::CallCounter g_draw{"ui.sprite-instance"};
test::CallCounter g_offset_x{"ui.sprite-instance-get-draw-offset-x"};


// Colours a kernel may index: 256 for the plain kernels, 64 for the
// blending ones (index & 63) and none for shapes.
std::size_t PaletteNeed(Blitter blitter) {
  switch (blitter) {
    case Blitter::kUi32:
    case Blitter::kUi16:
    case Blitter::kType2:
      return 256;
    case Blitter::kShadow32:
    case Blitter::kShadowZoomOut32:
      return 0;
    default:
      return 64;
  }
}

// Null means either a shape kernel or no usable palette; Draw tells them apart with PaletteNeed
// and skips the second case. A toned palette is taken without a length check, so whoever sets it
// must supply enough entries.
const std::uint16_t* PaletteFor(const SpriteInstance& instance, Blitter blitter) {
  if (PaletteNeed(blitter) == 0) return nullptr;
  if (instance.toned_palette != nullptr) return instance.toned_palette;
  const Sprite& sprite = *instance.sprite;
  if (instance.palette < 0 || static_cast<std::size_t>(instance.palette) >= sprite.palettes.size()) return nullptr;
  const auto& palette = sprite.palettes[static_cast<std::size_t>(instance.palette)];
  return palette.size() >= PaletteNeed(blitter) ? palette.data() : nullptr;
}

// `decoded`: the frame decoded for the opaque kernels, where the animation has it.
void CallKernel(Renderer& r, const SpriteInstance& instance, Blitter blitter, const std::uint8_t* frame,
                const blit::DecodedFrame* decoded, const std::uint16_t* palette, const pp::Placement& p,
                std::uint32_t depth) {
  const SpriteAnim& anim = instance.CurrentAnim();
  switch (blitter) {
    case Blitter::kUi32:
      if (decoded != nullptr)
        pp::Ui32(pp::SceneTarget(r), *decoded, palette, p);
      else
        pp::Ui32(pp::SceneTarget(r), frame, palette, p);
      break;
    case Blitter::kUi16: {
      std::int32_t origin[2] = {0, 0};
      // A null buffer returns without the unlock; past this test, the UnlockSurface below must be
      // reached.
      if (renderer::GetBackBufferBits(r) == nullptr) return;
      renderer::GetSurfaceOrigin(r, origin);
      // Screen positions become positions within the surface: x 120 with an origin of 100 is drawn
      // at 20.
      pp::Placement moved = p;
      moved.x -= origin[0];
      moved.y -= origin[1];
      if (decoded != nullptr)
        pp::Ui16(pp::SurfaceTarget(r), *decoded, palette, moved);
      else
        pp::Ui16(pp::SurfaceTarget(r), frame, palette, moved);
      renderer::UnlockSurface(r);
      break;
    }
    case Blitter::kType2:
      pp::Type2(pp::SceneTarget(r), frame, palette, p);
      break;
    case Blitter::kActorSelect:
      pp::ActorSelect(r, pp::SceneTarget(r), frame, palette, p, depth, anim.hotspot_y, instance.lit != 0,
                      instance.keyline != 0);
      break;
    case Blitter::kShadow32:
      pp::Shadow32(r, pp::SceneTarget(r), frame, p, depth);
      break;
    case Blitter::kShadowZoomOut32:
      pp::ShadowZoomOut32(r, pp::SceneTarget(r), frame, p, depth);
      break;
    case Blitter::kTranslucentSelect:
      pp::TranslucentSelect(r, frame, palette, p);
      break;
    case Blitter::kDepthType12Unscaled32:
      pp::DepthType12Unscaled32(r, pp::SceneTarget(r), frame, palette, p, depth + 258);
      break;
    case Blitter::kDepthType12ZoomOut32:
      pp::DepthType12ZoomOut32(r, pp::SceneTarget(r), frame, palette, p, depth + 258);
      break;
    case Blitter::kNone:
      break;
  }
}

// What remains of a frame after clipping: x and y are on the screen, the edges within the frame.
// The callers use the other fields only if visible is true.
struct Clip {
  bool visible = false;
  std::int32_t x = 0, y = 0, left = 0, top = 0, right = 0, bottom = 0;
};

Clip ClipFrame(Renderer& r, const SpriteAnim& anim, std::int32_t x, std::int32_t y) {
  Clip c{false, x, y, 0, 0, anim.width, anim.height};
  c.visible = renderer::ClipRect(r, &c.x, &c.y, &c.left, &c.top, &c.right, &c.bottom);
  return c;
}

// Where a world draw puts the frame's top-left corner.
void WorldPlace(const SpriteInstance& instance, const WorldProjection& view, const float* position,
                std::int32_t& x, std::int32_t& y) {
  view.WorldToScreen(position, x, y);
  x += instance.GetDrawOffsetX();
  y += instance.CurrentAnim().hotspot_y;
}

// Only kind 3 is shifted in depth; other kinds, or an instance without a sprite, get 0.
std::int32_t ActorOffset(const SpriteInstance& instance, const WorldProjection& view, const float* position) {
  return instance.sprite != nullptr && instance.sprite->kind == 3 ? view.ActorTileOffset(position) : 0;
}

}  // namespace

// Draws one part of the current frame; the caller has done the clipping, and the source edges are
// in frame pixels. Observers are told before the checks, so they also hear of draws that show
// nothing.
void SpriteInstance::Draw(Renderer& r, std::int32_t x, std::int32_t y, std::int32_t src_left, std::int32_t src_top,
                          std::int32_t src_right, std::int32_t src_bottom, std::uint32_t depth) {
  g_draw.Count();
  NotifySpriteDraw(this, x, y, src_left, src_top, src_right, src_bottom, depth);
  if (sprite != nullptr && !sprite->anims.empty()) {
    SpriteAnim& current = CurrentAnim();
    const std::uint8_t* data = current.GetFrame(frame, dir);
    const sprite_draw::Inputs inputs{sprite->kind, anim, current.name.c_str(), r.draw_to_surface != 0,
                                     r.zoom_level};
    const Blitter blitter = sprite_draw::Choose(inputs);
    const std::uint16_t* colours = PaletteFor(*this, blitter);
    // A kernel reads the frame in its own layout: colour kernels need index
    // bytes, shape kernels have none. A frame of the other layout (a "shadow"
    // plane where the kind draws colour, or the reverse) would be read past
    // its end, so it draws nothing.
    const bool layout_fits = current.shape_only == (PaletteNeed(blitter) == 0);
    if (data != nullptr && layout_fits && (colours != nullptr || PaletteNeed(blitter) == 0)) {
      const pp::Placement p{x, y, current.width, current.height, src_left, src_top, src_right, src_bottom};
      const bool opaque = blitter == Blitter::kUi32 || blitter == Blitter::kUi16;
      // Only the opaque kernels have a form for decoded frames; with null they read the raw bytes.
      const blit::DecodedFrame* decoded = opaque ? current.GetDecodedFrame(frame, dir) : nullptr;
      CallKernel(r, *this, blitter, data, decoded, colours, p, depth);
    }
  }
  // A toned palette serves one draw; left in place, it would colour the next, untoned one.
  toned_palette = nullptr;
}

// Off screen the animation is not updated, unlike in DrawInWorld. The clip uses the animation as
// it stands before the update.
void SpriteInstance::DrawClipped(Renderer& r, std::int32_t x, std::int32_t y, std::uint32_t depth, float now) {
  g_draw_family.Count();
  NotifySpriteDrawClipped(this, x, y, depth, now);
  // Lives until the function returns, so it also spans the nested Draw, which sends a notice of
  // its own.
  const SpriteDrawClippedScope scope;
  const Clip c = ClipFrame(r, CurrentAnim(), x, y);
  if (!c.visible) return;
  UpdateAnimNoSound(now);
  Draw(r, c.x, c.y, c.left, c.top, c.right, c.bottom, depth);
}

void SpriteInstance::DrawClippedToned(Renderer& r, std::int32_t x, std::int32_t y, std::uint32_t depth, float now,
                                      float tone, float brightness) {
  g_draw_family.Count();
  const Clip c = ClipFrame(r, CurrentAnim(), x, y);
  if (!c.visible) return;
  UpdateAnimNoSound(now);
  const std::uint16_t* toned =
      BuildTonedPaletteWithExtra(CurrentPaletteModifiers(), *this, tone, brightness, 0, r.words);
  if (toned != nullptr) toned_palette = toned;
  Draw(r, c.x, c.y, c.left, c.top, c.right, c.bottom, depth);
}

// Position, clip and depth are worked out before UpdateAnim, from the animation as it stood. The
// update runs even when the frame is off screen, so only the drawing is skipped there.
void SpriteInstance::DrawInWorld(Renderer& r, const WorldProjection& view, const float* position, float now) {
  g_draw_family.Count();
  std::int32_t x = 0;
  std::int32_t y = 0;
  WorldPlace(*this, view, position, x, y);
  const Clip c = ClipFrame(r, CurrentAnim(), x, y);
  std::uint32_t depth = 0;
  // The view's depth is cut to 16 bits before the sum, so the result can pass 0xFFFF: 0xFFFC plus
  // 8 gives 0x10004.
  if (c.visible)
    depth = static_cast<std::uint32_t>(ActorOffset(*this, view, position)) +
            (view.GetDepth(position) & 0xFFFFu) + 8u;
  UpdateAnim(now, position);
  // Draw clears toned_palette itself; when it is skipped, that has to happen here.
  if (c.visible)
    Draw(r, c.x, c.y, c.left, c.top, c.right, c.bottom, depth);
  else
    toned_palette = nullptr;
}

void SpriteInstance::DrawInWorldToned(Renderer& r, const WorldProjection& view, const float* position, float now,
                                      float tone, float brightness) {
  // Tone 1 with brightness 0 or less counts as no toning, so no palette is built. DrawInWorld uses
  // up the toned palette, so it has to be set before each call.
  if (brightness > 0.0f || tone != 1.0f)
    toned_palette = BuildTonedPalette(CurrentPaletteModifiers(), *this, tone, brightness, r.words);
  DrawInWorld(r, view, position, now);
}

void SpriteInstance::DrawInWorldTonedWithExtra(Renderer& r, const WorldProjection& view, const float* position,
                                               float now, float tone, float brightness, unsigned extra) {
  // The extra value alone does not start toning: with tone 1 and brightness 0 it has no effect.
  if (brightness > 0.0f || tone != 1.0f)
    toned_palette = BuildTonedPaletteWithExtra(CurrentPaletteModifiers(), *this, tone, brightness, extra, r.words);
  DrawInWorld(r, view, position, now);
}

// Kinds 4 and 5 are placed mirrored in directions 1 and 3: a frame 50 wide with hotspot_x -20
// spans -20 to 30, so its mirror image starts at 20 - 50 = -30.
std::int32_t SpriteInstance::GetDrawOffsetX() const {
  g_offset_x.Count();
  const SpriteAnim& current = CurrentAnim();
  const std::int32_t kind = sprite != nullptr ? sprite->kind : 0;
  if (kind != 4 && kind != 5) return current.hotspot_x;
  if (dir == 0 || dir == 2) return current.hotspot_x;
  if (dir != 1 && dir != 3) return 0;
  const char letter = current.name.empty() ? '\0' : current.name[0];
  // These animations shift by as much as the first one does when mirrored, which keeps their place
  // relative to it. If the first is 50 wide at -20, the shift is -10, and a hotspot_x of 5 becomes
  // -5. The sprite is not null here, since a null one counts as kind 0 above.
  if ((letter == 'l' || letter == 's') && !sprite->anims.empty()) {
    const SpriteAnim& first = sprite->anims[0];
    return current.hotspot_x - first.width - 2 * first.hotspot_x;
  }
  return -current.hotspot_x - current.width;
}

// Unlike WorldPlace, this adds the view's origin to the position. The right and bottom edges lie
// one past the last pixel.
screen::Rect SpriteInstance::GetScreenAnchorRect(const WorldProjection& view, const float* position) const {
  std::int32_t sx = 0;
  std::int32_t sy = 0;
  std::int32_t ox = 0;
  std::int32_t oy = 0;
  view.WorldToScreen(position, sx, sy);
  view.Origin(ox, oy);
  const SpriteAnim& current = CurrentAnim();
  screen::Rect rect;
  rect.left = sx + ox + GetDrawOffsetX();
  rect.top = sy + oy + current.hotspot_y;
  rect.right = rect.left + current.width;
  rect.bottom = rect.top + current.height;
  return rect;
}

// Gives the position DrawInWorld would use, without drawing. The depth is cut to 16 bits after the
// sum, so 0xFFFC plus 8 gives 4 here. The animation is updated last, as there.
void SpriteInstance::GetWorldDrawPos(const WorldProjection& view, const float* position, float now, std::int32_t* x,
                                     std::int32_t* y, std::int16_t* depth) {
  WorldPlace(*this, view, position, *x, *y);
  *depth = static_cast<std::int16_t>(
      static_cast<std::uint16_t>(view.GetDepth(position) + static_cast<std::uint32_t>(ActorOffset(*this, view, position)) + 8u));
  UpdateAnim(now, position);
}

// Gives the run of scene indexes a draw can reach, as start and length, clamped to the scene. In a
// scene 100 wide and high, x 10, y 5, width 20 and height 4 give start 510 and end 510 + 300 + 21
// = 831, so the length is 321.
Region TouchedRegion(const Renderer& r, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     bool halved) {
  const std::int64_t w = r.width;
  std::int64_t start = w * (halved ? y / 2 : y) + (halved ? x / 2 : x);
  // A halved draw counts two rows beyond height / 2 and keeps the full width, so the run errs on
  // the long side.
  std::int64_t end = start + w * ((halved ? height / 2 + 2 : height) - 1) + width + 1;
  start = std::max<std::int64_t>(start, 0);
  end = std::min<std::int64_t>(end, w * r.height);
  if (start >= end) return {};
  return {static_cast<std::int32_t>(start), static_cast<std::int32_t>(end - start)};
}

}  // namespace vux::ui
