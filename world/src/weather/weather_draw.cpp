// Rain streaks into the scene buffer and the bolt into the light buffer.
#include <algorithm>
#include <cstdint>

#include "game/rand.h"
#include "render/pixel_primitives.h"
#include "render/renderer.h"
#include "weather_internal.h"
#include "world/world.h"

namespace vux::weather::detail {
// Without a renderer the tables take the RGB555 layout.
bool RendererIs555() {
  const ui::Renderer* r = CurrentRenderer();
  return !r || r->is555 == 1;
}
}  // namespace vux::weather::detail

namespace vux::weather::runtime {
namespace {

std::array<std::array<std::int32_t, 2>, kRainDropCount> g_drops{};

struct Streak {
  std::int32_t dx = 0, dy = 0, rows = 0;
};

struct Scene {
  std::uint32_t* pixels = nullptr;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint32_t mask = 0;
};

// v mod m (C remainder) with the division skipped in the common cases.
inline std::int64_t Wrap(std::int64_t v, std::int64_t m) {
  if (v >= 0 && v < m) return v;
  if (v >= m && v - m < m) return v - m;
  return v % m;
}

void ViewSize(std::int32_t out[2]) {
  out[0] = out[1] = 0;
  if (GetLinks().view_size) GetLinks().view_size(out);
}

// Brightening is the same function for every streak pixel, so the order in
// which streaks are drawn does not change the picture. Streaks are gathered
// first and drawn band by band from the top: the scene is then walked almost
// in memory order instead of at random, which is what a large view costs.
constexpr int kMaxStreaks = 64000;
constexpr int kMaxBands = 4096;

struct StreakBuffers {
  std::array<std::int64_t, kMaxStreaks> gathered;  // index of the streak's top pixel
  std::array<std::int64_t, kMaxStreaks> sorted;
  std::array<std::int32_t, kMaxStreaks> band_of;
  std::array<std::int32_t, kMaxBands + 1> starts;
};
StreakBuffers g_streaks;

class StreakBatch {
 public:
  StreakBatch(const Scene& scene, int rows) : scene_(scene), rows_(rows) {
    while ((scene.height >> band_shift_) >= kMaxBands) ++band_shift_;
    g_streaks.starts.fill(0);
  }

  // Streaks wholly outside the scene are dropped here; the rest are drawn pixel-clipped.
  void Add(std::int64_t x, std::int64_t y) {
    if (x < 0 || x >= scene_.width || y >= scene_.height || y + rows_ <= 0) return;
    const std::int64_t band = y < 0 ? 0 : y >> band_shift_;
    g_streaks.gathered[count_] = y * scene_.width + x;
    g_streaks.band_of[count_] = static_cast<std::int32_t>(band);
    ++g_streaks.starts[static_cast<std::size_t>(band) + 1];
    ++count_;
  }

  void Draw() {
    SortByBand();
    const std::int64_t last = scene_.width * scene_.height - 1;
    for (int i = 0; i < count_; ++i) {
      // Each streak pixel is a cache miss of its own in a large scene: asking
      // for the pixels of a streak further down the list keeps many misses in
      // flight. The address is clamped into the scene (a prefetch never
      // faults, but it must point into the buffer) and the prefetches stay in
      // this loop: the compiler drops a helper that does nothing but prefetch.
      const std::int64_t next = g_streaks.sorted[std::min(i + kLookAhead, count_ - 1)];
      const std::int64_t ahead = std::clamp<std::int64_t>(next, 0, last);
      const std::int64_t below = std::min(ahead + scene_.width, last);
      __builtin_prefetch(scene_.pixels + ahead, 1);
      __builtin_prefetch(scene_.pixels + below, 1);
      __builtin_prefetch(scene_.pixels + std::min(below + scene_.width, last), 1);
      const std::int64_t top = g_streaks.sorted[i];
      if (Inside(top)) {
        for (int k = 0; k < rows_; ++k) Brighten(scene_.pixels[top + k * scene_.width]);
      } else {
        DrawClipped(top);
      }
    }
  }

 private:
  static constexpr int kLookAhead = 32;

  void SortByBand() {
    auto& starts = g_streaks.starts;
    for (int b = 1; b <= kMaxBands; ++b) starts[b] += starts[b - 1];
    for (int i = 0; i < count_; ++i) g_streaks.sorted[starts[g_streaks.band_of[i]]++] = g_streaks.gathered[i];
  }

  bool Inside(std::int64_t top) const {
    return top >= 0 && top + (rows_ - 1) * scene_.width < scene_.width * scene_.height;
  }

  void Brighten(std::uint32_t& p) const {
    const std::uint32_t colour = ((p >> 1) & scene_.mask) + scene_.mask;
    p = (p & 0xFFFF0000u) | (colour & 0xFFFFu);
  }

  // Freshly scattered drops may lie below the rain rows, and drops may come from another view size.
  void DrawClipped(std::int64_t top) const {
    const std::int64_t end = scene_.width * scene_.height;
    for (int k = 0; k < rows_; ++k) {
      const std::int64_t at = top + k * scene_.width;
      if (at >= 0 && at < end) Brighten(scene_.pixels[at]);
    }
  }

  const Scene& scene_;
  int rows_;
  int band_shift_ = 0;
  int count_ = 0;
};

}  // namespace

std::array<std::array<std::int32_t, 2>, kRainDropCount>& RainDrops() { return g_drops; }

void RandomizeRainDrops() {
  counters::randomize_rain.Count();
  detail::ScatterRainDrops();
}

}  // namespace vux::weather::runtime

namespace vux::weather::detail {

void ScatterRainDrops() {
  std::int32_t size[2] = {0, 0};
  if (GetLinks().view_size) GetLinks().view_size(size);
  if (size[0] == 0 || size[1] == 0) return;
  const auto w = static_cast<std::uint32_t>(size[0]);
  const auto h = static_cast<std::uint32_t>(size[1]);
  for (auto& drop : runtime::RainDrops()) {
    drop[1] = static_cast<std::int32_t>(static_cast<std::uint32_t>(game::Rand()) % h);
    drop[0] = static_cast<std::int32_t>(static_cast<std::uint32_t>(game::Rand()) % w);
  }
}

}  // namespace vux::weather::detail

namespace vux::weather::runtime {

std::int64_t RainStreakCount(std::uint32_t state, std::int32_t width, std::int32_t height) {
  const std::int64_t base = state == kLightRain ? 2000 : 4000;
  const std::int64_t minimum = height > 600 ? base * 2 : base;
  if (width < 1 || height < 1) return minimum;
  const std::int64_t n = ((base * width * height) >> 8) / 1875;
  return std::clamp<std::int64_t>(n, minimum, 64000);
}

void DrawRain(Weather* weather) {
  counters::draw_rain.Count();
  ui::Renderer* r = detail::CurrentRenderer();
  if (!weather || !r) return;
  std::int32_t size[2];
  ViewSize(size);
  const std::int32_t w = size[0], h = size[1];
  const std::int64_t n = RainStreakCount(weather->state, w, h);
  if (weather->state < kLightRain || weather->state > kThunderStorm || w < 1 || r->scene.empty() || h < 3 ||
      n <= 0) {
    return;
  }
  if (r->width <= 0 || r->height <= 0 ||
      r->scene.size() < static_cast<std::size_t>(r->width) * static_cast<std::size_t>(r->height)) {
    return;
  }
  const Streak streak = weather->state == kLightRain ? Streak{1, 8, 2} : Streak{2, 14, 3};
  const Scene scene{r->scene.data(), r->width, r->height, r->is555 == 1 ? 0x3DEFu : 0x7BEFu};
  const std::int32_t hh = h - 2;
  const world::World* world = detail::CurrentWorld();
  const bool paused = world && world->paused;
  StreakBatch batch(scene, streak.rows);
  const std::int64_t moving = std::min<std::int64_t>(n, kRainDropCount);
  for (std::int64_t i = 0; i < moving; ++i) {
    auto& drop = g_drops[static_cast<std::size_t>(i)];
    if (!paused) {
      drop[0] = static_cast<std::int32_t>(Wrap(std::int64_t{drop[0]} + streak.dx, w));
      drop[1] = static_cast<std::int32_t>(Wrap(std::int64_t{drop[1]} + streak.dy, hh));
    }
    batch.Add(drop[0], drop[1]);
  }
  // Beyond the stored drops each multiple k of 8000 repeats them shifted by (337 k, 211 k).
  for (std::int64_t k = 1; k * kRainDropCount < n; ++k) {
    const std::int64_t count = std::min<std::int64_t>(n - k * kRainDropCount, kRainDropCount);
    for (std::int64_t j = 0; j < count; ++j) {
      const auto& drop = g_drops[static_cast<std::size_t>(j)];
      batch.Add(Wrap(drop[0] + 337 * k, w), Wrap(drop[1] + 211 * k, hh));
    }
  }
  batch.Draw();
}

void DrawLightning(Weather* weather) { DrawLightningFrame(weather); }

}  // namespace vux::weather::runtime

namespace vux::weather {

void DrawLightningFrame(Weather* weather) {
  ui::Renderer* r = detail::CurrentRenderer();
  if (!weather || !weather->lightning_lightmap || !r) return;
  std::int32_t screen[2] = {0, 0};
  if (GetLinks().world_to_screen) GetLinks().world_to_screen(weather->strike_point, screen);
  // The image is read only within the rows it was made with, whatever the
  // renderer's height now; its bottom centre stays on the strike point.
  const std::int32_t rows = weather->lightmap_rows;
  const std::int64_t left = std::int64_t{screen[0]} - kBoltWidth / 2;
  const std::int64_t top = std::int64_t{screen[1]} - rows;
  if (rows > 0 && left >= INT32_MIN && top >= INT32_MIN) {
    auto x = static_cast<std::int32_t>(left), y = static_cast<std::int32_t>(top);
    std::int32_t src_left = 0, src_top = 0, src_right = kBoltWidth, src_bottom = rows;
    // The bolt is in screen pixels whatever the zoom.
    r->draw_to_surface = 1;
    const bool visible = ui::renderer::ClipRect(*r, &x, &y, &src_left, &src_top, &src_right, &src_bottom);
    r->draw_to_surface = 0;
    if (visible) {
      const ui::pixel_primitives::Placement placement{x, y, kBoltWidth, rows, src_left, src_top, src_right, src_bottom};
      ui::pixel_primitives::MaxBytes8(ui::pixel_primitives::LightTarget(*r), weather->lightning_lightmap.get(),
                                      placement);
    }
  }
  r->scene_invalidated = 1;
  r->dirty_rects.clear();
}

}  // namespace vux::weather
