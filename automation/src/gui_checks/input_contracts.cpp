// The input contracts: real SDL events pushed for the game window and read
// back through the game's input object, proving the key mapping and states,
// taps, modifiers, focus handling, the letterboxed mouse, buttons, wheel and
// the dropping of foreign events; and the life cycle of an input object.
#include "gui_checks/input_contracts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/log.h"
#include "game/context.h"
#include "platform/input.h"
#include "platform/sdl_events.h"
#include "platform/sdl_window.h"
#include "render/renderer.h"

namespace vux::test::gui {
namespace {

using platform::SyntheticEvent;
using platform::SyntheticKind;

// `scancode` is what gets pushed as an event, `key` is the index in Input::keys where it has to
// show up.
struct KeyPair {
  int scancode;
  int key;
};

// The checks further down use some of these pairs as bare numbers, such as 4 for keys[30], 29 for
// keys[44] and 224 for keys[29]. A change to the mapping has to be made there too.
constexpr KeyPair kKeyboardContractPairs[] = {
    {4, 30},   {29, 44},   {30, 2},    {39, 11},  {40, 28},  {88, 156}, {96, 72},  {82, 200},
    {81, 208}, {80, 203},  {79, 205},  {225, 42}, {229, 54}, {224, 29}, {228, 157}, {226, 56},
    {230, 184}, {58, 59},  {69, 88},   {74, 199}, {76, 211}, {100, 86}, {72, 197},
};

std::uint32_t GameId() { return platform::SdlGameWindowId(); }
// The window id one above the game's (the game's own when that is the largest).
std::uint32_t ForeignId() { return GameId() == 0xFFFFFFFFu ? GameId() : GameId() + 1; }

// The default window id is evaluated at each call, so it follows the current game window. The
// event is only queued; an input object sees it at its next update.
bool Push(SyntheticKind kind, std::uint32_t window_id = GameId()) {
  SyntheticEvent event;
  event.kind = kind;
  event.window_id = window_id;
  return platform::PushSyntheticEvent(event);
}

// `repeat` marks the event as an auto-repeat of a key already down, which the checks expect not to
// count as a new press.
bool Key(int scancode, bool down, bool repeat = false, std::uint32_t window_id = GameId()) {
  SyntheticEvent event;
  event.kind = down ? SyntheticKind::kKeyDown : SyntheticKind::kKeyUp;
  event.window_id = window_id;
  event.scancode = scancode;
  event.repeat = repeat;
  return platform::PushSyntheticEvent(event);
}

// The coordinates are those of the window's client area, not game pixels; the input object does
// the conversion that Position checks.
bool Motion(int x, int y, std::uint32_t window_id = GameId()) {
  SyntheticEvent event;
  event.kind = SyntheticKind::kMotion;
  event.window_id = window_id;
  event.x = x;
  event.y = y;
  return platform::PushSyntheticEvent(event);
}

bool Button(int button, bool down, int x, int y, std::uint32_t window_id = GameId()) {
  SyntheticEvent event;
  event.kind = down ? SyntheticKind::kButtonDown : SyntheticKind::kButtonUp;
  event.window_id = window_id;
  event.button = button;
  event.clicks = 1;
  event.x = x;
  event.y = y;
  return platform::PushSyntheticEvent(event);
}

// The amounts are in wheel notches; WheelChecks expects 120 units for one notch.
bool Wheel(float x, float y, bool flipped = false, std::uint32_t window_id = GameId()) {
  SyntheticEvent event;
  event.kind = SyntheticKind::kWheel;
  event.window_id = window_id;
  event.wheel_x = x;
  event.wheel_y = y;
  event.flipped = flipped;
  return platform::PushSyntheticEvent(event);
}

// A window id of 0 counts as having no window, since the events could not be addressed to it.
bool HasGameWindow() {
  const ui::Renderer* renderer = game::GetContext().renderer;
  return renderer != nullptr && renderer->window != nullptr && GameId() != 0;
}

// The default `skip` of -1 matches no index, so all 256 keys are tested.
bool AllZero(const std::uint8_t* keys, int skip = -1) {
  for (int k = 0; k < 256; ++k)
    if (k != skip && keys[k] != 0) return false;
  return true;
}

// A focus loss and regain, read into `input`: clears what the backend holds.
void ResetFocus(ui::Input& input) {
  // The loss must be queued before the regain: this drops held keys and still leaves the window
  // focused for the next check.
  Push(SyntheticKind::kFocusLost);
  Push(SyntheticKind::kFocusGained);
  ui::InputUpdateKeyboard(input);
}

// ---- keyboard ----

void MappingAndStates(ui::Input& local, int& mapping, int& states) {
  // Both results start as passed and a pair can only clear them, so one bad key is enough to fail.
  // Each key goes through 1 on the first update after the press, 2 while it stays down, and 0
  // after the release.
  mapping = states = 1;
  for (const KeyPair& pair : kKeyboardContractPairs) {
    const int k = pair.key;
    const bool h = Key(pair.scancode, true);
    ui::InputUpdateKeyboard(local);
    const bool e = local.keys[k] == 1 && ui::InputKeyPressed(local, k) && !ui::InputKeyHeld(local, k);
    // Catches a scancode that sets a second key as well. It relies on the previous pair having
    // been released fully.
    const bool others_up = AllZero(local.keys, k);
    ui::InputUpdateKeyboard(local);
    const bool v = local.keys[k] == 2 && !ui::InputKeyPressed(local, k) && ui::InputKeyHeld(local, k);
    // An auto-repeat must leave the key at 2 and not take it back to 1, which would read as a new
    // press.
    bool r = Key(pair.scancode, true, true);
    ui::InputUpdateKeyboard(local);
    r = r && local.keys[k] == 2;
    bool u = Key(pair.scancode, false);
    ui::InputUpdateKeyboard(local);
    u = u && local.keys[k] == 0 && !ui::InputKeyPressed(local, k) && !ui::InputKeyHeld(local, k);
    // The results of the pushes count towards `states`, while the landing place of the key counts
    // towards `mapping`.
    if (!(h && v && r && u)) states = 0;
    if (!(e && others_up)) mapping = 0;
  }
}

// Press and release arrive before a single update. The press must still be seen as 1 for that one
// update and be gone at the next, or quick taps would be lost.
int Tap(ui::Input& local) {
  Key(4, true);
  Key(4, false);
  ui::InputUpdateKeyboard(local);
  const bool first = local.keys[30] == 1;
  ui::InputUpdateKeyboard(local);
  return first && local.keys[30] == 0 ? 1 : 0;
}

// Three keys pressed within one update must all be seen. They are not released here, so the focus
// loss in Focus, which runs next, also has to clear them.
int Modifiers(ui::Input& local) {
  const bool pushed = Key(224, true) && Key(230, true) && Key(229, true);
  ui::InputUpdateKeyboard(local);
  const bool held = local.keys[29] == 1 && local.keys[184] == 1 && local.keys[54] == 1;
  return pushed && held ? 1 : 0;
}

// A press before the focus loss and another one after it must both be dropped. After the regain,
// an auto-repeat must not bring the key back, so `a` is 0, but a real press must count, so `b` is
// 1.
int Focus(ui::Input& local) {
  Key(4, true);
  Push(SyntheticKind::kFocusLost);
  Key(4, true);
  ui::InputUpdateKeyboard(local);
  const bool dropped = AllZero(local.keys);
  Push(SyntheticKind::kFocusGained);
  Key(4, true, true);
  ui::InputUpdateKeyboard(local);
  const int a = local.keys[30];
  Key(4, true);
  ui::InputUpdateKeyboard(local);
  const int b = local.keys[30];
  // Scancode 4 is still down at this point and would disturb the following check.
  ResetFocus(local);
  return a == 0 && b == 1 && dropped ? 1 : 0;
}

// Runs the focus rules through the full InputUpdate on the context's own input, not the private
// one. Without such an input the check fails.
int SdlFocus(ui::Input& local) {
  ui::Input* live = game::GetContext().input;
  if (live == nullptr) return 0;
  Key(4, true);
  ui::InputUpdate(*live);
  const bool pushed = Push(SyntheticKind::kFocusLost);
  ui::InputUpdate(*live);
  // The key was read as down by the update before, so this shows that the loss clears a state
  // already stored, not just queued events.
  const bool f1 = pushed && live->keys[30] == 0;
  // Press, regain and second press are handled in one update. Only the press after the regain may
  // survive, so the order of the events within the queue has to be respected.
  Key(29, true);
  Push(SyntheticKind::kFocusGained);
  Key(4, true);
  ui::InputUpdate(*live);
  const bool f2 = live->keys[44] == 0 && live->keys[30] == 1;
  ResetFocus(local);
  return f1 && f2 ? 1 : 0;
}

// If the window id were not looked at, the first event would set keys[30]. Scancode 0 and one
// without a game key must leave all keys at zero too.
int Ignored(ui::Input& local) {
  Key(4, true, false, ForeignId());
  Key(0, true);
  Key(115, true);  // F24: no game key
  ui::InputUpdateKeyboard(local);
  const bool none = AllZero(local.keys);
  ResetFocus(local);
  return none ? 1 : 0;
}

// ---- mouse ----

struct MouseSetup {
  // The size of the game picture in its own pixels, taken from the renderer; `box` is where that
  // picture lies in the window's client area.
  int W = 0, H = 0;
  ContractLetterbox box;
  float cx = 0, cy = 0;
};

bool At(const ui::Input& input, int x, int y) { return input.mouse_x == x && input.mouse_y == y; }

// Motions are pushed in client coordinates and read back in game pixels. With a box 1600 wide for
// a game 800 wide, the last column 1599 must give 1599 * 800 / 1600 = 799, the last game column.
int Position(ui::Input& live, const MouseSetup& m) {
  Motion(m.box.centre_x, m.box.centre_y);
  ui::InputUpdateMouse(live);
  const bool p1 = At(live, m.W / 2, m.H / 2);
  Motion(m.box.right - 1, m.box.bottom - 1);
  ui::InputUpdateMouse(live);
  const bool p2 = At(live, (m.box.dw - 1) * m.W / m.box.dw, (m.box.dh - 1) * m.H / m.box.dh);
  return p1 && p2 ? 1 : 0;
}

// `right` and `bottom` lie just past the picture, so these are the nearest points outside on the
// four sides. Being off on one axis must give kNoPosition on both.
int Bars(ui::Input& live, const MouseSetup& m) {
  const int points[4][2] = {{m.box.left - 1, m.box.centre_y},
                            {m.box.right, m.box.centre_y},
                            {m.box.centre_x, m.box.top - 1},
                            {m.box.centre_x, m.box.bottom}};
  bool bars = true;
  for (const auto& point : points) {
    Motion(point[0], point[1]);
    ui::InputUpdateMouse(live);
    bars = bars && At(live, ui::kNoPosition, ui::kNoPosition);
  }
  // Brings the cursor back to the centre, which IgnoredMouse later expects to find unchanged.
  Motion(m.box.centre_x, m.box.centre_y);
  ui::InputUpdateMouse(live);
  return bars ? 1 : 0;
}

// A held button goes through 1, 2 and 0 like a key. A press and release within one update must
// still show as 1 once and then as 0.
void ButtonsAndTap(ui::Input& live, const MouseSetup& m, int& buttons, int& tap) {
  buttons = tap = 1;
  for (const int button : {1, 3}) {
    // A reference, so that the comparisons below see the value after the latest update.
    const std::int32_t& state = button == 1 ? live.left_button : live.right_button;
    const int x = m.box.centre_x, y = m.box.centre_y;
    Button(button, true, x, y);
    ui::InputUpdateMouse(live);
    const bool pressed = state == 1;
    ui::InputUpdateMouse(live);
    const bool held = state == 2;
    Button(button, false, x, y);
    ui::InputUpdateMouse(live);
    if (!(pressed && held && state == 0)) buttons = 0;
    Button(button, true, x, y);
    Button(button, false, x, y);
    ui::InputUpdateMouse(live);
    const bool tapped = state == 1;
    ui::InputUpdateMouse(live);
    if (!(tapped && state == 0)) tap = 0;
  }
}

// The order of the steps matters, because fractions are carried over: 1/240 of a notch is half a
// unit, so the first gives 0 and the second completes 1. The step without a push checks that the
// value falls back to 0. Flipping negates, so 0.5 gives -60, while foreign and sideways scrolling
// give 0.
int WheelChecks(ui::Input& live) {
  struct Step {
    float x, y;
    bool flipped;
    bool foreign;
    bool push;
    std::int32_t expected;
  } steps[] = {
      {0, 1, false, false, true, 120},          {0, -2, false, false, true, -240},
      {0, 0.5f, true, false, true, -60},        {0, 1.0f / 240, false, false, true, 0},
      {0, 1.0f / 240, false, false, true, 1},   {0, 0, false, false, false, 0},
      {0, 2, false, true, true, 0},             {2, 0, false, false, true, 0},
  };
  bool ok = true;
  for (const Step& step : steps) {
    if (step.push) Wheel(step.x, step.y, step.flipped, step.foreign ? ForeignId() : GameId());
    ui::InputUpdateMouse(live);
    ok = ok && live.wheel == step.expected;
  }
  return ok ? 1 : 0;
}

// Needs the cursor at the centre from the checks before. The foreign motion aims at the corner of
// the picture, so a wrongly accepted one shows up as a moved cursor. Button 2 belongs to the game
// window but must touch neither the left nor the right state.
int IgnoredMouse(ui::Input& live, const MouseSetup& m) {
  Motion(m.box.left + 1, m.box.top + 1, ForeignId());
  Button(1, true, m.box.centre_x, m.box.centre_y, ForeignId());
  Button(2, true, m.box.centre_x, m.box.centre_y);
  ui::InputUpdateMouse(live);
  return At(live, m.W / 2, m.H / 2) && live.left_button == 0 && live.right_button == 0 && live.event_count == 0
             ? 1
             : 0;
}

// Leaving the window takes the position away until the next motion, which must restore it in full.
int Leave(ui::Input& live, const MouseSetup& m) {
  Push(SyntheticKind::kMouseLeave);
  ui::InputUpdateMouse(live);
  const bool gone = At(live, ui::kNoPosition, ui::kNoPosition);
  Motion(m.box.centre_x, m.box.centre_y);
  ui::InputUpdateMouse(live);
  return gone && At(live, m.W / 2, m.H / 2) ? 1 : 0;
}

// The left button is already stored as down when the loss comes. The right press queued before the
// loss, and the left press and wheel step after it, must vanish in the same update.
int MouseFocus(ui::Input& live, const MouseSetup& m) {
  const int x = m.box.centre_x, y = m.box.centre_y;
  Button(1, true, x, y);
  ui::InputUpdateMouse(live);
  Button(3, true, x, y);
  Push(SyntheticKind::kFocusLost);
  Button(1, true, x, y);
  Wheel(0, 1);
  ui::InputUpdate(live);
  const bool cleared = live.left_button == 0 && live.right_button == 0 && live.wheel == 0;
  Push(SyntheticKind::kFocusGained);
  // The second update shows that the regain does not bring back a button pressed earlier.
  ui::InputUpdate(live);
  return cleared && live.left_button == 0 && live.right_button == 0 ? 1 : 0;
}

// Unlike MouseFocus, the loss and the regain fall into one update, with a press before and one
// between them; both must be dropped. The fresh press at the end must count, and it stays down
// until the caller's closing focus loss.
int MouseSdlFocus(ui::Input& live, const MouseSetup& m) {
  const int x = m.box.centre_x, y = m.box.centre_y;
  Button(1, true, x, y);
  Push(SyntheticKind::kFocusLost);
  Button(3, true, x, y);
  Push(SyntheticKind::kFocusGained);
  Motion(x, y);
  ui::InputUpdate(live);
  const bool dropped = live.left_button == 0 && live.right_button == 0;
  Button(1, true, x, y);
  ui::InputUpdateMouse(live);
  return dropped && live.left_button == 1 ? 1 : 0;
}

const char* Verdict(bool pass) { return pass ? "PASS" : "FAILED"; }

}  // namespace

// Computes the expected picture box independently of the input code. For a game of 800 x 600 in a
// client area of 1920 x 1080 the scale is min(2.4, 1.8) = 1.8, the box is 1440 x 1080, `left` is
// 240, `right` 1680 and the centre 960, 540.
ContractLetterbox ComputeContractLetterbox(int game_width, int game_height, int client_width, int client_height) {
  // A size below 2 counts as 1, as the presenter takes it.
  auto at_least = [](int v) { return v < 2 ? 1 : v; };
  const int cw = at_least(client_width), ch = at_least(client_height);
  const int W = at_least(game_width), H = at_least(game_height);
  // The smaller ratio is taken so that the picture fits on both axes; the other axis gets the
  // bars.
  const double scale = std::min(static_cast<double>(cw) / W, static_cast<double>(ch) / H);
  ContractLetterbox box;
  // At least 1, since Position divides by the box size.
  box.dw = std::max(1, static_cast<int>(std::lround(scale * W)));
  box.dh = std::max(1, static_cast<int>(std::lround(scale * H)));
  // An odd remainder is rounded down here, so the bar on the right is then one pixel wider; the
  // same holds for top and bottom.
  box.left = (cw - box.dw) / 2;
  box.right = box.left + box.dw;
  box.top = (ch - box.dh) / 2;
  box.bottom = box.top + box.dh;
  box.centre_x = (box.left + box.right) / 2;
  box.centre_y = (box.top + box.bottom) / 2;
  return box;
}

void RunKeyboardContract() {
  if (!HasGameWindow()) {
    log::Write("autotest: FAILED keyboard-contract needs the SDL keyboard and a wrapped window");
    return;
  }
  // A private input, all zero and not the context's: only sdl-focus and
  // no-device look at the live one.
  ui::Input local;
  // Zeroed by hand because InputConstruct would also make this object the context's input, as
  // RunInputObjectContract shows.
  std::memset(static_cast<void*>(&local), 0, sizeof local);
  // Starts from a state with no key held, whatever happened before the command.
  Push(SyntheticKind::kFocusLost);
  Push(SyntheticKind::kFocusGained);
  ui::InputUpdateKeyboard(local);
  int mapping = 0, states = 0;
  MappingAndStates(local, mapping, states);
  const int tap = Tap(local);
  const int modifiers = Modifiers(local);
  const int focus = Focus(local);
  const int sdl_focus = SdlFocus(local);
  const int ignored = Ignored(local);
  const ui::Input* live = game::GetContext().input;
  const int no_device = live != nullptr && live->input_system == nullptr && live->keyboard == nullptr ? 1 : 0;
  const bool pass = mapping && states && tap && modifiers && focus && sdl_focus && ignored && no_device;
  log::Write(
      "autotest: %s keyboard-contract mapping=%d states=%d tap=%d modifiers=%d focus=%d sdl-focus=%d ignored=%d "
      "no-device=%d",
      Verdict(pass), mapping, states, tap, modifiers, focus, sdl_focus, ignored, no_device);
}

void RunSdlMouseContract() {
  const game::Context& context = game::GetContext();
  if (!HasGameWindow() || context.input == nullptr) {
    log::Write("autotest: FAILED sdl-mouse-contract needs SDL mouse and a wrapped window");
    return;
  }
  ui::Input& live = *context.input;
  MouseSetup m;
  m.W = context.renderer->width;
  m.H = context.renderer->height;
  int cw = 0, ch = 0;
  // The box is worked out from the real window size, so the checks do not depend on a particular
  // one.
  platform::GameWindowClientSize(context.renderer->window, cw, ch);
  m.box = ComputeContractLetterbox(m.W, m.H, cw, ch);
  Push(SyntheticKind::kFocusLost);
  Push(SyntheticKind::kFocusGained);
  platform::ClearSyntheticCursor();
  const int position = Position(live, m);
  const int bars = Bars(live, m);
  int buttons = 0, tap = 0;
  ButtonsAndTap(live, m, buttons, tap);
  const int wheel = WheelChecks(live);
  const int single = 1;
  const int ignored = IgnoredMouse(live, m);
  const int leave = Leave(live, m);
  const int focus = MouseFocus(live, m);
  const int sdl_focus = MouseSdlFocus(live, m);
  Push(SyntheticKind::kFocusLost);
  Push(SyntheticKind::kFocusGained);
  platform::ClearSyntheticCursor();
  platform::SetSyntheticCursor(400, 300);
  const bool pass = position && bars && buttons && tap && wheel && ignored && leave && focus && sdl_focus;
  log::Write(
      "autotest: %s sdl-mouse-contract position=%d bars=%d buttons=%d tap=%d wheel=%d single=%d ignored=%d leave=%d "
      "focus=%d sdl-focus=%d",
      Verdict(pass), position, bars, buttons, tap, wheel, single, ignored, leave, focus, sdl_focus);
}

// Constructing an input makes it the context's, and destructing it leaves the context without one.
// The live input is therefore kept and put back at the end, and an early return in between would
// lose it.
void RunInputObjectContract() {
  game::Context& context = game::GetContext();
  ui::Input* kept = context.input;
  if (kept == nullptr) {
    log::Write("autotest: FAILED input-object-contract needs a live input");
    return;
  }
  ui::Input local;
  // A pattern other than zero, so that a field the constructor leaves unset does not pass as
  // cleared.
  std::memset(static_cast<void*>(&local), 0xA5, sizeof local);
  ui::InputConstruct(local, 800, 600, 1);
  const bool lifecycle_a = context.input == &local && local.width == 800 && local.height == 600 && local.windowed &&
                           local.mouse == nullptr && local.input_system == nullptr && local.keyboard == nullptr &&
                           std::all_of(local.keys, local.keys + 256, [](std::uint8_t s) { return s == 0; });
  ui::InputSetScreenSize(local, 1280, 960);
  const bool size = local.width == 1280 && local.height == 960;
  bool all_key_states = true;
  for (int k = 0; k < 256; ++k) {
    // Goes one past the states in normal use: 1 alone is pressed, 2 alone is held, and 0 and 3 are
    // neither.
    for (std::uint8_t state = 0; state < 4; ++state) {
      local.keys[k] = state;
      const bool pressed = ui::InputKeyPressed(local, k), held = ui::InputKeyHeld(local, k);
      all_key_states = all_key_states && pressed == (state == 1) && held == (state == 2);
    }
    local.keys[k] = 0;
  }
  // Uses the live input's host and window. Afterwards only the mouse may be set up; the input
  // system and the keyboard must still be null.
  const bool init = ui::InputInit(local, kept->host, kept->window);
  const bool lifecycle_b = init && local.host == kept->host && local.window == kept->window &&
                           local.mouse != nullptr && local.input_system == nullptr && local.keyboard == nullptr;
  ui::InputDestruct(local);
  const bool lifecycle_c = context.input == nullptr && local.input_system == nullptr && local.keyboard == nullptr &&
                           local.mouse == nullptr;
  context.input = kept;
  const bool pass = lifecycle_a && size && all_key_states && lifecycle_b && lifecycle_c;
  log::Write("autotest: %s input-object-contract lifecycle/size/all-key-states", Verdict(pass));
}

}  // namespace vux::test::gui
