#pragma once
// Flow: the harness's per-frame hook, the blocking "await" and the commands
// that boot a game and move it along ("boot-gameplay", "next-state",
// "speed", "speed-level", "speed-table", "world-script-change").
#include <cstdint>
#include <string>
#include <vector>

namespace vux::game {
class Game;
}

namespace vux::test {

// Once per harness frame: counts it and updates the gameplay frame counter
// (consecutive in-world frames with a world and no pending load).
void OnFrame();
void ResetFlow();
// A save load was requested: the gameplay frame counter restarts.
void NotifyWorldReloading();
// Starts a new game of island `island` (1-based) through the load state.
void BootNewGame(game::Game& game, bool sandbox, int island);
std::uint32_t LastScenarioBoot();
// "await <condition>": 0 met, 1 keep waiting, 2 failed (the script aborts).
int StepAwait(const std::vector<std::string>& args, std::uint32_t now_ms);
bool ExecuteFlowCommand(const std::string& name, const std::vector<std::string>& args);

}  // namespace vux::test
