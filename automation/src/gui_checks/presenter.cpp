// The presenter, window and input commands and their probes: raw SDL key,
// mouse and window events for the game window, bursts posted for the next
// event pump, relative motion, the synthetic cursor in window pixels, window
// size and placement, the presenter's frame verification, and the
// presenter's, event filter's, input's and window's state as probe values.
// All SDL work goes through the platform's synthetic-event interface.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "automation/families.h"
#include "base/log.h"
#include "game/context.h"
#include "gui_checks/input_contracts.h"
#include "platform/event_pump.h"
#include "platform/host_config.h"
#include "platform/input.h"
#include "platform/sdl_events.h"
#include "platform/sdl_window.h"
#include "platform/services.h"
#include "render/map_view.h"
#include "render/renderer.h"

namespace vux::test {
namespace {

using Args = std::vector<std::string>;
using platform::SyntheticEvent;
using platform::SyntheticKind;

// The game window as this family uses it: there only while the game
// context's renderer has a host window and SDL has the game window.
bool HasWindow() {
  // The null test has to come first because the next operand reads through the renderer. A true
  // result is what lets WindowPlace and the flag-renderer-windowed probe use the renderer without
  // testing it again.
  const ui::Renderer* renderer = game::GetContext().renderer;
  return renderer != nullptr && renderer->window != nullptr && platform::SdlGameWindowId() != 0;
}

// Exact text only: "01" or "true" is refused, so after this test the callers can take anything
// other than "1" as 0.
bool IsDownFlag(const std::string& text) { return text == "0" || text == "1"; }

// Base 0 accepts decimal, hex and octal: "27" and "0x1B" both give 27, "010" gives 8. Text without
// a number gives 0, which the key commands refuse as a key code.
long ParseLong(const std::string& text) { return std::strtol(text.c_str(), nullptr, 0); }

// Windows virtual-key code to SDL scancode; 0 for a code without one.
int VirtualKeyToScancode(long code) {
  // These codes do not follow the two linear runs below. The digit 0 is one of them: SDL places it
  // after 9, so 48 maps to 39, while the offset used for 1 to 9 would give 29, the scancode of Z.
  switch (code) {
    case 8: return 42;
    case 9: return 43;
    case 13: return 40;
    case 27: return 41;
    case 32: return 44;
    case 37: return 80;
    case 38: return 82;
    case 39: return 79;
    case 40: return 81;
    case 48: return 39;
    case 187: return 46;
    case 189: return 45;
    default: break;
  }
  // Digits 1 to 9: 49 becomes 30 and 57 becomes 38.
  if (code >= 49 && code <= 57) return static_cast<int>(code - 19);
  // Letters A to Z: 65 becomes 4 and 90 becomes 29.
  if (code >= 65 && code <= 90) return static_cast<int>(code - 61);
  return 0;
}

// For a size of 800, "center" gives 400 and "max" gives 799, the last pixel inside. Other text is
// read as a number and is not held to the window, so -5 or 2000 passes through, and text without
// digits gives 0.
int ParseClientCoordinate(const std::string& text, int size) {
  if (text == "center") return size / 2;
  if (text == "max") return size - 1;
  return std::atoi(text.c_str());
}

SyntheticEvent KeyEvent(int scancode, bool down, std::uint16_t modifiers) {
  SyntheticEvent event;
  event.kind = down ? SyntheticKind::kKeyDown : SyntheticKind::kKeyUp;
  event.window_id = platform::SdlGameWindowId();
  event.scancode = scancode;
  event.modifiers = modifiers;
  return event;
}

void SdlKey(const Args& args) {
  const long scancode = args.empty() ? 0 : ParseLong(args[0]);
  // The order of the tests matters: with fewer than two arguments the condition is already true
  // before args[1] is read. Scancode 0 is SDL's unknown key, and 511 is the last index of its
  // 512-entry key table.
  if (scancode < 1 || scancode > 511 || args.size() < 2 || args.size() > 3 || !IsDownFlag(args[1])) {
    log::Write("autotest: FAILED sdl-key needs an SDL scancode, down=0|1 and optionally a modifier");
    return;
  }
  // The modifier is a bit mask, so hex is handy here. Only its low 16 bits survive the cast; a
  // missing argument means no modifier.
  const auto modifiers = static_cast<std::uint16_t>(args.size() == 3 ? ParseLong(args[2]) : 0);
  if (!platform::PushSyntheticEvent(KeyEvent(static_cast<int>(scancode), args[1] == "1", modifiers)))
    log::Write("autotest: FAILED sdl-key SDL_PushEvent error");
}

void PostedKey(const Args& args) {
  // A wrong argument count leaves the code at 0, so args[0] is never read from an empty list and
  // the test below reports the failure.
  const long code = args.size() == 2 ? ParseLong(args[0]) : 0;
  if (!HasWindow() || args.size() != 2 || code <= 0 || !IsDownFlag(args[1])) {
    log::Write("autotest: FAILED posted-key needs a virtual-key code, down=0|1 and a window");
    return;
  }
  // Translation is a separate step so that a valid code without a mapping gets its own message:
  // 112 is in neither the switch nor the ranges and gives 0. From here the event takes the same
  // route as sdl-key, without modifiers.
  const int scancode = VirtualKeyToScancode(code);
  if (scancode == 0) {
    log::Write("autotest: FAILED posted-key virtual-key code %ld has no SDL scancode here", code);
    return;
  }
  if (!platform::PushSyntheticEvent(KeyEvent(scancode, args[1] == "1", 0)))
    log::Write("autotest: FAILED posted-key SDL_PushEvent error");
}

void PostMotions(std::uint32_t button_state) {
  SyntheticEvent motion;
  motion.kind = SyntheticKind::kMotion;
  motion.window_id = platform::SdlGameWindowId();
  motion.y = 300;
  motion.button_state = button_state;
  // x runs from 300 to 399 and starts again, with y fixed at 300, so neighbouring events always
  // differ in position. The last one, i = 511, is at x = 311.
  for (int i = 0; i < 512; ++i) {
    motion.x = i % 100 + 300;
    platform::PostSyntheticEvent(motion);
  }
}

// More events than the input buffers in one read, delivered by one pump.
void PostedMouseBurst(const Args& args) {
  if (!HasWindow() || args.size() != 1 || !IsDownFlag(args[0])) {
    log::Write("autotest: FAILED posted-mouse-burst needs down=0|1 and a window");
    return;
  }
  const bool down = args[0] == "1";
  // The order is the point of the burst: 512 motions, one button change at (400, 300), then 512
  // more motions, 1025 events in all. The button change is reached only after the whole first run,
  // and for a press the motions after it carry the held button in their state.
  PostMotions(0);
  SyntheticEvent button;
  button.kind = down ? SyntheticKind::kButtonDown : SyntheticKind::kButtonUp;
  button.window_id = platform::SdlGameWindowId();
  button.button = 1;
  button.clicks = 1;
  button.x = 400;
  button.y = 300;
  platform::PostSyntheticEvent(button);
  PostMotions(down ? 1u : 0u);  // the left button's mask
}

void SdlRelativeMotion(const Args& args) {
  // Only SDL's window id is required here; unlike HasWindow, this does not look at the renderer.
  if (args.size() != 2 || platform::SdlGameWindowId() == 0) {
    log::Write("autotest: FAILED sdl-relative-motion needs dx dy and a wrapped SDL window");
    return;
  }
  SyntheticEvent motion;
  motion.kind = SyntheticKind::kMotion;
  motion.window_id = platform::SdlGameWindowId();
  // SDL2 carries whole pixels of relative motion.
  motion.xrel = static_cast<int>(std::atof(args[0].c_str()));
  // The cast cuts toward zero: "-2.7" gives -2 and "0.9" gives no movement at all.
  motion.yrel = static_cast<int>(std::atof(args[1].c_str()));
  if (!platform::PushSyntheticEvent(motion))
    log::Write("autotest: FAILED sdl-relative-motion SDL_PushEvent: %s", platform::SdlError().c_str());
}

void RelativeMotion(const Args& args) {
  if (args.size() != 2) {
    log::Write("autotest: FAILED relative-motion needs dx dy");
    return;
  }
  // Hands the motion straight to the platform's input code, without building an SDL event as
  // sdl-relative-motion does, and so needs no window id.
  platform::InjectRelativeMotion(std::atoi(args[0].c_str()), std::atoi(args[1].c_str()));
}

void MoveClient(const Args& args) {
  int width = 0, height = 0;
  // The size is fetched on each call, so "max" and "center" follow a resized window: at 1024 x
  // 768, "max center" moves to (1023, 384). The argument count is tested last, but still before
  // any argument is read.
  if (!HasWindow() || !platform::GameWindowSize(width, height) || args.size() != 2) {
    log::Write("autotest: FAILED move-client needs x y and a window");
    return;
  }
  platform::SetSyntheticClientCursor(ParseClientCoordinate(args[0], width), ParseClientCoordinate(args[1], height));
}

void InputFocus(const Args& args) {
  if (!HasWindow() || args.size() != 1 || !IsDownFlag(args[0])) {
    log::Write("autotest: FAILED input-focus needs 0|1 and a window");
    return;
  }
  SyntheticEvent focus;
  // Focus is simulated purely as a window event; no call here asks the desktop to move the focus.
  focus.kind = args[0] == "1" ? SyntheticKind::kFocusGained : SyntheticKind::kFocusLost;
  focus.window_id = platform::SdlGameWindowId();
  platform::PushSyntheticEvent(focus);
}

void WindowSize(const Args& args) {
  // Missing arguments and text without digits both become 0, so they end in the same refusal as a
  // zero or negative size. The resize is the last operand below and runs only once the other tests
  // have passed.
  const int width = args.size() >= 2 ? std::atoi(args[0].c_str()) : 0;
  const int height = args.size() >= 2 ? std::atoi(args[1].c_str()) : 0;
  if (!HasWindow() || width <= 0 || height <= 0 || !platform::ResizeGameWindow(width, height))
    log::Write("autotest: FAILED window-size needs a window and positive dimensions");
}

void WindowPlace(const Args& args) {
  // One argument alone is refused, so below an empty list means "use the renderer's size" and
  // anything else has both values.
  if (!HasWindow() || (!args.empty() && args.size() != 2)) {
    log::Write("autotest: FAILED window-place needs a window and either no arguments or <w> <h>");
    return;
  }
  const ui::Renderer& renderer = *game::GetContext().renderer;
  const int width = args.empty() ? renderer.width : std::atoi(args[0].c_str());
  const int height = args.empty() ? renderer.height : std::atoi(args[1].c_str());
  platform::PlaceGameWindow(renderer.window, width, height);
}

void SdlVerify() {
  platform::RequestSdlPresentVerify();
  // The count is read right after the request. The sdl-verified probe reads the same counter, so a
  // script can compare the two to see whether a verification has been added.
  log::Write("autotest: sdl-verify requested (verified so far: %u)",
             static_cast<unsigned>(platform::GetSdlPresenterStats().verify_count));
}

// A plain function pointer is enough because the lambdas in the table capture nothing. Each
// handler checks its own arguments and logs its own failure; those wrapped in a lambda ignore any
// arguments.
struct Command {
  const char* name;
  void (*run)(const Args& args);
};

const Command kCommands[] = {
    {"sdl-key", SdlKey},
    {"posted-key", PostedKey},
    {"posted-mouse-burst", PostedMouseBurst},
    {"sdl-relative-motion", SdlRelativeMotion},
    {"relative-motion", RelativeMotion},
    {"move-client", MoveClient},
    {"input-focus", InputFocus},
    {"window-size", WindowSize},
    {"window-place", WindowPlace},
    {"sdl-verify", [](const Args&) { SdlVerify(); }},
    {"keyboard-contract", [](const Args&) { gui::RunKeyboardContract(); }},
    {"sdl-mouse-contract", [](const Args&) { gui::RunSdlMouseContract(); }},
    {"input-object-contract", [](const Args&) { gui::RunInputObjectContract(); }},
};

// ---- probes ----

const ui::Input* LiveInput() { return game::GetContext().input; }

bool ReadKeyProbe(const std::string& name, double& value) {
  // Drops the "key-" prefix, which ReadPresenterProbe has already matched; a name shorter than
  // four characters would make substr throw.
  const std::string rest = name.substr(4);
  if (rest.empty()) return false;
  char* end = nullptr;
  const long key = std::strtol(rest.c_str(), &end, 0);
  // The number must use up the whole rest, so "key-27" and "key-0x1B" read entry 27 while
  // "key-27x" fails. The range test keeps the index within 0 to 255.
  if (end != rest.c_str() + rest.size() || key < 0 || key > 255) return false;
  const ui::Input* input = LiveInput();
  if (input == nullptr) return false;
  value = input->keys[key];
  return true;
}

// Names answered whatever else is missing (step 2 of the reader).
bool ReadFirstProbes(const std::string& name, const platform::SdlPresenterStats& stats, double& value) {
  if (name == "sdl-active") {
    value = stats.renderer_ready ? 1 : 0;
  } else if (name == "mouse-confine") {
    value = platform::MouseConfineWanted() ? 1 : 0;
  } else if (name == "audio-suspends") {
    value = platform::GetAudioOutputStats().suspensions;
  } else if (name == "audio-suspended") {
    value = platform::GetAudioOutputStats().suspended ? 1 : 0;
  } else if (name == "keyboard-device") {
    // A missing input object answers 0 here, whereas the mouse and key probes fail without one.
    value = LiveInput() != nullptr && LiveInput()->keyboard != nullptr ? 1 : 0;
  } else if (name == "sdl-relative-requested") {
    value = platform::GetSdlRelativeDragState().active ? 1 : 0;
  } else {
    return false;
  }
  return true;
}

bool ReadStatsProbe(const std::string& name, const platform::SdlPresenterStats& stats, double& value) {
  const platform::SdlEventCounts events = platform::GetSdlEventCounts();
  // The rows are filled anew on each call, so they hold current values. The casts are required:
  // brace initialisation does not allow an integer variable to narrow to double.
  const struct {
    const char* name;
    double value;
  } table[] = {
      {"sdl-created", stats.window_exists ? 1.0 : 0.0},
      {"sdl-wrapped", stats.renderer_targets_window ? 1.0 : 0.0},
      {"sdl-software", stats.software_fallback ? 1.0 : 0.0},
      {"sdl-window-width", static_cast<double>(stats.window_width)},
      {"sdl-window-height", static_cast<double>(stats.window_height)},
      {"sdl-presents", static_cast<double>(stats.presents)},
      {"sdl-texture-width", static_cast<double>(stats.texture_width)},
      {"sdl-texture-height", static_cast<double>(stats.texture_height)},
      {"sdl-verified", static_cast<double>(stats.verify_count)},
      {"sdl-mismatches", static_cast<double>(stats.verify_mismatches)},
      {"sdl-pixels", static_cast<double>(stats.verify_pixels)},
      {"sdl-bar-pixels", static_cast<double>(stats.border_pixels)},
      {"sdl-bar-mismatches", static_cast<double>(stats.nonblack_border_pixels)},
      {"sdl-keyboard-events", static_cast<double>(events.keyboard)},
      {"sdl-mouse-motion-events", static_cast<double>(events.motion)},
      {"sdl-mouse-button-events", static_cast<double>(events.buttons)},
      {"sdl-other-events", static_cast<double>(events.other)},
      {"display-scale", platform::CurrentHostConfig().scale},
  };
  for (const auto& row : table) {
    if (name == row.name) {
      value = row.value;
      return true;
    }
  }
  return false;
}

bool ReadInputProbe(const std::string& name, double& value) {
  const ui::Input* input = LiveInput();
  const struct {
    const char* name;
    // The rows hold readers instead of values because the input object may be null; it is touched
    // only after the name has matched and the null test has passed.
    std::int32_t (*read)(const ui::Input&);
  } table[] = {
      {"mouse-x", [](const ui::Input& i) { return i.mouse_x; }},
      {"mouse-y", [](const ui::Input& i) { return i.mouse_y; }},
      {"mouse-dx", [](const ui::Input& i) { return i.motion_x; }},
      {"mouse-dy", [](const ui::Input& i) { return i.motion_y; }},
      {"mouse-relative", [](const ui::Input& i) { return static_cast<std::int32_t>(i.relative_mode); }},
      {"mouse-left", [](const ui::Input& i) { return i.left_button; }},
  };
  for (const auto& row : table) {
    if (name != row.name) continue;
    if (input == nullptr) return false;
    value = row.read(*input);
    return true;
  }
  return false;
}

bool ReadCameraProbe(const std::string& name, double& value) {
  if (name != "camera-vx" && name != "camera-vy" && name != "camera-speed") return false;
  const game::Context& context = game::GetContext();
  // Without a world or a map view the probe fails instead of giving 0, so a camera at rest can be
  // told from no camera.
  if (context.world == nullptr || context.map_view == nullptr) return false;
  const ui::MapView& view = *context.map_view;
  if (name == "camera-vx") {
    value = view.velocity_x;
  } else if (name == "camera-vy") {
    value = view.velocity_y;
  } else {
    // The sum of both axes, not the length of the vector: velocities -3 and 4 give 7, not 5.
    value = std::fabs(static_cast<double>(view.velocity_x)) + std::fabs(static_cast<double>(view.velocity_y));
  }
  return true;
}

bool ReadWindowProbe(const std::string& name, double& value) {
  const game::Context& context = game::GetContext();
  if (name == "camera-drag") {
    value = context.camera_drag ? 1 : 0;
    return true;
  }
  if (name == "window-width" || name == "window-height" || name == "window-title-game") {
    int width = 0, height = 0;
    std::string title;
    // All three names need both the size and the title to be readable, even though each returns
    // just one of them.
    if (!HasWindow() || !platform::GameWindowSize(width, height) || !platform::GameWindowTitle(title)) return false;
    value = name == "window-width" ? width : name == "window-height" ? height : (title == "Mirta Vale" ? 1 : 0);
    return true;
  }
  if (name == "flag-global-windowed") {
    value = context.windowed ? 1 : 0;
    return true;
  }
  // The context, the renderer and the input object each hold a windowed flag. They are read one by
  // one, so a disagreement between them stays visible.
  if (name == "flag-renderer-windowed") {
    if (!HasWindow()) return false;
    value = context.renderer->windowed;
    return true;
  }
  if (name == "flag-input-windowed") {
    if (LiveInput() == nullptr) return false;
    value = LiveInput()->windowed ? 1 : 0;
    return true;
  }
  return false;
}

}  // namespace

// True means that the name is a command of this family, not that it succeeded; failures show only
// in the log.
bool ExecutePresenterCommand(const std::string& name, const std::vector<std::string>& args) {
  for (const Command& command : kCommands) {
    if (name == command.name) {
      command.run(args);
      return true;
    }
  }
  return false;
}

bool ReadPresenterProbe(const std::string& name, double& value) {
  // Asked first: it refreshes the window size and the wrapped flag.
  const platform::SdlPresenterStats stats = platform::GetSdlPresenterStats();
  // The name groups are tried in turn and the first that answers wins. A "key-" name ends at its
  // own reader, so a malformed one is not offered to the others. False covers both an unknown name
  // and a known one whose object is missing.
  if (ReadFirstProbes(name, stats, value)) return true;
  if (name.rfind("key-", 0) == 0) return ReadKeyProbe(name, value);
  return ReadStatsProbe(name, stats, value) || ReadInputProbe(name, value) || ReadCameraProbe(name, value) ||
         ReadWindowProbe(name, value);
}

}  // namespace vux::test
