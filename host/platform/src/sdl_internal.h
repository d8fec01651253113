#pragma once
// What the window, pump, input and cursor parts of the SDL host share.
#include <SDL.h>

#include <cstdint>

namespace vux::platform::sdl_internal {

SDL_Window* GameWindow();
// The video driver is "offscreen" (hidden mode).
bool OffscreenDriver();
// Remembers the renderer's game size when it places or presents for the window.
void LendGameSize(std::int32_t width, std::int32_t height);
// The letterbox of the lent game size in the window's pixel size.
bool WindowLetterbox(std::int32_t& x, std::int32_t& y, std::int32_t& width, std::int32_t& height,
                     std::int32_t& window_width, std::int32_t& window_height);
// The event kinds between window mouse leave and wheel, in SDL2's numbering.
bool IsInputEvent(const SDL_Event& event);

}  // namespace vux::platform::sdl_internal
