// The harness's GUI image-bar frame check and its presenter, window and input
// commands in the Zandrovia program on the imported demo resort: a hidden
// run on SDL's dummy video driver (as CI runs it, in both builds), and the
// window commands on a virtual X display.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "harness_run_fixture.h"
#include "testsupport/temp_dir.h"
#include "virtual_display.h"

namespace vux::game::testing {
namespace {

namespace fs = std::filesystem;

// Width and height from a PNG file's header chunk.
bool PngSize(const std::string& file, std::uint32_t& width, std::uint32_t& height) {
  if (file.size() < 24 || file.compare(12, 4, "IHDR") != 0) return false;
  auto word = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(file[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(file[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(file[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(file[at + 3]));
  };
  width = word(16);
  height = word(20);
  return true;
}

TEST_F(HarnessRunTest, TheImageBarFrameDrawsRealWidgetsIntoAGuardedScene) {
  dir_.Write("game/s/frame.txt",
             "call-drive GuiImageBarFrame 0\ncall-drive GuiImageBarFrame 2\nshot thumb-check\n"
             "call-drive GuiImageBarFrame 1\ncall-report GuiImageBarFrame\nquit\n");
  ASSERT_EQ(Run("s/frame.txt", "VUX_HIDDEN=1"), 0) << Log();
  const std::string log = Log();
  EXPECT_TRUE(Logged("autotest: call-drive GuiImageBarFrame 0 calls-delta=0"));
  // The thumb image (count 2) and the side icon, which the demo pack lacks
  // (its missing-picture outline is drawn), both leave marks in rows 0-24.
  const std::string line =
      "autotest: gui-image-bar-frame mismatch=0 guard=1 changed=1 written=1 restored=1 leaked=0 sprite=1";
  const std::size_t first = log.find(line);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find(line, first + 1), std::string::npos) << log;
  EXPECT_EQ(log.find("FAILED"), std::string::npos) << log;
  // The game's own frame is drawn as before: the check gave the renderer back.
  EXPECT_TRUE(Logged("autotest: shot thumb-check 800x600 saved"));
  const fs::path png = dir_.path() / "game" / "captures" / "gui_image_bar_frame.png";
  std::uint32_t width = 0, height = 0;
  ASSERT_TRUE(PngSize(vux::testsupport::ReadFile(png), width, height));
  EXPECT_EQ(width, 256u);
  EXPECT_EQ(height, 192u);
  if (std::system("command -v pngcheck >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("pngcheck -q '" + png.string() + "' >/dev/null 2>&1").c_str()), 0);
  }
}

// The presenter commands and probes, and the three input contracts, in a
// hidden window; the mouse contract also over a 1600 x 900 client, where the
// 800 x 600 picture is letterboxed with bars of 200 pixels at each side.
TEST_F(HarnessRunTest, PresenterCommandsAndInputContractsPassInAHiddenWindow) {
  dir_.Write("game/s/input.txt",
             "sdl-key\nsdl-key 0 1\nsdl-key 512 1\nsdl-key 4 2\nsdl-key 511 1 0 7\nsdl-key 511 1\n"
             "sdl-key 511 0\nsdl-key 4 1 0x40\nwait 0 1\nexpect key-0x1E 1\nwait 0 1\nexpect key-30 2\n"
             "expect key-300 0\nexpect key-12x 0\nexpect key- 0\nsdl-key 4 0\nwait 0 1\nexpect key-30 0\n"
             "posted-key 65\nposted-key 112 1\nposted-key 65 1\nwait 0 1\nexpect key-30 1\nposted-key 65 0\n"
             "wait 0 1\nexpect key-30 0\n"
             "move-client center max\nwait 0 1\nexpect mouse-x 400\nexpect mouse-y 599\n"
             "move-client 1\ninput-focus 2\nrelative-motion 1\nsdl-relative-motion 1\nwindow-size 5 0\n"
             "window-place 1\nexpect sdl-relative-requested 0\nexpect window-title-game 1\n"
             "expect flag-input-windowed 1\nexpect keyboard-device 0\nexpect camera-vx 0\n"
             "sdl-verify\nwait 0 2\nexpect sdl-verified 1\nexpect sdl-mismatches 0\n"
             "posted-mouse-burst 1\nwait 0 2\nexpect mouse-left 1\nposted-mouse-burst 0\nwait 0 2\n"
             "expect mouse-left 0\nposted-mouse-burst 2\n"
             "keyboard-contract\nsdl-mouse-contract\ninput-object-contract\n"
             "window-size 1600 900\nwait 0 2\nexpect window-width 1600\nexpect window-height 900\n"
             "sdl-mouse-contract\nquit\n");
  ASSERT_EQ(Run("s/input.txt", "VUX_HIDDEN=1"), 0) << Log();
  const std::string usage = "autotest: FAILED sdl-key needs an SDL scancode, down=0|1 and optionally a modifier";
  std::size_t usages = 0;
  for (std::size_t at = Log().find(usage); at != std::string::npos; at = Log().find(usage, at + 1)) ++usages;
  EXPECT_EQ(usages, 5u) << Log();  // none, 0, 512, down=2, four arguments; 511 passes
  EXPECT_FALSE(Logged("autotest: FAILED sdl-key SDL_PushEvent error"));
  for (const char* line : {
           "autotest: PASS key-0x1E (1)", "autotest: PASS key-30 (2)", "autotest: PASS key-30 (1)", "autotest: FAILED key-300 (missing value)",
           "autotest: FAILED key-12x (missing value)", "autotest: FAILED key- (missing value)",
           "autotest: FAILED posted-key needs a virtual-key code, down=0|1 and a window",
           "autotest: FAILED posted-key virtual-key code 112 has no SDL scancode here",
           "autotest: PASS mouse-x (400)", "autotest: PASS mouse-y (599)",
           "autotest: FAILED move-client needs x y and a window", "autotest: FAILED input-focus needs 0|1 and a window",
           "autotest: FAILED relative-motion needs dx dy",
           "autotest: FAILED sdl-relative-motion needs dx dy and a wrapped SDL window",
           "autotest: FAILED window-size needs a window and positive dimensions",
           "autotest: FAILED window-place needs a window and either no arguments or <w> <h>",
           "autotest: PASS window-title-game (1)", "autotest: PASS flag-input-windowed (1)",
           "autotest: PASS keyboard-device (0)", "autotest: FAILED camera-vx (missing value)",
           "autotest: sdl-verify requested (verified so far: 0)", "autotest: PASS mouse-left (1)",
           "autotest: PASS mouse-left (0)", "autotest: FAILED posted-mouse-burst needs down=0|1 and a window", "autotest: PASS sdl-verified (1)",
           "autotest: PASS keyboard-contract mapping=1 states=1 tap=1 modifiers=1 focus=1 sdl-focus=1 ignored=1 "
           "no-device=1",
           "autotest: PASS input-object-contract lifecycle/size/all-key-states",
           "autotest: PASS window-width (1600)", "autotest: PASS window-height (900)"})
    EXPECT_TRUE(Logged(line)) << line << "\n" << Log();
  const std::string mouse =
      "autotest: PASS sdl-mouse-contract position=1 bars=1 buttons=1 tap=1 wheel=1 single=1 ignored=1 leave=1 "
      "focus=1 sdl-focus=1";
  const std::size_t first = Log().find(mouse);
  ASSERT_NE(first, std::string::npos) << Log();
  EXPECT_NE(Log().find(mouse, first + 1), std::string::npos) << "letterboxed: " << Log();
}

// window-size and window-place on a real X server: the window takes the size
// asked for, and placing it gives it the renderer's size again (or the size
// named), framed and centred.
TEST_F(HarnessRunTest, WindowSizeAndPlaceResizeTheWindowOnAnXDisplay) {
  if (std::system("command -v Xvfb >/dev/null 2>&1") != 0) GTEST_SKIP() << "Xvfb is not installed";
  VirtualDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb did not start";
  dir_.Write("game/s/window.txt",
             "wait 0 3\nwindow-size 900 700\nwait 0 3\nexpect window-width 900\nexpect window-height 700\n"
             "window-place\nwait 0 3\nexpect window-width 800\nexpect window-height 600\n"
             "window-place 640 480\nwait 0 3\nexpect window-width 640\nexpect window-height 480\n"
             "window-size 0 480\nquit\n");
  ASSERT_EQ(Run("s/window.txt", "SDL_VIDEODRIVER=x11 DISPLAY=" + display.name()), 0) << Log();
  for (const char* line : {"autotest: PASS window-width (900)", "autotest: PASS window-height (700)",
                           "autotest: PASS window-width (800)", "autotest: PASS window-height (600)",
                           "autotest: PASS window-width (640)", "autotest: PASS window-height (480)",
                           "autotest: FAILED window-size needs a window and positive dimensions"})
    EXPECT_TRUE(Logged(line)) << line << "\n" << Log();
}

}  // namespace
}  // namespace vux::game::testing
