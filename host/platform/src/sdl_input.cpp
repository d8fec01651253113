// The SDL input backend: keyboard, mouse, wheel and focus events into the key
// latch and the buffered mouse events the game reads, Alt+Enter, relative
// drags and mouse confinement.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>

#include "base/log.h"
#include "game/context.h"
#include "platform/event_pump.h"
#include "platform/host_config.h"
#include "platform/input.h"
#include "platform/local_cursor.h"
#include "platform/sdl_window.h"
#include "platform/services.h"
#include "sdl_internal.h"

namespace vux::platform {
namespace {

constexpr std::size_t kQueueLimit = 256;

// A pointer position that replaces the tracked one in ReadMouse while set is true. Without client,
// x and y are already game coordinates.
struct Synthetic {
  bool set = false;
  bool client = false;  // window pixels, mapped like real positions
  int x = 0, y = 0;
};

// State shared by the event callbacks and the backend's methods. The two focus flags differ in
// time: focus_lost changes in Watch as soon as SDL adds the event, while focused changes when the
// event is taken from the queue, in order with the keys around it.
struct BackendState {
  KeyLatch latch;
  std::deque<ui::MouseEvent> queue;
  std::uint32_t sequence = 0;
  UnitAccumulator rel_x, rel_y, wheel;
  std::int32_t tracked_x = ui::kNoPosition, tracked_y = ui::kNoPosition;
  std::atomic<bool> focused{true};
  std::atomic<bool> focus_lost{false};
  bool hidden = false;
  bool alt_enter_held = false;
  bool toggle_pending = false;
  bool watch_installed = false;
  // Starts at -1, equal to neither false nor true, so the first ApplyConfinement with a window
  // sets the grab.
  int confine_applied = -1;
  RelativeDragStats drag;
  Synthetic synthetic;
  std::uint32_t toggles = 0;
};

BackendState& S() {
  static BackendState state;
  return state;
}

// Kinds 0 and 4 are horizontal and vertical motion, 8 the wheel, 12 and 13 the left and right
// button, where 0x80 is a press and 0 a release. When the queue is full the oldest event is lost,
// and its sequence number is not used again.
void Queue(std::uint32_t kind, std::int32_t value) {
  BackendState& s = S();
  if (s.queue.size() >= kQueueLimit) s.queue.pop_front();
  ui::MouseEvent event;
  event.kind = kind;
  event.value = value;
  event.time = SDL_GetTicks();
  event.sequence = ++s.sequence;
  s.queue.push_back(event);
}

// Without a window SdlGameWindowId returns 0, and the first test keeps an event with id 0 from
// matching it.
bool IsGameWindow(std::uint32_t id) { return id != 0 && id == SdlGameWindowId(); }

void ReadPointer() {
  BackendState& s = S();
  SDL_Window* window = sdl_internal::GameWindow();
  if (sdl_internal::OffscreenDriver() || window == nullptr || SDL_GetMouseFocus() != window) return;
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  s.tracked_x = x;
  s.tracked_y = y;
}

// SDL calls this while an event is being added, possibly on another thread, so the focus flags
// must stay atomic. SDL ignores a watch's return value.
int SDLCALL Watch(void* /*user*/, SDL_Event* event) {
  BackendState& s = S();
  if (event->type == SDL_WINDOWEVENT && IsGameWindow(event->window.windowID)) {
    if (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
      s.focus_lost.store(false);
      ReadPointer();
    } else if (event->window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
      s.focus_lost.store(true);
      ui::ResetInput(game::GetContext().input, true);
    }
  } else if (event->type == SDL_MOUSEMOTION && IsGameWindow(event->motion.windowID)) {
    RefreshLocalCursor();
  }
  return 1;
}

// Does nothing until SDL's event system is up, so callers repeat it; the flag prevents a second
// registration.
void InstallWatch() {
  BackendState& s = S();
  if (s.watch_installed || SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
  SDL_AddEventWatch(Watch, nullptr);
  s.watch_installed = true;
}

// Focus and leave events of the game window leave the queue here; other
// window events (close requests among them) stay for the pump.
int SDLCALL TakeWindowEvents(void* /*user*/, SDL_Event* event) {
  if (event->type != SDL_WINDOWEVENT) return 1;
  BackendState& s = S();
  const bool game = IsGameWindow(event->window.windowID);
  switch (event->window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      if (game) {
        s.focused.store(true);
        ReadPointer();
      }
      // Returning 0 removes the event, also when it belongs to another window.
      return 0;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      if (game) {
        s.focused.store(false);
        ui::ResetInput(game::GetContext().input, false);
      }
      return 0;
    case SDL_WINDOWEVENT_LEAVE:
      if (game) s.tracked_x = s.tracked_y = ui::kNoPosition;
      return 0;
    default:
      return 1;
  }
}

bool AltHeld() { return (SDL_GetModState() & KMOD_ALT) != 0; }

// Keys count only while focused and from the game window; hidden mode also accepts window id 0.
// Enter with Alt is kept from the latch: the first press requests a toggle, repeats are swallowed,
// and so is the release, even if Alt was let go before it.
void HandleKey(const SDL_KeyboardEvent& key) {
  BackendState& s = S();
  if (!s.focused.load()) return;
  if (!IsGameWindow(key.windowID) && !(s.hidden && key.windowID == 0)) return;
  const int scancode = key.keysym.scancode;
  const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
  const bool down = key.type == SDL_KEYDOWN;
  const bool alt = (key.keysym.mod & KMOD_ALT) != 0 || AltHeld();
  if (enter && down && (alt || s.alt_enter_held)) {
    if (key.repeat == 0 && !s.alt_enter_held) s.toggle_pending = true;
    s.alt_enter_held = true;
    return;
  }
  if (enter && !down && s.alt_enter_held) {
    s.alt_enter_held = false;
    return;
  }
  s.latch.OnKey(SdlScancodeToKeyCode(scancode), down, key.repeat != 0);
}

// During a relative drag, motion becomes queued deltas and leaves the tracked position alone;
// otherwise it moves the tracked position and queues nothing. Button events bring their own
// position, so a click is placed right even without a motion before it.
void HandleMouse(const SDL_Event& event) {
  BackendState& s = S();
  switch (event.type) {
    case SDL_MOUSEMOTION:
      if (!s.focused.load() || !IsGameWindow(event.motion.windowID)) return;
      if (s.drag.active) {
        const std::int32_t dx = s.rel_x.Add(event.motion.xrel);
        const std::int32_t dy = s.rel_y.Add(event.motion.yrel);
        if (dx != 0) Queue(0, dx);
        if (dy != 0) Queue(4, dy);
      } else {
        s.tracked_x = event.motion.x;
        s.tracked_y = event.motion.y;
      }
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (!s.focused.load() || !IsGameWindow(event.button.windowID)) return;
      if (event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_RIGHT) return;
      s.tracked_x = event.button.x;
      s.tracked_y = event.button.y;
      Queue(event.button.button == SDL_BUTTON_LEFT ? 12 : 13, event.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0);
      return;
    }
    case SDL_MOUSEWHEEL: {
      if (!s.focused.load() || !IsGameWindow(event.wheel.windowID)) return;
      const bool flipped = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED;
      const std::int32_t units = s.wheel.Add(SdlWheelUnits(event.wheel.preciseY, flipped));
      if (units != 0) Queue(8, units);
      return;
    }
    default:
      return;
  }
}

void ApplyToggle() {
  BackendState& s = S();
  if (!s.toggle_pending) return;
  // Cleared before the checks, so a request made without a window or a lent game size is dropped,
  // not kept for later.
  s.toggle_pending = false;
  SDL_Window* window = sdl_internal::GameWindow();
  if (window == nullptr || !GameRendererLent()) return;
  const bool windowed = !CurrentHostConfig().windowed;
  // Must come before PlaceGameWindow, which reads the mode from the configuration.
  SetConfigWindowed(windowed);
  log::Write("input: Alt+Enter, %s", windowed ? "window" : "fullscreen");
  ++s.toggles;
  std::int32_t w = 0, h = 0;
  LentGameSize(w, h);
  PlaceGameWindow(window, w, h);
}

// Calls SDL only when the wanted state changes, since this runs on each poll.
void ApplyConfinement() {
  BackendState& s = S();
  SDL_Window* window = sdl_internal::GameWindow();
  if (window == nullptr) return;
  const bool wanted = MouseConfineWanted() && !s.hidden;
  if (static_cast<int>(wanted) == s.confine_applied) return;
  SDL_SetWindowGrab(window, wanted ? SDL_TRUE : SDL_FALSE);
  s.confine_applied = wanted ? 1 : 0;
}

// Window, key and mouse events leave the queue in their order, so a key or
// button that came while the window had no focus stays dropped when the focus
// returns later in the same read.
int SDLCALL TakeInputEvents(void* user, SDL_Event* event) {
  if (event->type == SDL_WINDOWEVENT) return TakeWindowEvents(user, event);
  // The range also holds SDL's text events; HandleMouse ignores them, and they are removed with
  // the rest.
  if (event->type < SDL_KEYDOWN || event->type > SDL_MOUSEWHEEL) return 1;
  if (event->type == SDL_KEYDOWN || event->type == SDL_KEYUP) {
    HandleKey(event->key);
  } else {
    HandleMouse(*event);
  }
  return 0;
}

// Works on events already in SDL's queue and does not pump. The toggle and the grab wait until
// SDL_FilterEvents is done, so the window does not change in the middle of the walk.
void Poll() {
  InstallWatch();
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
  SDL_FilterEvents(TakeInputEvents, nullptr);
  SDL_FlushEvents(SDL_FINGERDOWN, SDL_FINGERMOTION);
  ApplyToggle();
  ApplyConfinement();
}

// With an 800x600 game in a 1920x1080 window the picture is 1440 wide and starts at x = 240.
// Window x 960 gives 720.5 * 800 / 1440 = 400.3, so game x 400; the 0.5 takes the pixel's centre.
// Window x 100 lies in the bar, which returns false with both outputs at kNoPosition.
bool MapToGame(std::int32_t wx, std::int32_t wy, std::int32_t& gx, std::int32_t& gy) {
  gx = gy = ui::kNoPosition;
  if (wx == ui::kNoPosition && wy == ui::kNoPosition) return false;
  std::int32_t bx = 0, by = 0, bw = 0, bh = 0, ww = 0, wh = 0;
  if (!sdl_internal::WindowLetterbox(bx, by, bw, bh, ww, wh)) return false;
  std::int32_t game_w = 0, game_h = 0;
  LentGameSize(game_w, game_h);
  // A pointer pushed against the window's edge counts as the picture's edge: x 0 becomes 240 and
  // maps to 0, x 1919 becomes 1679 and maps to 799. Without this the bars would swallow it.
  if (wx == 0) wx = bx > 0 ? bx : 0;
  if (wx == ww - 1) wx = std::min(wx, bx + bw - 1);
  if (wy == 0) wy = by > 0 ? by : 0;
  if (wy == wh - 1) wy = std::min(wy, by + bh - 1);
  if (wx < bx || wy < by || wx >= bx + bw || wy >= by + bh) return false;
  gx = static_cast<std::int32_t>(std::floor((wx - bx + 0.5) * game_w / bw));
  gy = static_cast<std::int32_t>(std::floor((wy - by + 0.5) * game_h / bh));
  return true;
}

// Holds no data of its own; the state is in S(). PollActive, ReadKeyboard and ReadMouse each poll
// first, so each works on the events queued up to then.
class SdlBackend final : public ui::InputBackend {
 public:
  bool Init() override {
    InitLocalCursor();
    S().hidden = HiddenModeRequested();
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SYSTEM_SCALE, "0");
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SCALING, "0");
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_WARP_MOTION, "0");
    return true;
  }

  bool PollActive(ui::Input&) override {
    Poll();
    if (!S().focused.load()) return false;
    if (S().hidden) return true;
    SDL_Window* window = sdl_internal::GameWindow();
    return window != nullptr && SDL_GetKeyboardFocus() == window;
  }

  void ReadKeyboard(ui::Input& input) override {
    Poll();
    BackendState& s = S();
    // Focus loss releases all keys at once; otherwise a key whose release went to another window
    // would stay down.
    if (s.focus_lost.load()) {
      s.latch.Reset();
      SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
      std::memset(input.keys, 0, sizeof input.keys);
      return;
    }
    s.latch.Commit(input.keys);
  }

  void Attach(void*, void*) override {
    S().latch.Reset();
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
  }

  void* MouseDevice() override {
    InstallWatch();
    return &S();
  }

  // Takes at most kFrameMouseEvents and leaves the rest for the next read. A tracked position
  // outside the picture arrives as kNoPosition through MapToGame.
  ui::MouseRead ReadMouse(ui::Input& input) override {
    Poll();
    BackendState& s = S();
    ui::MouseRead read;
    read.ok = true;
    while (read.count < ui::kFrameMouseEvents && !s.queue.empty()) {
      input.events[read.count++] = s.queue.front();
      s.queue.pop_front();
    }
    if (s.synthetic.set && !s.synthetic.client) {
      read.x = s.synthetic.x;
      read.y = s.synthetic.y;
    } else if (s.synthetic.set) {
      MapToGame(s.synthetic.x, s.synthetic.y, read.x, read.y);
    } else {
      MapToGame(s.tracked_x, s.tracked_y, read.x, read.y);
    }
    return read;
  }

  void SetMousePosition(ui::Input&, std::int32_t, std::int32_t) override {}

  void Reset(bool flush) override {
    BackendState& s = S();
    s.latch.Reset();
    // Without the flush, keys and mouse events still in SDL's queue are read after the reset.
    if (flush && SDL_WasInit(SDL_INIT_EVENTS) != 0) {
      SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
      SDL_FlushEvents(SDL_MOUSEMOTION, SDL_MOUSEWHEEL);
    }
    s.tracked_x = s.tracked_y = ui::kNoPosition;
    s.wheel.remainder = 0;
    s.queue.clear();
  }

  // Uses the watch's flag, so a loss shows before its event is taken from the queue.
  bool HasFocus() override { return !S().focus_lost.load(); }

  void DropQueuedMotion() override {
    std::deque<ui::MouseEvent>& queue = S().queue;
    std::deque<ui::MouseEvent> kept;
    for (const ui::MouseEvent& event : queue)
      if (event.kind != 0 && event.kind != 4) kept.push_back(event);
    queue.swap(kept);
  }

  bool BeginRelativeDrag(std::int32_t, std::int32_t) override {
    BackendState& s = S();
    if (sdl_internal::GameWindow() == nullptr) {
      SDL_SetError("no SDL game window");
      log::Write("input: SDL relative drag could not start: %s", SDL_GetError());
      return false;
    }
    // Hidden mode leaves SDL's mouse mode alone but still marks the drag active, so injected
    // motion works.
    if (!s.hidden && SDL_SetRelativeMouseMode(SDL_TRUE) != 0) {
      log::Write("input: SDL relative drag could not start: %s", SDL_GetError());
      return false;
    }
    s.rel_x.remainder = s.rel_y.remainder = 0;
    // Drops motion from before the drag, which would otherwise count as drag distance.
    SDL_FlushEvent(SDL_MOUSEMOTION);
    s.drag.active = true;
    ++s.drag.begins;
    SetLocalCursorDragHidden(true);
    return true;
  }

  // Puts the pointer where the drag ended, the reverse of MapToGame: game x 400 in a 1920x1080
  // window gives floor(400.5 * 1440 / 800) = 720, and the bar of 240 makes it 960. The lent game
  // size is at least 1, so the divisions are defined.
  void EndRelativeDrag() override {
    BackendState& s = S();
    if (!s.drag.active) return;
    const ui::RelativeDrag& drag = ui::CurrentRelativeDrag();
    std::int32_t bx = 0, by = 0, bw = 0, bh = 0, ww = 0, wh = 0;
    std::int32_t game_w = 0, game_h = 0;
    LentGameSize(game_w, game_h);
    const bool window = sdl_internal::WindowLetterbox(bx, by, bw, bh, ww, wh);
    const std::int32_t x = static_cast<std::int32_t>(std::floor((drag.x + 0.5) * bw / game_w)) + (ww - bw) / 2;
    const std::int32_t y = static_cast<std::int32_t>(std::floor((drag.y + 0.5) * bh / game_h)) + (wh - bh) / 2;
    // Without a window, a drag position or focus the pointer is not moved and the tracked position
    // keeps its value.
    const bool valid = window && drag.x >= 0 && drag.y >= 0 && !s.focus_lost.load();
    if (!s.hidden) {
      SDL_Window* game_window = sdl_internal::GameWindow();
      if (valid && SDL_GetKeyboardFocus() == game_window) SDL_WarpMouseInWindow(game_window, x, y);
      SDL_SetRelativeMouseMode(SDL_FALSE);
    }
    // Motion left by the warp and the mode change must not be read as pointer movement.
    SDL_FlushEvent(SDL_MOUSEMOTION);
    s.rel_x.remainder = s.rel_y.remainder = 0;
    s.drag.active = false;
    ++s.drag.ends;
    if (valid) {
      s.tracked_x = x;
      s.tracked_y = y;
      ++s.drag.restores;
      s.drag.restore_x = x;
      s.drag.restore_y = y;
    }
    SetLocalCursorDragHidden(false);
  }

  void SetCursorVisible(bool visible) override { SetLocalCursorVisible(visible); }
  void SetCursorShape(ui::Input&, std::int32_t shape) override { SetLocalCursorShape(shape); }
};

}  // namespace

// The one backend belongs to this function; callers must not delete it.
ui::InputBackend* PlatformInputBackend() {
  static SdlBackend backend;
  return &backend;
}

// The grab needs both the setting and the game's hook; without a hook the answer is false.
bool MouseConfineWanted() {
  const GameHooks& hooks = GetGameHooks();
  return CurrentHostConfig().confine_mouse && hooks.confine_mouse_now != nullptr && hooks.confine_mouse_now();
}

RelativeDragStats GetSdlRelativeDragState() { return S().drag; }

// Ignored outside a drag. The deltas bypass the accumulators and leave their remainders alone.
void InjectRelativeMotion(int dx, int dy) {
  if (!S().drag.active) return;
  if (dx != 0) Queue(0, dx);
  if (dy != 0) Queue(4, dy);
}

// Goes straight to the queue, without the focus and window checks of HandleMouse.
void InjectMouseButton(bool right, bool down) { Queue(right ? 13 : 12, down ? 0x80 : 0); }

void SetSyntheticCursor(int x, int y) { S().synthetic = Synthetic{true, false, x, y}; }
void SetSyntheticClientCursor(int x, int y) { S().synthetic = Synthetic{true, true, x, y}; }
void ClearSyntheticCursor() { S().synthetic = Synthetic{}; }

std::uint32_t WindowModeToggles() { return S().toggles; }

}  // namespace vux::platform
