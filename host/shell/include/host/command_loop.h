#pragma once
// The command loop: the one road by which player actions reach the World.
// Producers (the GUI's actions, modes and controls) submit commands at any
// time; once a frame the game's update runs one command tick that applies
// the queued commands in submission order, logs one line per command
// ("command: @<tick> applied <text>" or "... rejected <text> (<reason>)"),
// keeps the counters and tells at most one tick listener. Ticks are counted
// per world session (the in-world state with one and the same World); when a
// session ends or its World is replaced, commands still queued are dropped.
//
// ApplyCommand applies one command, checking everything first and changing
// nothing when it rejects. The placing commands ("place-building",
// "place-scenery", "paint-surface", "dozer") have their appliers here, over
// the GUI's placement rules; "resume-game", "set-game-speed" and
// "set-paused" set the World's speed and pause flags; every other command is
// rejected with "no applier in this build". Main thread only.
#include <cstdint>
#include <vector>

#include "commands/command.h"

namespace vux::game {

class Game;

struct ApplyResult {
  bool applied = false;
  const char* reason = "";  // static text; "" when applied
};

struct CommandLoopStats {
  bool in_world = false;
  std::uint32_t tick = 0;
  std::uint32_t applied = 0;
  std::uint32_t rejected = 0;
  std::uint32_t dropped = 0;
  std::uint32_t pending = 0;
  bool last_applied = false;
};

class TickListener {
 public:
  virtual ~TickListener() = default;
  virtual void OnSessionStart() = 0;
  virtual void OnSessionEnd(std::uint32_t tick) = 0;
  // The listener may change the list; the loop applies what it holds after.
  virtual void OnBeforeApply(std::uint32_t tick, std::vector<command::Command>& commands) = 0;
  virtual void OnApplied(std::uint32_t tick, const command::Command& command, bool applied) = 0;
};

void SubmitCommand(command::Command command);
// One tick; called by the game's update after the input update.
void RunCommandTick(Game* game, bool state_switched);
// Replaces any other listener; null removes it. Not owned.
void SetTickListener(TickListener* listener);
void ResetCommandLoopTotals();
CommandLoopStats GetCommandLoopStats();
// The World of the running session (null without one): the GUI's pending
// dialog refresh compares it.
const void* CommandLoopWorld();

ApplyResult ApplyCommand(const command::Command& command);

}  // namespace vux::game
