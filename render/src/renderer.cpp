// The renderer record's life, its display and surfaces, and the pixel and
// fill primitives.
#include "render/renderer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "base/call_counter.h"
#include "base/log.h"
#include "render/ui_images.h"
#include "surface_access.h"

namespace vux::ui {
namespace {

// Caps a surface at 16384 x 16384 = 268,435,456 pixels, so width times height still fits a signed
// 32-bit integer.
constexpr std::int32_t kMaxSide = 16384;
test::CallCounter g_construct{"RendererConstruct"};
test::CallCounter g_destruct{"RendererDestruct"};
test::CallCounter g_change_resolution{"RendererChangeResolution"};
test::CallCounter g_mode_supported{"RendererIsModeSupported"};
void (*g_destroyed_observer)() = nullptr;
const FillObserver* g_fill_observer = nullptr;


// Reads r.width and r.height, so both must be set before the call. A size that SizeOk refuses
// leaves both buffers empty instead of stale, which is why the drawing code checks the scene's
// size before it writes. assign also zeroes the old contents when the size stays the same.
void AllocateBuffers(Renderer& r) {
  const bool ok = SizeOk(r.width, r.height);
  const std::size_t count = ok ? static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height) : 0;
  r.scene.assign(count, 0);
  r.light.assign(count, 0);
}

void PlaceWindow(const Renderer& r) {
  if (r.window != nullptr && r.host.place_window != nullptr) r.host.place_window(r.window, r.width, r.height);
}

// The number is padded to two digits, so slot 0 takes wibble_00.tif and slot 5 takes
// wibble_05.tif.
void LoadHaze(Renderer& r) {
  for (int i = 0; i < 6; ++i) {
    char path[64];
    std::snprintf(path, sizeof path, ".\\Data\\Haze\\wibble_%02d.tif", i);
    r.haze[i] = images::LoadTiff(path);
  }
}

}  // namespace

bool SizeOk(std::int32_t width, std::int32_t height) {
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide;
}

// Gives null for an index out of range, a released slot or a slot without pixels, so callers need
// a single null check. The pointer leads into r.surfaces: CreateSurface may grow that vector and
// move its elements, so look the surface up again after creating one.
RendererSurface* SurfaceAt(Renderer& r, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= r.surfaces.size()) return nullptr;
  RendererSurface& s = r.surfaces[static_cast<std::size_t>(index)];
  return s.in_use != 0 && !s.pixels.empty() ? &s : nullptr;
}

Renderer::Renderer() = default;
Renderer::~Renderer() = default;

// The windowed argument is logged and otherwise ignored, since the record is forced to windowed
// mode. A display that can't be created doesn't stop construction; the outcome is kept in
// display_created.
void ConstructRenderer(Renderer& r, void* window, std::int32_t width, std::int32_t height, std::int32_t windowed,
                       const RendererHost& host) {
  log::Write("RendererConstruct(%dx%d, windowed %d -> 1)", width, height, windowed);
  r.host = host;
  r.windowed = 1;
  r.width = width;
  r.height = height;
  r.window = window;
  r.scene_invalidated = 1;
  r.zoom_level = 1;
  r.zoom_scale = 1.0f;
  // Surface -1 resolves to null, so drawing to the active surface does nothing until one is
  // selected.
  r.active_surface = -1;
  // Needs r.windowed set beforehand, because CreateDisplay refuses a record where it is 0.
  r.display_created = renderer::CreateDisplay(r, window, true, width, height, 16) ? 1 : 0;
  r.viewport[0] = 0;
  r.viewport[1] = 0;
  r.viewport[2] = width;
  r.viewport[3] = height;
  AllocateBuffers(r);
  // Has to follow CreateDisplay, which sets is555; taken earlier, the words could belong to the
  // wrong pixel layout.
  r.words = renderer_ops::PixelWordsFor(r.is555 != 0);
  r.scene_invalidated = 0;
  r.overlay_pass = 0;
  r.gui_bar_height = 56;
  LoadHaze(r);
  r.dirty_tracking = 0;
  g_construct.Count();
  PlaceWindow(r);
}

// Swapping with an empty temporary gives the memory back, whereas clear would keep the capacity.
// The observer runs last, when the buffers are already gone.
void DestructRenderer(Renderer& r) {
  for (auto& frame : r.haze) frame.reset();
  std::vector<std::uint32_t>().swap(r.scene);
  std::vector<RendererSurface>().swap(r.surfaces);
  std::vector<std::uint8_t>().swap(r.light);
  r.dirty_rects.clear();
  r.active_surface = -1;
  g_destruct.Count();
  if (g_destroyed_observer != nullptr) g_destroyed_observer();
}

// Copies just the RendererState part of the record; whatever Renderer declares itself is left out,
// and RestoreRenderer leaves that untouched too.
std::unique_ptr<RendererSnapshot> SnapshotRenderer(const Renderer& r) {
  return std::make_unique<RendererSnapshot>(static_cast<const RendererState&>(r));
}

void RestoreRenderer(Renderer& r, const RendererSnapshot& snapshot) { static_cast<RendererState&>(r) = snapshot; }

// There is one slot for the whole process: a later call replaces the earlier observer, and null
// switches it off.
void SetRendererDestroyedObserver(void (*observer)()) { g_destroyed_observer = observer; }

// Keeps the pointer and not a copy, so the observer must outlive its registration.
void SetFillObserver(const FillObserver* observer) { g_fill_observer = observer; }
const FillObserver* GetFillObserver() { return g_fill_observer; }
// Passes the caller's rectangle on before clipping. by_size tells how to read its last two values:
// width and height when true, right and bottom when false.
void NotifyFill(const Renderer* renderer, bool by_size, const std::int32_t* rect, std::uint16_t colour) {
  if (g_fill_observer != nullptr && g_fill_observer->fill != nullptr)
    g_fill_observer->fill(renderer, by_size, rect, colour);
}

}  // namespace vux::ui

namespace vux::ui::renderer {

// Sets up surface 0 as the back buffer and fixes the pixel layout to RGB555. It works once per
// surface list, since a list that already has entries is refused.
bool CreateDisplay(Renderer& r, void*, bool create, std::int32_t width, std::int32_t height, std::int32_t bits) {
  if (!create) return false;
  if (width <= 0 || height <= 0 || !SizeOk(width, height) || bits != 16 || r.windowed == 0) {
    log::Write("system display: invalid constructor state");
    return false;
  }
  // The blit and capture code addresses the back buffer as index 0, so the list must be empty for
  // CreateSurface to hand out that index.
  if (!r.surfaces.empty()) {
    log::Write("system display: first surface was %d instead of 0", static_cast<int>(r.surfaces.size()));
    return false;
  }
  std::fill(std::begin(r.mode_supported), std::end(r.mode_supported), 1);
  const std::int32_t index = CreateSurface(r, width, height);
  if (index != 0) {
    log::Write("system display: first surface was %d instead of 0", index);
    return false;
  }
  SetSurfaceOrigin(r, 0, 0, 0);
  r.is555 = 1;
  // 0x3E0 is 31 << 5, full green in RGB555 with no red or blue. Keyed copies skip source pixels of
  // this value.
  r.colour_key = 0x3E0;
  log::Write("system display: %dx%d RGB555, surface 0", width, height);
  return true;
}

// A refused size returns before anything changes. Otherwise surface 0 follows the new size and
// other surfaces keep theirs. The scene and light buffers come back zeroed, hence the scene is
// marked invalid.
bool ChangeResolution(Renderer& r, std::int32_t width, std::int32_t height) {
  g_change_resolution.Count();
  if (!SizeOk(width, height)) return false;
  r.width = width;
  r.height = height;
  // The result can be ignored: false here means that the surface already has this size.
  if (SurfaceAt(r, 0) != nullptr) ResizeSurface(r, 0, width, height);
  r.viewport[0] = 0;
  r.viewport[1] = 0;
  r.viewport[2] = width;
  r.viewport[3] = height;
  AllocateBuffers(r);
  r.scene_invalidated = 1;
  r.words = renderer_ops::PixelWordsFor(r.is555 != 0);
  PlaceWindow(r);
  return true;
}

// Decides by width alone, and widths other than these four are unsupported. CreateDisplay switches
// the whole table on.
bool IsModeSupported(const Renderer& r, std::int32_t width) {
  g_mode_supported.Count();
  switch (width) {
    case 640:
      return r.mode_supported[0] != 0;
    case 800:
      return r.mode_supported[1] != 0;
    case 1024:
      return r.mode_supported[2] != 0;
    case 1280:
      return r.mode_supported[3] != 0;
    default:
      return false;
  }
}

// Takes the first free slot before growing the list, so live indices stay put: with 0 and 2 in use
// and 1 released, the next surface gets 1. Returns -1 for a refused size.
std::int32_t CreateSurface(Renderer& r, std::int32_t width, std::int32_t height, std::int32_t) {
  if (!SizeOk(width, height)) return -1;
  std::size_t index = 0;
  while (index < r.surfaces.size() && r.surfaces[index].in_use != 0) ++index;
  if (index == r.surfaces.size()) r.surfaces.emplace_back();
  RendererSurface& s = r.surfaces[index];
  AllocSurface(r, width, height, s);
  s.in_use = 1;
  return static_cast<std::int32_t>(index);
}

// Replaces the pixels with zeroes and may move them, so pointers obtained earlier go stale. The
// pitch is in bytes, two per pixel: a width of 640 gives 1280.
std::uint16_t* AllocSurface(Renderer&, std::int32_t width, std::int32_t height, RendererSurface& s, std::int32_t) {
  if (!SizeOk(width, height)) return nullptr;
  s.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  s.width = width;
  s.height = height;
  s.pitch = 2u * static_cast<std::uint32_t>(width);
  s.cleared = 0;
  return s.pixels.data();
}

// The slot stays in the list, because erasing it would shift the indices of later surfaces. A
// second release finds no surface and does nothing.
void ReleaseSurface(Renderer& r, std::int32_t index) {
  RendererSurface* s = SurfaceAt(r, index);
  if (s == nullptr) return;
  std::vector<std::uint16_t>().swap(s->pixels);
  s->in_use = 0;
  s->width = 0;
  s->height = 0;
  s->pitch = 0;
}

// False covers an unchanged size as well as a missing surface or a refused size; in these cases
// the old pixels survive.
bool ResizeSurface(Renderer& r, std::int32_t index, std::int32_t width, std::int32_t height) {
  RendererSurface* s = SurfaceAt(r, index);
  if (s == nullptr || !SizeOk(width, height) || (s->width == width && s->height == height)) return false;
  AllocSurface(r, width, height, *s);
  return true;
}

// Pixels live in ordinary vectors, so there is no lost state to recover from and these calls have
// nothing to do.
void RecreateSurface(Renderer&, std::int32_t) {}
void RestoreLostSurfaces(Renderer&) {}
void RestoreSurface(Renderer&, std::int32_t) {}
bool IsSurfaceLost(const Renderer&, std::int32_t) { return false; }

// The index isn't checked here; a bad one makes ActiveSurface return null later.
void SetActiveSurface(Renderer& r, std::int32_t index) { r.active_surface = index; }

RendererSurface* ActiveSurface(Renderer& r) { return SurfaceAt(r, r.active_surface); }

// Returns the pixels of whichever surface is active, which need not be surface 0. The caller may
// write through the pointer, so cleared is dropped; otherwise the next ClearSurface would skip its
// work.
std::uint16_t* GetBackBufferBits(Renderer& r) {
  RendererSurface* s = ActiveSurface(r);
  if (s == nullptr) return nullptr;
  s->cleared = 0;
  return s->pixels.data();
}

void UnlockSurface(Renderer&) {}

std::uint32_t GetSurfacePitch(const Renderer& r) {
  const RendererSurface* s = SurfaceAt(const_cast<Renderer&>(r), r.active_surface);
  return s == nullptr ? 0 : s->pitch;
}

void GetSurfaceOrigin(const Renderer& r, std::int32_t* out) {
  const RendererSurface* s = SurfaceAt(const_cast<Renderer&>(r), r.active_surface);
  out[0] = s == nullptr ? 0 : s->origin_x;
  out[1] = s == nullptr ? 0 : s->origin_y;
}

void SetSurfaceOrigin(Renderer& r, std::int32_t index, std::int32_t x, std::int32_t y) {
  if (index < 0 || static_cast<std::size_t>(index) >= r.surfaces.size()) return;
  r.surfaces[static_cast<std::size_t>(index)].origin_x = x;
  r.surfaces[static_cast<std::size_t>(index)].origin_y = y;
}

// Fills with the colour key, so a later keyed copy from this surface skips whatever was not drawn
// over. The flag makes a repeated clear free until something such as a blit resets it.
void ClearSurface(Renderer& r, std::int32_t index) {
  RendererSurface* s = SurfaceAt(r, index);
  if (s == nullptr || s->cleared != 0) return;
  renderer_ops::ClearRows(s->pixels.data(), s->pixels.size(), r.colour_key);
  s->cleared = 1;
}

// The four values are x, y, width and height, not right and bottom.
void SetViewport(Renderer& r, const std::int32_t* rect) { std::copy_n(rect, 4, r.viewport); }
void SetGuiBarHeight(Renderer& r, std::int32_t height) { r.gui_bar_height = height; }

// ZoomScale writes nothing for a level outside 0 to 2, so zoom_scale then keeps its former value.
void SetZoomLevel(Renderer& r, std::int32_t level) {
  r.scene_invalidated = 1;
  r.zoom_level = level;
  renderer_ops::ZoomScale(level, r.zoom_scale);
}

std::int32_t GetZoomLevel(const Renderer& r) { return r.zoom_level; }

void ClearLightBuffer(Renderer& r) {
  r.scene_invalidated = 1;
  std::fill(r.light.begin(), r.light.end(), 0);
}

std::uint16_t PackColor(const Renderer& r, unsigned red, unsigned green, unsigned blue) {
  return renderer_ops::PackColor(r.is555 != 0, red, green, blue);
}

}  // namespace vux::ui::renderer
