/*
 * Covers the game window and its presenter: the letterbox arithmetic, presenting and refusing
 * frames, placement by mode and scale, and showing, hiding and destroying the window. Many checks
 * count captured log lines, so the wording of those messages is part of what is tested. Placement
 * cases set the configuration and clear the log before they place the window.
 */
#include "platform/sdl_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "sdl_fixture.h"

namespace vux::platform {
namespace {

using testing::CountLines;
using testing::SdlWindowTest;
using testing::UseTestConfig;

// The tighter side sets the scale. For 800x600 in 1920x1080 that is 1080/600 = 1.8, so the picture
// is 1440 wide and (1920 - 1440) / 2 = 240 remains on either side. In 1000x1000 the width limits
// it to 1.25, giving 750 rows with 125 above.
TEST(SdlLetterbox, CentresThePictureAndRoundsHalvesAway) {
  struct Case {
    int w, h, ow, oh;
    Letterbox box;
  } cases[] = {
      {800, 600, 1920, 1080, {240, 0, 1440, 1080}},
      {800, 600, 800, 600, {0, 0, 800, 600}},
      {800, 600, 1000, 1000, {0, 125, 1000, 750}},
      {800, 600, 0, 0, {0, 0, 1, 1}},     // outputs below 1 count as 1
      {0, 0, 640, 480, {80, 0, 480, 480}},  // a picture below 1 counts as 1 x 1
  };
  for (const Case& c : cases) {
    const Letterbox box = ComputeLetterbox(c.w, c.h, c.ow, c.oh);
    EXPECT_EQ(box.x, c.box.x) << c.w << "x" << c.h << " in " << c.ow << "x" << c.oh;
    EXPECT_EQ(box.y, c.box.y);
    EXPECT_EQ(box.width, c.box.width);
    EXPECT_EQ(box.height, c.box.height);
  }
}

TEST_F(SdlWindowTest, PresentsScaledLetterboxedAndVerifiesEveryPixel) {
  Open(1920, 1080);
  const auto pixels = Pattern(800, 600);
  RequestSdlPresentVerify();
  // The pitch is in bytes: 800 pixels of 2 bytes make 1600.
  ASSERT_TRUE(PresentBackBuffer(pixels.data(), 1600, 800, 600, false));
  const SdlPresenterStats stats = GetSdlPresenterStats();
  EXPECT_TRUE(stats.renderer_ready);
  EXPECT_TRUE(stats.window_icon_set);
  EXPECT_EQ(stats.presents, 1);
  EXPECT_EQ(stats.verify_count, 1);
  EXPECT_EQ(stats.verify_pixels, 1440LL * 1080);
  EXPECT_EQ(stats.verify_mismatches, 0);
  // The picture covers 1440 of the 1920 columns, which leaves 480 columns of border over the full
  // height.
  EXPECT_EQ(stats.border_pixels, 480LL * 1080);
  EXPECT_EQ(stats.nonblack_border_pixels, 0);
  EXPECT_EQ(CountLines("sdl presenter: verify 800x600 -> rect 240,0 1440x1080"), 1);
}

TEST_F(SdlWindowTest, SwitchingThePixelFormatRecreatesTheTextureOnce) {
  Open();
  const auto pixels = Pattern(565, 10);
  // Two frames in each format: the texture is made for the first frame and again at the switch,
  // while the repeated frames reuse it. That gives two log lines for four presents.
  for (bool rgb555 : {false, false, true, true})
    ASSERT_TRUE(PresentBackBuffer(pixels.data(), 565 * 2, 565, 10, rgb555));
  EXPECT_EQ(CountLines("sdl presenter: texture 565x10"), 2);
  EXPECT_EQ(CountLines("from SDL_PIXELFORMAT_RGB555"), 1);
  EXPECT_EQ(GetSdlPresenterStats().presents, 4);
}

TEST_F(SdlWindowTest, AFailedPresenterDropsEveryLaterFrameQuietly) {
  const auto pixels = Pattern(8, 8);
  EXPECT_FALSE(PresentBackBuffer(pixels.data(), 16, 8, 8, false));  // no game window
  EXPECT_FALSE(PresentBackBuffer(pixels.data(), 16, 8, 8, false));
  // Both presents fail but one line is logged, because the first failure disables the presenter.
  EXPECT_EQ(CountLines("sdl presenter: no SDL game window"), 1);
  EXPECT_TRUE(SdlPresenterDisabled());
  EXPECT_EQ(AttachSdlRenderer(nullptr), nullptr);
}

TEST_F(SdlWindowTest, RefusesBadBuffers) {
  Open();
  const auto pixels = Pattern(8, 8);
  EXPECT_FALSE(PresentBackBuffer(nullptr, 16, 8, 8, false));
  EXPECT_FALSE(PresentBackBuffer(pixels.data(), 16, 0, 8, false));
  EXPECT_FALSE(PresentBackBuffer(pixels.data(), 8, 8, 8, false));  // pitch shorter than a row
  // Refused buffers are not counted as presents.
  EXPECT_EQ(GetSdlPresenterStats().presents, 0);
}

TEST_F(SdlWindowTest, PlacementFollowsModeAndScale) {
  SDL_Rect display{};
  void* window = Open();
  ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
  // Under this driver the placement is expected to work with a 1920x1080 display, whatever bounds
  // SDL reports.
  if (std::string(SDL_GetCurrentVideoDriver()) == "offscreen") display = SDL_Rect{0, 0, 1920, 1080};
  struct Case {
    bool windowed;
    double scale;
    const char* placed;
  } cases[] = {
      {true, 1.0, "placed framed"},
      {true, 4.0, "placed borderless"},  // the scaled size fills the display
      {false, 1.0, "placed borderless"},
  };
  for (const Case& c : cases) {
    HostConfig config;
    config.windowed = c.windowed;
    config.scale = c.scale;
    UseTestConfig(config);
    // Two of the cases expect the same text, so lines from the previous placement must not be
    // counted.
    testing::LogLines().clear();
    PlaceGameWindow(window, 800, 600);
    EXPECT_EQ(CountLines(c.placed), 1) << c.windowed << " " << c.scale;
  }
  // The last case left the window borderless, so its client area is the whole display.
  int w = 0, h = 0;
  GameWindowClientSize(window, w, h);
  EXPECT_EQ(w, display.w);
  EXPECT_EQ(h, display.h);
  // A null window sets the size to 0; the width from the call above does not survive.
  GameWindowClientSize(nullptr, w, h);
  EXPECT_EQ(w, 0);
}

TEST_F(SdlWindowTest, FramedWindowIsCentredInTheUsableArea) {
  void* window = Open();
  SDL_Rect usable{};
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  // The size differs from the 800x600 the window was opened with, so the position must follow the
  // size given here.
  PlaceGameWindow(window, 400, 300);
  int x = 0, y = 0;
  SDL_GetWindowPosition(SdlGameWindow(window), &x, &y);
  EXPECT_EQ(x, usable.x + (usable.w - 400) / 2);
  EXPECT_EQ(y, usable.y + (usable.h - 300) / 2);
}

TEST_F(SdlWindowTest, HiddenModePlacesOnA1920x1080Display) {
  // SDL picks its video driver when the subsystem starts, so it is shut down for the new hint to
  // count. The override priority also beats the environment variable.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  void* window = Open();
  struct Case {
    double scale;
    int x, y, w, h;
  } cases[] = {{1, 560, 240, 800, 600}, {2, 160, 0, 1600, 1080}};
  // At scale 1 the margins are (1920 - 800) / 2 = 560 and (1080 - 600) / 2 = 240. At scale 2 the
  // 1600 columns leave 160 on either side, but 1200 rows do not fit, so the height is cut to 1080
  // and y is 0.
  for (const Case& c : cases) {
    HostConfig config;
    config.scale = c.scale;
    UseTestConfig(config);
    testing::LogLines().clear();
    PlaceGameWindow(window, 800, 600);
    const std::string expected = "sdl window: placed framed at (" + std::to_string(c.x) + "," + std::to_string(c.y) +
                                 ") client " + std::to_string(c.w) + "x" + std::to_string(c.h);
    EXPECT_EQ(CountLines(expected), 1) << expected;
  }
  // The window is destroyed while its driver is still running; the hint is then cleared so that
  // later tests start with their usual driver.
  DestroySdlGameWindow();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, nullptr, SDL_HINT_OVERRIDE);
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
}

TEST_F(SdlWindowTest, ShowCommandsAndIdentity) {
  void* window = Open();
  // A null handle gives null, even though a game window is open.
  EXPECT_EQ(SdlGameWindow(nullptr), nullptr);
  EXPECT_NE(SdlGameWindowId(), 0u);
  // Command 0 hides the window and command 10 below shows it again.
  ShowSdlGameWindow(0);
  EXPECT_NE(SDL_GetWindowFlags(SdlGameWindow(window)) & SDL_WINDOW_HIDDEN, 0u);
  ShowSdlGameWindow(10);
  EXPECT_EQ(SDL_GetWindowFlags(SdlGameWindow(window)) & SDL_WINDOW_HIDDEN, 0u);
  DestroySdlGameWindow();
  EXPECT_EQ(SdlGameWindowId(), 0u);
  EXPECT_EQ(CountLines("sdl window: game window destroyed"), 1);
}

}  // namespace
}  // namespace vux::platform
