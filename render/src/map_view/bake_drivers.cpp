// Self-check drivers of the bakes: scratch sprites of random run-length
// frames baked over the map's edges, where any write outside the island
// would show under the sanitizers.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/call_counter.h"
#include "base/log.h"
#include "game/context.h"
#include "render/map_view.h"
#include "render/sprite_bank.h"

namespace vux::ui {
namespace {

test::CallCounter g_overlay{"ui.sprite-overlay-scene"};
test::CallCounter g_ground{"ui.sprite-ground-scene"};

// Linear congruential generator: a fixed seed repeats the same sequence. The high half is returned
// because the low bits of such a generator repeat after short periods.
struct Lcg {
  std::uint32_t state;
  std::uint32_t Next() {
    state = state * 1103515245u + 12345u;
    return state >> 16;
  }
};

// A frame of width x height with random opaque and transparent runs;
// `values` gives the index bytes (and is the same layout for every call
// with the same generator state).
std::vector<std::uint8_t> RandomFrame(Lcg& rng, std::int32_t width, std::int32_t height, std::uint32_t values) {
  std::vector<std::uint8_t> out;
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width;) {
      // A run is 1 to 40 pixels, cut at the row's end so that each row adds up to exactly width,
      // as ForEachOpaque needs. At column 40 of 62, a drawn 35 becomes 22.
      const std::int32_t n = std::min<std::int32_t>(1 + static_cast<std::int32_t>(rng.Next() % 40), width - x);
      if (rng.Next() % 3 == 0) {
        out.push_back(static_cast<std::uint8_t>(-n));
      } else {
        out.push_back(static_cast<std::uint8_t>(n));
        // One number is drawn per opaque pixel whatever `values` is, which keeps the run layout
        // independent of it.
        for (std::int32_t k = 0; k < n; ++k) out.push_back(static_cast<std::uint8_t>(rng.Next() % values));
      }
      x += n;
    }
  }
  return out;
}

// Takes over the frame bytes as the single frame at offset 0, and sets the loaded flags by hand
// since nothing is read from a sprite file.
SpriteAnim ScratchAnim(std::vector<std::uint8_t> frame, std::int32_t width, std::int32_t height) {
  SpriteAnim a;
  a.name = "scratch";
  a.frames_per_direction = 1;
  a.directions = 1;
  a.unique_frames = 1;
  a.width = static_cast<std::uint16_t>(width);
  a.height = static_cast<std::uint16_t>(height);
  a.frame_map = {0};
  a.offsets = {0};
  a.whole = std::move(frame);
  a.whole_loaded = a.frames_available = a.tables_ready = true;
  return a;
}

Sprite ScratchSprite(std::int32_t kind, std::vector<SpriteAnim> anims) {
  Sprite s;
  s.name = "scratch";
  s.kind = kind;
  s.anims = std::move(anims);
  // 256 colours satisfy the largest palette the bakes ask for. Index 3 becomes 771, the same value
  // in both bytes.
  std::vector<std::uint16_t> palette(256);
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint16_t>(i * 257u);
  s.palettes = {palette};
  s.depth_extents = {40, 40, 40, 40};
  return s;
}

MapView* DriveableView(const char* name) {
  MapView* v = GetMapView();
  // The drivers bake around the edges of a real map, so a missing or differently laid out one is
  // logged as a failure.
  if (v == nullptr || !v->blocks_built || v->block_size != 128 || v->across <= 3 || v->down <= 3) {
    log::Write("autotest: FAILED call-drive %s: needs a built map view", name);
    return nullptr;
  }
  return v;
}

void DriveOverlay(int n) {
  MapView* view = DriveableView(g_overlay.name);
  if (view == nullptr) return;
  constexpr std::int32_t kWidth = 160;
  constexpr std::int32_t kHeight = 48;
  // Equal seeds give the colour and depth frames the same runs, so each opaque colour pixel has a
  // depth value. Those values stay below 40, the depth extent of the scratch sprite.
  Lcg colours{71};
  Lcg depths{71};
  Sprite sprite = ScratchSprite(5, {ScratchAnim(RandomFrame(colours, kWidth, kHeight, 256), kWidth, kHeight),
                                    ScratchAnim(RandomFrame(depths, kWidth, kHeight, 40), kWidth, kHeight)});
  SpriteInstance s;
  s.sprite = &sprite;
  // Hotspots that put the frame over the left, right, top and bottom edges.
  const std::int16_t spots[4][2] = {{-1650, 0}, {2450, 0}, {-80, -1230}, {-80, 2870}};
  const float point[3] = {1600.0f, 2400.0f, 0.0f};
  // Four edges, three widths and two lengths repeat together after 12 rounds; a smaller n leaves
  // some combinations undriven.
  for (int i = 0; i < n; ++i) {
    for (SpriteAnim& a : sprite.anims) {
      a.hotspot_x = spots[i % 4][0];
      a.hotspot_y = spots[i % 4][1];
    }
    g_overlay.Count();
    BakeMasked(*view, s, point);
    BakeGhost(*view, s, point, 1 + i % 3, 1 + i % 2);
  }
}

void DriveGround(int n) {
  MapView* view = DriveableView(g_ground.name);
  if (view == nullptr) return;
  Lcg rng{71};
  Sprite sprite = ScratchSprite(1, {ScratchAnim(RandomFrame(rng, 62, 33, 256), 62, 33)});
  SpriteInstance s;
  s.sprite = &sprite;
  for (int i = 0; i < n; ++i) {
    g_ground.Count();
    // The x coordinate runs from -50 to 4149 and y from -100 to 8299, so points fall outside the
    // map as well as on it.
    const float point[3] = {static_cast<float>(rng.Next() % 4200) - 50.0f,
                            static_cast<float>(rng.Next() % 8400) - 100.0f, 0.0f};
    DrawGroundTile(*view, s, point, 1, 1);
  }
}

}  // namespace

// Each driver is registered under the name of the counter it raises, which ties a drive to its
// count.
void RegisterSpriteBakeDrivers() {
  test::SetCallDriver(g_overlay.name, DriveOverlay);
  test::SetCallDriver(g_ground.name, DriveGround);
}

}  // namespace vux::ui
