#pragma once
// The event pump the frame loop and the intro movie call: it turns quit events
// and close requests of the game window into one sticky quit flag. The event
// filter installed with the video subsystem counts what the program sees and
// drops the kinds it never uses.
#include <cstdint>

union SDL_Event;

namespace vux::platform {

struct PumpResult {
  bool running = false;  // false only when the video subsystem cannot start
  bool quit_requested = false;
  std::int32_t exit_code = 0;
  bool window_active = false;
  std::uint32_t close_requests = 0;
};

struct SdlEventCounts {
  std::int64_t keyboard = 0;
  std::int64_t motion = 0;
  std::int64_t buttons = 0;
  std::int64_t wheel = 0;
  std::int64_t other = 0;
};

PumpResult PumpSdlEvents();
void RequestSdlQuit(int code);
void PostSdlGameWindowClose();
void PostSdlEvent(const SDL_Event& event);
SdlEventCounts GetSdlEventCounts();
bool SdlQuitRequested();
bool GameWindowActive();

// Installs the filter on the running video subsystem (once).
void InstallSdlEventFilter();
// Clears the quit flag, close count, posted events and counts (tests; a new run).
void ResetSdlPump();

}  // namespace vux::platform
