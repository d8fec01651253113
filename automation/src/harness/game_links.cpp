/*
 * Keeps the one table of function pointers through which the harness reaches the game. The
 * game_access functions test a pointer before calling it and answer false, null, -1 or an empty
 * value, or do nothing, when it is unset. Links() hands out the table itself, so its users must
 * test the pointers they call. SetGameLinks replaces the whole table at once.
 */
#include "automation/game_links.h"

#include "game_access.h"

namespace vux::test {
namespace {

GameLinks g_links;

}  // namespace

void SetGameLinks(const GameLinks& links) { g_links = links; }
const GameLinks& Links() { return g_links; }

namespace game_access {

bool Headless() { return g_links.headless != nullptr && g_links.headless(); }
game::Game* GamePointer() { return g_links.game != nullptr ? g_links.game() : nullptr; }

int CurrentState() {
  if (GamePointer() == nullptr || g_links.current_state == nullptr) return -1;
  return g_links.current_state();
}

int NextState() {
  if (GamePointer() == nullptr || g_links.next_state == nullptr) return -1;
  return g_links.next_state();
}

int PendingLoadSlot() { return g_links.pending_load_slot != nullptr ? g_links.pending_load_slot() : -1; }
bool GuiReloadPending() { return g_links.gui_reload_pending != nullptr && g_links.gui_reload_pending(); }

// Without a game both states read -1 and are equal, so only a pending slot load can make this
// true.
bool StateSwitchDue() { return CurrentState() != NextState() || PendingLoadSlot() != -1; }

LoopStats CommandLoopStats() { return g_links.loop_stats != nullptr ? g_links.loop_stats() : LoopStats{}; }

void SetTickListener(SessionListener* listener) {
  if (g_links.set_tick_listener != nullptr) g_links.set_tick_listener(listener);
}

void UpdateGame(game::Game* game) {
  if (g_links.update != nullptr) g_links.update(game);
}

void RenderGame(game::Game* game) {
  if (g_links.render != nullptr) g_links.render(game);
}

void SetNextState(int state) {
  if (g_links.set_next_state != nullptr) g_links.set_next_state(state);
}

bool RequestSlotLoad(int number) { return g_links.request_slot_load != nullptr && g_links.request_slot_load(number); }

}  // namespace game_access
}  // namespace vux::test
