// Rain streaks into the scene buffer and the bolt into the light buffer.
#include <algorithm>

#include "game/rand.h"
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

// Each pixel is clipped to the scene: freshly scattered drops may lie below the rain rows.
void DrawStreak(const Scene& s, std::int64_t x, std::int64_t y, int rows) {
  if (x < 0 || x >= s.width) return;
  for (int k = 0; k < rows; ++k) {
    const std::int64_t row = y + k;
    if (row < 0 || row >= s.height) continue;
    std::uint32_t& p = s.pixels[row * s.width + x];
    const std::uint32_t colour = ((p >> 1) & s.mask) + s.mask;
    p = (p & 0xFFFF0000u) | (colour & 0xFFFFu);
  }
}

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
  const std::int64_t moving = std::min<std::int64_t>(n, kRainDropCount);
  for (std::int64_t i = 0; i < moving; ++i) {
    auto& drop = g_drops[static_cast<std::size_t>(i)];
    if (!paused) {
      drop[0] = static_cast<std::int32_t>(Wrap(std::int64_t{drop[0]} + streak.dx, w));
      drop[1] = static_cast<std::int32_t>(Wrap(std::int64_t{drop[1]} + streak.dy, hh));
    }
    DrawStreak(scene, drop[0], drop[1], streak.rows);
  }
  for (std::int64_t i = kRainDropCount; i < n; ++i) {
    const std::int64_t k = i / kRainDropCount;
    const auto& drop = g_drops[static_cast<std::size_t>(i - kRainDropCount * k)];
    DrawStreak(scene, Wrap(drop[0] + 337 * k, w), Wrap(drop[1] + 211 * k, hh), streak.rows);
  }
}

void DrawLightning(Weather* weather) { DrawLightningFrame(weather); }

}  // namespace vux::weather::runtime

namespace vux::weather {

void DrawLightningFrame(Weather* weather) {
  ui::Renderer* r = detail::CurrentRenderer();
  if (!weather || !weather->lightning_lightmap || !r) return;
  std::int32_t screen[2] = {0, 0};
  if (GetLinks().world_to_screen) GetLinks().world_to_screen(weather->strike_point, screen);
  // The image is read only within the rows it was made with, whatever the renderer's height now.
  const std::int64_t rows = weather->lightmap_rows;
  const std::int64_t left = std::int64_t{screen[0]} - kBoltWidth / 2;
  const std::int64_t top = std::int64_t{screen[1]} - rows;
  const std::int64_t width = r->width, height = r->height;
  if (width > 0 && height > 0 && r->light.size() >= static_cast<std::size_t>(width * height)) {
    const std::int64_t x0 = std::max<std::int64_t>(left, 0), x1 = std::min<std::int64_t>(left + kBoltWidth, width);
    const std::int64_t y0 = std::max<std::int64_t>(top, 0), y1 = std::min<std::int64_t>(top + rows, height);
    const std::uint8_t* image = weather->lightning_lightmap.get();
    for (std::int64_t y = y0; y < y1; ++y) {
      const std::uint8_t* src = image + (y - top) * kBoltWidth;
      std::uint8_t* dst = r->light.data() + y * width;
      for (std::int64_t x = x0; x < x1; ++x) dst[x] = std::max(dst[x], src[x - left]);
    }
  }
  r->scene_invalidated = 1;
  r->dirty_rects.clear();
}

}  // namespace vux::weather
