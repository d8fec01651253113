#pragma once
// The seams of the per-frame update, the render and the clock tick. The game
// installs its defaults; the harness and the frame limiter may wrap each one
// once (the first wrapper wins). The present observer is told after every
// presented frame. The render hook and the observer are stored atomically.
#include <cstdint>

namespace vux::game { class Game; struct GameClock; }
namespace vux::ui { struct Renderer; }

namespace vux::game {

using GameFrameFn = void (*)(Game* game);
using ClockTickFn = void (*)(GameClock* clock, std::int32_t now_ms);
using PresentObserverFn = void (*)(ui::Renderer* renderer);

// The game's own update, render and clock tick (null: nothing runs).
void SetDefaultGameFrame(GameFrameFn update, GameFrameFn render, ClockTickFn tick);

// When no hook of that kind is installed: installs `function`, stores the
// default into `*previous` and returns true; otherwise changes nothing.
bool WrapGameUpdate(GameFrameFn function, GameFrameFn* previous);
bool WrapGameRender(GameFrameFn function, GameFrameFn* previous);
bool WrapGameClockUpdate(ClockTickFn function, ClockTickFn* previous);
// Sets, or with null clears, the observer.
void SetGameRenderPresentObserver(PresentObserverFn observer);

// The hook when one is installed, else the default.
void RunGameUpdate(Game* game);
void RunGameRender(Game* game);
void RunGameClockTick(GameClock* clock, std::int32_t now_ms);
void NotifyGamePresented(ui::Renderer* renderer);

// Removes every hook (tests and teardown).
void ClearGameHookSlots();

}  // namespace vux::game
