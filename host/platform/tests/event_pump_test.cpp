/*
 * Tests what the SDL event pump does with close requests, quit requests, input and focus changes.
 * Each test opens the game window, puts events in SDL's queue, calls PumpSdlEvents and then checks
 * the returned result, the log or what is left in the queue. The pump keeps state between calls,
 * so a test that checks two causes in turn has to reset it.
 */
#include "platform/event_pump.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "sdl_fixture.h"

namespace vux::platform {
namespace {

using testing::CountLines;
using testing::SdlWindowTest;

SDL_Event WindowEvent(std::uint32_t window_id, std::uint8_t kind) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = window_id;
  event.window.event = kind;
  return event;
}

// With a null buffer SDL_PeepEvents just counts the matching events and leaves them queued. The
// type serves as both ends of the range.
int Queued(std::uint32_t type) { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, type, type); }

TEST_F(SdlWindowTest, TwoCloseRequestsAreCountedAndLoggedInTurn) {
  Open();
  PostSdlEvent(WindowEvent(SdlGameWindowId(), SDL_WINDOWEVENT_CLOSE));
  PostSdlEvent(WindowEvent(SdlGameWindowId(), SDL_WINDOWEVENT_CLOSE));
  const PumpResult result = PumpSdlEvents();
  EXPECT_TRUE(result.running);
  EXPECT_TRUE(result.quit_requested);
  EXPECT_EQ(result.close_requests, 2u);
  EXPECT_EQ(CountLines("sdl window: close requested (1), quitting"), 1);
  EXPECT_EQ(CountLines("sdl window: close requested (2), quitting"), 1);
  EXPECT_TRUE(PumpSdlEvents().quit_requested);  // sticky
}

TEST_F(SdlWindowTest, AnotherWindowsCloseRequestIsDropped) {
  Open();
  SDL_Window* other = SDL_CreateWindow("other", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
  ASSERT_NE(other, nullptr);
  PostSdlEvent(WindowEvent(SDL_GetWindowID(other), SDL_WINDOWEVENT_CLOSE));
  const PumpResult result = PumpSdlEvents();
  EXPECT_FALSE(result.quit_requested);
  EXPECT_EQ(result.close_requests, 0u);
  // The foreign event must be taken out of the queue as well as ignored.
  EXPECT_EQ(Queued(SDL_WINDOWEVENT), 0);
  SDL_DestroyWindow(other);
}

TEST_F(SdlWindowTest, PostedCloseAndQuitRequests) {
  Open();
  PostSdlGameWindowClose();
  EXPECT_EQ(PumpSdlEvents().close_requests, 1u);
  // The quit flag is sticky, so without this reset the close above would already satisfy the quit
  // check below.
  ResetSdlPump();
  RequestSdlQuit(3);
  const PumpResult result = PumpSdlEvents();
  EXPECT_TRUE(result.quit_requested);
  EXPECT_EQ(result.exit_code, 3);
}

TEST_F(SdlWindowTest, FilterCountsEveryKindAndKeepsOnlyWhatIsRead) {
  Open();
  PumpSdlEvents();
  // The counts are cumulative and opening the window may add to them, so the test drains the queue
  // first and compares differences.
  const SdlEventCounts before = GetSdlEventCounts();
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  SDL_PushEvent(&text);
  SDL_Event resized = WindowEvent(SdlGameWindowId(), SDL_WINDOWEVENT_RESIZED);
  SDL_PushEvent(&resized);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = SdlGameWindowId();
  SDL_PushEvent(&key);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  SDL_PushEvent(&wheel);
  PumpSdlEvents();
  const SdlEventCounts after = GetSdlEventCounts();
  // The two are the text input and the window resize; neither stays queued, unlike the key and
  // wheel events.
  EXPECT_EQ(after.other - before.other, 2);
  EXPECT_EQ(after.keyboard - before.keyboard, 1);
  EXPECT_EQ(after.wheel - before.wheel, 1);
  EXPECT_EQ(Queued(SDL_TEXTINPUT), 0);
  EXPECT_EQ(Queued(SDL_WINDOWEVENT), 0);
  EXPECT_EQ(Queued(SDL_KEYDOWN), 1);  // left for the input backend
  EXPECT_EQ(Queued(SDL_MOUSEWHEEL), 1);
}

TEST_F(SdlWindowTest, FocusEventsOfTheGameWindowSetTheActiveFlag) {
  Open();
  SDL_Event gained = WindowEvent(SdlGameWindowId(), SDL_WINDOWEVENT_FOCUS_GAINED);
  SDL_PushEvent(&gained);
  EXPECT_TRUE(PumpSdlEvents().window_active);
  SDL_Event lost = WindowEvent(SdlGameWindowId(), SDL_WINDOWEVENT_FOCUS_LOST);
  SDL_PushEvent(&lost);
  // The flag follows the latest focus event, so the loss must undo the gain seen by the previous
  // pump.
  EXPECT_FALSE(PumpSdlEvents().window_active);
}

}  // namespace
}  // namespace vux::platform
