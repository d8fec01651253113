#pragma once
// Synthetic SDL events for the automation harness, which sits above the
// platform and never calls SDL itself: each event is built zero-filled with
// only the named fields set, then pushed onto SDL's queue at once or posted
// for the next event pump (PostSdlEvent). Focus and mouse-leave are SDL2's
// window events (focus gained 12, focus lost 13, leave 11); mouse positions
// are whole pixels; the wheel amount goes into both the whole and the
// precise field. Also the game window's size and title as SDL sees them.
// Main thread only.
#include <cstdint>
#include <string>

namespace vux::platform {

enum class SyntheticKind : std::uint8_t {
  kKeyDown, kKeyUp, kMotion, kButtonDown, kButtonUp, kWheel, kFocusGained, kFocusLost, kMouseLeave,
};

struct SyntheticEvent {
  SyntheticKind kind = SyntheticKind::kMotion;
  std::uint32_t window_id = 0;
  // Keys.
  int scancode = 0;
  std::uint16_t modifiers = 0;
  bool repeat = false;
  // Mouse: position, relative motion and button mask of a motion; the button
  // (1 left, 2 middle, 3 right) and clicks of a button event.
  int x = 0, y = 0;
  int xrel = 0, yrel = 0;
  std::uint32_t button_state = 0;
  int button = 0;
  int clicks = 0;
  // Wheel: amounts in units, flipped direction.
  float wheel_x = 0, wheel_y = 0;
  bool flipped = false;
};

// SDL_PushEvent of the event; false when SDL refused it (SdlError says why).
bool PushSyntheticEvent(const SyntheticEvent& event);
// Queued for the next event pump, as PostSdlEvent.
void PostSyntheticEvent(const SyntheticEvent& event);
// SDL's last error text.
std::string SdlError();

// The game window's size in window units; false without a game window.
bool GameWindowSize(int& width, int& height);
// Resizes the game window and pumps events until SDL reports the new size
// (at most a few rounds); false without a game window or a size below 1.
bool ResizeGameWindow(int width, int height);
// The game window's title; false without a game window.
bool GameWindowTitle(std::string& title);

}  // namespace vux::platform
