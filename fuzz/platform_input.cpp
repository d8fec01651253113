// Fuzzes the SDL input backend and the per-frame input update over arbitrary
// SDL event sequences (keys, motion, buttons, wheel with any float, focus,
// leave, relative drags) on a letterboxed window: key and button states stay
// 0 to 2, at most 60 mouse events reach a frame, and the position is inside
// the game picture or (-300, -300).
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/input.h"
#include "platform/sdl_window.h"
#include "testsupport/fuzz_input.h"

namespace {

// One Input serves all inputs, so each run begins with ResetInput.
vux::ui::Input g_input;
std::uint32_t g_window_id = 0;

// Runs after each InputUpdate, when the queued events have been turned into one frame's state.
void Check(const vux::ui::Input& input) {
  for (std::uint8_t state : input.keys)
    if (state > 2) std::abort();
  if (input.left_button < 0 || input.left_button > 2 || input.right_button < 0 || input.right_button > 2) std::abort();
  if (input.event_count < 0 || input.event_count > 60) std::abort();
  // Both coordinates must be -300 together; -300 in only one of them fails as being outside.
  const bool none = input.mouse_x == -300 && input.mouse_y == -300;
  // The far edges count as inside, so x = 800 passes in a picture 800 wide.
  const bool inside = input.mouse_x >= 0 && input.mouse_x <= input.width && input.mouse_y >= 0 &&
                      input.mouse_y <= input.height;
  if (!none && !inside) std::abort();
}

void Push(vux::testsupport::FuzzInput& in) {
  SDL_Event e{};
  const std::uint8_t kind = in.Take<std::uint8_t>();
  // The top bit addresses the event to a window id that is not the game's. Byte 0x80 is 128, and
  // 128 % 9 = 2, so it makes a motion event for the other window.
  const std::uint32_t window = (kind & 0x80) != 0 ? g_window_id + 1 : g_window_id;
  switch (kind % 9) {
    case 0:
    case 1:
      e.type = kind % 9 == 0 ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.windowID = window;
      // SDL has 512 scancodes, so 512 to 599 test codes past the end of a key table.
      e.key.keysym.scancode = static_cast<SDL_Scancode>(in.Take<std::uint16_t>() % 600);
      e.key.keysym.mod = in.Take<std::uint16_t>();
      e.key.repeat = in.Take<std::uint8_t>() & 1;
      break;
    case 2:
      e.type = SDL_MOUSEMOTION;
      e.motion.windowID = window;
      e.motion.x = in.Take<std::int16_t>();
      e.motion.y = in.Take<std::int16_t>();
      e.motion.xrel = in.Take<std::int16_t>();
      e.motion.yrel = in.Take<std::int16_t>();
      break;
    case 3:
    case 4:
      e.type = kind % 9 == 3 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.windowID = window;
      // SDL numbers left, middle and right 1 to 3; 0 is no real button.
      e.button.button = in.Take<std::uint8_t>() % 4;
      e.button.x = in.Take<std::int16_t>();
      e.button.y = in.Take<std::int16_t>();
      break;
    case 5:
      e.type = SDL_MOUSEWHEEL;
      e.wheel.windowID = window;
      e.wheel.preciseY = in.Take<float>();
      e.wheel.direction = in.Take<std::uint8_t>() & 1;
      break;
    case 6:
      e.type = SDL_WINDOWEVENT;
      e.window.windowID = window;
      e.window.event = static_cast<std::uint8_t>(
          (in.Take<std::uint8_t>() & 1) != 0 ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
      break;
    case 7:
      e.type = SDL_WINDOWEVENT;
      e.window.windowID = window;
      e.window.event = SDL_WINDOWEVENT_LEAVE;
      break;
    default:
      // These calls take no part in the SDL queue, so this case returns early rather than pushing
      // the blank event.
      vux::ui::InputSetRelativeMode(g_input, in.Take<std::uint8_t>() & 1);
      vux::platform::InjectRelativeMotion(in.Take<std::int8_t>(), in.Take<std::int8_t>());
      return;
  }
  // SDL copies the event into its queue, so the local may go out of scope. It waits there until
  // the caller runs InputUpdate.
  SDL_PushEvent(&e);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Set before the window is created, because SDL reads the driver name when its video part
  // starts.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("VUX_HIDDEN", "1", 1);  // the window counts as active without a keyboard focus
  void* window = vux::platform::CreateSdlGameWindow(nullptr, 1920, 1080, "Mirta Vale");
  if (window == nullptr) std::abort();
  g_window_id = vux::platform::SdlGameWindowId();
  // 800 x 600 pixels of 16 bits, hence the row length of 1600 bytes below. Scaled by 1.8 to fit a
  // height of 1080, the picture is 1440 wide, which leaves bars of 240 on either side.
  std::vector<std::uint16_t> pixels(800 * 600);
  vux::platform::PresentBackBuffer(pixels.data(), 1600, 800, 600, false);  // lends the game size
  // The backend must be chosen before the next line, which initialises whichever one is current.
  vux::ui::SetInputBackend(vux::platform::PlatformInputBackend());
  vux::ui::CurrentInputBackend().Init();
  vux::ui::InputConstruct(g_input, 800, 600, 1);
  vux::ui::InputInit(g_input, nullptr, window);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vux::testsupport::FuzzInput in(data, size);
  vux::ui::ResetInput(&g_input, true);
  g_input.windowed = (in.Take<std::uint8_t>() & 1) != 0;
  while (in.More()) {
    // Up to 79 events in one frame, more than the 60 that Check allows to arrive, so the limit is
    // really reached. A frame without events is possible too.
    const int events = in.Take<std::uint8_t>() % 80;
    for (int i = 0; i < events && in.More(); ++i) Push(in);
    vux::ui::InputUpdate(g_input);
    Check(g_input);
  }
  // Relative mode and queued events live outside g_input's reset at the start, so both are cleared
  // here to keep one input from affecting the next.
  vux::ui::InputSetRelativeMode(g_input, 0);
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  return 0;
}
