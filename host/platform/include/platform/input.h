#pragma once
// The game's keyboard and mouse, read once per frame through one Input record
// and an exchangeable backend: the SDL backend of the window host, or the null
// backend of headless runs. Key codes are PC/AT set-1 make codes, plus 0x80
// for the keys sent with the 0xE0 prefix. A mouse position of (-300, -300)
// means there is none. Main thread only.
#include <cstdint>

namespace vux::ui {

inline constexpr std::int32_t kNoPosition = -300;
inline constexpr int kFrameMouseEvents = 60;

// One buffered mouse event: kind 0 horizontal motion, 4 vertical motion,
// 8 wheel, 12 left button, 13 right button; value: pixels, wheel units
// (120 a notch), or 0x80 down / 0 up for buttons.
struct MouseEvent {
  std::uint32_t kind = 0;
  std::int32_t value = 0;
  std::uint32_t time = 0;
  std::uint32_t sequence = 0;
  std::uint32_t spare = 0;
};

struct Input {
  void* input_system = nullptr;
  void* keyboard = nullptr;
  void* mouse = nullptr;  // null: no mouse reading at all
  void* window = nullptr;
  void* host = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool windowed = false;
  std::uint8_t keys[256] = {};  // 0 up, 1 went down this frame, 2 held
  std::int32_t left_button = 0;
  std::int32_t right_button = 0;
  std::int32_t motion_x = 0;
  std::int32_t motion_y = 0;
  std::int32_t wheel = 0;
  std::int32_t mouse_x = kNoPosition;
  std::int32_t mouse_y = kNoPosition;
  bool system_cursor_enabled = false;
  std::int32_t cursor_shape = 0;
  bool relative_mode = false;
  MouseEvent events[kFrameMouseEvents] = {};
  std::int32_t event_count = 0;
  bool left_release_pending = false;
  bool right_release_pending = false;
};

struct RelativeDrag {
  bool active = false;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct MouseRead {
  bool ok = false;
  std::int32_t count = 0;
  std::int32_t x = kNoPosition;
  std::int32_t y = kNoPosition;
};

class InputBackend {
 public:
  virtual ~InputBackend() = default;
  virtual bool Init() = 0;
  virtual bool PollActive(Input& input) = 0;
  virtual void ReadKeyboard(Input& input) = 0;
  virtual void Attach(void* host, void* window) = 0;
  virtual void* MouseDevice() = 0;
  // Moves at most kFrameMouseEvents queued events into input.events.
  virtual MouseRead ReadMouse(Input& input) = 0;
  virtual void SetMousePosition(Input& input, std::int32_t x, std::int32_t y) = 0;
  virtual void Reset(bool flush) = 0;
  virtual bool HasFocus() = 0;
  virtual void DropQueuedMotion() = 0;
  virtual bool BeginRelativeDrag(std::int32_t x, std::int32_t y) = 0;
  virtual void EndRelativeDrag() = 0;
  virtual void SetCursorVisible(bool visible) = 0;
  virtual void SetCursorShape(Input& input, std::int32_t shape) = 0;
};

// The null backend when the configuration is headless, else the SDL backend;
// calls its Init.
bool RegisterInput();
// The chosen backend (the null backend before RegisterInput).
InputBackend& CurrentInputBackend();
// Tests: use this backend (null: back to the null backend).
void SetInputBackend(InputBackend* backend);

void InputConstruct(Input& input, int width, int height, int windowed);
void InputSetScreenSize(Input& input, int width, int height);
bool InputInit(Input& input, void* host, void* window);
void InputUpdate(Input& input);
void InputUpdateKeyboard(Input& input);
void InputUpdateMouse(Input& input);
void ResetInput(Input* input, bool flush);
void InputDestruct(Input& input);
bool InputKeyHeld(const Input& input, int code);
bool InputKeyPressed(const Input& input, int code);
void InputSetRelativeMode(Input& input, int on);
void InputShowSystemCursor();
void InputHideSystemCursor();
void InputSetCursorShape(Input& input, int shape);
void InputClearButtonState(Input& input);
void InputRestoreCursorShape(Input& input);
void InputSetSystemCursorEnabled(Input& input, bool enabled);
RelativeDrag& CurrentRelativeDrag();

}  // namespace vux::ui

namespace vux::platform {

// Key states as events report them, committed once a frame.
struct KeyLatch {
  std::uint8_t down[256] = {};
  std::uint8_t went_down[256] = {};
  void Reset();
  // Ignored for code 0 and for repeats.
  void OnKey(int code, bool down_now, bool repeat);
  // 1 when it went down since the last commit, else 0 when up, else 2 when it
  // was already not 0, else 1.
  void Commit(std::uint8_t* states);
};

// Whole units out of fractional device amounts, the fraction carried over.
// A non-finite amount adds nothing; the result saturates to the int32 range.
struct UnitAccumulator {
  double remainder = 0;
  std::int32_t Add(double value);
};

// y x 120, negated when flipped; saturated, 0 for a non-finite y.
double SdlWheelUnits(float y, bool flipped);
// The set-1 key code of an SDL scancode, 0 for none.
std::uint8_t SdlScancodeToKeyCode(int scancode);

ui::InputBackend* PlatformInputBackend();
ui::InputBackend* NullInputBackend();

// The confinement rule without the hidden-mode term.
bool MouseConfineWanted();

struct RelativeDragStats {
  bool active = false;
  std::uint32_t begins = 0;
  std::uint32_t ends = 0;
  std::uint32_t restores = 0;
  std::int32_t restore_x = 0;
  std::int32_t restore_y = 0;
};
RelativeDragStats GetSdlRelativeDragState();
void InjectRelativeMotion(int dx, int dy);
void InjectMouseButton(bool right, bool down);
void SetSyntheticCursor(int x, int y);
void SetSyntheticClientCursor(int x, int y);
void ClearSyntheticCursor();

// Counts of window-mode toggles the SDL backend applied (Alt+Enter).
std::uint32_t WindowModeToggles();

}  // namespace vux::platform
