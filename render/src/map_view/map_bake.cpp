// Baking sprite frames into the map view's blocks (scenery, buildings, the
// rebuild's parts, path tiles) and the building previews drawn into the scene.
// Every block write is clipped to map pixels 0..4095 on all four sides.
#include <algorithm>
#include <vector>

#include "base/call_counter.h"
#include "game/context.h"
#include "map_view/map_view_internal.h"
#include "render/blit.h"
#include "render/map_view.h"
#include "render/pixel_primitives.h"
#include "render/renderer.h"
#include "render/sprite_bank.h"

namespace vux::ui {
namespace {

namespace pp = pixel_primitives;
using render_geometry::FloatToIntWrap;

test::CallCounter g_preview{"ui.sprite-instance-preview"};

constexpr std::int32_t kMaxFootprintSteps = 256;

// Time reads as 0 until a game clock is installed in the services.
float Now() {
  const MapViewServices& s = GetMapViewServices();
  return s.game_time != nullptr ? s.game_time() : 0.0f;
}

// A zero half_mask is taken as a renderer whose pixel words are not set up; the fixed words used
// instead let a bake run without a renderer.
blit::Masks MasksOf(const MapView& view) {
  if (view.renderer != nullptr && view.renderer->words.half_mask != 0) return view.renderer->words.masks();
  return renderer_ops::PixelWordsFor(true).masks();
}

// Palette 0 when it holds at least `need` colours.
const std::uint16_t* Palette0(const SpriteInstance& s, std::size_t need) {
  // Pixel codes index the palette without a bounds check, so the size is tested once here. Callers
  // ask for 256 where a whole byte is the index and 64 where only codes below 64 index it
  // directly.
  if (s.sprite == nullptr || s.sprite->palettes.empty() || s.sprite->palettes[0].size() < need) return nullptr;
  return s.sprite->palettes[0].data();
}

// Calls fn(row, column, index byte) for every opaque pixel of a validated
// run-length frame; rows below `first_row` are skipped without a call.
template <class Fn>
void ForEachOpaque(const std::uint8_t* frame, std::int32_t width, std::int32_t height, bool shape_only, Fn fn) {
  const std::uint8_t* p = frame;
  for (std::int32_t row = 0; row < height; ++row) {
    for (std::int32_t x = 0; x < width;) {
      // The count is a signed byte: positive means that many opaque pixels, negative that many
      // columns to skip, and zero moves nothing. The bytes 3, 7, 8, 9, -2 cover five columns.
      // There is no end check, so each row's counts must add up to width.
      const auto c = static_cast<std::int8_t>(*p++);
      if (c <= 0) {
        x += -c;
        continue;
      }
      for (std::int32_t k = 0; k < c; ++k) fn(row, x + k, shape_only ? std::uint8_t{0} : p[k]);
      // Shape-only frames hold counts without index bytes, so the pointer must not move past
      // pixels; the callback gets code 0 for them.
      if (!shape_only) p += c;
      x += c;
    }
  }
}

// Positions are 64-bit so that adding offsets to far-off points cannot overflow before they are
// clipped.
struct FramePos {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

// The map point a world point is drawn at: (map x, map y - height).
FramePos MapAnchor(const MapView& view, const float* pos) {
  const auto p = map_math::WorldToInt(pos);
  // Height is subtracted from y, so a point on higher ground lands further up the map picture.
  return {p.x, std::int64_t{p.y} - FloatToIntWrap(view.GetTerrainHeight(p.x, p.y))};
}

// The current animation's frame position in map pixels.
FramePos MapFramePos(const MapView& view, const SpriteInstance& s, const float* pos) {
  // The offsets come from the current animation, so a caller that wants animation 0 must switch to
  // it first, as BakeBuildingFrame does.
  const FramePos a = MapAnchor(view, pos);
  return {a.x + s.GetDrawOffsetX(), a.y + s.CurrentAnim().hotspot_y};
}

bool HasFrames(const SpriteInstance& s) { return s.sprite != nullptr && !s.sprite->anims.empty(); }

// The running depth of the scenery ramp before frame row r.
std::uint32_t RampDepth(std::uint32_t base, std::int32_t hy, std::int32_t r) {
  // Rows with hy + r < 0 step -8, the others +16.
  const std::int64_t up = std::clamp<std::int64_t>(-static_cast<std::int64_t>(hy), 0, r + 1);
  // With hy = -30, row 0 gives base + 232, row 29 gives base and row 39 gives base + 160: depth is
  // lowest at the anchor and rises both ways. The result wraps at 16 bits instead of being
  // clamped.
  const std::int64_t down = (r + 1) - up;
  return static_cast<std::uint32_t>(static_cast<std::int64_t>(base) - 8 * hy - 8 * up + 16 * down) & 0xFFFFu;
}

// Writes one baked pixel with the scenery rule: codes below 64 take the
// colour and the depth, blend codes blend and keep the stored depth.
void BakePixel(std::uint32_t* word, std::uint32_t depth, std::uint8_t code, const std::uint16_t* palette,
               blit::Masks masks) {
  // The upper half of a word is its depth and a larger depth wins. Equal depth passes too, so of
  // two sprites at the same depth the later bake shows.
  if (depth < (*word >> 16)) return;
  if (code < 64) {
    *word = depth << 16 | palette[code];
  } else {
    *word = (*word & 0xFFFF0000u) | blit::Blend(code, static_cast<std::uint16_t>(*word), palette, masks);
  }
}

struct Clip {
  std::int32_t left = 0, top = 0, right = map_math::kMapSize, bottom = map_math::kMapSize;
};
// Right and bottom are exclusive. A rectangle that misses the map leaves left >= right or top >=
// bottom, and then no pixel passes the callers' tests.
Clip MapClip(const MapView& view, const screen::Rect* rect) {
  Clip c{0, 0, view.map_width, view.map_height};
  if (rect != nullptr) {
    c.left = std::max(c.left, rect->left);
    c.top = std::max(c.top, rect->top);
    c.right = std::min(c.right, rect->right);
    c.bottom = std::min(c.bottom, rect->bottom);
  }
  return c;
}

// The frame is reset only on a real change, because a frame number of another animation means
// nothing in this one; a frame already chosen in animation 0 is kept.
void SwitchToAnim0(SpriteInstance& s) {
  if (s.anim != 0) {
    s.anim = 0;
    s.frame = 0;
  }
}

// Building bake: per-pixel depth from the depth frame of animation 1.
void BakeBuildingFrame(MapView& view, SpriteInstance& s, const float* pos, std::int32_t width, std::int32_t length,
                       const screen::Rect* rect) {
  // Animation 0 holds the colours and animation 1 the matching depth steps, so a sprite with fewer
  // than two animations cannot be baked this way.
  if (!HasFrames(s) || s.sprite->kind != 5 || s.sprite->anims.size() < 2) return;
  SwitchToAnim0(s);
  const float now = Now();
  SpriteAnim& colours = s.sprite->anims[0];
  SpriteAnim& depths = s.sprite->anims[1];
  colours.last_use = now;
  depths.last_use = now;
  // Both frames are addressed with the colour frame's width below, so their sizes must agree.
  // Shape-only frames carry no index bytes and would give neither colours nor depth steps.
  if (colours.width != depths.width || colours.height != depths.height || colours.shape_only || depths.shape_only)
    return;
  const std::uint16_t* palette = Palette0(s, 256);
  const std::uint8_t* frame = colours.GetFrame(s.frame, s.dir);
  const std::uint8_t* depth_frame = depths.GetFrame(s.frame, s.dir);
  if (palette == nullptr || frame == nullptr || depth_frame == nullptr) return;
  const FramePos at = MapFramePos(view, s, pos);
  const FootprintDepths fp = MeasureBuildingFootprint(view, pos, width, length);
  const std::int32_t extent = s.dir >= 0 && s.dir < 4 ? s.sprite->depth_extents[static_cast<std::size_t>(s.dir)] : 0;
  // The signed casts allow a front depth below the back depth; as unsigned values the difference
  // would wrap. A direction outside 0..3 passes an extent of 0.
  const float step = sprite_preview::DepthPerPixel(static_cast<std::int32_t>(fp.front) - static_cast<std::int32_t>(fp.back), extent);
  const Clip clip = MapClip(view, rect);
  // The depth frame is unpacked first because its runs need not line up with those of the colour
  // frame. Colour pixels without a depth pixel keep step 0 and so lie at the back depth.
  std::vector<std::uint8_t> steps(static_cast<std::size_t>(colours.width) * colours.height, 0);
  ForEachOpaque(depth_frame, depths.width, depths.height, false, [&](std::int32_t r, std::int32_t x, std::uint8_t k) {
    steps[static_cast<std::size_t>(r) * colours.width + static_cast<std::size_t>(x)] = k;
  });
  ForEachOpaque(frame, colours.width, colours.height, false, [&](std::int32_t r, std::int32_t x, std::uint8_t index) {
    const std::int64_t mx = at.x + x;
    const std::int64_t my = at.y + r;
    // The test is made on 64-bit values before they are narrowed for WordAt; narrowing first could
    // wrap a far-off pixel back onto the map.
    if (mx < clip.left || mx >= clip.right || my < clip.top || my >= clip.bottom) return;
    std::uint32_t* word = view.WordAt(static_cast<std::int32_t>(mx), static_cast<std::int32_t>(my));
    if (word == nullptr) return;
    const std::uint8_t k = steps[static_cast<std::size_t>(r) * colours.width + static_cast<std::size_t>(x)];
    // With back = 1000 and step = 2.5, k = 4 gives 1010 and the set low bit makes it 1011, while k
    // = 10 gives 1025.
    const std::uint32_t depth =
        (static_cast<std::uint32_t>(static_cast<std::int64_t>(fp.back) + FloatToIntWrap(static_cast<double>(step) * k)) |
         1u) & 0xFFFFu;
    if (depth >= (*word >> 16)) *word = depth << 16 | palette[index];
  });
}

// Scenery-rule bake of the current frame with a row depth ramp.
void BakeRamped(MapView& view, SpriteInstance& s, const float* pos, std::uint32_t base, const screen::Rect* rect,
                std::int32_t dx, std::int32_t dy) {
  if (!HasFrames(s)) return;
  SpriteAnim& anim = s.CurrentAnim();
  const std::uint16_t* palette = Palette0(s, 64);
  const std::uint8_t* frame = anim.GetFrame(s.frame, s.dir);
  if (palette == nullptr || frame == nullptr) return;
  const FramePos at = MapFramePos(view, s, pos);
  const Clip clip = MapClip(view, rect);
  const blit::Masks masks = MasksOf(view);
  // The same hotspot places the frame, so the depth ramp turns at the row of the anchor point.
  const std::int32_t hy = anim.hotspot_y;
  ForEachOpaque(frame, anim.width, anim.height, anim.shape_only, [&](std::int32_t r, std::int32_t x, std::uint8_t code) {
    const std::int64_t mx = at.x + x;
    const std::int64_t my = at.y + r;
    if (mx < clip.left || mx >= clip.right || my < clip.top || my >= clip.bottom) return;
    if (rect != nullptr) {
      // With a rectangle, only a diamond of a 62 x 33 tile is baked; l numbers its pixels 0 to
      // 2045. In row 0 just columns 30 and 31 pass (1 + 62 = 63), in row 15 all 62 do (at most 61
      // + 2 = 63), and row 32 fails throughout (2 * 33 = 66).
      const std::int64_t l = (mx - rect->left + dx) + 62 * (my - rect->top + dy);
      if (l < 0 || l > 2045) return;
      const std::int64_t u = l % 62;
      const std::int64_t v = l / 62;
      if (std::abs(61 - 2 * u) + 2 * std::abs(31 - 2 * v) >= 64) return;
    }
    std::uint32_t* word = view.WordAt(static_cast<std::int32_t>(mx), static_cast<std::int32_t>(my));
    if (word != nullptr) BakePixel(word, RampDepth(base, hy, r), code, palette, masks);
  });
}

// Carries what PlacePreview worked out to RunRamp. The pointers are borrowed from the sprite, so
// the struct is used within one draw and not kept.
struct PreviewFrames {
  const std::uint8_t* colours = nullptr;
  const std::uint8_t* depths = nullptr;
  const std::uint16_t* palette = nullptr;
  pp::Placement p;
  FootprintDepths fp;
  float step = 0.0f;
};

// Places animation 0 on screen and clips it; false when nothing shows.
bool PlacePreview(MapView& view, SpriteInstance& s, const float* pos, std::int32_t width, std::int32_t length,
                  PreviewFrames& out) {
  Renderer* r = view.renderer;
  if (r == nullptr || s.sprite->anims.size() < 2) return false;
  // The instance itself is changed: a preview shows frame 0 whatever frame was current. The caller
  // must have checked HasFrames, since s.sprite is used without a test.
  s.anim = 0;
  s.frame = 0;
  SpriteAnim& colours = s.sprite->anims[0];
  SpriteAnim& depths = s.sprite->anims[1];
  if (colours.width != depths.width || colours.height != depths.height || colours.shape_only || depths.shape_only)
    return false;
  const FramePos anchor = MapAnchor(view, pos);
  std::int32_t x = map_view_detail::Saturate(anchor.x - view.camera_x + s.GetDrawOffsetX());
  std::int32_t y = map_view_detail::Saturate(anchor.y - view.camera_y + colours.hotspot_y);
  std::int32_t left = 0, top = 0, right = colours.width, bottom = colours.height;
  // Moves x and y and narrows the source window in place. It comes before the footprint walk and
  // the frame lookups, which a preview off the screen does not need.
  if (!renderer::ClipRect(*r, &x, &y, &left, &top, &right, &bottom)) return false;
  out.fp = MeasureBuildingFootprint(view, pos, width, length);
  const float now = Now();
  colours.last_use = now;
  depths.last_use = now;
  const std::int32_t extent = s.dir >= 0 && s.dir < 4 ? s.sprite->depth_extents[static_cast<std::size_t>(s.dir)] : 0;
  out.step = sprite_preview::DepthPerPixel(static_cast<std::int32_t>(out.fp.front) - static_cast<std::int32_t>(out.fp.back), extent);
  out.colours = colours.GetFrame(0, s.dir);
  out.depths = depths.GetFrame(0, s.dir);
  out.palette = Palette0(s, 256);
  out.p = {x, y, colours.width, colours.height, left, top, right, bottom};
  return out.colours != nullptr && out.depths != nullptr && out.palette != nullptr;
}

void RunRamp(const Renderer& r, const PreviewFrames& f, bool ghost) {
  auto target = pp::SceneTarget(const_cast<Renderer&>(r));
  const bool zoom_out = r.zoom_level == 2;
  // The four kernels take the same arguments, so only the choice depends on ghost and zoom; levels
  // other than 2 use the normal-size kernels.
  auto kernel = ghost ? (zoom_out ? pp::DepthRampGhostZoomOut32 : pp::DepthRampGhost32)
                      : (zoom_out ? pp::DepthRampZoomOut32 : pp::DepthRamp32);
  kernel(r, target, f.colours, f.depths, f.palette, f.p, f.fp.back, f.step);
}

}  // namespace

FootprintDepths MeasureBuildingFootprint(const MapView& view, const float* pos, std::int32_t n, std::int32_t m) {
  const MapViewServices& s = GetMapViewServices();
  // Without a tile grid both depths are the one at pos. The spread is then zero.
  if (s.has_grid == nullptr || !s.has_grid() || s.world_to_tile == nullptr || s.neighbour == nullptr ||
      s.tile_point == nullptr) {
    const std::uint32_t d = view.GetDepth(pos);
    return {d, d};
  }
  std::uint32_t column = 0, row = 0;
  s.world_to_tile(pos[0], pos[1], &column, &row);
  float point[3];
  s.tile_point(column, row, 1, point);
  const std::uint32_t front = view.GetDepth(point);
  std::uint32_t c = column, r = row;
  // From the tile under pos the walk takes m - 1 steps in direction 0, then n - 1 in direction 6,
  // so 1 x 1 stays on the tile and n = 2, m = 3 takes two steps and then one. The cap bounds the
  // loops at 255 steps each for oversized input.
  for (std::int32_t i = 1; i < std::min(m, kMaxFootprintSteps); ++i) s.neighbour(c, r, 0, &c, &r);
  for (std::int32_t i = 1; i < std::min(n, kMaxFootprintSteps); ++i) s.neighbour(c, r, 6, &c, &r);
  s.tile_point(c, r, 0, point);
  return {view.GetDepth(point), front};
}

// The null rectangle turns off the diamond test, so the whole frame is baked with the row ramp.
// The base depth always has its low bit set.
void BakeMasked(MapView& view, SpriteInstance& s, const float* pos) {
  BakeRamped(view, s, pos, view.GetDepth(pos) | 1u, nullptr, 0, 0);
}

void BakeGhost(MapView& view, SpriteInstance& s, const float* pos, std::int32_t width, std::int32_t length) {
  BakeBuildingFrame(view, s, pos, width, length, nullptr);
}

// Same bake as BakeGhost, limited to rect, which allows a part of the map to be rebuilt without
// touching the pixels around it.
void BakeBuilding(MapView& view, SpriteInstance& s, screen::Rect rect, const float* pos, std::int32_t width,
                  std::int32_t length) {
  BakeBuildingFrame(view, s, pos, width, length, &rect);
}

void BakeBuildingRect(MapView& view, SpriteInstance& s, screen::Rect rect, const float* pos, std::int32_t dx,
                      std::int32_t dy) {
  // A depth of 1000 becomes 1001 and then 1009, 8 above the base BakeMasked would use at the same
  // point. The rectangle also switches on the diamond test, shifted by dx and dy.
  BakeRamped(view, s, pos, ((view.GetDepth(pos) | 1u) + 8u) & 0xFFFFu, &rect, dx, dy);
}

namespace {

// MapView::WordAt for the pixels of one tile, which lie in one block or a
// few: the block of the last pixel is kept (a mapped block stays where it is).
class BlockCursor {
 public:
  explicit BlockCursor(MapView& view) : view_(view) {}
  std::uint32_t* WordAt(std::int32_t x, std::int32_t y) {
    const std::int32_t size = view_.block_size;
    if (x < 0 || y < 0 || x >= view_.map_width || y >= view_.map_height || size <= 0) return nullptr;
    const std::int32_t column = x / size;
    const std::int32_t row = y / size;
    // LoadBlock is called again only when the pixel falls in another block, or when the last load
    // gave null. The kept pointer dies when the block is unmapped, so a cursor must not outlive a
    // call that unmaps blocks.
    if (pixels_ == nullptr || column != column_ || row != row_) {
      pixels_ = view_.LoadBlock(column, row);
      column_ = column;
      row_ = row;
      if (pixels_ == nullptr) return nullptr;
    }
    return pixels_ + static_cast<std::size_t>(y % size) * static_cast<std::size_t>(size) +
           static_cast<std::size_t>(x % size);
  }

 private:
  MapView& view_;
  std::uint32_t* pixels_ = nullptr;
  std::int32_t column_ = -1;
  std::int32_t row_ = -1;
};

}  // namespace

void DrawGroundTile(MapView& view, SpriteInstance& s, const float* pos, std::int32_t width, std::int32_t length) {
  if (!HasFrames(s)) return;
  SpriteAnim& anim = s.sprite->anims[0];
  const FramePos anchor = MapAnchor(view, pos);
  // The tile is placed by fixed offsets from the anchor, half of 62 columns to the left and 32
  // rows up; the animation's hotspot is not used.
  const std::int64_t x0 = anchor.x - 31;
  const std::int64_t y0 = anchor.y - 32;
  const std::uint32_t back = MeasureBuildingFootprint(view, pos, width, length).back;
  anim.last_use = Now();
  const std::uint16_t* palette = Palette0(s, 64);
  const std::uint8_t* frame = anim.GetFrame(s.frame, s.dir);
  if (palette == nullptr || frame == nullptr) return;
  const blit::Masks masks = MasksOf(view);
  const Clip clip = MapClip(view, nullptr);
  BlockCursor cursor(view);
  ForEachOpaque(frame, anim.width, anim.height, anim.shape_only, [&](std::int32_t r, std::int32_t x, std::uint8_t code) {
    const std::int64_t mx = x0 + x;
    const std::int64_t my = y0 + r;
    if (mx < clip.left || mx >= clip.right || my < clip.top || my >= clip.bottom) return;
    std::uint32_t* word = cursor.WordAt(static_cast<std::int32_t>(mx), static_cast<std::int32_t>(my));
    if (word == nullptr) return;
    // The tested depth grows by 16 a row: back = 500 gives 548 in row 3. It is only compared,
    // never stored, so the ground keeps its own depth and RestoreTileBackground can still
    // recognise these pixels.
    const std::uint32_t depth = (back + 16u * static_cast<std::uint32_t>(r)) & 0xFFFFu;
    if (depth < (*word >> 16)) return;
    *word = (*word & 0xFFFF0000u) | blit::Blend(code, static_cast<std::uint16_t>(*word), palette, masks);
  });
}

void DrawBuildingPreview(MapView& view, SpriteInstance& s, const float* pos, std::int32_t width, std::int32_t length,
                         bool ghost) {
  g_preview.Count();
  if (!HasFrames(s) || view.renderer == nullptr) return;
  // Other kinds have no depth frame for the ramp kernels, so they take the normal world drawing,
  // where width, length and ghost play no part.
  if (s.sprite->kind != 5) {
    s.DrawInWorld(*view.renderer, view, pos, Now());
    return;
  }
  PreviewFrames f;
  if (PlacePreview(view, s, pos, width, length, f)) RunRamp(*view.renderer, f, ghost);
}

void DrawBuildingPreviewAlt(MapView& view, SpriteInstance& s, const float* pos, std::int32_t width,
                            std::int32_t length, float fraction, bool lower_part) {
  g_preview.Count();
  if (!HasFrames(s) || view.renderer == nullptr) return;
  Renderer& r = *view.renderer;
  if (s.sprite->kind == 5) {
    PreviewFrames f;
    if (!PlacePreview(view, s, pos, width, length, f)) return;
    // The window couples the screen row with the source rows, so cutting rows at the top can move
    // y along with them. Columns are left as PlacePreview clipped them.
    sprite_preview::Window w{f.p.y, f.p.clip_top, f.p.clip_bottom};
    if (lower_part)
      sprite_preview::ClipToLowerPart(&w, fraction, f.p.height);
    else
      sprite_preview::ClipToUpperPart(&w, fraction, f.p.height);
    if (w.source_top >= w.source_bottom) return;
    f.p.y = w.y;
    f.p.clip_top = w.source_top;
    f.p.clip_bottom = w.source_bottom;
    RunRamp(r, f, false);
    return;
  }
  s.anim = 0;
  s.frame = 0;
  SpriteAnim& anim = s.sprite->anims[0];
  const FramePos anchor = MapAnchor(view, pos);
  std::int32_t x = map_view_detail::Saturate(anchor.x - view.camera_x + s.GetDrawOffsetX());
  std::int32_t y = map_view_detail::Saturate(anchor.y - view.camera_y + anim.hotspot_y);
  // Must come before GetFrame below, so that the frame drawn is the one the update chose. It runs
  // even if the sprite is then clipped away.
  s.UpdateAnimNoSound(Now());
  std::int32_t left = 0, top = 0, right = anim.width, bottom = anim.height;
  if (!renderer::ClipRect(r, &x, &y, &left, &top, &right, &bottom)) return;
  sprite_preview::Window w{y, top, bottom};
  sprite_preview::ClipFlat(&w, fraction, anim.height);
  // This flat form is drawn at zoom level 1 only; an empty window also ends here, before the
  // palette and frame are looked up.
  if (r.zoom_level != 1 || w.source_top >= w.source_bottom) return;
  // Unlike the kind 5 preview, which uses palette 0, this one follows the instance's palette
  // number, so the number is range-checked before it is used as an index.
  if (s.palette < 0 || static_cast<std::size_t>(s.palette) >= s.sprite->palettes.size() ||
      s.sprite->palettes[static_cast<std::size_t>(s.palette)].size() < 64)
    return;
  const std::uint8_t* frame = anim.GetFrame(s.frame, s.dir);
  if (frame == nullptr) return;
  const pp::Placement p{x, w.y, anim.width, anim.height, left, w.source_top, right, w.source_bottom};
  pp::ActorSelect(r, pp::SceneTarget(r), frame, s.sprite->palettes[static_cast<std::size_t>(s.palette)].data(), p,
                  (view.GetDepth(pos) + 16u) & 0xFFFFu, anim.hotspot_y, s.lit != 0, false);
}

// ---- The instance's own forms, on the game context's view ----

void SpriteInstance::BakeMasked(const float* position) {
  // These forms do nothing while no view is registered. The ui:: prefix is needed, since the plain
  // name would find the member function itself.
  if (MapView* v = GetMapView()) ui::BakeMasked(*v, *this, position);
}
void SpriteInstance::BakeGhost(const float* position, std::int32_t width, std::int32_t length) {
  if (MapView* v = GetMapView()) ui::BakeGhost(*v, *this, position, width, length);
}
void SpriteInstance::BakeBuilding(screen::Rect rect, const float* position, std::int32_t width, std::int32_t length) {
  if (MapView* v = GetMapView()) ui::BakeBuilding(*v, *this, rect, position, width, length);
}
void SpriteInstance::BakeBuildingRect(screen::Rect rect, const float* position, std::int32_t dx, std::int32_t dy) {
  if (MapView* v = GetMapView()) ui::BakeBuildingRect(*v, *this, rect, position, dx, dy);
}
void SpriteInstance::DrawGroundTile(const float* position, std::int32_t width, std::int32_t length) {
  if (MapView* v = GetMapView()) ui::DrawGroundTile(*v, *this, position, width, length);
}
void SpriteInstance::DrawBuildingPreview(const float* position, std::int32_t width, std::int32_t length, bool ghost) {
  if (MapView* v = GetMapView()) ui::DrawBuildingPreview(*v, *this, position, width, length, ghost);
}
void SpriteInstance::DrawBuildingPreviewAlt(const float* position, std::int32_t width, std::int32_t length,
                                            float fraction, bool lower_part) {
  if (MapView* v = GetMapView()) ui::DrawBuildingPreviewAlt(*v, *this, position, width, length, fraction, lower_part);
}

}  // namespace vux::ui
