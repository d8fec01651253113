#include "host/game.h"

#include <chrono>

#include "base/os.h"
#include "game/context.h"

namespace vux::game {
namespace {

std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void DeleteGame(Game* game) { delete game; }

}  // namespace

void GameClock::Restart(std::int32_t now_ms) {
  const std::int32_t fps = frames_per_second;
  *this = GameClock{};
  start_ms = now_ms;
  frames_per_second = fps;
}

void ProfileTimer::Calibrate() {
  start_ns = SteadyNs();
  std::int64_t sum = 0;
  for (int i = 0; i < 10; ++i) {
    const std::int64_t first = SteadyNs();
    sum += SteadyNs() - first;
  }
  overhead_ns = static_cast<std::int32_t>(sum / 10);
  elapsed_ns = 0;
}

void GameStates::DeleteAll() {
  for (int i = kStateCount - 1; i >= 0; --i) {
    delete states[static_cast<std::size_t>(i)];
    states[static_cast<std::size_t>(i)] = nullptr;
  }
}

GameStates::~GameStates() { DeleteAll(); }

Game::Game() { profile_timer.Calibrate(); }

// A game deleted without the API's Destroy (a fatal error ends the process
// from inside a frame) ends its states first, while the sprite bank, GUI and
// sound they hand their objects back to still stand.
Game::~Game() {
  states.DeleteAll();
  current_state = next_state = nullptr;
}

bool CreateGameRecord() {
  Context& context = GetContext();
  if (context.game != nullptr) return false;
  context.game = new Game;
  context.delete_game = DeleteGame;
  context.game->clock.Restart(static_cast<std::int32_t>(os::TickMs()));
  return true;
}

void DestroyGameRecord() {
  Context& context = GetContext();
  delete context.game;
  context.game = nullptr;
  context.created = false;
}

}  // namespace vux::game
