// The presenter family's argument checks, probes and the mouse contract's
// letterbox, without a game window (the hidden program run covers the rest).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/families.h"
#include "game/context.h"
#include "gui_checks/input_contracts.h"
#include "harness_fixture.h"
#include "platform/input.h"

namespace vux::test {
namespace {

// Checks the letterbox arithmetic with numbers that can be redone by hand. An 800x600 picture in a
// 1600x900 client scales by the smaller of 1600/800 = 2 and 900/600 = 1.5, so it is 1200x900, with
// (1600 - 1200) / 2 = 200 left free at each side. In an 800x1000 client the scale is 1 and the
// free 400 rows split into 200 above and 200 below.
TEST(PresenterLetterbox, MatchesThePresentersPicture) {
  struct Case {
    // w and h are the picture's size, cw and ch the client area it is fitted into. The expected
    // right and bottom lie one past the picture, so right - left equals dw and bottom - top equals
    // dh.
    int w, h, cw, ch;
    int left, right, top, bottom, dw, dh, cx, cy;
  } cases[] = {
      {800, 600, 800, 600, 0, 800, 0, 600, 800, 600, 400, 300},
      {800, 600, 1600, 900, 200, 1400, 0, 900, 1200, 900, 800, 450},
      {800, 600, 800, 1000, 0, 800, 200, 800, 800, 600, 400, 500},
      // Sizes below 2 count as 1.
      {800, 600, 0, 1, 0, 1, 0, 1, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    // For the 0x1 client the result is a 1x1 box whose centre is 0,0, because half of 1 rounds
    // down.
    const gui::ContractLetterbox box = gui::ComputeContractLetterbox(c.w, c.h, c.cw, c.ch);
    EXPECT_EQ(box.left, c.left) << c.cw << "x" << c.ch;
    EXPECT_EQ(box.right, c.right) << c.cw << "x" << c.ch;
    EXPECT_EQ(box.top, c.top) << c.cw << "x" << c.ch;
    EXPECT_EQ(box.bottom, c.bottom) << c.cw << "x" << c.ch;
    EXPECT_EQ(box.dw, c.dw) << c.cw << "x" << c.ch;
    EXPECT_EQ(box.dh, c.dh) << c.cw << "x" << c.ch;
    EXPECT_EQ(box.centre_x, c.cx) << c.cw << "x" << c.ch;
    EXPECT_EQ(box.centre_y, c.cy) << c.cw << "x" << c.ch;
  }
}

class PresenterTest : public HarnessTest {
 protected:
  // The key probe test points the context at an Input on its own stack, which is gone once the
  // test body returns. Clearing the pointer keeps later code from reading through it.
  void TearDown() override {
    game::GetContext().input = nullptr;
    HarnessTest::TearDown();
  }
};

// Without a game window every command that needs one refuses with its one
// line and sends nothing; bad argument lists refuse the same way.
TEST_F(PresenterTest, CommandsRefuseBadArgumentsAndAMissingWindow) {
  // Some rows fail on their arguments, others on the missing window alone. Scancode 0 and scancode
  // 512 are both refused, as is a down value of "yes", while "posted-key 65 1" is well formed and
  // has no window to go to.
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {"sdl-key", {}, "autotest: FAILED sdl-key needs an SDL scancode, down=0|1 and optionally a modifier"},
      {"sdl-key", {"0", "1"}, "autotest: FAILED sdl-key needs an SDL scancode, down=0|1 and optionally a modifier"},
      {"sdl-key", {"512", "1"}, "autotest: FAILED sdl-key needs an SDL scancode, down=0|1 and optionally a modifier"},
      {"sdl-key", {"0x4", "yes"}, "autotest: FAILED sdl-key needs an SDL scancode, down=0|1 and optionally a modifier"},
      {"posted-key", {"65", "1"}, "autotest: FAILED posted-key needs a virtual-key code, down=0|1 and a window"},
      {"posted-mouse-burst", {"1"}, "autotest: FAILED posted-mouse-burst needs down=0|1 and a window"},
      {"sdl-relative-motion", {"1", "2"}, "autotest: FAILED sdl-relative-motion needs dx dy and a wrapped SDL window"},
      {"relative-motion", {"1"}, "autotest: FAILED relative-motion needs dx dy"},
      {"move-client", {"center", "max"}, "autotest: FAILED move-client needs x y and a window"},
      {"input-focus", {"1"}, "autotest: FAILED input-focus needs 0|1 and a window"},
      {"window-size", {"800", "600"}, "autotest: FAILED window-size needs a window and positive dimensions"},
      {"window-place", {}, "autotest: FAILED window-place needs a window and either no arguments or <w> <h>"},
      {"keyboard-contract", {}, "autotest: FAILED keyboard-contract needs the SDL keyboard and a wrapped window"},
      {"sdl-mouse-contract", {}, "autotest: FAILED sdl-mouse-contract needs SDL mouse and a wrapped window"},
      {"input-object-contract", {}, "autotest: FAILED input-object-contract needs a live input"},
  };
  for (const Case& c : cases) {
    // Starting from an empty log lets the comparison below prove that the refusal is exactly one
    // line.
    Lines().clear();
    // The result says whether the name belongs to the family, not whether the command worked, so a
    // refused command still returns true.
    EXPECT_TRUE(ExecutePresenterCommand(c.name, c.args)) << c.name;
    EXPECT_EQ(Lines(), std::vector<std::string>{c.line}) << c.name;
  }
  // A name must match as a whole: "sdl-keys" is not taken for "sdl-key".
  EXPECT_FALSE(ExecutePresenterCommand("sdl-keys", {}));
}

TEST_F(PresenterTest, KeyProbesNeedAWholeNumberInRangeAndALiveInput) {
  double value = -1;
  // Without an input a key probe gives no answer at all, while "keyboard-device" answers with 0.
  EXPECT_FALSE(ReadPresenterProbe("key-30", value));  // no live input
  EXPECT_TRUE(ReadPresenterProbe("keyboard-device", value));
  EXPECT_EQ(value, 0);
  ui::Input input;
  // A value of 2 shows that the probe hands out the stored number and does not reduce it to 0 or
  // 1.
  input.keys[30] = 2;
  input.keys[255] = 1;
  game::GetContext().input = &input;
  // Key numbers are read with C prefixes, so 0x1E, 30 and 036 (3 * 8 + 6) name the same key. 255
  // is the last one accepted, and trailing letters, an empty number and a minus sign are refused.
  struct Case {
    const char* name;
    bool answered;
    double value;
  } cases[] = {{"key-0x1E", true, 2}, {"key-30", true, 2}, {"key-036", true, 2}, {"key-255", true, 1},
               {"key-0", true, 0},    {"key-300", false, 0}, {"key-12x", false, 0}, {"key-", false, 0},
               {"key--1", false, 0},  {"key-256", false, 0}};
  for (const Case& c : cases) {
    // Resetting to -1 makes the 0 expected for "key-0" a value the probe really wrote, not one
    // left from the row before.
    value = -1;
    EXPECT_EQ(ReadPresenterProbe(c.name, value), c.answered) << c.name;
    if (c.answered) {
      EXPECT_EQ(value, c.value) << c.name;
    }
  }
  input.mouse_x = 17;
  EXPECT_TRUE(ReadPresenterProbe("mouse-x", value));
  EXPECT_EQ(value, 17);
  EXPECT_FALSE(ReadPresenterProbe("camera-speed", value));  // no World
  EXPECT_FALSE(ReadPresenterProbe("window-width", value));  // no window
  EXPECT_FALSE(ReadPresenterProbe("sdl-no-such", value));
}

}  // namespace
}  // namespace vux::test
