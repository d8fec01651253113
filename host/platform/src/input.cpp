/*
 * Turns backend readings into the keyboard and mouse state the game reads from Input.
 * RegisterInput picks the backend, InputConstruct and then InputInit prepare the Input, and each
 * InputUpdate either drops all state, when the backend is inactive, or reads the keys and then the
 * mouse. Keys and buttons share one coding: 0 is up, 1 newly pressed, 2 held. A relative drag is
 * shared by the whole file; while it is active the position stays at its anchor and motion comes
 * from events. KeyLatch and UnitAccumulator turn raw key events and fractional amounts into such
 * states and whole units.
 */
#include "platform/input.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "game/context.h"
#include "platform/host_config.h"

namespace vux::ui {
namespace {

InputBackend* g_backend = nullptr;
RelativeDrag g_drag;

void ClearState(Input& input) {
  std::memset(input.keys, 0, sizeof input.keys);
  input.left_button = input.right_button = 0;
  input.left_release_pending = input.right_release_pending = false;
  input.motion_x = input.motion_y = 0;
  input.wheel = 0;
  // Not 0, which would be a real point in the picture's corner.
  input.mouse_x = input.mouse_y = kNoPosition;
}

// Ends the drag and forgets keys, buttons and position together, so that nothing held before an
// inactive spell still counts as held after it.
void DropEverything(Input& input) {
  g_drag.active = false;
  input.relative_mode = false;
  CurrentInputBackend().EndRelativeDrag();
  CurrentInputBackend().Reset(true);
  ClearState(input);
}

// Runs once per mouse reading, before its events. A press and release within one reading leave
// state 1 with the release pending; the next call moves 1 to 2 and then to 0, so the click is seen
// exactly once.
void StepButton(std::int32_t& state, bool& release_pending) {
  if (state == 1) state = 2;
  if (release_pending) {
    state = 0;
    release_pending = false;
  }
}

void ApplyButton(std::int32_t& state, bool& release_pending, std::int32_t value) {
  if ((value & 0x80) != 0) {
    // A further press while the button is already down does not make it new again.
    if (state == 0) state = 1;
  } else if (state == 1) {
    release_pending = true;  // a click within one frame is seen for that frame
  } else {
    state = 0;
  }
}

// Adds without leaving the int32 range, so a frame of huge wheel events cannot overflow.
std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(sum);
}

void ApplyMouse(Input& input, const MouseRead& read) {
  // During a drag the anchor replaces the real position, so the pointer appears to stand still.
  const std::int32_t x = g_drag.active ? g_drag.x : read.x;
  const std::int32_t y = g_drag.active ? g_drag.y : read.y;
  input.motion_x = x - input.mouse_x;
  input.motion_y = y - input.mouse_y;
  input.mouse_x = x;
  input.mouse_y = y;
  const bool none = x == kNoPosition && y == kNoPosition;
  if (none) {
    // No position stays none: a fullscreen clamp would turn a click on a
    // letterbox bar into a click on the picture's edge.
  } else if (!input.windowed) {
    // Fullscreen pulls the pointer to the nearest edge: with width 640, x = 700 becomes 639. In a
    // window, leaving on one axis voids both coordinates.
    input.mouse_x = input.mouse_x < 0 ? 0 : (input.mouse_x >= input.width ? input.width - 1 : input.mouse_x);
    input.mouse_y = input.mouse_y < 0 ? 0 : (input.mouse_y >= input.height ? input.height - 1 : input.mouse_y);
  } else if (input.mouse_x < 0 || input.mouse_y < 0 || input.mouse_x > input.width || input.mouse_y > input.height) {
    input.mouse_x = input.mouse_y = kNoPosition;
  }
  // Stepped before the early return below, so a press still ages and a pending release still lands
  // while the pointer has no position.
  StepButton(input.left_button, input.left_release_pending);
  StepButton(input.right_button, input.right_release_pending);
  // Motion from the position difference is discarded here and summed from the events instead, so
  // movement is not counted twice.
  if (input.relative_mode) input.motion_x = input.motion_y = 0;
  if (input.mouse_x == kNoPosition && input.mouse_y == kNoPosition) return;
  for (std::int32_t i = 0; i < input.event_count; ++i) {
    const MouseEvent& event = input.events[i];
    switch (event.kind) {
      case 0:
        if (input.relative_mode) input.motion_x = SaturatingAdd(input.motion_x, event.value);
        break;
      case 4:
        if (input.relative_mode) input.motion_y = SaturatingAdd(input.motion_y, event.value);
        break;
      case 8:
        input.wheel = SaturatingAdd(input.wheel, event.value);
        break;
      case 12:
        ApplyButton(input.left_button, input.left_release_pending, event.value);
        break;
      case 13:
        ApplyButton(input.right_button, input.right_release_pending, event.value);
        break;
      default:
        break;
    }
  }
}

}  // namespace

// Stores the backend before Init. Until this has run, CurrentInputBackend answers with the null
// backend, so the other functions need no null check.
bool RegisterInput() {
  g_backend = platform::CurrentHostConfig().headless ? platform::NullInputBackend() : platform::PlatformInputBackend();
  return g_backend->Init();
}

InputBackend& CurrentInputBackend() { return g_backend != nullptr ? *g_backend : *platform::NullInputBackend(); }

void SetInputBackend(InputBackend* backend) { g_backend = backend; }

// Resets every field, including the window and device pointers, so InputInit has to come after it.
// The context keeps a pointer to this Input, which must therefore stay at its address.
void InputConstruct(Input& input, int width, int height, int windowed) {
  input = Input{};
  input.width = width;
  input.height = height;
  input.windowed = windowed != 0;
  game::GetContext().input = &input;
}

void InputSetScreenSize(Input& input, int width, int height) {
  input.width = width;
  input.height = height;
}

bool InputInit(Input& input, void* host, void* window) {
  input.window = window;
  input.host = host;
  CurrentInputBackend().Attach(host, window);
  std::memset(input.keys, 0, sizeof input.keys);
  input.mouse = CurrentInputBackend().MouseDevice();
  input.system_cursor_enabled = true;
  input.cursor_shape = 0;
  input.relative_mode = false;
  input.event_count = 0;
  input.left_release_pending = input.right_release_pending = false;
  return true;
}

void InputUpdateKeyboard(Input& input) { CurrentInputBackend().ReadKeyboard(input); }

void InputUpdateMouse(Input& input) {
  // Null when the backend offered no mouse device in InputInit; mouse state then stays as it is.
  if (input.mouse == nullptr) return;
  const MouseRead read = CurrentInputBackend().ReadMouse(input);
  // ApplyMouse indexes input.events up to this count, so it is held within 0 and
  // kFrameMouseEvents.
  input.event_count = read.count < 0 ? 0 : (read.count > kFrameMouseEvents ? kFrameMouseEvents : read.count);
  // Cleared even when the read fails, so an old wheel turn is not reported again.
  input.wheel = 0;
  if (read.ok) ApplyMouse(input, read);
}

void InputUpdate(Input& input) {
  if (!CurrentInputBackend().PollActive(input)) {
    DropEverything(input);
    return;
  }
  InputUpdateKeyboard(input);
  InputUpdateMouse(input);
}

// A null input still ends the drag and resets the backend; only the per-Input state is skipped.
void ResetInput(Input* input, bool flush) {
  g_drag.active = false;
  CurrentInputBackend().EndRelativeDrag();
  CurrentInputBackend().Reset(flush);
  if (input == nullptr) return;
  input->relative_mode = false;
  ClearState(*input);
}

void InputDestruct(Input& input) {
  ResetInput(&input, true);
  CurrentInputBackend().SetMousePosition(input, kNoPosition, kNoPosition);
  input.input_system = input.keyboard = input.mouse = nullptr;
  // Cleared only if it still points here, so destroying an old Input does not unregister a newer
  // one.
  if (game::GetContext().input == &input) game::GetContext().input = nullptr;
}

// False in the update where the key goes down: that one reads as pressed, the following ones as
// held.
bool InputKeyHeld(const Input& input, int code) { return code >= 0 && code <= 255 && input.keys[code] == 2; }

bool InputKeyPressed(const Input& input, int code) { return code >= 0 && code <= 255 && input.keys[code] == 1; }

void InputSetRelativeMode(Input& input, int on) {
  const bool wanted = on != 0;
  // Asking for the current mode again does nothing, so a running drag keeps its anchor.
  if (wanted == input.relative_mode) return;
  InputBackend& backend = CurrentInputBackend();
  if (!wanted) {
    // Queued motion is dropped on entry and on exit, so movement made in one mode does not show up
    // in the other.
    backend.DropQueuedMotion();
    input.motion_x = input.motion_y = 0;
    g_drag.active = false;
    input.relative_mode = false;
    backend.EndRelativeDrag();
    return;
  }
  // Without focus the request is ignored and relative_mode stays false, so a later call can try
  // again.
  if (!backend.HasFocus()) return;
  backend.DropQueuedMotion();
  input.motion_x = input.motion_y = 0;
  g_drag.x = input.mouse_x;
  g_drag.y = input.mouse_y;
  input.relative_mode = true;
  g_drag.active = true;
  // The drag is already marked active at this point. If the backend refuses it, DropEverything
  // undoes that and clears keys and buttons too.
  if (!backend.BeginRelativeDrag(input.mouse_x, input.mouse_y)) DropEverything(input);
}

void InputShowSystemCursor() { CurrentInputBackend().SetCursorVisible(true); }
void InputHideSystemCursor() { CurrentInputBackend().SetCursorVisible(false); }

void InputSetCursorShape(Input& input, int shape) {
  // The backend is called only on a change; InputInit records shape 0 without telling it.
  if (shape == input.cursor_shape) return;
  CurrentInputBackend().SetCursorShape(input, shape);
  input.cursor_shape = shape;
}

void InputClearButtonState(Input& input) {
  input.left_button = input.right_button = 0;
  input.left_release_pending = input.right_release_pending = false;
}

void InputRestoreCursorShape(Input& /*input*/) {}

void InputSetSystemCursorEnabled(Input& input, bool enabled) {
  input.system_cursor_enabled = enabled;
  // Disabling hides the cursor at once, but enabling does not show it; that takes
  // InputShowSystemCursor.
  if (!enabled) CurrentInputBackend().SetCursorVisible(false);
}

RelativeDrag& CurrentRelativeDrag() { return g_drag; }

}  // namespace vux::ui

namespace vux::platform {
namespace {

// Stands in for a real device. PollActive is false, so each InputUpdate drops all state, and a
// relative drag is refused, which sends InputSetRelativeMode through its failure path.
class NullBackend final : public ui::InputBackend {
 public:
  bool Init() override { return true; }
  bool PollActive(ui::Input&) override { return false; }
  void ReadKeyboard(ui::Input& input) override { std::memset(input.keys, 0, sizeof input.keys); }
  void Attach(void*, void*) override {}
  void* MouseDevice() override { return nullptr; }
  ui::MouseRead ReadMouse(ui::Input&) override { return {}; }
  void SetMousePosition(ui::Input&, std::int32_t, std::int32_t) override {}
  void Reset(bool) override {}
  bool HasFocus() override { return true; }
  void DropQueuedMotion() override {}
  bool BeginRelativeDrag(std::int32_t, std::int32_t) override { return false; }
  void EndRelativeDrag() override {}
  void SetCursorVisible(bool) override {}
  void SetCursorShape(ui::Input&, std::int32_t) override {}
};

}  // namespace

ui::InputBackend* NullInputBackend() {
  static NullBackend backend;
  return &backend;
}

void KeyLatch::Reset() {
  std::memset(down, 0, sizeof down);
  std::memset(went_down, 0, sizeof went_down);
}

// A press is recorded only on the change from up to down and survives a release before the next
// Commit, so a quick tap is not lost. Auto-repeat is ignored, and code 0 is refused.
void KeyLatch::OnKey(int code, bool down_now, bool repeat) {
  if (code <= 0 || code > 255 || repeat) return;
  if (down_now && down[code] == 0) went_down[code] = 1;
  down[code] = down_now ? 1 : 0;
}

// A held key gives 1, 2, 2 over three commits, and a tap between two commits gives 1, then 0.
// Releasing and pressing again within one interval gives 1 once more. A key still down over zeroed
// states counts as newly pressed.
void KeyLatch::Commit(std::uint8_t* states) {
  for (int code = 0; code < 256; ++code) {
    if (went_down[code] != 0) {
      states[code] = 1;
    } else if (down[code] == 0) {
      states[code] = 0;
    } else {
      states[code] = states[code] != 0 ? 2 : 1;
    }
  }
  std::memset(went_down, 0, sizeof went_down);
}

// Carries the fraction over: adding 0.6 twice returns 0 and then 1, with 0.2 left. Truncation
// works alike for negative values, so -0.6 twice returns 0 and then -1.
std::int32_t UnitAccumulator::Add(double value) {
  // A NaN would otherwise stay in remainder and spoil every later sum.
  if (!std::isfinite(value)) value = 0;
  const double sum = remainder + value;
  const double whole = std::trunc(sum);
  remainder = sum - whole;
  // Converting a double outside the int32 range is undefined, so the limits are returned first;
  // the excess is dropped, not carried.
  if (whole >= 2147483647.0) return INT32_MAX;
  if (whole <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(whole);
}

// One notch is 120 units: y = 1.0 gives 120, 0.25 gives 30, and a flipped 1.0 gives -120.
double SdlWheelUnits(float y, bool flipped) {
  if (!std::isfinite(y)) return 0;
  const double units = static_cast<double>(y) * 120.0;
  return flipped ? -units : units;
}

}  // namespace vux::platform
