// The blit kernels driven on drawn data and pinned down by digest.
#include "render/blit_drivers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/call_counter.h"
#include "base/log.h"
#include "drive_lcg.h"
#include "game/context.h"
#include "render/blit.h"
#include "render/pixel_primitives.h"
#include "render/renderer.h"
#include "render/renderer_ops.h"

namespace vux::ui {
namespace {

namespace pp = pixel_primitives;
using drive::Lcg;

// The drivers raise the counters ending in verified themselves, once for each result they fold.
// g_golden instead records pass or fail outcomes. The other counters share their strings with the
// drivers registered at the end of the file, so a string must be changed in both places.
test::CallCounter g_depth_verified{"ui.blit-depth-verified"};
test::CallCounter g_lit_verified{"ui.blit-lit-verified"};
test::CallCounter g_ramp_verified{"ui.blit-ramp-verified"};
test::CallCounter g_shadow_verified{"ui.blit-shadow-verified"};
test::CallCounter g_water_verified{"ui.blit-water-verified"};
test::CallCounter g_water_alias_verified{"ui.blit-water-alias-verified"};
test::CallCounter g_ui32{"ui.blit-ui32"};
test::CallCounter g_water_full{"ui.blit-water-full"};
test::CallCounter g_depth32{"ui.blit-depth32"};
test::CallCounter g_depth_lit32{"ui.blit-depth-lit32"};
test::CallCounter g_depth_ramp32{"ui.blit-depth-ramp32"};
test::CallCounter g_shadow32{"ui.blit-shadow32"};
test::CallCounter g_actor_select{"ui.blit-actor-select"};
test::CallCounter g_golden{"ui.blit-driver-golden"};
test::CallCounter g_extra_verified{"ui.blit-extra-verified"};
test::CallCounter g_selector_verified{"ui.blit-selector-verified"};

// The digest holds only for a run of exactly count cases, because every further case folds more
// data into it.
struct Accepted {
  const char* name;
  std::int32_t count;
  std::uint32_t digest;
};
// Recorded from the portable kernels at the reference counts; the wide
// kernels must give the same.
constexpr Accepted kAccepted[] = {
    {"depth", 2000, 2367490941u}, {"lit", 2000, 1331733926u},   {"ramp", 2000, 2944242799u},
    {"shadow", 2000, 860745341u}, {"water", 2000, 1148012036u}, {"extra", 2000, 2270687160u},
    {"selector", 10, 691210213u},
};

// The running FNV-1a digest over whole buffer elements.
struct Digest {
  std::uint32_t value = 2166136261u;
  // Each element is folded in one step whatever its width, so the result differs from a
  // byte-by-byte FNV-1a over the same memory. The order of folds matters, and an empty buffer
  // leaves the value as it was.
  template <class T>
  void Fold(const std::vector<T>& buffer) {
    std::uint32_t h = value;
    for (const T element : buffer) h = (h ^ static_cast<std::uint32_t>(element)) * 16777619u;
    value = h;
  }
};

// The digest is logged for any count but judged only at the reference count: a depth run of 500
// cases just logs its hash, while one of 2000 must give 2367490941.
void Report(const char* name, int count, std::uint32_t digest) {
  log::Write("autotest: blit-digest %s count=%d hash=%u", name, count, digest);
  std::int32_t reference = 0;
  std::uint32_t accepted = 0;
  // The return value has to be tested first: for an unknown name reference stays 0, which would
  // otherwise match a run of 0 cases.
  if (AcceptedBlitDigest(name, reference, accepted) && count == reference)
    g_golden.Record(digest == accepted, std::string(name) + " whole-allocation digest");
}

// The game's renderer lent to a driver: copied whole at the start and
// assigned back at the end. Without one the driver works on its own.
class LentRenderer {
 public:
  // snapshot_ stays null when the driver falls back to own_, and the destructor uses that to tell
  // whether there is anything to restore.
  LentRenderer() : renderer_(game::GetContext().renderer) {
    if (renderer_ != nullptr)
      snapshot_ = SnapshotRenderer(*renderer_);
    else
      renderer_ = &own_;
  }
  // Format, screen size, zoom and surfaces changed by a driver are undone here and not in the
  // drivers, so the object must outlive all drawing.
  ~LentRenderer() {
    if (snapshot_) RestoreRenderer(*renderer_, *snapshot_);
  }
  // A copy could hold a renderer_ that points into the other object's own_, and two owners would
  // both try to restore.
  LentRenderer(const LentRenderer&) = delete;
  LentRenderer& operator=(const LentRenderer&) = delete;

  Renderer& get() { return *renderer_; }
  // Even cases RGB555, odd cases RGB565.
  void SetFormatForCase(int n) { SetFormat(n % 2 == 0); }
  // The two fields are set together so that the flag and the pixel words derived from it describe
  // the same format.
  void SetFormat(bool is555) {
    renderer_->is555 = is555 ? 1 : 0;
    renderer_->words = renderer_ops::PixelWordsFor(is555);
  }
  // Points the light buffer at `light` (width x height) by giving the
  // renderer that screen size, which is the light buffer's pitch.
  void LendLight(std::vector<std::uint8_t>& light, std::int32_t width, std::int32_t height) {
    renderer_->width = width;
    renderer_->height = height;
    // The swap leaves the renderer's former buffer in the caller's vector, so from here on the
    // test bytes are reached through the renderer's light and not through that vector. The vector
    // should hold width x height bytes, such as 179 x 40 = 7160.
    renderer_->light.swap(light);
  }
  // Takes the same vector that was lent, since it now holds the renderer's own buffer. The screen
  // size is not put back here; that is left to the destructor.
  void ReturnLight(std::vector<std::uint8_t>& light) { renderer_->light.swap(light); }

 private:
  Renderer own_;
  Renderer* renderer_;
  std::unique_ptr<RendererSnapshot> snapshot_;
};

// Takes one draw per element, so the size of a buffer decides how far the generator moves.
// Resizing a buffer or reordering Draw calls changes all later data and with it the digest.
template <class T>
void Draw(Lcg& lcg, std::vector<T>& buffer) {
  for (T& element : buffer) element = static_cast<T>(sizeof(T) == 4 ? lcg.Word() : lcg.Next());
}

// 256 entries cover every value an index byte can have.
std::vector<std::uint16_t> DrawPalette(Lcg& lcg) {
  std::vector<std::uint16_t> palette(256);
  Draw(lcg, palette);
  return palette;
}

// max_run has to stay within 1 to 127, because a run's length is stored in a signed control byte.
struct SpriteShape {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t max_run = 1;
  bool zero_before_length = false;  // a zero control byte before each run
};

// A run-length frame of drawn runs; `lengths` receives the same frame
// without its index bytes (a shape-only frame) when not null.
std::vector<std::uint8_t> DrawSprite(Lcg& lcg, const SpriteShape& shape, bool shape_only,
                                     std::vector<std::uint8_t>* lengths = nullptr) {
  std::vector<std::uint8_t> frame;
  if (lengths != nullptr) lengths->clear();
  for (std::int32_t row = 0; row < shape.height; ++row) {
    for (std::int32_t column = 0; column < shape.width;) {
      // The added 1 keeps a run from being empty, so the loop always advances, and the cap ends
      // the last run exactly at the row's edge: a drawn length of 9 at column 7 of a 10-wide row
      // becomes 3.
      const auto run = static_cast<std::int32_t>(
          std::min<std::uint32_t>(lcg.Below(static_cast<std::uint32_t>(shape.max_run)) + 1,
                                  static_cast<std::uint32_t>(shape.width - column)));
      // A run is transparent only when both low bits are zero, one value in four.
      const bool opaque = (lcg.Next() & 3u) != 0;
      // A transparent run is stored as its negated length, so 5 skipped columns become the byte
      // 0xFB.
      const auto control = static_cast<std::uint8_t>(opaque ? run : -run);
      // The zero goes into the frame but not into lengths. A row walk steps zero columns for it,
      // so the picture stays the same while the reader has to cope with an extra control byte.
      if (shape.zero_before_length) frame.push_back(0);
      frame.push_back(control);
      if (lengths != nullptr) lengths->push_back(control);
      // A shape-only frame also skips these draws, so the generator stands elsewhere afterwards
      // than it would after an indexed frame.
      if (opaque && !shape_only)
        for (std::int32_t i = 0; i < run; ++i) frame.push_back(static_cast<std::uint8_t>(lcg.Next()));
      column += run;
    }
  }
  return frame;
}

// The clip rectangle by case number.
pp::Placement DrawPlacement(Lcg& lcg, int n, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height) {
  // Starts with a clip that cuts nothing; the clip is in the sprite's own columns and rows. Each
  // edge is then drawn unless the case number divides by 3, 4, 5 or 6 for left, top, right and
  // bottom, so every 60th case keeps the whole sprite.
  pp::Placement p{x, y, width, height, 0, 0, width, height};
  const auto w = static_cast<std::uint32_t>(width);
  const auto h = static_cast<std::uint32_t>(height);
  if (n % 3 != 0) p.clip_left = static_cast<std::int32_t>(lcg.Below(w));
  if (n % 4 != 0) p.clip_top = static_cast<std::int32_t>(lcg.Below(h));
  // Drawn after the left edge and measured from it, so the clip is at least one column wide and
  // stays inside the sprite: with width 10 and left 6 the right edge falls in 7 to 10. The bottom
  // edge follows the top in the same way.
  if (n % 5 != 0) p.clip_right = p.clip_left + 1 + static_cast<std::int32_t>(lcg.Below(w - p.clip_left));
  if (n % 6 != 0) p.clip_bottom = p.clip_top + 1 + static_cast<std::int32_t>(lcg.Below(h - p.clip_top));
  return p;
}

// ---- "ui.blit-ui32" ----

void UiDriver(int count) {
  LentRenderer lent;
  Renderer& r = lent.get();
  // The fixed seed makes each run draw the same cases in the same order, without which the digest
  // could not be compared between runs.
  Lcg lcg{7};
  Digest digest;
  std::vector<std::uint16_t> target16(2560);
  std::vector<std::uint32_t> target32(2560);
  std::vector<std::uint8_t> bitmap(2560);
  for (int n = 0; n < count; ++n) {
    lent.SetFormatForCase(n);
    const std::vector<std::uint16_t> palette = DrawPalette(lcg);
    Draw(lcg, target16);
    Draw(lcg, target32);
    Draw(lcg, bitmap);
    SpriteShape shape;
    shape.width = static_cast<std::int32_t>(lcg.Below(55)) + 1;
    shape.height = static_cast<std::int32_t>(lcg.Below(16)) + 1;
    shape.max_run = 17;
    shape.zero_before_length = true;
    const std::vector<std::uint8_t> sprite = DrawSprite(lcg, shape, false);
    const pp::Placement p = DrawPlacement(lcg, n, 3, 2, shape.width, shape.height);
    const pp::Target16 t16{target16.data(), 80, 80, 32};
    const pp::Target32 t32{target32.data(), 80, 80, 32};
    // The targets are drawn once per case and then shared, so each kernel paints over the output
    // of the one before it. Changing the order of the calls changes the digest.
    pp::Ui16(t16, sprite.data(), palette.data(), p);
    digest.Fold(target16);
    pp::Translucent16(r, t16, sprite.data(), palette.data(), p);
    digest.Fold(target16);
    pp::Ui32(t32, sprite.data(), palette.data(), p);
    digest.Fold(target32);
    pp::Translucent32(r, t32, sprite.data(), palette.data(), p);
    digest.Fold(target32);
    const pp::BitmapSource source{bitmap.data(), 80, 32};
    // The 2560 elements are seen here as 16 rows of 160 instead of 32 rows of 80.
    pp::Bitmap8Keyed16({target16.data(), 160, 160, 16}, source, palette.data(), 4, 3, 5, shape.width,
                       shape.height);
    digest.Fold(target16);
    pp::Bitmap8Opaque32(t32, source, palette.data(), 4, 3, 5, 7, shape.width, shape.height);
    digest.Fold(target32);
    pp::Bitmap8Keyed32(t32, source, palette.data(), 4, 3, 5, 7, shape.width, shape.height);
    digest.Fold(target32);
    pp::Bitmap8KeyedMasked32(t32, source, palette.data(), 4, 3, 5, 7, shape.width, shape.height,
                             static_cast<std::uint16_t>(lcg.Next()));
    digest.Fold(target32);
  }
  // This digest is only logged; it does not go through Report and has no entry in kAccepted.
  log::Write("autotest: blit-drive hash=%u cases=%d", digest.value, count);
}

// ---- "ui.blit-water-full" ----

constexpr std::int32_t kWaterSourcePitch = 173;
// Scene buffers hold 192 x 40 = 7680 elements; the literal sizes in the drivers have to follow
// these two constants.
constexpr std::int32_t kScenePitch = 192;
constexpr std::int32_t kSceneRows = 40;

// Each case folds 2 results with separate buffers and then 14 with one buffer as both source and
// destination, so 2000 cases raise the two counters by 4000 and 28000.
void WaterDriver(int count) {
  LentRenderer lent;
  Lcg lcg{43};
  Digest digest;
  std::vector<std::uint32_t> source(6920);
  // The mask shares the source's pitch: it covers the whole destination too,
  // which the cases with one buffer read as their source.
  std::vector<std::uint8_t> mask(7680);
  std::vector<std::uint32_t> target(7680);
  Draw(lcg, source);
  // Every fifth mask byte is zero and the others run from 1 to 4.
  for (std::size_t j = 0; j < mask.size(); ++j) mask[j] = static_cast<std::uint8_t>(j % 5);
  for (int n = 0; n < count; ++n) {
    lent.SetFormatForCase(n);
    const Renderer& r = lent.get();
    // Masks and colors are taken from the renderer after its format is set, so they have to be
    // fetched again for each case.
    const blit::Masks masks = pp::ContextBlendMasks(r);
    const blit::WaterColors colors = pp::ContextWaterColors(r);
    // Every 17th case has no width and every 19th no rows, and case 0 has neither. Such a case
    // takes no draw for that size, so the generator moves less than in the others.
    const std::int32_t width = n % 17 == 0 ? 0 : static_cast<std::int32_t>(lcg.Below(131)) + 1;
    const std::int32_t rows = n % 19 == 0 ? 0 : static_cast<std::int32_t>(lcg.Below(23)) + 1;
    const std::uint8_t* case_mask = n % 3 != 0 ? mask.data() : nullptr;
    // Four cases in a row go through the even and odd destination positions: (4, 4), (5, 4), (4,
    // 5), (5, 5).
    const std::int32_t dst_x = 4 + (n & 1);
    const std::int32_t dst_y = 4 + ((n >> 1) & 1);
    for (const bool half : {false, true}) {
      // The target is drawn afresh for both resolutions. In the full-resolution rectangle below,
      // the low halves of the three odd-looking values are 173, 3 and 2, the same numbers the
      // half-resolution one gives plainly.
      Draw(lcg, target);
      // At full resolution the kernel reads the first fields as 16-bit
      // values: junk in their upper halves must not matter.
      blit::WaterRect rect{half ? 173 : 0x123400AD,
                           half ? 3 : static_cast<std::int32_t>(0xABCD0003u),
                           half ? 2 : 0x56780002,
                           width,
                           rows,
                           kScenePitch,
                           dst_x,
                           dst_y};
      // The source has 6920 / 173 = 40 rows. When clipping leaves nothing, Water is not called,
      // but the untouched target is still folded, so each case adds the same amount of data to the
      // digest.
      if (blit::ClipWater(rect, kWaterSourcePitch, static_cast<std::int32_t>(source.size()) / kWaterSourcePitch,
                          kScenePitch, kSceneRows, half))
        blit::Water(target.data(), source.data(), case_mask, rect, masks, colors, half);
      digest.Fold(target);
      // The source is drawn only once before the loop, so folding it makes any write into it show
      // in the digest.
      digest.Fold(source);
      g_water_verified.Count();
    }
    for (const bool half : {false, true}) {
      for (int k = 0; k < 7; ++k) {
        // Source and destination are one buffer.
        const std::int32_t shift = half ? 1 : 0;
        // k = 0 is the base case at (4, 4). k = 1 and 2 move the column to -5 and 3, and k = 3 and
        // 4 do the same to the row, so the copy overlaps itself in different directions or starts
        // outside the scene. At half resolution the values double, -5 becoming -10. The target is
        // not redrawn between these steps.
        const std::int32_t a = (k == 2 ? 3 : k == 1 ? -5 : 4) * (1 << shift);
        const std::int32_t b = (k == 4 ? 3 : k == 3 ? -5 : 4) * (1 << shift);
        const std::int32_t pitch = k == 5 ? 173 : kScenePitch;
        const std::uint32_t* from = target.data() + (k == 6 ? 1 : 0);
        // Starting one element in leaves 7679 words, so the division below gives 39 whole rows of
        // 192 rather than 40. With k = 5 the pitch of 173 gives 44 rows.
        const auto from_words = static_cast<std::int32_t>(target.size()) - (k == 6 ? 1 : 0);
        blit::WaterRect rect{pitch, 4, 4, width, rows, kScenePitch, a, b};
        if (blit::ClipWater(rect, pitch, from_words / pitch, kScenePitch, kSceneRows, half))
          blit::Water(target.data(), from, case_mask, rect, masks, colors, half);
        digest.Fold(target);
        g_water_alias_verified.Count();
      }
    }
  }
  Report("water", count, digest.value);
}

// ---- "ui.blit-depth32" and "ui.blit-depth-lit32" ----

constexpr std::int32_t kLightPitch = 179;

// The fixed sprite of the first two cases: 8 x 2.
const std::vector<std::uint8_t>& FixedSprite() {
  // Built once and returned by reference; its size must agree with the 8 x 2 shape that
  // DrawDepthCase starts from.
  static const std::vector<std::uint8_t> sprite = {8,    0x01, 0x42, 0x83, 0xC4, 0x05, 0x46, 0x87, 0xC8,
                                                   0xFD, 3,    0x10, 0x51, 0x92, 0xFE};
  return sprite;
}

// Makes sure both ends of the 16-bit range turn up regularly. These two cases return without a
// draw, so the generator moves only in the other five.
std::uint32_t DrawDepthKey(Lcg& lcg, int n) {
  if (n % 7 == 0) return 0xFFFF;
  if (n % 7 == 1) return 0;
  return lcg.Next() & 0xFFFFu;
}

// Owns the sprite bytes, so a pointer taken from them is good only while the case is alive.
struct DepthCase {
  std::vector<std::uint8_t> sprite;
  pp::Placement placement;
  std::uint32_t depth = 0;
  std::int32_t base_row = 0;
};

DepthCase DrawDepthCase(Lcg& lcg, int n) {
  DepthCase c;
  SpriteShape shape{8, 2, 1, false};
  if (n >= 2) {
    shape.width = static_cast<std::int32_t>(lcg.Below(131)) + 1;
    shape.height = static_cast<std::int32_t>(lcg.Below(23)) + 1;
    // 127 is the longest run a signed control byte can hold.
    shape.max_run = n % 17 == 0 ? 127 : 19;
    c.sprite = DrawSprite(lcg, shape, false);
  } else {
    c.sprite = FixedSprite();
  }
  // Columns run from -16 to 162 and rows from -8 to 31, so sprites up to 131 x 23 can start
  // outside the target or run past its far edges.
  const auto x = static_cast<std::int32_t>(lcg.Below(kLightPitch)) - 16;
  const auto y = static_cast<std::int32_t>(lcg.Below(kSceneRows)) - 8;
  c.placement = DrawPlacement(lcg, n, x, y, shape.width, shape.height);
  c.depth = DrawDepthKey(lcg, n);
  // Gives -16 to 16. In RowDepth a negative base row makes the first rows step down: with -3 the
  // depth is start - 24 at frame row 2 and start - 8 at row 3. From 0 up every row adds 16.
  c.base_row = static_cast<std::int32_t>(lcg.Below(33)) - 16;
  return c;
}

// All drawing from the generator comes before the branch on lit, so both variants run on the same
// palettes, scenes and sprites.
void DepthDriverRun(int count, bool lit) {
  LentRenderer lent;
  Lcg lcg{19};
  Digest digest;
  std::vector<std::uint32_t> scene(7680);
  std::vector<std::uint8_t> light(7160);
  lent.LendLight(light, kLightPitch, kSceneRows);
  Renderer& r = lent.get();
  // The width is the light buffer's 179 while the pitch is 192. The 13 elements at the end of each
  // row lie outside the target but are folded too, so a write there changes the digest.
  const pp::Target32 target{scene.data(), kScenePitch, kLightPitch, kSceneRows};
  for (int n = 0; n < count; ++n) {
    lent.SetFormatForCase(n);
    const std::vector<std::uint16_t> palette = DrawPalette(lcg);
    Draw(lcg, scene);
    // Has to fill the renderer's buffer, since after LendLight the local vector holds the one the
    // renderer had before.
    Draw(lcg, r.light);
    const DepthCase c = DrawDepthCase(lcg, n);
    const std::uint8_t* sprite = c.sprite.data();
    if (lit) {
      // The scene is not redrawn between the two resolutions, so the half-resolution pass works on
      // what the full one left behind.
      for (const bool half : {false, true}) {
        pp::DepthFromContext(r, target, sprite, palette.data(), c.placement, c.depth, c.base_row,
                             blit::DepthKind::kLit, half);
        digest.Fold(scene);
        digest.Fold(r.light);
        g_lit_verified.Count();
      }
      continue;
    }
    pp::Depth32(r, target, sprite, palette.data(), c.placement, c.depth, c.base_row);
    digest.Fold(scene);
    pp::DepthKeyline32(r, target, sprite, palette.data(), c.placement, c.depth, c.base_row);
    digest.Fold(scene);
    pp::DepthZoomOut32(r, target, sprite, palette.data(), c.placement, c.depth, c.base_row);
    digest.Fold(scene);
    // The two type 12 kernels take no base row; RowDepth likewise ignores it for that kind and
    // adds 16 on every row.
    pp::DepthType12Unscaled32(r, target, sprite, palette.data(), c.placement, c.depth);
    digest.Fold(scene);
    pp::DepthType12ZoomOut32(r, target, sprite, palette.data(), c.placement, c.depth);
    digest.Fold(scene);
    for (int i = 0; i < 5; ++i) g_depth_verified.Count();
  }
  lent.ReturnLight(light);
  Report(lit ? "lit" : "depth", count, digest.value);
}

// A registered driver receives only a count, so these two fix the flag.
void DepthDriver(int count) { DepthDriverRun(count, false); }
void LitDriver(int count) { DepthDriverRun(count, true); }

// ---- "ui.blit-depth-ramp32" and "ui.blit-shadow32" ----

constexpr float kRampFactors[] = {0.0f, 1.0f, -1.0f, 0.1f, -0.1f, 257.125f, -257.125f};

// Fills each word with a depth in the upper half and a color in the lower: depth 0x1234 and color
// 0xABCD give 0x1234ABCD. When n % 4 is 0 one drawn depth serves the whole scene, when it is 1 the
// depth is 0 everywhere, and for 2 and 3 each word gets its own.
void RebuildRampScene(Lcg& lcg, int n, std::vector<std::uint32_t>& scene) {
  std::uint32_t depth = DrawDepthKey(lcg, n);
  if (n % 4 != 0) depth = 0;
  const bool per_word = (n & 2) != 0;
  for (std::uint32_t& word : scene) {
    // The depth is drawn in a statement of its own, which fixes its place before the color draw;
    // inside one expression the order of the two calls would be open.
    const std::uint32_t d = per_word ? (lcg.Next() & 0xFFFFu) : depth;
    word = d << 16 | (lcg.Next() & 0xFFFFu);
  }
}

void RampDriverRun(int count, bool shadow) {
  LentRenderer lent;
  const Renderer& r = lent.get();
  Lcg lcg{37};
  Digest digest;
  std::vector<std::uint32_t> scene(7680);
  const pp::Target32 target{scene.data(), kScenePitch, kScenePitch, kSceneRows};
  for (int n = 0; n < count; ++n) {
    lent.SetFormatForCase(n);
    const std::vector<std::uint16_t> palette = DrawPalette(lcg);
    SpriteShape shape;
    shape.width = static_cast<std::int32_t>(lcg.Below(129)) + 2;
    shape.height = static_cast<std::int32_t>(lcg.Below(25)) + 1;
    shape.max_run = 19;
    shape.zero_before_length = true;
    const std::vector<std::uint8_t> sprite = DrawSprite(lcg, shape, shadow);
    // As long as the whole frame, control bytes included, so it has at least one byte for every
    // index byte.
    std::vector<std::uint8_t> ramp(sprite.size());
    Draw(lcg, ramp);
    const auto x = static_cast<std::int32_t>(lcg.Below(kScenePitch)) - 24;
    const auto y = static_cast<std::int32_t>(lcg.Below(kSceneRows)) - 8;
    const pp::Placement p = DrawPlacement(lcg, n, x, y, shape.width, shape.height);
    const std::uint32_t depth = lcg.Next() & 0xFFFFu;
    const float scale = kRampFactors[n % 7];
    if (shadow) {
      for (const bool half : {false, true}) {
        // Unlike the depth driver, each kernel gets a new scene, so its result does not depend on
        // the previous kernel's output. The rebuild still moves the generator, so the order of the
        // kernels remains part of the digest.
        RebuildRampScene(lcg, n, scene);
        if (half)
          pp::ShadowZoomOut32(r, target, sprite.data(), p, depth);
        else
          pp::Shadow32(r, target, sprite.data(), p, depth);
        digest.Fold(scene);
        g_shadow_verified.Count();
      }
      continue;
    }
    using RampKernel = void (*)(const Renderer&, pp::Target32, const std::uint8_t*, const std::uint8_t*,
                                const std::uint16_t*, const pp::Placement&, std::uint32_t, float);
    for (const RampKernel kernel :
         {RampKernel{pp::DepthRamp32}, RampKernel{pp::DepthRampGhost32}, RampKernel{pp::DepthRampZoomOut32},
          RampKernel{pp::DepthRampGhostZoomOut32}}) {
      RebuildRampScene(lcg, n, scene);
      kernel(r, target, sprite.data(), ramp.data(), palette.data(), p, depth, scale);
      digest.Fold(scene);
      g_ramp_verified.Count();
    }
  }
  Report(shadow ? "shadow" : "ramp", count, digest.value);
}

void RampDriver(int count) { RampDriverRun(count, false); }
void ShadowDriver(int count) { RampDriverRun(count, true); }

// ---- "ui.blit-selector-verified" ----

// The depth kind the selector picks for call i at a zoom level.
blit::DepthKind SelectorKind(int i, std::int32_t zoom) {
  // Odd calls are lit. Of the even ones, 4 and 6 give the keyline kind at zoom 0 and 1 but the
  // plain kind at zoom 2, while 0 and 2 are plain at each zoom.
  if (i % 2 == 1) return blit::DepthKind::kLit;
  return i > 3 && zoom != 2 ? blit::DepthKind::kKeyline : blit::DepthKind::kPlain;
}

// Uses no generator: only the parity of n varies, moving the sprite by one column. Each case makes
// 3 x 2 x 8 = 48 calls, so the reference count of 10 folds 480 results.
void SelectorDriver(int count) {
  LentRenderer lent;
  Renderer& r = lent.get();
  Digest digest;
  std::vector<std::uint32_t> scene(31 * 12);
  std::vector<std::uint8_t> light(37 * 12);
  lent.LendLight(light, 37, 12);
  std::vector<std::uint8_t> sprite;
  for (int row = 0; row < 4; ++row) sprite.insert(sprite.end(), {0x01, 0x00, 0xFF, 0x03, 0x41, 0x82, 0xC3});
  std::vector<std::uint16_t> palette(256);
  // Repeats the index in both bytes, so index 0x41 becomes color 0x4141 and every index has its
  // own color.
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint16_t>(i * 0x0101u);
  const pp::Target32 target{scene.data(), 31, 31, 12};
  for (int n = 0; n < count; ++n) {
    const pp::Placement p{4 + (n & 1), 4, 5, 4, 0, 0, 5, 4};
    for (std::int32_t zoom = 0; zoom <= 2; ++zoom) {
      r.zoom_level = zoom;
      for (const bool is555 : {false, true}) {
        lent.SetFormat(is555);
        for (int i = 0; i < 8; ++i) {
          // The upper half is depth 4097. From the start depth 4096 and base row -2 passed below,
          // RowDepth gives 4088, 4080, 4096 and 4112 for the four rows, which lie on both sides of
          // it. Refilling before each call keeps the calls independent.
          std::fill(scene.begin(), scene.end(), 0x10012345u);
          std::fill(r.light.begin(), r.light.end(), std::uint8_t{0x4D});
          pp::DepthFromContext(r, target, sprite.data(), palette.data(), p, 4096, -2, SelectorKind(i, zoom),
                               zoom == 2);
          digest.Fold(scene);
          digest.Fold(r.light);
          g_selector_verified.Count();
        }
      }
    }
  }
  lent.ReturnLight(light);
  Report("selector", count, digest.value);
}

// ---- "ui.blit-actor-select" ----

struct ExtraBuffers {
  std::vector<std::uint32_t> scene = std::vector<std::uint32_t>(7680);
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(7680);
  std::vector<std::uint8_t> byte_source = std::vector<std::uint8_t>(6920);
};

// Folds every buffer the kernels might write, whichever one has just run, so a stray write into
// another target shows up. With the calls in ExtraDriver this comes to 60 folds per case.
void FoldExtra(Digest& digest, const ExtraBuffers& b, const Renderer& r) {
  digest.Fold(b.scene);
  digest.Fold(r.surfaces[0].pixels);
  digest.Fold(r.light);
  digest.Fold(b.bytes);
  g_extra_verified.Count();
}

// The translucent selector draws into the scene in scene mode and into the
// active surface in back-buffer mode, and into nothing while that surface has
// no pixels. False when a target other than the one chosen changed.
bool TranslucentSelectContract(Renderer& r, ExtraBuffers& b, const std::vector<std::uint8_t>& sprite,
                               const std::vector<std::uint16_t>& palette, const pp::Placement& p) {
  bool ok = true;
  for (int mode = 0; mode < 3; ++mode) {
    // The renderer's scene is the screen's size (the light buffer's).
    r.scene.assign(b.scene.begin(), b.scene.begin() + kLightPitch * kSceneRows);
    r.draw_to_surface = mode == 0 ? 0 : 1;
    std::vector<std::uint16_t> held;
    // Swapping with an empty vector takes the pixels away while the surface stays selected and
    // keeps its size. They are swapped back after the checks.
    if (mode == 2) r.surfaces[0].pixels.swap(held);
    const std::vector<std::uint32_t> scene_before = r.scene;
    const std::vector<std::uint16_t> surface_before = r.surfaces[0].pixels;
    pp::TranslucentSelect(r, sprite.data(), palette.data(), p);
    const bool scene_kept = r.scene == scene_before;
    const bool surface_kept = r.surfaces[0].pixels == surface_before;
    // Only changes to the wrong target fail. That the chosen target did change is not required, as
    // a drawn sprite may leave no pixel visible.
    if (mode == 1 && !scene_kept) ok = false;
    if (mode != 1 && !surface_kept) ok = false;
    if (mode == 2 && !(scene_kept && r.surfaces[0].pixels.empty())) ok = false;
    if (mode == 2) r.surfaces[0].pixels.swap(held);
    // Carries the drawn words on to the next mode and to the caller's fold. Only the first 7160
    // are copied; the last 520 of the 7680 stay as they were.
    std::copy(r.scene.begin(), r.scene.end(), b.scene.begin());
  }
  r.scene.clear();
  r.draw_to_surface = 0;
  return ok;
}

void ExtraDriver(int count) {
  LentRenderer lent;
  Renderer& r = lent.get();
  Lcg lcg{137};
  Digest digest;
  ExtraBuffers b;
  std::vector<std::uint8_t> light(7160);
  lent.LendLight(light, kLightPitch, kSceneRows);
  // One test surface of 192 x 40 at (3, -2), selected.
  RendererSurface surface;
  surface.in_use = 1;
  surface.width = kScenePitch;
  surface.height = kSceneRows;
  // The pitch is in bytes: 192 pixels of 2 bytes each.
  surface.pitch = 384;
  surface.origin_x = 3;
  surface.origin_y = -2;
  surface.pixels.assign(7680, 0);
  // Replaces the renderer's whole surface list, which the game gets back when lent is destroyed.
  r.surfaces.assign(1, surface);
  r.active_surface = 0;
  r.scene.clear();
  r.draw_to_surface = 0;
  const pp::Target32 scene{b.scene.data(), kScenePitch, kLightPitch, kSceneRows};
  const pp::Target8 bytes{b.bytes.data(), kScenePitch, kScenePitch, kSceneRows};
  for (int n = 0; n < count; ++n) {
    lent.SetFormatForCase(n);
    const std::vector<std::uint16_t> palette = DrawPalette(lcg);
    Draw(lcg, b.scene);
    Draw(lcg, r.surfaces[0].pixels);
    Draw(lcg, r.light);
    Draw(lcg, b.bytes);
    Draw(lcg, b.byte_source);
    SpriteShape shape;
    shape.width = static_cast<std::int32_t>(lcg.Below(131)) + 1;
    shape.height = static_cast<std::int32_t>(lcg.Below(23)) + 1;
    shape.max_run = n % 17 == 0 ? 127 : 19;
    std::vector<std::uint8_t> lengths;
    const std::vector<std::uint8_t> sprite = DrawSprite(lcg, shape, false, &lengths);
    const auto x = static_cast<std::int32_t>(lcg.Below(kLightPitch)) - 16;
    const auto y = static_cast<std::int32_t>(lcg.Below(kSceneRows)) - 8;
    const pp::Placement p = DrawPlacement(lcg, n, x, y, shape.width, shape.height);
    const auto base_row = static_cast<std::int32_t>(lcg.Below(33)) - 16;
    const std::uint32_t depth = DrawDepthKey(lcg, n);
    for (std::int32_t zoom = 0; zoom <= 2; ++zoom) {
      r.zoom_level = zoom;
      for (const bool is555 : {false, true}) {
        lent.SetFormat(is555);
        for (int i = 0; i < 8; ++i) {
          // Over the eight steps the two flags take all four combinations, each twice. The scene
          // is not redrawn, so the second pass meets what the earlier calls drew.
          pp::ActorSelect(r, scene, sprite.data(), palette.data(), p, depth, base_row, i % 2 == 1, i > 3);
          FoldExtra(digest, b, r);
        }
        pp::DepthLitSelect(r, scene, sprite.data(), palette.data(), p, depth, base_row);
        FoldExtra(digest, b, r);
      }
    }
    // The loop above ends with the 555 format set, so the case's own format must be chosen again.
    // The zoom level stays at 2.
    lent.SetFormatForCase(n);
    if (!TranslucentSelectContract(r, b, sprite, palette, p))
      g_golden.Record(false, "translucent selector lock/handed-out contract");
    FoldExtra(digest, b, r);
    pp::Type2(scene, sprite.data(), palette.data(), p);
    FoldExtra(digest, b, r);
    // The sources are not among the folded buffers, so they are copied here and compared after the
    // three byte kernels.
    const std::vector<std::uint8_t> sprite_copy = sprite;
    const std::vector<std::uint8_t> source_copy = b.byte_source;
    pp::RleToBytes8(bytes, sprite.data(), p);
    pp::RleToBytes8ZoomOut(bytes, sprite.data(), p);
    pp::MaxBytes8(bytes, b.byte_source.data(), {x, y, kWaterSourcePitch, kSceneRows, 0, 0, kWaterSourcePitch, kSceneRows});
    if (sprite != sprite_copy || b.byte_source != source_copy)
      g_golden.Record(false, "byte blitter changed its source");
    FoldExtra(digest, b, r);
    // Takes the frame without index bytes; the indexed sprite would have its pixels read as run
    // lengths.
    pp::RleCopy32(bytes, lengths.data(), p.x, p.y, shape.width, shape.height,
                  {p.clip_left, p.clip_top, p.clip_right, p.clip_bottom});
    pp::GetMaskHalf(r);
    pp::GetMaskQuarter(r);
    // Nothing is drawn between these three folds, but each still changes the digest and raises the
    // counter, so the number of repeats is part of the accepted value.
    for (int i = 0; i < 3; ++i) FoldExtra(digest, b, r);
  }
  lent.ReturnLight(light);
  Report("extra", count, digest.value);
}

}  // namespace

// The outputs are written only on a match; for an unknown name they keep what the caller put
// there. The comparison is by exact text, so name must be a valid string.
bool AcceptedBlitDigest(const char* name, std::int32_t& reference_count, std::uint32_t& digest) {
  for (const Accepted& accepted : kAccepted) {
    if (std::strcmp(accepted.name, name) != 0) continue;
    reference_count = accepted.count;
    digest = accepted.digest;
    return true;
  }
  return false;
}

// Ties each name to its driver. The depth and lit pair and the ramp and shadow pair each share one
// body behind these entries.
bool RegisterBlitDrivers() {
  test::SetCallDriver("ui.blit-ui32", UiDriver);
  test::SetCallDriver("ui.blit-water-full", WaterDriver);
  test::SetCallDriver("ui.blit-depth32", DepthDriver);
  test::SetCallDriver("ui.blit-depth-lit32", LitDriver);
  test::SetCallDriver("ui.blit-depth-ramp32", RampDriver);
  test::SetCallDriver("ui.blit-shadow32", ShadowDriver);
  test::SetCallDriver("ui.blit-actor-select", ExtraDriver);
  test::SetCallDriver("ui.blit-selector-verified", SelectorDriver);
  return true;
}

}  // namespace vux::ui
