#include "platform/frame_limiter.h"

#include <SDL.h>

#include <atomic>
#include <cstdlib>

#include "base/log.h"
#include "game/game_hooks.h"
#include "platform/host_config.h"

namespace vux::platform {
namespace {

std::atomic<std::int64_t> g_period{0};
std::atomic<std::int64_t> g_epoch{0};
std::atomic<std::int64_t> g_deadline{0};
std::atomic<std::int64_t> g_lost{0};
std::atomic<std::int32_t> g_frames{0};
std::atomic<std::int32_t> g_reports{0};
std::atomic<bool> g_scripted{false};
std::atomic<game::GameFrameFn> g_wrapped{nullptr};

std::int64_t NowNs() {
  return static_cast<std::int64_t>(SDL_GetPerformanceCounter() * 1.0e9 /
                                   static_cast<double>(SDL_GetPerformanceFrequency()));
}

// Sleeps most of the wait, then spins the rest against the clock.
void DelayPrecise(std::int64_t ns) {
  const std::int64_t end = NowNs() + ns;
  if (ns > 2000000) SDL_Delay(static_cast<Uint32>((ns - 1500000) / 1000000));
  while (NowNs() < end) {
  }
}

void Report(std::int64_t t) {
  const std::int64_t epoch = g_epoch.load();
  const std::int64_t elapsed = t - epoch;
  const std::int64_t window = g_scripted.load() ? 3000000000LL : 30000000000LL;
  if (elapsed < window) return;
  const std::int32_t frames = g_frames.load();
  const double fps = frames * 1e9 / static_cast<double>(elapsed);
  // A scripted run reports each window; a player's game says its rate once
  // (a line every half minute filled the log).
  static std::atomic<bool> rate_logged{false};
  if (g_scripted.load() || !rate_logged.exchange(true)) log::Write("frame limiter: %.1f FPS", fps);
  if (g_scripted.load()) {
    const std::int32_t reports = g_reports.fetch_add(1) + 1;
    const std::int64_t lost = g_lost.load();
    const double paced = frames * 1e9 / static_cast<double>(lost < elapsed ? elapsed - lost : 1);
    log::Write("autotest: limiter-report limiter-n=%d limiter-fps=%.1f limiter-paced-fps=%.1f", reports, fps, paced);
  }
  g_lost.store(0);
  g_epoch.store(t);
  g_frames.store(0);
}

void LimiterRender(game::Game* game) {
  if (game::GameFrameFn wrapped = g_wrapped.load()) wrapped(game);
  LimiterStep(NowNs, DelayPrecise);
}

}  // namespace

void LimiterStep(std::int64_t (*clock)(), void (*wait)(std::int64_t ns)) {
  const std::int64_t period = g_period.load();
  std::int64_t now = clock();
  std::int64_t base = now;
  if (g_epoch.load() != 0) {
    base = g_deadline.load();
  } else {
    g_epoch.store(now);
  }
  const std::int64_t due = base + period;
  g_deadline.store(due);
  if (due + period < now) {
    g_lost.fetch_add(now - due);
    g_deadline.store(now);
  } else {
    const std::int64_t before = clock();
    if (before < due) wait(due - before);
  }
  g_frames.fetch_add(1);
  Report(clock());
}

bool ConfigureFrameLimiter() {
  const std::int32_t n = CurrentHostConfig().max_fps;
  if (n <= 0) {
    log::Write("frame limiter: MaxFps=0, unlimited");
    return true;
  }
  g_period.store(static_cast<std::int64_t>(1000000000u / static_cast<std::uint32_t>(n)));
  g_scripted.store(std::getenv("VUX_SCRIPT") != nullptr);
  log::Write("frame limiter: %d FPS (SDL time)", n);
  game::GameFrameFn previous = nullptr;
  const bool wrapped = game::WrapGameRender(LimiterRender, &previous);
  if (wrapped) g_wrapped.store(previous);
  return wrapped;
}

bool BrowserFrameDue() {
  if (g_period.load() == 0 || g_epoch.load() == 0) return true;
  return NowNs() + 2000000 >= g_deadline.load();
}

bool StartHiddenMode() {
  if (!HiddenModeRequested()) return true;
  // Above the environment's SDL_VIDEODRIVER too: hidden means unseen.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  // The software renderer's window surface would otherwise be backed by an
  // OpenGL context, which without a GPU is Mesa's software rasteriser: most
  // of a hidden run's time went there. Normal priority, so that
  // SDL_FRAMEBUFFER_ACCELERATION in the environment still chooses.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_NORMAL);
  log::Write("hidden mode: on (VUX_HIDDEN), SDL offscreen video driver");
  return true;
}

void AdoptHiddenGameWindow(void* /*window*/) {}

FrameLimiterState GetFrameLimiterState() {
  FrameLimiterState state;
  state.period_ns = g_period.load();
  state.epoch_ns = g_epoch.load();
  state.deadline_ns = g_deadline.load();
  state.lost_ns = g_lost.load();
  state.frames = g_frames.load();
  state.reports = g_reports.load();
  state.scripted = g_scripted.load();
  return state;
}

void ResetFrameLimiter() {
  g_period.store(0);
  g_epoch.store(0);
  g_deadline.store(0);
  g_lost.store(0);
  g_frames.store(0);
  g_reports.store(0);
  g_scripted.store(false);
  g_wrapped.store(nullptr);
}

}  // namespace vux::platform
