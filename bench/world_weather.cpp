// The weather's per-frame work: the lighting update (budget 10 us) and the
// rain at 1280 x 1024 in heavy rain (0.25 ms) and at the 64,000-streak cap (1.5 ms).
#include <benchmark/benchmark.h>

#include <memory>

#include "game/context.h"
#include "game/rand.h"
#include "render/renderer.h"
#include "world/weather.h"
#include "world/world.h"

namespace {

using namespace vux;

// A world, a renderer and a weather object wired into the global context and links for one
// benchmark. The globals point into this object, so only one Scene may exist at a time.
struct Scene {
  world::World world;
  ui::Renderer renderer;
  std::unique_ptr<weather::Weather> weather;
  // Static because the view_size link captures nothing; it holds the size of the Scene made last.
  static inline std::int32_t view[2] = {0, 0};

  Scene(std::int32_t w, std::int32_t h) {
    renderer.width = w;
    renderer.height = h;
    renderer.scene.assign(static_cast<std::size_t>(w) * h, 0x00801234u);
    renderer.light.assign(static_cast<std::size_t>(w) * h, 0);
    view[0] = w;
    view[1] = h;
    weather::Links l;
    l.view_size = [](std::int32_t out[2]) {
      out[0] = view[0];
      out[1] = view[1];
    };
    weather::SetLinks(l);
    game::GetContext().world = &world;
    game::GetContext().renderer = &renderer;
    weather::Parameters p;
    // One light key per hour, each a little brighter than the last: key 0 is 0x4B4B64 and key 1 is
    // 0x52526B.
    for (int i = 0; i < 24; ++i) p.light_keys[i] = {static_cast<float>(i), 0x4B4B64u + static_cast<std::uint32_t>(i) * 0x070707u};
    for (int i = 0; i < 14; ++i) p.state_colors[i] = static_cast<std::uint32_t>(i) * 0x080808u;
    weather = weather::runtime::CreateFrom(p, world);
    game::SeedGameRand(3);
    weather::runtime::RandomizeRainDrops();
  }
  // Clears the global pointers while the members they refer to still exist.
  ~Scene() {
    game::GetContext().world = nullptr;
    game::GetContext().renderer = nullptr;
    weather::SetLinks({});
  }
};

void BM_UpdateLighting(benchmark::State& state) {
  Scene s(800, 600);
  s.weather->state = 4;
  s.weather->previous_state = 3;
  s.weather->time = 10.0f;
  float hour = 10.0f;
  for (auto _ : state) {
    // Moves the clock on by 0.01 hours a call and wraps to 0 from 23.9, so the run passes between
    // all the light keys instead of timing one hour.
    hour = hour >= 23.9f ? 0.0f : hour + 0.01f;
    s.world.day_time = hour;
    weather::runtime::UpdateLighting(s.weather.get());
    benchmark::DoNotOptimize(s.weather->light_tables.data());
  }
}
BENCHMARK(BM_UpdateLighting);

void BM_DrawRain(benchmark::State& state) {
  Scene s(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
  s.weather->state = 4;
  for (auto _ : state) {
    // The scene is not cleared between iterations, so each call draws over the streaks of earlier
    // ones.
    weather::runtime::DrawRain(s.weather.get());
    benchmark::DoNotOptimize(s.renderer.scene.data());
  }
  state.counters["streaks"] = static_cast<double>(weather::runtime::RainStreakCount(4, Scene::view[0], Scene::view[1]));
}
// The arguments are the width and height handed to Scene.
BENCHMARK(BM_DrawRain)->Args({1280, 1024})->Args({3840, 2160})->Unit(benchmark::kMicrosecond);

}  // namespace
