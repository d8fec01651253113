/*
 * Checks how synthetic events become SDL2 events, both when pushed at once and when posted for the
 * next pump, and how the game window answers for its size and title. The fixture opens a window
 * and empties SDL's queue first, since Pushed takes whatever event is at the front.
 */
#include "platform/sdl_events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>

#include "sdl_fixture.h"

namespace vux::platform {
namespace {

using testing::SdlWindowTest;

class SdlEventsTest : public SdlWindowTest {
 protected:
  void SetUp() override {
    SdlWindowTest::SetUp();
    window_ = Open(640, 480);
    // Opening the window can queue events of its own, which Pushed would otherwise return in place
    // of the one under test.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  // The one event of `kind` pushed for the game window, as SDL queued it.
  SDL_Event Pushed(SyntheticEvent event) {
    // The event is a copy, so filling in the window leaves the caller's case unchanged.
    event.window_id = SdlGameWindowId();
    EXPECT_TRUE(PushSyntheticEvent(event));
    SDL_Event got{};
    // SDL_PeepEvents does not pump, so it sees just what the push queued. Taking the event off
    // also leaves the queue ready for the next case.
    EXPECT_EQ(SDL_PeepEvents(&got, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 1);
    return got;
  }
  void* window_ = nullptr;
};

// SDL2 stands in for the events the harness describes: focus and leave are
// window events, positions whole pixels, the wheel amount also in preciseY.
TEST_F(SdlEventsTest, EventsCarryOnlyTheirNamedFieldsInSdl2Form) {
  struct Case {
    const char* name;
    SyntheticEvent event;
    std::function<bool(const SDL_Event&)> holds;
  };
  SyntheticEvent key;
  key.kind = SyntheticKind::kKeyDown;
  key.scancode = 4;
  key.modifiers = 0x40;
  // Copied from the key-down event, so it keeps the same scancode and modifiers.
  SyntheticEvent repeat = key;
  repeat.kind = SyntheticKind::kKeyUp;
  repeat.repeat = true;
  SyntheticEvent motion;
  motion.kind = SyntheticKind::kMotion;
  motion.x = 399;
  motion.y = 450;
  motion.xrel = -3;
  motion.button_state = 1;
  SyntheticEvent button;
  button.kind = SyntheticKind::kButtonUp;
  button.button = 3;
  button.clicks = 1;
  button.x = 400;
  button.y = 300;
  SyntheticEvent wheel;
  wheel.kind = SyntheticKind::kWheel;
  wheel.wheel_y = 0.5f;
  wheel.flipped = true;
  SyntheticEvent gained, lost, leave;
  gained.kind = SyntheticKind::kFocusGained;
  lost.kind = SyntheticKind::kFocusLost;
  leave.kind = SyntheticKind::kMouseLeave;
  const std::uint32_t id = SdlGameWindowId();
  // The numbers compared for window events are SDL2's own codes: 11 for leave, 12 for focus gained
  // and 13 for focus lost.
  const Case cases[] = {
      {"key down with a modifier", key,
       [&](const SDL_Event& e) {
         // The key symbol stays 0: the event carries a scancode, and no symbol is derived from it.
         return e.type == SDL_KEYDOWN && e.key.windowID == id && e.key.keysym.scancode == 4 &&
                e.key.keysym.mod == 0x40 && e.key.state == SDL_PRESSED && e.key.repeat == 0 && e.key.keysym.sym == 0;
       }},
      {"key up, repeated", repeat,
       [](const SDL_Event& e) { return e.type == SDL_KEYUP && e.key.state == SDL_RELEASED && e.key.repeat == 1; }},
      {"motion", motion,
       [](const SDL_Event& e) {
         // The vertical movement was never set, so it has to arrive as 0.
         return e.type == SDL_MOUSEMOTION && e.motion.x == 399 && e.motion.y == 450 && e.motion.xrel == -3 &&
                e.motion.yrel == 0 && e.motion.state == 1;
       }},
      {"button up", button,
       [](const SDL_Event& e) {
         return e.type == SDL_MOUSEBUTTONUP && e.button.button == 3 && e.button.state == SDL_RELEASED &&
                e.button.clicks == 1 && e.button.x == 400 && e.button.y == 300;
       }},
      {"half a notch, flipped", wheel,
       [](const SDL_Event& e) {
         // Half a notch is too little for the whole-number field, which stays 0 while preciseY
         // keeps the 0.5.
         return e.type == SDL_MOUSEWHEEL && e.wheel.preciseY == 0.5f && e.wheel.y == 0 && e.wheel.x == 0 &&
                e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED;
       }},
      {"focus gained", gained,
       [](const SDL_Event& e) { return e.type == SDL_WINDOWEVENT && e.window.event == 12; }},
      {"focus lost", lost, [](const SDL_Event& e) { return e.type == SDL_WINDOWEVENT && e.window.event == 13; }},
      {"mouse leave", leave, [](const SDL_Event& e) { return e.type == SDL_WINDOWEVENT && e.window.event == 11; }},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.holds(Pushed(c.event))) << c.name;
}

TEST_F(SdlEventsTest, PostedEventsWaitForTheNextPump) {
  SyntheticEvent motion;
  motion.kind = SyntheticKind::kMotion;
  motion.window_id = SdlGameWindowId();
  for (int i = 0; i < 3; ++i) PostSyntheticEvent(motion);
  // With no buffer, a peek counts the matching events and leaves them queued. Zero here shows that
  // posted events are held outside SDL's queue until the pump.
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION), 0);
  PumpSdlEvents();
  // The three identical motions arrive separately; they are not merged into one.
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION), 3);
}

TEST_F(SdlEventsTest, TheGameWindowsSizeAndTitle) {
  int width = 0, height = 0;
  ASSERT_TRUE(ResizeGameWindow(700, 500));
  ASSERT_TRUE(GameWindowSize(width, height));
  EXPECT_EQ(width, 700);
  EXPECT_EQ(height, 500);
  // A size with a zero side is refused.
  EXPECT_FALSE(ResizeGameWindow(0, 500));
  std::string title;
  ASSERT_TRUE(GameWindowTitle(title));
  EXPECT_EQ(title, "Mirta Vale");
  // Without a window the calls below report failure, where the same calls succeeded before.
  DestroySdlGameWindow();
  EXPECT_FALSE(GameWindowSize(width, height));
  EXPECT_FALSE(ResizeGameWindow(700, 500));
  EXPECT_FALSE(GameWindowTitle(title));
}

}  // namespace
}  // namespace vux::platform
