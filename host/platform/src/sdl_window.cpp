/*
 * Creates and places the game window and draws the game's 16-bit frames into it.
 * CreateSdlGameWindow comes first; PlaceGameWindow chooses a framed or borderless place from the
 * configuration, and PresentBackBuffer makes the renderer and texture when they are first needed,
 * then uploads, scales and shows the frame. One window and one presenter are shared by all of
 * these functions. The game's size is remembered here too, so that the input code can map pointer
 * positions with the same letterbox calculation as the picture.
 */
#include "platform/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/cursor_file.h"
#include "base/log.h"
#include "game/context.h"
#include "platform/event_pump.h"
#include "platform/host_config.h"
#include "program_icon.h"
#include "sdl_internal.h"

namespace vux::platform {
namespace {

// ready is set once the renderer exists. disabled is set after a failure and stays until a window
// is created or destroyed, so a broken renderer is not retried on each frame.
struct Presenter {
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  std::uint32_t texture_format = 0;
  std::uint32_t source_format = 0;
  bool convert = false;  // the software renderer: upload 32-bit pixels so the stretch needs no conversion
  std::int32_t texture_width = 0;
  std::int32_t texture_height = 0;
  bool ready = false;
  bool disabled = false;
  bool verify_next = false;
};

SDL_Window* g_window = nullptr;
Presenter g_presenter;
SdlPresenterStats g_stats;
// Used for mapping until a real size is lent. LendGameSize keeps both at 1 or more, which the
// divisions in the input code rely on.
std::int32_t g_game_width = 800;
std::int32_t g_game_height = 600;
bool g_game_lent = false;

// The texture goes first, because destroying a renderer also frees its textures and leaves their
// pointers stale. disabled is left as it is.
void DestroyPresenter() {
  if (g_presenter.texture != nullptr) SDL_DestroyTexture(g_presenter.texture);
  if (g_presenter.renderer != nullptr) SDL_DestroyRenderer(g_presenter.renderer);
  g_presenter.texture = nullptr;
  g_presenter.renderer = nullptr;
  g_presenter.ready = false;
  g_stats.renderer_ready = false;
}

bool FailPresenter(const char* what) {
  // Logged before DestroyPresenter, whose SDL calls could replace the error text.
  log::Write("sdl presenter: %s failed: %s - frames are dropped", what, SDL_GetError());
  DestroyPresenter();
  g_presenter.disabled = true;
  return false;
}

void SetIcon() {
  g_stats.window_icon_set = SetProgramWindowIcon(g_window);
  if (!g_stats.window_icon_set) log::Write("sdl window: the Zandrovia icon was not set: %s", SDL_GetError());
}

struct Bounds {
  SDL_Rect display;
  SDL_Rect usable;
};

// The offscreen driver gets a fixed 1920x1080 display, so placement there does not depend on the
// machine. A failed display index falls back to display 0.
bool DisplayBounds(Bounds& bounds) {
  if (sdl_internal::OffscreenDriver()) {
    bounds.display = bounds.usable = SDL_Rect{0, 0, 1920, 1080};
    return true;
  }
  int index = SDL_GetWindowDisplayIndex(g_window);
  if (index < 0) index = 0;
  if (SDL_GetDisplayBounds(index, &bounds.display) != 0 || SDL_GetDisplayUsableBounds(index, &bounds.usable) != 0) {
    log::Write("sdl window: no display bounds (%s), window left as it is", SDL_GetError());
    return false;
  }
  return true;
}

void ApplyPlacement(bool borderless, int x, int y, int w, int h) {
  // A maximized window is restored first, since it would not take the new size.
  if ((SDL_GetWindowFlags(g_window) & SDL_WINDOW_MAXIMIZED) != 0) SDL_RestoreWindow(g_window);
  SDL_SetWindowBordered(g_window, borderless ? SDL_FALSE : SDL_TRUE);
  SDL_SetWindowResizable(g_window, borderless ? SDL_FALSE : SDL_TRUE);
  SDL_SetWindowPosition(g_window, x, y);
  SDL_SetWindowSize(g_window, w, h);
  int pw = 0, ph = 0;
  SDL_GetWindowSizeInPixels(g_window, &pw, &ph);
  int px = 0, py = 0;
  SDL_GetWindowPosition(g_window, &px, &py);
  log::Write("sdl window: placed %s at (%d,%d) client %dx%d (asked %dx%d)", borderless ? "borderless" : "framed", px,
             py, pw, ph, w, h);
}

// The frame is switched on before it is measured. With a usable area of 1920x1040 at the origin, a
// top border of 30 and 8 on the other sides, 1904x1002 is left for the client; an 800x600 window
// then goes to x = 8 + 552 = 560 and y = 30 + 201 = 231.
void PlaceFramed(const Bounds& bounds, int w, int h) {
  if ((SDL_GetWindowFlags(g_window) & SDL_WINDOW_MAXIMIZED) != 0) SDL_RestoreWindow(g_window);
  SDL_SetWindowBordered(g_window, SDL_TRUE);
  SDL_SetWindowResizable(g_window, SDL_TRUE);
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(g_window, &top, &left, &bottom, &right) != 0) {
    log::Write("sdl window: no frame size (%s)", SDL_GetError());
    top = left = bottom = right = 0;
  }
  const int avail_w = bounds.usable.w - left - right;
  const int avail_h = bounds.usable.h - top - bottom;
  w = std::min(w, avail_w);
  h = std::min(h, avail_h);
  const int x = bounds.usable.x + left + std::max(0, (avail_w - w) / 2);
  const int y = bounds.usable.y + top + std::max(0, (avail_h - h) / 2);
  ApplyPlacement(false, x, y, w, h);
}

// Widens each channel to 8 bits by repeating its high bits below, so full brightness stays full: a
// 5-bit 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132. The result is laid out as
// 0x00RRGGBB.
std::uint32_t SourceRgb(std::uint16_t p, bool rgb555) {
  std::uint32_t r, g, b;
  if (rgb555) {
    r = (p >> 10) & 31;
    g = (p >> 5) & 31;
    b = p & 31;
    r = (r << 3) | (r >> 2);
    g = (g << 3) | (g >> 2);
  } else {
    r = (p >> 11) & 31;
    g = (p >> 5) & 63;
    b = p & 31;
    r = (r << 3) | (r >> 2);
    g = (g << 2) | (g >> 4);
  }
  b = (b << 3) | (b >> 2);
  return (r << 16) | (g << 8) | b;
}

// A difference of 8 per channel passes and 9 fails, which leaves room for a renderer that widens 5
// or 6 bits in another way.
bool Near(std::uint32_t a, std::uint32_t b) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > 8 || d < -8) return false;
  }
  return true;
}

// Source indices that may have produced output position `o` of `extent` pixels.
int Candidates(std::int64_t source, std::int64_t o, std::int64_t extent, int out[2]) {
  const std::int64_t numerator = source * (2 * o + 1);
  std::int64_t l = std::min(numerator / (2 * extent), source - 1);
  out[0] = static_cast<int>(l);
  if (numerator % (2 * extent) == 0 && l > 0) {
    out[1] = static_cast<int>(l - 1);
    return 2;
  }
  return 1;
}

// Compares the drawn frame with the source pixel by pixel. It must run before SDL_RenderPresent,
// after which the back buffer's contents are no longer defined. Pixels outside the letterbox are
// counted apart, with a second count for those that are not black.
void Verify(const std::uint16_t* pixels, int pitch, int width, int height, bool rgb555, const Letterbox& box) {
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(g_presenter.renderer, &ow, &oh);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(std::max(ow, 0)) * std::max(oh, 0));
  if (out.empty() ||
      SDL_RenderReadPixels(g_presenter.renderer, nullptr, SDL_PIXELFORMAT_RGB888, out.data(), ow * 4) != 0) {
    log::Write("sdl presenter: verify read-back failed: %s", SDL_GetError());
    return;
  }
  std::int64_t mismatches = 0, counted = 0, border = 0, nonblack = 0;
  for (int py = 0; py < oh; ++py) {
    for (int px = 0; px < ow; ++px) {
      const std::uint32_t got = out[static_cast<std::size_t>(py) * ow + px] & 0xFFFFFF;
      if (px < box.x || py < box.y || px >= box.x + box.width || py >= box.y + box.height) {
        ++border;
        if (got != 0) ++nonblack;
        continue;
      }
      int rows[2], cols[2];
      const int nr = Candidates(height, py - box.y, box.height, rows);
      const int nc = Candidates(width, px - box.x, box.width, cols);
      bool match = false;
      for (int i = 0; i < nr && !match; ++i) {
        const auto* row = reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const std::uint8_t*>(pixels) +
                                                                 static_cast<std::ptrdiff_t>(rows[i]) * pitch);
        for (int j = 0; j < nc && !match; ++j) match = Near(SourceRgb(row[cols[j]], rgb555), got);
      }
      ++counted;
      if (!match) ++mismatches;
    }
  }
  g_stats.verify_mismatches = mismatches;
  g_stats.verify_pixels = counted;
  g_stats.border_pixels = border;
  g_stats.nonblack_border_pixels = nonblack;
  g_stats.verify_count += 1;
  log::Write("sdl presenter: verify %dx%d -> rect %.0f,%.0f %.0fx%.0f pixels=%lld mismatches=%lld", width, height,
             static_cast<double>(box.x), static_cast<double>(box.y), static_cast<double>(box.width),
             static_cast<double>(box.height), static_cast<long long>(counted), static_cast<long long>(mismatches));
}

// The 32-bit colour of every 16-bit pixel of one source format.
const std::vector<std::uint32_t>& WideColours(bool rgb555) {
  static std::vector<std::uint32_t> tables[2];
  std::vector<std::uint32_t>& table = tables[rgb555 ? 1 : 0];
  if (table.empty()) {
    table.resize(65536);
    for (std::uint32_t p = 0; p < 65536; ++p) table[p] = SourceRgb(static_cast<std::uint16_t>(p), rgb555);
  }
  return table;
}

// Without conversion the texture has the source's format and SDL copies the rows. With it, rows
// are written into the locked texture at SDL's own pitch, which may be wider than width * 4.
bool Upload(const std::uint16_t* pixels, int pitch, int width, int height, bool rgb555) {
  if (!g_presenter.convert) return SDL_UpdateTexture(g_presenter.texture, nullptr, pixels, pitch) == 0;
  void* target = nullptr;
  int target_pitch = 0;
  if (SDL_LockTexture(g_presenter.texture, nullptr, &target, &target_pitch) != 0) return false;
  const std::uint32_t* wide = WideColours(rgb555).data();
  for (int y = 0; y < height; ++y) {
    const auto* in = reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const std::uint8_t*>(pixels) +
                                                            static_cast<std::ptrdiff_t>(y) * pitch);
    auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target) +
                                                 static_cast<std::ptrdiff_t>(y) * target_pitch);
    for (int x = 0; x < width; ++x) out[x] = wide[in[x]];
  }
  SDL_UnlockTexture(g_presenter.texture);
  return true;
}

bool SoftwareRenderer() {
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(g_presenter.renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

bool EnsureTexture(std::uint32_t source_format, int width, int height, bool rgb555) {
  // Compares the source format, not the texture's: with conversion the two differ, and comparing
  // the texture's would rebuild it on each frame.
  if (g_presenter.texture != nullptr && g_presenter.source_format == source_format &&
      g_presenter.texture_width == width && g_presenter.texture_height == height)
    return true;
  if (g_presenter.texture != nullptr) SDL_DestroyTexture(g_presenter.texture);
  // SDL's software renderer stretches quickly only between equal formats, so
  // it gets the window's 32-bit pixels; other renderers take the 16 bits as they are.
  g_presenter.convert = SoftwareRenderer();
  const std::uint32_t format = g_presenter.convert ? std::uint32_t{SDL_PIXELFORMAT_RGB888} : source_format;
  g_presenter.source_format = source_format;
  g_presenter.texture = SDL_CreateTexture(g_presenter.renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (g_presenter.texture == nullptr) return FailPresenter("SDL_CreateTexture");
  g_presenter.texture_format = format;
  g_presenter.texture_width = g_stats.texture_width = width;
  g_presenter.texture_height = g_stats.texture_height = height;
  // With blending off, the top bit of a 1555 pixel is not taken as alpha. The nearest scaling set
  // next is what Candidates assumes.
  SDL_SetTextureBlendMode(g_presenter.texture, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(g_presenter.texture, SDL_ScaleModeNearest);
  log::Write("sdl presenter: texture %dx%d %s from %s", width, height, SDL_GetPixelFormatName(format),
             SDL_GetPixelFormatName(rgb555 ? SDL_PIXELFORMAT_XRGB1555 : SDL_PIXELFORMAT_RGB565));
  return true;
}

SDL_Renderer* CreateNamedRenderer(const char* name) {
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::strcmp(info.name, name) == 0)
      return SDL_CreateRenderer(g_window, i, 0);
  }
  SDL_SetError("no %s renderer", name);
  return nullptr;
}

}  // namespace

namespace sdl_internal {

SDL_Window* GameWindow() { return g_window; }

bool OffscreenDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "offscreen") == 0;
}

// Sizes below 1 are ignored and the earlier size stays.
void LendGameSize(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1) return;
  g_game_width = width;
  g_game_height = height;
  g_game_lent = true;
}

bool WindowLetterbox(std::int32_t& x, std::int32_t& y, std::int32_t& width, std::int32_t& height,
                     std::int32_t& window_width, std::int32_t& window_height) {
  if (g_window == nullptr) return false;
  SDL_GetWindowSizeInPixels(g_window, &window_width, &window_height);
  const Letterbox box = ComputeLetterbox(g_game_width, g_game_height, window_width, window_height);
  x = box.x;
  y = box.y;
  width = box.width;
  height = box.height;
  return true;
}

}  // namespace sdl_internal

// The smaller of the two scales keeps the whole picture visible. 800x600 in 1920x1080 gives
// min(1.8, 2.4) = 1.8, so 1440x1080 at x = (1920 - 1440) / 2 = 240 and y = 0. Sizes below 1 are
// raised to 1, which avoids a division by zero.
Letterbox ComputeLetterbox(std::int32_t picture_width, std::int32_t picture_height, std::int32_t output_width,
                           std::int32_t output_height) {
  const double w = std::max(picture_width, 1), h = std::max(picture_height, 1);
  const std::int32_t ow = std::max(output_width, 1), oh = std::max(output_height, 1);
  const double scale = std::min(oh / h, ow / w);
  Letterbox box;
  box.width = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(scale * w)));
  box.height = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(scale * h)));
  box.x = (ow - box.width) / 2;
  box.y = (oh - box.height) / 2;
  return box;
}

bool SetProgramWindowIcon(SDL_Window* window) {
  const std::vector<std::uint8_t>& file = ProgramIconFile();
  cursor_file::Image icon;
  if (window == nullptr || !cursor_file::DecodeIcon(file.data(), file.size(), icon)) {
    SDL_SetError("the icon does not decode");
    return false;
  }
  // The surface borrows icon.pixels, so it must be freed before icon goes out of scope.
  // SDL_SetWindowIcon keeps its own copy, so nothing has to outlive this call.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.pixels.data(), icon.width, icon.height, 32,
                                                            icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return false;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
  return true;
}

bool EnsureSdlVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  }
  InstallSdlEventFilter();
  return true;
}

// The window stays hidden until ShowSdlGameWindow. The presenter and its counters are overwritten
// here, not freed, so DestroySdlGameWindow must come before a second window. A missing icon does
// not stop the creation.
void* CreateSdlGameWindow(void* /*host*/, int width, int height, const char* title) {
  SDL_SetHint(SDL_HINT_APP_NAME, "zandrovia");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && !EnsureSdlVideo()) {
    log::Write("sdl window: SDL_InitSubSystem(VIDEO) failed: %s", SDL_GetError());
    return nullptr;
  }
  InstallSdlEventFilter();
  SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                        SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (window == nullptr) {
    log::Write("sdl window: SDL_CreateWindowWithProperties failed: %s", SDL_GetError());
    return nullptr;
  }
  g_window = window;
  g_presenter = Presenter{};
  g_stats = SdlPresenterStats{};
  g_stats.window_exists = true;
  SetIcon();
  log::Write("sdl window: SDL created the game window (%dx%d client, class 'Mirta Vale')", width, height);
  return window;
}

// Command 0 leaves the window as it is; 2, 6, 7 and 11 minimize it after showing it, and other
// values just show it.
void ShowSdlGameWindow(int command) {
  if (g_window == nullptr || command == 0) return;
  SDL_ShowWindow(g_window);
  if (command == 2 || command == 6 || command == 7 || command == 11) SDL_MinimizeWindow(g_window);
}

// The renderer goes before the window it draws to. Resetting the presenter also clears disabled,
// and the lent size returns to 800x600.
void DestroySdlGameWindow() {
  DestroyPresenter();
  g_presenter = Presenter{};
  if (g_window != nullptr) SDL_DestroyWindow(g_window);
  g_window = nullptr;
  g_stats = SdlPresenterStats{};
  ForgetLentGameSize();
  log::Write("sdl window: game window destroyed");
}

// Only compares the pointer, so an old handle gives null without being read.
SDL_Window* SdlGameWindow(void* window) {
  return window != nullptr && window == g_window ? g_window : nullptr;
}

// SDL's window ids start at 1, so 0 means no window.
std::uint32_t SdlGameWindowId() { return g_window != nullptr ? SDL_GetWindowID(g_window) : 0; }

void GameWindowClientSize(void* window, int& width, int& height) {
  width = height = 0;
  if (SdlGameWindow(window) == nullptr) return;
  SDL_GetWindowSizeInPixels(g_window, &width, &height);
}

// In window mode a scale of 1.5 turns 800x600 into a framed 1200x900. On a 1920x1080 display a
// scale of 3 is cut to 1920x1080, which fills it, and the window becomes borderless. If just one
// side fills the display, the window stays framed.
void PlaceGameWindow(void* window, int width, int height) {
  if (SdlGameWindow(window) == nullptr) return;
  // Lent before the display is queried, so input mapping has the size even when the placement
  // fails.
  sdl_internal::LendGameSize(width, height);
  Bounds bounds;
  if (!DisplayBounds(bounds)) return;
  const HostConfig config = CurrentHostConfig();
  if (!config.windowed) {
    log::Write("fullscreen: game buffer %dx%d, borderless client %dx%d at (%d,%d)", width, height, bounds.display.w,
               bounds.display.h, bounds.display.x, bounds.display.y);
    ApplyPlacement(true, bounds.display.x, bounds.display.y, bounds.display.w, bounds.display.h);
    return;
  }
  const int w = std::min(static_cast<int>(std::lround(config.scale * width)), bounds.display.w);
  const int h = std::min(static_cast<int>(std::lround(config.scale * height)), bounds.display.h);
  if (w < bounds.display.w || h < bounds.display.h) {
    PlaceFramed(bounds, w, h);
    return;
  }
  log::Write("resolution %dx%d: borderless on the monitor", w, h);
  ApplyPlacement(true, bounds.display.x, bounds.display.y, w, h);
}

// Creates the renderer once. The offscreen driver asks for the software renderer directly;
// otherwise SDL chooses, with software as the fallback. If the fallback fails too, the presenter
// is disabled.
bool EnsureSdlPresenter() {
  if (g_presenter.ready) return true;
  if (g_presenter.disabled) return false;
  if (g_window == nullptr) {
    log::Write("sdl presenter: no SDL game window");
    g_presenter.disabled = true;
    return false;
  }
  const bool software = sdl_internal::OffscreenDriver();
  g_presenter.renderer = software ? CreateNamedRenderer("software") : SDL_CreateRenderer(g_window, -1, 0);
  if (g_presenter.renderer == nullptr) {
    log::Write("sdl presenter: SDL_CreateRenderer failed: %s - trying the software renderer", SDL_GetError());
    g_presenter.renderer = CreateNamedRenderer("software");
    if (g_presenter.renderer == nullptr) return FailPresenter("SDL_CreateRenderer(software)");
    g_stats.software_fallback = true;
  }
  SDL_RenderSetVSync(g_presenter.renderer, 0);
  g_presenter.ready = true;
  g_stats.renderer_ready = true;
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(g_presenter.renderer, &info) != 0) info.name = "?";
  log::Write("sdl presenter: SDL %d.%d.%d, renderer '%s' on the game window", SDL_MAJOR_VERSION, SDL_MINOR_VERSION,
             SDL_PATCHLEVEL, info.name);
  return true;
}

bool SdlPresenterDisabled() { return g_presenter.disabled; }

// The presenter keeps ownership of the renderer and destroys it, so callers must not. Null means
// that no renderer could be had or that the handle is not the game window's.
SDL_Renderer* AttachSdlRenderer(void* window) {
  if (g_presenter.disabled || SdlGameWindow(window) == nullptr) return nullptr;
  return EnsureSdlPresenter() ? g_presenter.renderer : nullptr;
}

// False means the frame was not shown. Bad arguments just drop that frame, while a failed
// renderer, texture or upload disables the presenter and drops the later ones as well.
bool PresentBackBuffer(const std::uint16_t* pixels, int pitch, int width, int height, bool rgb555) {
  if (width <= 0 || height <= 0 || pixels == nullptr || g_presenter.disabled) return false;
  // The pitch is in bytes and a pixel takes 2, so 800 pixels need at least 1600.
  if (pitch < width * 2) return false;
  if (!EnsureSdlPresenter()) return false;
  sdl_internal::LendGameSize(width, height);
  const std::uint32_t format = rgb555 ? SDL_PIXELFORMAT_ARGB1555 : SDL_PIXELFORMAT_RGB565;
  if (!EnsureTexture(format, width, height, rgb555)) return false;
  if (!Upload(pixels, pitch, width, height, rgb555)) return FailPresenter("SDL_UpdateTexture");
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(g_presenter.renderer, &ow, &oh);
  const Letterbox box = ComputeLetterbox(width, height, ow, oh);
  // Cleared to black on each frame, because the copy covers just the letterbox and the bars would
  // keep old contents.
  SDL_SetRenderDrawColor(g_presenter.renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_presenter.renderer);
  const SDL_Rect target{box.x, box.y, box.width, box.height};
  SDL_RenderCopy(g_presenter.renderer, g_presenter.texture, nullptr, &target);
  if (g_presenter.verify_next) {
    g_presenter.verify_next = false;
    Verify(pixels, pitch, width, height, rgb555, box);
  }
  SDL_RenderPresent(g_presenter.renderer);
  g_stats.presents += 1;
  return true;
}

// One request checks one frame, the next one that gets as far as being drawn.
void RequestSdlPresentVerify() { g_presenter.verify_next = true; }

// The window size and the renderer state are refreshed here; the other values are as last
// recorded.
SdlPresenterStats GetSdlPresenterStats() {
  if (g_window != nullptr) SDL_GetWindowSize(g_window, &g_stats.window_width, &g_stats.window_height);
  g_stats.renderer_targets_window = g_window != nullptr && g_game_lent && game::GetContext().renderer != nullptr;
  return g_stats;
}

void LentGameSize(std::int32_t& width, std::int32_t& height) {
  width = g_game_width;
  height = g_game_height;
}

// The default size of 800x600 does not count as lent.
bool GameRendererLent() { return g_game_lent && g_window != nullptr; }

void ForgetLentGameSize() {
  g_game_width = 800;
  g_game_height = 600;
  g_game_lent = false;
}

}  // namespace vux::platform
