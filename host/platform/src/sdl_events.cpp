/*
 * Turns synthetic event records into SDL events and offers small queries and changes of the game
 * window. Synthetic events take one of two routes, SDL's queue through PushSyntheticEvent or the
 * event pump through PostSyntheticEvent, and both share Build so that they carry the same fields.
 * The window functions return false when there is no game window.
 */
#include "platform/sdl_events.h"

#include <SDL.h>

#include "platform/event_pump.h"
#include "sdl_internal.h"

namespace vux::platform {
namespace {

void SetWindowEvent(SDL_Event& e, std::uint32_t window_id, SDL_WindowEventID id) {
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = window_id;
  e.window.event = static_cast<std::uint8_t>(id);
}

// The event starts zeroed, so fields not set here stay 0, among them the key's symbol; a reader
// has to go by the scancode.
SDL_Event Build(const SyntheticEvent& s) {
  SDL_Event e{};
  switch (s.kind) {
    case SyntheticKind::kKeyDown:
    case SyntheticKind::kKeyUp:
      e.type = s.kind == SyntheticKind::kKeyDown ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.windowID = s.window_id;
      e.key.state = s.kind == SyntheticKind::kKeyDown ? SDL_PRESSED : SDL_RELEASED;
      e.key.repeat = s.repeat ? 1 : 0;
      e.key.keysym.scancode = static_cast<SDL_Scancode>(s.scancode);
      e.key.keysym.mod = s.modifiers;
      break;
    case SyntheticKind::kMotion:
      e.type = SDL_MOUSEMOTION;
      e.motion.windowID = s.window_id;
      e.motion.state = s.button_state;
      e.motion.x = s.x;
      e.motion.y = s.y;
      e.motion.xrel = s.xrel;
      e.motion.yrel = s.yrel;
      break;
    case SyntheticKind::kButtonDown:
    case SyntheticKind::kButtonUp:
      e.type = s.kind == SyntheticKind::kButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.windowID = s.window_id;
      e.button.button = static_cast<std::uint8_t>(s.button);
      e.button.state = s.kind == SyntheticKind::kButtonDown ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = static_cast<std::uint8_t>(s.clicks);
      e.button.x = s.x;
      e.button.y = s.y;
      break;
    case SyntheticKind::kWheel:
      e.type = SDL_MOUSEWHEEL;
      e.wheel.windowID = s.window_id;
      // The casts drop the fraction, so a wheel step of 0.5 gives y = 0 and only preciseY carries
      // it.
      e.wheel.x = static_cast<std::int32_t>(s.wheel_x);
      e.wheel.y = static_cast<std::int32_t>(s.wheel_y);
      e.wheel.preciseX = s.wheel_x;
      e.wheel.preciseY = s.wheel_y;
      e.wheel.direction = s.flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
      break;
    case SyntheticKind::kFocusGained:
      SetWindowEvent(e, s.window_id, SDL_WINDOWEVENT_FOCUS_GAINED);
      break;
    case SyntheticKind::kFocusLost:
      SetWindowEvent(e, s.window_id, SDL_WINDOWEVENT_FOCUS_LOST);
      break;
    case SyntheticKind::kMouseLeave:
      SetWindowEvent(e, s.window_id, SDL_WINDOWEVENT_LEAVE);
      break;
  }
  return e;
}

}  // namespace

// SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
// value on error, so false covers both of the latter.
bool PushSyntheticEvent(const SyntheticEvent& event) {
  SDL_Event e = Build(event);
  return SDL_PushEvent(&e) > 0;
}

void PostSyntheticEvent(const SyntheticEvent& event) { PostSdlEvent(Build(event)); }

std::string SdlError() { return SDL_GetError(); }

// The outputs are zeroed first, so a failed call leaves no old size in them.
bool GameWindowSize(int& width, int& height) {
  width = height = 0;
  SDL_Window* window = sdl_internal::GameWindow();
  if (window == nullptr) return false;
  SDL_GetWindowSize(window, &width, &height);
  return true;
}

// True means the request was made, not that the size was reached: after 20 rounds of 5 ms, about
// 100 ms, the wait gives up. Sizes below 1 are refused.
bool ResizeGameWindow(int width, int height) {
  SDL_Window* window = sdl_internal::GameWindow();
  if (window == nullptr || width < 1 || height < 1) return false;
  SDL_SetWindowSize(window, width, height);
  // SDL2 has no SDL_SyncWindow: the window manager's answer arrives as
  // events, so pump until the size shows or a few rounds have passed.
  for (int round = 0; round < 20; ++round) {
    SDL_PumpEvents();
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w == width && h == height) break;
    SDL_Delay(5);
  }
  return true;
}

bool GameWindowTitle(std::string& title) {
  title.clear();
  SDL_Window* window = sdl_internal::GameWindow();
  if (window == nullptr) return false;
  const char* text = SDL_GetWindowTitle(window);
  title = text != nullptr ? text : "";
  return true;
}

}  // namespace vux::platform
