/*
 * Routes the game's update, render and clock tick through one replaceable hook each, and reports
 * presented frames to an optional observer. A Run call uses the installed hook or else the Default
 * function, which does nothing while the game has set no default. Each hook slot takes one wrapper
 * and refuses a second until ClearGameHookSlots, so wrappers do not stack. A wrapper replaces the
 * step entirely: the default runs only if the wrapper calls the function it got through previous.
 */
#include "game/game_hooks.h"

#include <atomic>

namespace vux::game {
namespace {

GameFrameFn g_default_update = nullptr;
GameFrameFn g_default_render = nullptr;
ClockTickFn g_default_tick = nullptr;
GameFrameFn g_update_hook = nullptr;
std::atomic<GameFrameFn> g_render_hook{nullptr};
ClockTickFn g_tick_hook = nullptr;
std::atomic<PresentObserverFn> g_observer{nullptr};

// What a wrapper gets as "the previous one": the default as it is when called,
// so a wrapper installed before the game sets its defaults still reaches them.
void DefaultUpdate(Game* game) {
  if (g_default_update != nullptr) g_default_update(game);
}
void DefaultRender(Game* game) {
  if (g_default_render != nullptr) g_default_render(game);
}
void DefaultTick(GameClock* clock, std::int32_t now_ms) {
  if (g_default_tick != nullptr) g_default_tick(clock, now_ms);
}

}  // namespace

void SetDefaultGameFrame(GameFrameFn update, GameFrameFn render, ClockTickFn tick) {
  g_default_update = update;
  g_default_render = render;
  g_default_tick = tick;
}

bool WrapGameUpdate(GameFrameFn function, GameFrameFn* previous) {
  // A refused call leaves *previous unwritten, so the caller must check the result before using
  // it.
  if (g_update_hook != nullptr || function == nullptr) return false;
  g_update_hook = function;
  if (previous != nullptr) *previous = DefaultUpdate;
  return true;
}

bool WrapGameRender(GameFrameFn function, GameFrameFn* previous) {
  if (function == nullptr) return false;
  GameFrameFn expected = nullptr;
  // Test and store are one atomic step, so of two threads installing at once exactly one gets the
  // slot.
  if (!g_render_hook.compare_exchange_strong(expected, function)) return false;
  if (previous != nullptr) *previous = DefaultRender;
  return true;
}

bool WrapGameClockUpdate(ClockTickFn function, ClockTickFn* previous) {
  if (g_tick_hook != nullptr || function == nullptr) return false;
  g_tick_hook = function;
  if (previous != nullptr) *previous = DefaultTick;
  return true;
}

void SetGameRenderPresentObserver(PresentObserverFn observer) { g_observer.store(observer); }

void RunGameUpdate(Game* game) { (g_update_hook != nullptr ? g_update_hook : DefaultUpdate)(game); }

void RunGameRender(Game* game) {
  // Loaded once, so that the null test and the call see the same pointer even if the slot changes
  // in between.
  GameFrameFn hook = g_render_hook.load();
  (hook != nullptr ? hook : DefaultRender)(game);
}

void RunGameClockTick(GameClock* clock, std::int32_t now_ms) {
  (g_tick_hook != nullptr ? g_tick_hook : DefaultTick)(clock, now_ms);
}

void NotifyGamePresented(ui::Renderer* renderer) {
  PresentObserverFn observer = g_observer.load();
  if (observer != nullptr) observer(renderer);
}

// The defaults stay set, so the Run functions fall back to them afterwards.
void ClearGameHookSlots() {
  g_update_hook = nullptr;
  g_render_hook.store(nullptr);
  g_tick_hook = nullptr;
  g_observer.store(nullptr);
}

}  // namespace vux::game
