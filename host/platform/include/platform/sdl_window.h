#pragma once
// The one SDL game window and the presenter that shows the game's 16-bit back
// buffer in it: uploaded into a streaming texture and drawn scaled with
// nearest sampling, letterboxed and centred on black. The platform learns the
// game size only from what the renderer lends it (window placement and
// presented frames). Main thread only.
#include <cstdint>

struct SDL_Window;
struct SDL_Renderer;

namespace vux::platform {

struct SdlPresenterStats {
  bool renderer_ready = false;
  bool window_exists = false;
  bool renderer_targets_window = false;  // the game's renderer draws to the game window
  bool window_icon_set = false;
  bool software_fallback = false;
  std::int32_t window_width = 0;
  std::int32_t window_height = 0;
  std::int64_t presents = 0;
  std::int32_t texture_width = 0;
  std::int32_t texture_height = 0;
  std::int32_t verify_count = 0;
  std::int64_t verify_mismatches = 0;
  std::int64_t verify_pixels = 0;
  std::int64_t border_pixels = 0;
  std::int64_t nonblack_border_pixels = 0;
};

// A picture of w x h drawn into an output of ow x oh (each taken as at least 1).
struct Letterbox {
  std::int32_t x = 0, y = 0, width = 1, height = 1;
};
Letterbox ComputeLetterbox(std::int32_t picture_width, std::int32_t picture_height, std::int32_t output_width,
                           std::int32_t output_height);

// Hidden, resizable; starts the video subsystem (and the event filter) when
// needed. Logs "sdl window: SDL created the game window (%dx%d client, class
// 'Mirta Vale')"; null on failure (logged). `host` is not used.
void* CreateSdlGameWindow(void* host, int width, int height, const char* title);
// 0 does nothing; 2, 6, 7 and 11 show and minimise; anything else shows.
void ShowSdlGameWindow(int command);
void DestroySdlGameWindow();
SDL_Window* SdlGameWindow(void* window);
std::uint32_t SdlGameWindowId();
void GameWindowClientSize(void* window, int& width, int& height);
// Framed and centred in the usable area, or borderless over the display,
// following the configuration's window mode and scale.
void PlaceGameWindow(void* window, int width, int height);
// Null when the presenter is disabled or `window` is not the game window.
SDL_Renderer* AttachSdlRenderer(void* window);
// Makes the presenter's SDL renderer when it is missing; false when it cannot.
bool EnsureSdlPresenter();
bool SdlPresenterDisabled();
// One frame; false when nothing was shown. `pitch` in bytes.
bool PresentBackBuffer(const std::uint16_t* pixels, int pitch, int width, int height, bool rgb555);
void RequestSdlPresentVerify();
SdlPresenterStats GetSdlPresenterStats();

// The game size last lent by the renderer (800 x 600 before any), and whether
// a renderer has lent one for the game window.
void LentGameSize(std::int32_t& width, std::int32_t& height);
bool GameRendererLent();
// Called when the game's renderer goes away.
void ForgetLentGameSize();

// Sets the program's own icon on a window; false when it cannot.
bool SetProgramWindowIcon(SDL_Window* window);

// Starts the video subsystem and installs the event filter; false on failure.
bool EnsureSdlVideo();

}  // namespace vux::platform
