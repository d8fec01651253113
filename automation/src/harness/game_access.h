#pragma once
// Null-safe reads and calls of the game links for the harness's own files.
#include "automation/game_links.h"

namespace vux::test::game_access {

bool Headless();
game::Game* GamePointer();
int CurrentState();
int NextState();
int PendingLoadSlot();
bool GuiReloadPending();
// A state switch or a save-slot load is due at the next update.
bool StateSwitchDue();
LoopStats CommandLoopStats();
void SetTickListener(SessionListener* listener);
void UpdateGame(game::Game* game);
void RenderGame(game::Game* game);
void SetNextState(int state);
bool RequestSlotLoad(int number);

}  // namespace vux::test::game_access
