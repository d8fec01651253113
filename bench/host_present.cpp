// The two costs that decide how smooth every frame is: showing an 800 x 600
// back buffer scaled into a 1920 x 1080 window through SDL's software
// renderer (at most 4 ms a frame), and the frame limiter's pacing at 60 FPS
// (within 0.5 FPS over 5 s).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "game/game_hooks.h"
#include "platform/frame_limiter.h"
#include "platform/host_config.h"
#include "platform/sdl_window.h"

namespace {

// Fills an 800 x 600 frame of 16-bit pixels by multiplying each index by a large odd constant and
// keeping bits 16 to 31 of the product, so neighbouring pixels differ widely and the content is
// the same on every run: pixel 0 is 0, pixel 1 is 40503, pixel 2 is 15470.
std::vector<std::uint16_t> Pattern() {
  std::vector<std::uint16_t> pixels(800 * 600);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint16_t>(i * 2654435761u >> 16);
  return pixels;
}

void BM_PresentBackBuffer800x600To1920x1080(benchmark::State& state) {
  // The final 0 keeps a driver already chosen in the environment. It must come before the window
  // is created, because SDL reads the variable when its video part starts.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  void* window = vux::platform::CreateSdlGameWindow(nullptr, 1920, 1080, "Mirta Vale");
  if (window == nullptr) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  const std::vector<std::uint16_t> pixels = Pattern();
  for (auto _ : state) {
    // 1600 is the row length in bytes: 800 pixels of two bytes each.
    if (!vux::platform::PresentBackBuffer(pixels.data(), 1600, 800, 600, true)) {
      state.SkipWithError("present failed");
      break;
    }
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Also reached after a failed present, since that only breaks out of the loop.
  vux::platform::DestroySdlGameWindow();
}
BENCHMARK(BM_PresentBackBuffer800x600To1920x1080)->Unit(benchmark::kMillisecond);

void NoRender(vux::game::Game*) {}

void BM_LimiterPacingAt60(benchmark::State& state) {
  vux::platform::SetHostConfigLink({[] {
                                      vux::platform::HostConfig c;
                                      c.max_fps = 60;
                                      return c;
                                    },
                                    nullptr});
  vux::platform::ResetFrameLimiter();
  vux::game::ClearGameHookSlots();
  vux::game::SetDefaultGameFrame(nullptr, NoRender, nullptr);
  if (!vux::platform::ConfigureFrameLimiter()) {
    state.SkipWithError("the limiter was not installed");
    return;
  }
  double fps = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    long frames = 0;
    // The deadline is tested only before a frame, so the last one can end after it. Dividing by
    // the time measured afterwards corrects for this: 300 frames in 5.02 s count as 59.76 FPS, not
    // 60.
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
      vux::game::RunGameRender(nullptr);
      ++frames;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fps = frames / seconds;
  }
  state.counters["fps"] = fps;
  state.counters["off_by"] = fps - 60.0;
  vux::game::ClearGameHookSlots();
  vux::platform::ResetFrameLimiter();
}
// One iteration is already a five-second run, so the library must not repeat it to find a count of
// its own.
BENCHMARK(BM_LimiterPacingAt60)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
