/*
 * Chooses the mouse pointer for the game window and hands it to SDL only when it changes. The
 * setters for shape, visibility and dragging store their part of the state and then call
 * RefreshLocalCursor, which asks ResolveLocalCursor for the result; a null cursor there means a
 * hidden pointer. Cursors come from files through LoadCursorFile and stay in g_cache, so the raw
 * pointers kept elsewhere remain good. Apart from g_enabled the state is unguarded and belongs to
 * one thread.
 */
#include "platform/local_cursor.h"

#include <SDL.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "base/cursor_file.h"
#include "base/log.h"
#include "base/os.h"
#include "game/context.h"
#include "platform/host_config.h"
#include "platform/sdl_window.h"
#include "sdl_internal.h"

namespace vux::platform {
namespace {

std::atomic<bool> g_enabled{false};
bool g_visible = true;
bool g_hidden_mode = false;
bool g_drag_hidden = false;
SDL_Cursor* g_game_cursor = nullptr;
SDL_Cursor* g_applied = nullptr;
// Needed beside g_applied because null is a real result there (pointer hidden), not a sign that
// nothing was applied yet.
bool g_any_applied = false;
std::map<int, SDL_Cursor*> g_cache;

// Shapes 1 to 7 index the table, so 1 gives 106 and 7 gives 111. Any other shape gives 0, which
// SetLocalCursorShape takes as no change.
int CursorId(int shape) {
  static const int ids[] = {106, 101, 102, 103, 107, 108, 111};
  return shape >= 1 && shape <= 7 ? ids[shape - 1] : 0;
}

bool ReadFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::string error;  // the caller's line says the cursor was not loaded
  return os::ReadRegularFile(os::ResolvePath(path), os::kPictureLimit, bytes, error) && !bytes.empty();
}

SDL_Cursor* MakeCursor(int id) {
  char path[64];
  std::snprintf(path, sizeof path, "remaster\\cursor_%d.cur", id);
  std::vector<std::uint8_t> bytes;
  cursor_file::Image image;
  if (!ReadFile(path, bytes) || !cursor_file::Decode(bytes.data(), bytes.size(), image)) {
    log::Write("cursor: remaster/cursor_%d.cur not loaded, import the game data again", id);
    return nullptr;
  }
  // The surface only refers to image.pixels, so image must live until the cursor is made. One row
  // is width * 4 bytes.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.pixels.data(), image.width, image.height, 32,
                                                            image.width * 4, SDL_PIXELFORMAT_ARGB8888);
  SDL_Cursor* cursor =
      surface != nullptr ? SDL_CreateColorCursor(surface, image.hotspot_x, image.hotspot_y) : nullptr;
  if (surface != nullptr) SDL_FreeSurface(surface);
  if (cursor == nullptr) log::Write("cursor: SDL cursor for remaster/cursor_%d.cur failed: %s", id, SDL_GetError());
  return cursor;
}

}  // namespace

bool InitLocalCursor() {
  g_enabled.store(true);
  log::Write("input: LocalCursor=%d", 1);
  g_hidden_mode = HiddenModeRequested();
  return true;
}

bool LocalCursorEnabled() { return g_enabled.load(); }
bool LocalCursorVisible() { return g_visible; }

void SetLocalCursorVisible(bool visible) {
  g_visible = visible;
  RefreshLocalCursor();
}

void SetLocalCursorShape(int shape) {
  const int id = CursorId(shape);
  if (id != 0) {
    // A failed load keeps the previous game cursor.
    if (SDL_Cursor* cursor = LoadCursorFile(id)) g_game_cursor = cursor;
  }
  RefreshLocalCursor();
}

void SetLocalCursorDragHidden(bool hidden) {
  if (hidden == g_drag_hidden) return;
  g_drag_hidden = hidden;
  RefreshLocalCursor();
}

SDL_Cursor* LoadCursorFile(int id) {
  auto found = g_cache.find(id);
  // A stored null marks a failed load and is tried again on the next call.
  if (found != g_cache.end() && found->second != nullptr) return found->second;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return nullptr;
  SDL_Cursor* cursor = MakeCursor(id);
  g_cache[id] = cursor;
  return cursor;
}

std::u16string CursorFilePath(int id) {
  const std::string text = "remaster\\cursor_" + std::to_string(id) + ".cur";
  return std::u16string(text.begin(), text.end());
}

SDL_Cursor* ArrowCursor() { return SDL_WasInit(SDL_INIT_VIDEO) != 0 ? SDL_GetDefaultCursor() : nullptr; }

SDL_Cursor* GameCursor() { return g_game_cursor; }

// The order of the tests matters: a drag hides the pointer even over the black bars, while
// g_visible counts only inside the picture.
SDL_Cursor* ResolveLocalCursor(int x, int y, bool focused) {
  if (!focused) return ArrowCursor();
  if (g_drag_hidden) return nullptr;
  if (!GameRendererLent()) return ArrowCursor();
  std::int32_t bx = 0, by = 0, bw = 0, bh = 0, ww = 0, wh = 0;
  if (!sdl_internal::WindowLetterbox(bx, by, bw, bh, ww, wh)) return ArrowCursor();
  // Right and bottom edges are outside: with bx 80 and bw 480, x 559 is in and 560 is out.
  const bool inside = x >= bx && y >= by && x < bx + bw && y < by + bh;
  if (!inside) return ArrowCursor();
  if (!g_visible) return nullptr;
  return g_game_cursor != nullptr ? g_game_cursor : ArrowCursor();
}

void RefreshLocalCursor() {
  SDL_Window* window = sdl_internal::GameWindow();
  // With the mouse elsewhere nothing is applied or recorded, so the change waits for a later
  // refresh.
  if (g_hidden_mode || window == nullptr || SDL_GetMouseFocus() != window) return;
  SDL_Cursor* cursor = ArrowCursor();
  if (SDL_GetKeyboardFocus() == window) {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    cursor = ResolveLocalCursor(x, y, true);
  }
  if (g_any_applied && cursor == g_applied) return;
  g_any_applied = true;
  g_applied = cursor;
  if (cursor != nullptr) {
    SDL_SetCursor(cursor);
    SDL_ShowCursor(SDL_ENABLE);
  } else {
    SDL_ShowCursor(SDL_DISABLE);
  }
}

}  // namespace vux::platform
