#pragma once
// The bot run: plays one scenario headless with one bot, deterministically.
// It reads the run file named by the start-up configuration and the plan
// file beside it (same path, extension ".plan"; none is an empty plan),
// seeds the game's generator, fixes the frame time, boots the scenario and
// advances the world one tick per update while the bot thinks every few
// ticks and its commands are submitted. It ends when the scenario is won or
// lost or the tick limit is reached and passes when the outcome is the
// expected one. Lines: "bot ...", "boot ...", "progress ..." every 5000
// ticks, "@<tick> <command>" per command, "sample ..." per game hour, "end
// ...", "leavers ...", then "PASS" or "FAILED". "VUX_BOT_TYPES" prints the
// catalog's building and scenery tables after booting.
#include <cstdint>

#include "automation/bot.h"

namespace vux::game {
class Game;
}

namespace vux::test {

// 0 the expected outcome, 6 another one, 5 the run cannot be set up or left gameplay.
int RunBot(game::Game& game);
// The picture of the running world for `tick`; only the tick without a world.
bot::WorldView CaptureWorldView(std::uint32_t tick);
// The one live implementation of the bots' questions (no map grid: false, -1).
const bot::Queries& LiveQueries();

}  // namespace vux::test
