/*
 * Drives the frame limiter through LimiterStep with a fake clock that moves only when the limiter
 * waits or a test sets it, so pacing can be checked to the nanosecond. One test instead goes
 * through the game's render hook and counts the calls. The limiter, the hook slots, the config
 * link and the log tap are process-wide, so the fixture resets them around the tests. A test must
 * put its cap into the host config first, because ConfigureFrameLimiter works from that config.
 * The last test covers hidden mode, which acts through SDL hints and environment variables.
 */
#include "platform/frame_limiter.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "game/game_hooks.h"
#include "sdl_fixture.h"

namespace vux::platform {
namespace {

std::int64_t g_now = 0;
std::int64_t FakeClock() { return g_now; }
void FakeWait(std::int64_t ns) { g_now += ns; }

int g_renders = 0;
void CountingRender(game::Game*) { ++g_renders; }

class FrameLimiterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::LogLines().clear();
    log::SetTap(testing::Tap);
    ResetFrameLimiter();
    game::ClearGameHookSlots();
    // Starting at one second rather than zero makes an epoch that was never set show up as a wrong
    // deadline.
    g_now = 1000000000;
  }
  void TearDown() override {
    log::SetTap(nullptr);
    ResetFrameLimiter();
    game::ClearGameHookSlots();
    game::SetDefaultGameFrame(nullptr, nullptr, nullptr);
    SetHostConfigLink({});
    unsetenv("VUX_SCRIPT");
  }
  static void Configure(int max_fps) {
    HostConfig config;
    config.max_fps = max_fps;
    testing::UseTestConfig(config);
  }
};

TEST_F(FrameLimiterTest, SixtyFpsWrapsTheRenderWithItsPeriod) {
  Configure(60);
  game::SetDefaultGameFrame(nullptr, CountingRender, nullptr);
  ASSERT_TRUE(ConfigureFrameLimiter());
  // 1000000000 / 60 is 16666666.67, and the fraction is cut off, so the period is slightly short
  // of a true sixtieth.
  EXPECT_EQ(GetFrameLimiterState().period_ns, 16666666);
  EXPECT_EQ(testing::CountLines("frame limiter: 60 FPS (SDL time)"), 1);
  EXPECT_TRUE(BrowserFrameDue());  // before the first limited frame
  g_renders = 0;
  game::RunGameRender(nullptr);  // the limiter runs the game's render, then waits
  EXPECT_EQ(g_renders, 1);
  EXPECT_EQ(GetFrameLimiterState().frames, 1);
}

TEST_F(FrameLimiterTest, UnlimitedLeavesTheRenderAlone) {
  // Zero and negative caps both mean unlimited and are logged alike as MaxFps=0, hence the two
  // identical lines counted below.
  for (int fps : {0, -5}) {
    Configure(fps);
    EXPECT_TRUE(ConfigureFrameLimiter());
    EXPECT_EQ(GetFrameLimiterState().period_ns, 0);
  }
  EXPECT_EQ(testing::CountLines("frame limiter: MaxFps=0, unlimited"), 2);
  game::GameFrameFn previous = nullptr;
  // The render can be wrapped only once, so success here shows that the unlimited setting left the
  // slot free.
  EXPECT_TRUE(game::WrapGameRender(CountingRender, &previous));
}

TEST_F(FrameLimiterTest, ARenderHookAlreadyInPlaceRefusesTheLimiter) {
  game::GameFrameFn previous = nullptr;
  ASSERT_TRUE(game::WrapGameRender(CountingRender, &previous));
  // Filled in advance so that the next check can show that a refused wrap does not write its
  // output pointer.
  game::GameFrameFn untouched = CountingRender;
  EXPECT_FALSE(game::WrapGameRender(CountingRender, &untouched));
  EXPECT_EQ(untouched, CountingRender);
  Configure(60);
  EXPECT_FALSE(ConfigureFrameLimiter());
}

TEST_F(FrameLimiterTest, ALateFrameAddsItsOvershootToLostTime) {
  Configure(60);
  ASSERT_TRUE(ConfigureFrameLimiter());
  const std::int64_t period = 16666666;
  LimiterStep(FakeClock, FakeWait);  // first frame: epoch now, waits one period
  EXPECT_EQ(g_now, 1000000000 + period);
  const std::int64_t deadline = GetFrameLimiterState().deadline_ns;
  // The state keeps the deadline just reached, D, so the next frame was due at D + 16666666.
  // Arriving at D + 50000000 overshoots that by 33333334 ns, which is the time counted as lost.
  // The schedule then restarts from now, so later frames are not hurried to catch up.
  g_now = deadline + 50000000;  // this frame took 50 ms
  LimiterStep(FakeClock, FakeWait);
  const FrameLimiterState state = GetFrameLimiterState();
  EXPECT_EQ(state.lost_ns, 50000000 - period);
  EXPECT_EQ(state.deadline_ns, deadline + 50000000);  // no waiting; next due one period on
  EXPECT_EQ(g_now, deadline + 50000000);
  LimiterStep(FakeClock, FakeWait);
  EXPECT_EQ(g_now, deadline + 50000000 + period);
}

TEST_F(FrameLimiterTest, AScriptedRunReportsAfterThreeSeconds) {
  setenv("VUX_SCRIPT", "run.vuxs", 1);
  Configure(60);
  ASSERT_TRUE(ConfigureFrameLimiter());
  // 180 x 16666666 is 2999999880 ns, 120 ns short of three seconds, so only step 181 crosses the
  // limit and reports.
  for (int frame = 0; frame < 180; ++frame) LimiterStep(FakeClock, FakeWait);  // 180 periods: just under 3 s
  EXPECT_EQ(testing::CountLines("autotest: limiter-report"), 0);
  LimiterStep(FakeClock, FakeWait);
  EXPECT_EQ(testing::CountLines("autotest: limiter-report limiter-n=1 limiter-fps=60.0 limiter-paced-fps=60.0"), 1);
  EXPECT_EQ(testing::CountLines("frame limiter: 60.0 FPS"), 1);
  // The report starts a new measuring interval, so the count goes back to zero.
  EXPECT_EQ(GetFrameLimiterState().frames, 0);
}

// Hidden mode also keeps OpenGL out of the window surface, at normal
// priority: the environment's SDL_FRAMEBUFFER_ACCELERATION still wins.
TEST_F(FrameLimiterTest, HiddenModeSelectsTheOffscreenDriver) {
  // Hints outlive a test. Override priority clears the value whoever set it, and SDL_ResetHint
  // then puts the priority back to default. Without that second call SDL would refuse the
  // normal-priority values that StartHiddenMode sets next.
  auto reset = [] {
    for (const char* hint : {SDL_HINT_VIDEODRIVER, SDL_HINT_FRAMEBUFFER_ACCELERATION}) {
      SDL_SetHintWithPriority(hint, nullptr, SDL_HINT_OVERRIDE);
      SDL_ResetHint(hint);
    }
    unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
    unsetenv("VUX_HIDDEN");
  };
  reset();
  EXPECT_TRUE(StartHiddenMode());
  EXPECT_EQ(testing::CountLines("hidden mode"), 0);
  EXPECT_EQ(SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION), nullptr) << "the window mode's choice stays SDL's";
  setenv("VUX_HIDDEN", "", 1);
  EXPECT_TRUE(StartHiddenMode());
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_VIDEODRIVER), "offscreen");
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION), "0");
  EXPECT_EQ(testing::CountLines("hidden mode: on (VUX_HIDDEN), SDL offscreen video driver"), 1);
  reset();
  // Must follow reset, which removes this variable. SDL rejects a normal-priority hint while the
  // environment holds a value, so "1" is read back and not "0".
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "1", 1);
  setenv("VUX_HIDDEN", "1", 1);
  EXPECT_TRUE(StartHiddenMode());
  EXPECT_STREQ(SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION), "1");
  // Leaves no offscreen driver hint behind for tests that open a window later.
  reset();
}

}  // namespace
}  // namespace vux::platform
