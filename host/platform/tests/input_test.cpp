/*
 * Tests input from single conversions up to the state the game reads. The latch, the unit
 * accumulator and the scancode mapping are called directly. The SdlInputTest cases push synthetic
 * SDL events, and ui::InputUpdate then takes them through the platform backend into a ui::Input;
 * one call stands for one frame, and pushed events show no effect before it. The window is
 * 1920x1080 and the game picture 800x600, so positions pass through a letterbox. The remaining
 * tests cover input without a backend and the conditions for confining the mouse.
 */
#include "platform/input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/local_cursor.h"
#include "platform/services.h"
#include "sdl_fixture.h"

namespace vux::platform {
namespace {

using testing::SdlWindowTest;

// After a commit, 1 means newly pressed, 2 held since an earlier frame and 0 up. A press and
// release between two commits still gives 1 for one frame, so a quick tap is not lost. Events
// flagged as repeats are ignored, even a release, which is why the third case stays at 2.
TEST(KeyLatch, StatesAcrossFrames) {
  struct Event {
    int code;
    bool down;
    bool repeat;
  };
  struct Case {
    const char* name;
    std::vector<std::vector<Event>> frames;  // events before each commit
    std::vector<int> states;                 // key 30 after each commit
  } cases[] = {
      {"held across two frames", {{{30, true, false}}, {}}, {1, 2}},
      {"down and up within one frame", {{{30, true, false}, {30, false, false}}, {}}, {1, 0}},
      {"repeats change nothing", {{{30, true, false}}, {{30, true, true}}, {{30, false, true}}}, {1, 2, 2}},
      {"released after holding", {{{30, true, false}}, {}, {{30, false, false}}}, {1, 2, 0}},
      {"code 0 is no key", {{{0, true, false}}}, {0}},
  };
  for (const Case& c : cases) {
    KeyLatch latch;
    std::uint8_t states[256] = {};
    // Frames without events are committed too; that is the step that turns a 1 into a 2, or a
    // finished tap into 0.
    for (std::size_t f = 0; f < c.frames.size(); ++f) {
      for (const Event& e : c.frames[f]) latch.OnKey(e.code, e.down, e.repeat);
      latch.Commit(states);
      EXPECT_EQ(states[30], c.states[f]) << c.name << ", frame " << f;
    }
  }
}

TEST(UnitAccumulator, CarriesFractionsAndSaturates) {
  UnitAccumulator a;
  EXPECT_EQ(a.Add(60.0), 60);
  EXPECT_EQ(a.Add(0.4), 0);
  EXPECT_EQ(a.Add(0.7), 1);  // 0.4 + 0.7
  // The previous add left 0.1 over, and 0.1 - 1.1 is -1, so the remainder also counts when the
  // direction changes.
  EXPECT_EQ(a.Add(-1.1), -1);
  UnitAccumulator b;
  EXPECT_EQ(b.Add(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(b.Add(std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(b.Add(1.5), 1);  // a non-finite add left the remainder intact
  // Totals outside the 32-bit range stop at its ends, since converting such a double to an integer
  // would be undefined.
  EXPECT_EQ(b.Add(2e20), INT32_MAX);
  EXPECT_EQ(b.Add(-2e20), INT32_MIN);
  // One notch is 120 units, so half a notch is 60. The second argument reverses the sign, and NaN
  // becomes zero units.
  EXPECT_EQ(SdlWheelUnits(0.5f, false), 60.0);
  EXPECT_EQ(SdlWheelUnits(1.0f, true), -120.0);
  EXPECT_EQ(SdlWheelUnits(std::numeric_limits<float>::quiet_NaN(), false), 0.0);
  UnitAccumulator wheel;
  // 2e7 notches are 2.4e9 units, more than the 2147483647 that fits.
  EXPECT_EQ(wheel.Add(SdlWheelUnits(2e7f, false)), INT32_MAX);
}

// The inputs are SDL scancodes and the results set-one key codes. Extended keys have 128 added to
// the base code: the right arrow, scancode 79, gives 77 + 128 = 205. Two scancodes may share a
// code, as 49 and 50 do with 43. Gaps, negative numbers and values from 512 up give 0, which the
// latch treats as no key.
TEST(SdlKeyCodes, SetOneCodesAndGaps) {
  struct Case {
    int scancode;
    int code;
  } cases[] = {{4, 30},    {29, 44},  {30, 2},   {39, 11},  {40, 28},  {41, 1},   {49, 43},  {50, 43},
               {58, 59},   {68, 87},  {69, 88},  {79, 205}, {82, 200}, {88, 156}, {98, 82},  {103, 89},
               {224, 29},  {230, 184}, {258, 223}, {272, 237}, {286, 230}, {0, 0},    {102, 0},  {511, 0},
               {512, 0},   {-5, 0}};
  for (const Case& c : cases) EXPECT_EQ(SdlScancodeToKeyCode(c.scancode), c.code) << c.scancode;
}

class SdlInputTest : public SdlWindowTest {
 protected:
  void SetUp() override {
    SdlWindowTest::SetUp();
    // Hidden mode: the window counts as active without a real keyboard focus.
    setenv("VUX_HIDDEN", "1", 1);
    // The window has to exist before InputInit, which receives its handle, and the backend has to
    // be installed before the input is constructed and initialised.
    window_ = Open(1920, 1080);
    ui::SetInputBackend(PlatformInputBackend());
    ui::CurrentInputBackend().Init();
    ui::InputConstruct(input_, 800, 600, 1);
    ui::InputInit(input_, nullptr, window_);
    const auto pixels = Pattern(800, 600);
    // The pitch is 1600 bytes for 800 pixels of two bytes each. Until a picture is presented there
    // is no game size to map mouse positions with.
    PresentBackBuffer(pixels.data(), 1600, 800, 600, false);  // lends the game size
    ui::ResetInput(&input_, true);
  }
  // Takes things down in reverse: the input goes while its backend is still installed, and the
  // window goes last.
  void TearDown() override {
    ui::InputDestruct(input_);
    ui::SetInputBackend(nullptr);
    unsetenv("VUX_HIDDEN");
    SdlWindowTest::TearDown();
  }
  // Positions are in window pixels, not game pixels; the mapping happens when the event is read.
  void Button(std::uint8_t button, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SdlGameWindowId();
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
  void Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SdlGameWindowId();
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
  }
  // SDL marks the key-downs it generates for a held key with a nonzero repeat, so tests can
  // imitate them here.
  void Key(int scancode, bool down, std::uint16_t mod = 0, std::uint8_t repeat = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SdlGameWindowId();
    e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    SDL_PushEvent(&e);
  }
  void* window_ = nullptr;
  ui::Input input_;
};

TEST_F(SdlInputTest, KeysReachTheKeyStatesAsSetOneCodes) {
  Key(SDL_SCANCODE_A, true);
  ui::InputUpdate(input_);
  EXPECT_TRUE(ui::InputKeyPressed(input_, 30));
  ui::InputUpdate(input_);
  EXPECT_TRUE(ui::InputKeyHeld(input_, 30));
  Key(SDL_SCANCODE_A, false);
  ui::InputUpdate(input_);
  EXPECT_EQ(input_.keys[30], 0);
  // 300 is beyond the 256 key codes and has to give false.
  EXPECT_FALSE(ui::InputKeyHeld(input_, 300));
}

TEST_F(SdlInputTest, ClicksMapThroughTheLetterbox) {
  // The picture is scaled by 1080 / 600 = 1.8 to 1440 pixels wide, leaving bars of 240 at each
  // side. So x is (960 - 240) / 1.8 = 400 and y is 540 / 1.8 = 300.
  Button(SDL_BUTTON_LEFT, true, 960, 540);
  ui::InputUpdate(input_);
  EXPECT_EQ(input_.mouse_x, 400);
  EXPECT_EQ(input_.mouse_y, 300);
  EXPECT_EQ(input_.left_button, 1);
  Button(SDL_BUTTON_LEFT, false, 960, 540);
  ui::InputUpdate(input_);
  EXPECT_EQ(input_.left_button, 0);
  // A click within one frame is seen for that frame.
  Button(SDL_BUTTON_RIGHT, true, 960, 540);
  Button(SDL_BUTTON_RIGHT, false, 960, 540);
  ui::InputUpdate(input_);
  EXPECT_EQ(input_.right_button, 1);
  ui::InputUpdate(input_);
  EXPECT_EQ(input_.right_button, 0);
}

TEST_F(SdlInputTest, AClickOnALetterboxBarHasNoPosition) {
  input_.windowed = false;  // fullscreen clamps real positions, never the missing one
  // x = 100 is inside the left bar, which ends at 240. The position becomes the marker -300 and
  // the press is dropped, so a click on a bar cannot act on the game.
  Button(SDL_BUTTON_LEFT, true, 100, 500);
  ui::InputUpdate(input_);
  EXPECT_EQ(input_.mouse_x, -300);
  EXPECT_EQ(input_.mouse_y, -300);
  EXPECT_EQ(input_.left_button, 0);
  // The last column of the window maps to the picture's last column.
  Motion(1919 - 240, 1079);
  ui::InputUpdate(input_);
  // Window x 1679 is 1439 pixels into the picture, and 1439 / 1.8 = 799.4 rounds down to 799.
  // Likewise 1079 / 1.8 gives 599.
  EXPECT_EQ(input_.mouse_x, 799);
  EXPECT_EQ(input_.mouse_y, 599);
}

TEST_F(SdlInputTest, ThreeHundredEventsKeepTheNewest256SixtyAFrame) {
  for (int i = 0; i < 150; ++i) {
    Button(SDL_BUTTON_LEFT, true, 960, 540);
    Button(SDL_BUTTON_LEFT, false, 960, 540);
  }
  int total = 0;
  std::uint32_t first_sequence = 0;
  // The 256 kept events need five updates, four of 60 and one of 16; the sixth shows that nothing
  // is delivered twice.
  for (int frame = 0; frame < 6; ++frame) {
    ui::InputUpdate(input_);
    EXPECT_LE(input_.event_count, 60);
    if (frame == 0) {
      EXPECT_EQ(input_.event_count, 60);
      first_sequence = input_.events[0].sequence;
    }
    total += input_.event_count;
  }
  EXPECT_EQ(total, 256);
  EXPECT_EQ(input_.events[0].kind, 12u);
  EXPECT_GT(first_sequence, 44u);  // the 44 oldest were dropped
}

TEST_F(SdlInputTest, HalfANotchQueuesSixtyUnits) {
  Motion(960, 540);
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = SdlGameWindowId();
  wheel.wheel.preciseY = 0.5f;
  SDL_PushEvent(&wheel);
  ui::InputUpdate(input_);
  // Exactly one event: the motion before it updates the position but takes no place in the queue.
  ASSERT_EQ(input_.event_count, 1);
  EXPECT_EQ(input_.events[0].kind, 8u);
  EXPECT_EQ(input_.events[0].value, 60);
  EXPECT_EQ(input_.wheel, 60);
  // NaN amounts to zero units, so no event is queued. The wheel value covers one frame and is back
  // at zero.
  wheel.wheel.preciseY = std::numeric_limits<float>::quiet_NaN();
  SDL_PushEvent(&wheel);
  ui::InputUpdate(input_);
  EXPECT_EQ(input_.event_count, 0);
  EXPECT_EQ(input_.wheel, 0);
}

TEST_F(SdlInputTest, AltEnterTogglesOncePerPressAndIsSwallowed) {
  // The toggle counter runs on for the whole process, so the test compares with its value at the
  // start.
  const std::uint32_t before = WindowModeToggles();
  // A press, an auto-repeat and a release, all with Alt. Only the first may toggle, or holding the
  // keys would flip the window mode over and over. Return is code 28, and it stays 0 because the
  // shortcut is kept from the game.
  Key(SDL_SCANCODE_RETURN, true, KMOD_LALT);
  Key(SDL_SCANCODE_RETURN, true, KMOD_LALT, 1);
  Key(SDL_SCANCODE_RETURN, false, KMOD_LALT);
  ui::InputUpdate(input_);
  EXPECT_EQ(WindowModeToggles(), before + 1);
  EXPECT_EQ(input_.keys[28], 0);
  // The toggle also changes the host config, not just the window.
  EXPECT_FALSE(testing::TestConfig().windowed);
  EXPECT_EQ(testing::CountLines("input: Alt+Enter, fullscreen"), 1);
  Key(SDL_SCANCODE_RETURN, true);
  ui::InputUpdate(input_);
  EXPECT_EQ(input_.keys[28], 1);  // a plain Return is a key
  EXPECT_EQ(WindowModeToggles(), before + 1);
}

TEST_F(SdlInputTest, LosingFocusClearsKeysButtonsAndPosition) {
  Key(SDL_SCANCODE_A, true);
  Button(SDL_BUTTON_LEFT, true, 960, 540);
  ui::InputUpdate(input_);
  ASSERT_EQ(input_.left_button, 1);
  // No release event is sent for the key or the button. The loss of focus itself has to clear
  // them, or they would stay down for as long as their releases went to another window.
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.windowID = SdlGameWindowId();
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&lost);
  ui::InputUpdate(input_);
  EXPECT_EQ(input_.keys[30], 0);
  EXPECT_EQ(input_.left_button, 0);
  EXPECT_EQ(input_.mouse_x, -300);
  SDL_Event gained = lost;
  gained.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  SDL_PushEvent(&gained);
  Key(SDL_SCANCODE_B, true);
  // After the gain, fresh presses count again; B is code 48.
  ui::InputUpdate(input_);
  EXPECT_EQ(input_.keys[48], 1);
}

// Events are taken in their order: a key or button that came while the
// window had no focus stays dropped when the focus returns within the same
// read (they were taken as if focused, because focus events went first).
TEST_F(SdlInputTest, InputBetweenFocusLossAndRegainInOneReadIsDropped) {
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.windowID = SdlGameWindowId();
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_Event gained = lost;
  gained.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  SDL_PushEvent(&lost);
  Key(SDL_SCANCODE_Z, true);
  Button(SDL_BUTTON_RIGHT, true, 960, 540);
  SDL_PushEvent(&gained);
  Key(SDL_SCANCODE_A, true);
  Motion(960, 540);
  ui::InputUpdate(input_);
  // Z is code 44 and A is code 30: only what was pushed after the gain arrives. The motion is
  // needed too, since losing focus had cleared the position.
  EXPECT_EQ(input_.keys[44], 0);
  EXPECT_EQ(input_.right_button, 0);
  EXPECT_EQ(input_.keys[30], 1);
  EXPECT_EQ(input_.mouse_x, 400);
}

TEST_F(SdlInputTest, RelativeDragReportsItsStartAndHidesTheLocalCursor) {
  Motion(960, 540);
  ui::InputUpdate(input_);
  // The drag starts at window position 960, 540, and that point is remembered until the mode ends.
  ui::InputSetRelativeMode(input_, 1);
  ASSERT_TRUE(input_.relative_mode);
  EXPECT_TRUE(GetSdlRelativeDragState().active);
  EXPECT_EQ(ResolveLocalCursor(960, 540, true), nullptr);  // none during a drag
  InjectRelativeMotion(5, -3);
  ui::InputUpdate(input_);
  EXPECT_EQ(input_.motion_x, 5);
  EXPECT_EQ(input_.motion_y, -3);
  // Relative motion is reported separately and leaves the game position where the drag began.
  EXPECT_EQ(input_.mouse_x, 400);
  ui::InputSetRelativeMode(input_, 0);
  const RelativeDragStats stats = GetSdlRelativeDragState();
  EXPECT_FALSE(stats.active);
  EXPECT_EQ(stats.restore_x, 960);
  EXPECT_EQ(stats.restore_y, 540);
  // x = 100 is over the left bar, where the arrow appears again once the drag has ended.
  EXPECT_EQ(ResolveLocalCursor(100, 540, true), ArrowCursor());
}

TEST_F(SdlInputTest, LocalCursorIsTheArrowOverTheBars) {
  EXPECT_EQ(ResolveLocalCursor(100, 500, true), ArrowCursor());
  EXPECT_EQ(ResolveLocalCursor(960, 540, false), ArrowCursor());
  SetLocalCursorVisible(false);
  EXPECT_EQ(ResolveLocalCursor(960, 540, true), nullptr);
  // The picture ends at x = 1680, so 1900 is on the right bar. Hiding the cursor applies only over
  // the picture.
  EXPECT_EQ(ResolveLocalCursor(1900, 540, true), ArrowCursor());
  SetLocalCursorVisible(true);
  // No converted cursor files here: the arrow stands in and the file is named.
  SetLocalCursorShape(1);
  // Needs the cursor visible again, since a hidden one gives null over the picture whatever its
  // shape.
  EXPECT_EQ(ResolveLocalCursor(960, 540, true), ArrowCursor());
  EXPECT_EQ(testing::CountLines("cursor: remaster/cursor_106.cur not loaded, import the game data again"), 1);
  EXPECT_EQ(CursorFilePath(106), u"remaster\\cursor_106.cur");
}

TEST(NullInputBackend, ReadsNothing) {
  ui::SetInputBackend(nullptr);
  ui::Input input;
  ui::InputConstruct(input, 800, 600, 1);
  ui::InputInit(input, nullptr, nullptr);
  EXPECT_EQ(input.mouse, nullptr);
  // A leftover held state is planted to show that an update without a backend clears the keys
  // instead of leaving them stuck.
  input.keys[5] = 2;
  ui::InputUpdate(input);
  EXPECT_EQ(input.keys[5], 0);
  EXPECT_EQ(input.mouse_x, -300);
  ui::InputDestruct(input);
}

}  // namespace
}  // namespace vux::platform

namespace vux::platform {
namespace {

// The hook is a plain function pointer without user data, so its answer has to come from a global.
bool g_in_world = false;
bool InWorld() { return g_in_world; }

TEST(MouseConfine, NeedsTheSettingAndTheGamesConsent) {
  // The hooks are process-wide; the copy is put back at the end so later tests do not call
  // InWorld.
  const GameHooks saved = GetGameHooks();
  GameHooks hooks = saved;
  hooks.confine_mouse_now = InWorld;
  SetGameHooks(hooks);
  struct Case {
    bool setting, in_world, wanted;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  // The setting and the hook's answer must both be true; either one alone does not confine the
  // mouse.
  for (const Case& c : cases) {
    HostConfig config;
    config.confine_mouse = c.setting;
    testing::UseTestConfig(config);
    g_in_world = c.in_world;
    EXPECT_EQ(MouseConfineWanted(), c.wanted) << c.setting << c.in_world;
  }
  hooks.confine_mouse_now = nullptr;
  SetGameHooks(hooks);
  EXPECT_FALSE(MouseConfineWanted());
  SetGameHooks(saved);
  SetHostConfigLink({});
}

}  // namespace
}  // namespace vux::platform
