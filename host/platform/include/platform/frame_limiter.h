#pragma once
// The frame limiter that paces the game (the presenter runs without vertical
// sync) and the hidden mode that runs the windowed game unseen.
#include <cstdint>

namespace vux::platform {

// From the configuration's MaxFps: unlimited for 0 or less ("frame limiter:
// MaxFps=0, unlimited", true); else wraps the game's render and returns
// whether that worked.
bool ConfigureFrameLimiter();
// No period or no epoch yet, or the deadline is at most 2 ms away.
bool BrowserFrameDue();
// With "VUX_HIDDEN" set selects SDL's offscreen video driver and a window
// surface without OpenGL (unless the environment's
// SDL_FRAMEBUFFER_ACCELERATION says otherwise); true.
bool StartHiddenMode();
void AdoptHiddenGameWindow(void* window);

struct FrameLimiterState {
  std::int64_t period_ns = 0;
  std::int64_t epoch_ns = 0;
  std::int64_t deadline_ns = 0;
  std::int64_t lost_ns = 0;
  std::int32_t frames = 0;
  std::int32_t reports = 0;
  bool scripted = false;
};
FrameLimiterState GetFrameLimiterState();

// One limited frame at `now` after the wrapped render: moves the deadline,
// counts lost time, and waits through `wait` (SDL's precise delay by default)
// when the frame is early. Exposed so the pacing can be driven by a test clock.
void LimiterStep(std::int64_t (*clock)(), void (*wait)(std::int64_t ns));
// Forgets the configuration (tests).
void ResetFrameLimiter();

}  // namespace vux::platform
