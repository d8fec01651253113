/*
 * Turns SDL's event queue into the per-frame state the main loop reads. Filter counts events as
 * they arrive and drops kinds the program does not read; PumpSdlEvents then adds posted events and
 * takes size, quit and close events out, leaving the rest queued for other readers. Quit and close
 * requests from elsewhere only set flags, which the next pump reports.
 */
#include "platform/event_pump.h"

#include <SDL.h>

#include <atomic>
#include <vector>

#include "base/log.h"
#include "platform/sdl_window.h"
#include "sdl_internal.h"

namespace vux::platform {
namespace {

std::atomic<bool> g_quit{false};
std::int32_t g_exit_code = 0;
std::atomic<bool> g_posted_close{false};
std::uint32_t g_close_requests = 0;
std::atomic<bool> g_window_active{false};
std::vector<SDL_Event> g_posted;
SdlEventCounts g_counts;
bool g_filter_installed = false;

bool IsSizeEvent(const SDL_WindowEvent& window) {
  return window.event == SDL_WINDOWEVENT_RESIZED || window.event == SDL_WINDOWEVENT_SIZE_CHANGED;
}

// Window events the program reads. Size events must pass here so that SDL's
// renderer, which follows the window size through an event watch, sees them;
// the pump removes them from the queue.
bool KeepWindowEvent(const SDL_WindowEvent& window) {
  const bool game = window.windowID == SdlGameWindowId() && window.windowID != 0;
  switch (window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Recorded on arrival, before the queue is read, and only for the game window; the event
      // itself passes for any window.
      if (game) g_window_active.store(window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
      return true;
    case SDL_WINDOWEVENT_LEAVE:
    case SDL_WINDOWEVENT_CLOSE:
      return true;
    default:
      return IsSizeEvent(window);
  }
}

// SDL drops an event when this returns 0. Dropped ones are still counted, under other.
int SDLCALL Filter(void* /*user*/, SDL_Event* event) {
  switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      ++g_counts.keyboard;
      return 1;
    case SDL_MOUSEMOTION:
      ++g_counts.motion;
      return 1;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      ++g_counts.buttons;
      return 1;
    case SDL_MOUSEWHEEL:
      ++g_counts.wheel;
      return 1;
    case SDL_WINDOWEVENT:
      ++g_counts.other;
      return KeepWindowEvent(event->window) ? 1 : 0;
    case SDL_QUIT:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      ++g_counts.other;
      return 1;
    default:
      ++g_counts.other;
      return 0;
  }
}

int SDLCALL DropSizeEvents(void* /*user*/, SDL_Event* event) {
  return event->type == SDL_WINDOWEVENT && IsSizeEvent(event->window) ? 0 : 1;
}

void CloseRequested() {
  ++g_close_requests;
  log::Write("sdl window: close requested (%u), quitting", g_close_requests);
  // The window vanishes at once, though the loop ends only when it sees the quit flag.
  if (SDL_Window* window = sdl_internal::GameWindow()) SDL_HideWindow(window);
  g_quit.store(true);
}

// Close requests leave the queue here: the game window's end the game, any
// other window's are dropped.
int SDLCALL TakeCloseRequests(void* user, SDL_Event* event) {
  if (event->type != SDL_WINDOWEVENT || event->window.event != SDL_WINDOWEVENT_CLOSE) return 1;
  if (event->window.windowID != 0 && event->window.windowID == SdlGameWindowId()) ++*static_cast<int*>(user);
  return 0;
}

}  // namespace

void InstallSdlEventFilter() {
  // Also asks SDL, since the flag alone would not show that SDL has lost its filter.
  if (g_filter_installed && SDL_GetEventFilter(nullptr, nullptr) == SDL_TRUE) return;
  SDL_SetEventFilter(Filter, nullptr);
  g_filter_installed = true;
}

PumpResult PumpSdlEvents() {
  PumpResult result;
  // Without video the posted events stay stored for a later pump.
  if (!EnsureSdlVideo()) return result;
  if (GameRendererLent() && !SdlPresenterDisabled()) EnsureSdlPresenter();
  SDL_PumpEvents();
  for (SDL_Event& event : g_posted) {
    // Pushed events pass through Filter as well; one it drops gives 0, not an error, so it is not
    // logged.
    if (SDL_PushEvent(&event) < 0) log::Write("sdl window: posted event %u lost: %s", event.type, SDL_GetError());
  }
  g_posted.clear();
  SDL_FilterEvents(DropSizeEvents, nullptr);
  // SDL's own quit event leaves the exit code as it was: 0 unless RequestSdlQuit set one.
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) {
    SDL_FlushEvent(SDL_QUIT);
    g_quit.store(true);
  }
  // Several posts between two pumps count as one request, whereas each queued close event of the
  // game window counts separately below.
  if (g_posted_close.exchange(false)) CloseRequested();
  int queued_closes = 0;
  SDL_FilterEvents(TakeCloseRequests, &queued_closes);
  for (int i = 0; i < queued_closes; ++i) CloseRequested();
  result.running = true;
  result.quit_requested = g_quit.load();
  result.exit_code = g_exit_code;
  result.window_active = g_window_active.load();
  result.close_requests = g_close_requests;
  return result;
}

void RequestSdlQuit(int code) {
  g_exit_code = code;
  g_quit.store(true);
}

void PostSdlGameWindowClose() { g_posted_close.store(true); }

void PostSdlEvent(const SDL_Event& event) { g_posted.push_back(event); }

SdlEventCounts GetSdlEventCounts() { return g_counts; }

bool SdlQuitRequested() { return g_quit.load(); }

bool GameWindowActive() { return g_window_active.load(); }

// Clears this module's state, including the otherwise lasting quit flag; the filter stays
// installed and SDL's own queue is untouched.
void ResetSdlPump() {
  g_quit.store(false);
  g_exit_code = 0;
  g_posted_close.store(false);
  g_close_requests = 0;
  g_window_active.store(false);
  g_posted.clear();
  g_counts = SdlEventCounts{};
}

}  // namespace vux::platform
