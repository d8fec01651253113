#pragma once
// A sprite instance: one drawable use of a bank sprite (which animation, from
// when, at what rate, facing, palette and marks), its drawing on the screen
// and into the world with depth and toning, its hit tests, and the observer
// that the automation harness installs to see creations and draws.
// Instances are made and released by the SpriteBank. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "render/screen_rect.h"

namespace vux::ui {

struct Renderer;
struct Sprite;
struct SpriteAnim;
struct TonedPaletteMemo;

// What world draws need of the map view.
class WorldProjection {
 public:
  virtual ~WorldProjection() = default;
  // The screen point of a world point (x, y, z), relative to the viewport.
  virtual void WorldToScreen(const float* position, std::int32_t& x, std::int32_t& y) const = 0;
  // The depth of a world point (larger is nearer).
  virtual std::uint32_t GetDepth(const float* position) const = 0;
  // The height of the grid cell under the point (characters stand on it).
  virtual std::int32_t ActorTileOffset(const float* position) const = 0;
  // The viewport's top-left corner on the screen.
  virtual void Origin(std::int32_t& x, std::int32_t& y) const = 0;
};

struct SpriteInstance {
  std::string name;  // as the caller asked for it, or "dummy"
  float start_time = 0.0f;
  std::int32_t anim_type = 0;  // 0 loop, 1 reverse once, 2 once, 3 hold
  std::int32_t fps = 18;
  std::int32_t anim = 0;
  std::int32_t frame = 0;
  std::int32_t dir = 0;
  std::int32_t palette = 0;
  std::uint8_t lit = 0;
  std::uint8_t keyline = 0;
  std::uint8_t triggered_sound = 0;
  // Replaces the sprite palette for the next draw only (at least as many
  // colours as the sprite's palettes).
  const std::uint16_t* toned_palette = nullptr;
  Sprite* sprite = nullptr;
  // The last toned palette built for this instance and what it was built from
  // (palette_toning.h); copies share it.
  mutable std::shared_ptr<TonedPaletteMemo> toned_memo;

  // The current animation (anim clamped to the sprite's animations).
  SpriteAnim& CurrentAnim() const;

  // ---- Animation (counter "ui.sprite-instance-anim") ----
  // Selects the animation named `name` (ASCII case ignored), else the first
  // "walk_normal", else animation 0, restarts it at `now` and returns its
  // length in seconds. With a position the sprite sound hook is asked.
  float SetAnimByName(const char* name, float now, const float* position);
  void UpdateAnim(float now, const float* position);
  void UpdateAnimNoSound(float now);
  void SetDirectionFromVector(float x, float y);
  void FaceTowards(float x1, float y1, float z1, float x2, float y2, float z2);

  // ---- Drawing ----
  // The current frame through the kernel of the sprite's kind; (x, y) is
  // where the source rectangle's top-left lands. The toned palette is cleared
  // afterwards. A palette number the sprite lacks draws nothing.
  void Draw(Renderer& r, std::int32_t x, std::int32_t y, std::int32_t src_left, std::int32_t src_top,
            std::int32_t src_right, std::int32_t src_bottom, std::uint32_t depth);
  // Screen-placed; (x, y) is the frame's top-left corner.
  void DrawClipped(Renderer& r, std::int32_t x, std::int32_t y, std::uint32_t depth, float now);
  void DrawClippedToned(Renderer& r, std::int32_t x, std::int32_t y, std::uint32_t depth, float now, float tone,
                        float brightness);
  // World-placed with depth; the animation advances even when off screen.
  void DrawInWorld(Renderer& r, const WorldProjection& view, const float* position, float now);
  void DrawInWorldToned(Renderer& r, const WorldProjection& view, const float* position, float now, float tone,
                        float brightness);
  void DrawInWorldTonedWithExtra(Renderer& r, const WorldProjection& view, const float* position, float now,
                                 float tone, float brightness, unsigned extra);
  std::int32_t GetDrawOffsetX() const;
  screen::Rect GetScreenAnchorRect(const WorldProjection& view, const float* position) const;
  void GetWorldDrawPos(const WorldProjection& view, const float* position, float now, std::int32_t* x,
                       std::int32_t* y, std::int16_t* depth);

  // ---- Baking into the game context's map view (nothing without one) ----
  // As the functions of render/map_view.h: width runs along neighbour 6,
  // length along neighbour 0.
  void BakeMasked(const float* position);
  void BakeGhost(const float* position, std::int32_t width, std::int32_t length);
  void BakeBuilding(screen::Rect rect, const float* position, std::int32_t width, std::int32_t length);
  void BakeBuildingRect(screen::Rect rect, const float* position, std::int32_t dx, std::int32_t dy);
  void DrawGroundTile(const float* position, std::int32_t width, std::int32_t length);
  void DrawBuildingPreview(const float* position, std::int32_t width, std::int32_t length, bool ghost);
  void DrawBuildingPreviewAlt(const float* position, std::int32_t width, std::int32_t length, float fraction,
                              bool lower_part);

  // ---- Pixel questions (counter "ui.sprite-instance-scan") ----
  bool FindFirstOpaque(std::int32_t* x, std::int32_t* y);
  // A building with a "pick" animation is tested on that (and it becomes the
  // current one, stamped with `now`); otherwise the current animation.
  bool HitTest(std::int32_t x, std::int32_t row, float now = 0.0f);
};

// The scripted sound's answer to "this sprite's animation started here":
// whether the animation has a sprite sound. Without a hook there is none.
using SpriteSoundHook = bool (*)(const char* sprite_name, std::int32_t anim, const float* position);
void SetSpriteSoundHook(SpriteSoundHook hook);

// ---- Observers ----
struct SpriteObserver {
  void (*created)(bool observed, const char* name, SpriteInstance* instance) = nullptr;
  void (*draw_clipped)(SpriteInstance* instance, std::int32_t x, std::int32_t y, std::uint32_t depth,
                       float now) = nullptr;
  void (*draw)(SpriteInstance* instance, std::int32_t x, std::int32_t y, std::int32_t src_left,
               std::int32_t src_top, std::int32_t src_right, std::int32_t src_bottom, std::uint32_t depth) = nullptr;
};
void SetSpriteObserver(const SpriteObserver* observer);
const SpriteObserver* GetSpriteObserver();
void NotifySpriteCreate(bool observed, const char* name, SpriteInstance* instance);
void NotifySpriteDrawClipped(SpriteInstance* instance, std::int32_t x, std::int32_t y, std::uint32_t depth,
                             float now);
// Reported only outside a clipped draw of this thread.
void NotifySpriteDraw(SpriteInstance* instance, std::int32_t x, std::int32_t y, std::int32_t src_left,
                      std::int32_t src_top, std::int32_t src_right, std::int32_t src_bottom, std::uint32_t depth);
class SpriteDrawClippedScope {
 public:
  SpriteDrawClippedScope();
  ~SpriteDrawClippedScope();
  SpriteDrawClippedScope(const SpriteDrawClippedScope&) = delete;
  SpriteDrawClippedScope& operator=(const SpriteDrawClippedScope&) = delete;
};

// The scene words a blit of w x h at (x, y) may touch: (first index, count).
struct Region {
  std::int32_t first = 0;
  std::int32_t count = 0;
};
Region TouchedRegion(const Renderer& r, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     bool halved);

}  // namespace vux::ui

namespace vux::sprite_draw {

enum class Blitter : std::uint8_t {
  kNone = 0,
  kUi32 = 1,
  kUi16 = 2,
  kType2 = 3,
  kActorSelect = 4,
  kShadow32 = 5,
  kShadowZoomOut32 = 6,
  kTranslucentSelect = 7,
  kDepthType12Unscaled32 = 8,
  kDepthType12ZoomOut32 = 9,
};
struct Inputs {
  std::int32_t kind = 0;
  std::int32_t anim = 0;
  const char* anim_name = nullptr;
  bool draw_to_surface = false;
  std::int32_t zoom_level = 1;
};
Blitter Choose(const Inputs& inputs);
// The kernels that write at half scale.
bool HalvesDestination(Blitter blitter, std::int32_t zoom_level);
// "lightmap", ASCII case ignored; false for null.
bool IsLightmapName(const char* name);

}  // namespace vux::sprite_draw

namespace vux::sprite_scan {

struct Opaque {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
inline constexpr const char* kPickAnimName = "pick";

// The frame must have passed blit::ValidateFrame for width x height.
// First opaque run, rows top to bottom: out = (column after the run, row).
bool FindFirstOpaque(const std::uint8_t* data, std::int32_t width, std::int32_t height, Opaque* out);
// Whether column x - 1 of `row` is opaque; false for x <= 0, and for x
// beyond the width or a row outside 0 to height - 1.
bool HitTest(const std::uint8_t* data, std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t row,
             bool no_index_bytes);

}  // namespace vux::sprite_scan
