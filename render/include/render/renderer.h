#pragma once
// The game's CPU software renderer: the 32-bit scene (colour in bits 0-15,
// depth in 16-31, larger depth nearer), the 8-bit light buffer (one level per
// scene pixel) and the 16-bit surfaces, of which surface 0 is the back buffer
// that the host shows. Also the viewport, zoom, GUI bar, colour key, dirty
// rectangles, the fade, the haze frames and the pixel-format words.
//
// Every operation checks what it is given: a surface index that names no
// surface in use does nothing (and answers false, null or -1), and every pixel,
// fill and copy is clipped on all four sides to the surface or scene it
// writes, so no caller can make the renderer write outside a buffer.
// Main thread only.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "render/renderer_ops.h"
#include "render/screen_rect.h"

namespace vux::ui::images {
struct UiImage;
}

namespace vux::ui {

struct RendererSurface {
  std::uint8_t in_use = 0;
  std::vector<std::uint16_t> pixels;  // width x height, rows of pitch bytes
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t pitch = 0;  // bytes, always 2 x width
  std::int32_t origin_x = 0;  // the screen point that pixel (0, 0) stands for
  std::int32_t origin_y = 0;
  std::uint8_t cleared = 0;  // holds nothing but the colour key
};

// What the game shell lends the renderer. Without a presenter (or when
// headless) Present shows nothing; without place_window the window stays.
struct RendererHost {
  bool headless = false;
  void (*present)(const std::uint16_t* pixels, std::int32_t pitch, std::int32_t width, std::int32_t height,
                  bool is555) = nullptr;
  void (*place_window)(void* window, std::int32_t width, std::int32_t height) = nullptr;
};

// Everything of the renderer that a value copy can hold (all but the haze
// frames); SnapshotRenderer copies it whole.
struct RendererState {
  std::uint8_t windowed = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t viewport[4] = {0, 0, 0, 0};  // x, y, width, height
  std::vector<std::uint32_t> scene;
  void* window = nullptr;
  std::uint32_t is555 = 1;
  std::uint8_t mode_supported[4] = {0, 0, 0, 0};  // 640, 800, 1024, 1280
  std::uint8_t scene_invalidated = 0;
  std::uint8_t drawing_objects = 0;
  std::uint8_t dirty_tracking = 0;
  std::int32_t zoom_level = 1;
  float zoom_scale = 1.0f;
  std::uint8_t draw_to_surface = 0;
  std::uint8_t overlay_pass = 0;
  std::int32_t gui_bar_height = 56;
  std::vector<RendererSurface> surfaces;
  std::int32_t active_surface = -1;
  std::uint16_t colour_key = 0x3E0;
  std::deque<screen::Rect> dirty_rects;
  std::uint8_t capture_requested = 0;
  std::string capture_path;
  std::vector<std::uint8_t> light;  // width x height
  std::uint8_t display_created = 0;
  // Kept here rather than in a process-wide context: the screen fade, the
  // words of the current pixel format, and what the host lent.
  RendererFade fade;
  renderer_ops::PixelWords words;
  RendererHost host;
};
using RendererSnapshot = RendererState;

struct Renderer : RendererState {
  std::unique_ptr<images::UiImage> haze[6];

  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
};

// Logs "RendererConstruct(<w>x<h>, windowed <requested> -> 1)", forces
// windowed = 1, creates the display (surface 0 at the screen size; its result
// in display_created), the scene (not cleared) and the zeroed light buffer,
// stores the pixel-format words, loads the six haze frames
// ".\Data\Haze\wibble_00.tif" to "_05" through the UI image loader (a frame
// the pack should hold but does not ends the game there) and places the window
// when there is one. Sizes outside 1 to 16384 give empty buffers and no display.
void ConstructRenderer(Renderer& r, void* window, std::int32_t width, std::int32_t height, std::int32_t windowed,
                       const RendererHost& host = {});
// Frees every buffer and surface, empties the dirty list, then calls the
// destroyed observer when one is set.
void DestructRenderer(Renderer& r);
void SetRendererDestroyedObserver(void (*observer)());

// A full copy of the renderer's state (every field but the haze frames, its
// surface list and its dirty-rectangle queue included), for code that points
// the renderer at buffers of its own for a while and must then give it back
// unchanged (the harness drivers). The haze frames stay with the renderer.
std::unique_ptr<RendererSnapshot> SnapshotRenderer(const Renderer& r);
// Assigns every field back from the copy.
void RestoreRenderer(Renderer& r, const RendererSnapshot& snapshot);

struct FillObserver {
  void (*fill)(const Renderer* renderer, bool by_size, const std::int32_t* rect, std::uint16_t colour) = nullptr;
};
void SetFillObserver(const FillObserver* observer);
const FillObserver* GetFillObserver();
void NotifyFill(const Renderer* renderer, bool by_size, const std::int32_t* rect, std::uint16_t colour);

}  // namespace vux::ui

namespace vux::ui::renderer {

// With create false, or a size not above 0, bits other than 16, windowed 0 or
// surfaces already made, logs why ("system display: invalid constructor
// state", "system display: first surface was <n> instead of 0") and answers
// false. Otherwise marks the four mode widths supported, makes surface 0 at the
// screen size with origin (0, 0), RGB555 and colour key 0x3E0, and logs
// "system display: <w>x<h> RGB555, surface 0".
bool CreateDisplay(Renderer& r, void* window, bool create, std::int32_t width, std::int32_t height, std::int32_t bits);
// New size (1 to 16384, else false): surface 0 resized (contents lost), the
// viewport the whole screen, a new scene (not cleared) and zeroed light buffer,
// scene invalidated, the window placed.
bool ChangeResolution(Renderer& r, std::int32_t width, std::int32_t height);
// The supported flag of 640, 800, 1024 or 1280; false for other widths.
bool IsModeSupported(const Renderer& r, std::int32_t width);

// ---- Surfaces ----
// The first slot not in use, else a new one; the surface is in use and not
// cleared. -1 for a size outside 1 to 16384.
std::int32_t CreateSurface(Renderer& r, std::int32_t width, std::int32_t height, std::int32_t unused = 0);
// width x height pixels (zero) into `surface`, pitch 2 x width; null for a bad size.
std::uint16_t* AllocSurface(Renderer& r, std::int32_t width, std::int32_t height, RendererSurface& surface,
                            std::int32_t unused = 0);
void ReleaseSurface(Renderer& r, std::int32_t index);
// False when the size is unchanged or bad, or no such surface.
bool ResizeSurface(Renderer& r, std::int32_t index, std::int32_t width, std::int32_t height);
// For callers written against displays that lose surfaces: nothing is lost here.
void RecreateSurface(Renderer& r, std::int32_t index);
void RestoreLostSurfaces(Renderer& r);
void RestoreSurface(Renderer& r, std::int32_t index);
bool IsSurfaceLost(const Renderer& r, std::int32_t index);

void SetActiveSurface(Renderer& r, std::int32_t index);
// The active surface (null when none), marking its pixels handed out.
RendererSurface* ActiveSurface(Renderer& r);
// The active surface's pixels (null when none); it is no longer cleared.
std::uint16_t* GetBackBufferBits(Renderer& r);
void UnlockSurface(Renderer& r);
std::uint32_t GetSurfacePitch(const Renderer& r);  // 0 when none is active
void GetSurfaceOrigin(const Renderer& r, std::int32_t* out);
void SetSurfaceOrigin(Renderer& r, std::int32_t index, std::int32_t x, std::int32_t y);
// Fills with the colour key and marks cleared, unless it is cleared already.
void ClearSurface(Renderer& r, std::int32_t index);
// Keyed copies (pixels equal to the colour key are skipped) of a whole source
// surface to (x, y) of surface 0 / another surface (which becomes active);
// nothing when x or y is negative. Cut at the destination's right and bottom.
void BlitSurface(Renderer& r, std::int32_t x, std::int32_t y, std::int32_t source);
void BlitSurfaceKeyed(Renderer& r, std::int32_t x, std::int32_t y, std::int32_t destination, std::int32_t source);
// The source's rect (left, top, right, bottom) keyed to point (x, y) of surface
// 0 when right >= left, right >= 0 and bottom >= top; cut to both surfaces.
void BlitSurfaceRect(Renderer& r, const std::int32_t* point, const std::int32_t* rect, std::int32_t source);
// A new surface (left active) holding the back buffer's rectangle; the part
// outside the back buffer is the colour key. -1 for an empty rectangle.
std::int32_t CaptureRect(Renderer& r, const screen::Rect& rect);

// ---- State and drawing switches ----
void SetViewport(Renderer& r, const std::int32_t* rect);  // x, y, width, height
void SetGuiBarHeight(Renderer& r, std::int32_t height);
void SetZoomLevel(Renderer& r, std::int32_t level);
std::int32_t GetZoomLevel(const Renderer& r);
void ClearLightBuffer(Renderer& r);
std::uint16_t PackColor(const Renderer& r, unsigned red, unsigned green, unsigned blue);

// ---- Primitives (into the active surface when draw_to_surface, else the scene) ----
// Into the surface at (x - origin); into the scene's colour half. Pixels
// outside the target are dropped.
void PutPixel(Renderer& r, std::int32_t x, std::int32_t y, std::uint16_t colour);
// Corners (left, top, right, bottom) / (x, y, width, height); reported to the
// fill observer, then clipped to the screen and to the target.
void FillRect(Renderer& r, const std::int32_t* rect, std::uint16_t colour);
void FillRectBySize(Renderer& r, const std::int32_t* rect, std::uint16_t colour);
// Clips a blit against the viewport (renderer_ops::ClipRect); when dirty
// tracking is on, objects are being drawn and the scene is not invalidated,
// the clipped destination goes into the dirty list.
bool ClipRect(Renderer& r, std::int32_t* x, std::int32_t* y, std::int32_t* src_left, std::int32_t* src_top,
              std::int32_t* src_right, std::int32_t* src_bottom);

// ---- Presentation ----
// Copies the scene's colours into surface 0 above the GUI bar; at zoom level 0
// the scene's top-left quarter doubled. Counts "RendererPresentWorld".
void PresentWorld(Renderer& r);
// Writes a requested capture (quality 100), steps the fade and applies it to
// surface 0, hands surface 0 to the host's presenter unless headless. Counts
// "RendererPresent".
void Present(Renderer& r);
// Starts a fade to white and back: active, level 0, counters 0.
void StartFade(Renderer& r);
// Applies a fade level with the renderer's pixel-format words.
void ApplyFade(const Renderer& r, std::uint16_t* pixels, std::int32_t width, std::int32_t height, std::uint32_t level);
// The dirty list: merged so that no listed rectangle holds another; last in, first out.
void AddDirtyRect(Renderer& r, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
bool PopDirtyRect(Renderer& r, screen::Rect* out);
// The start-up bar: trunc(progress x 697) columns at x 51 on, rows 551 to 570
// of the scene, shading from (11, 105, 150); then PresentWorld and Present.
// Counts "RendererDrawLoadingBar".
void DrawLoadingBar(Renderer& r, float progress);
// Draws part of an 8-bit UI image with its 16-bit palette at point (x, y);
// rect is the source (left, top, right, bottom; right or bottom 0: the whole
// image). Kind 0: opaque copy into the scene, or keyed (index 0 skipped) when
// `keyed`; 10: keyed with `mask` into the scene; 11: keyed into the active
// surface at its pixel (0, 0); other kinds nothing. Images that are not 8-bit
// or lack the 16-bit palette draw nothing. Counts "RendererDrawImage".
void DrawImage(Renderer& r, const std::int32_t* point, const std::int32_t* rect, const images::UiImage* image,
               std::int32_t kind, unsigned keyed, unsigned mask);

}  // namespace vux::ui::renderer
