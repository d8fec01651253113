/*
 * Collects commands and checkpoints into a recording in tick order and hands them out again during
 * replay. Recorder keeps the rule that a checkpoint precedes the commands of its own tick, and
 * refuses further entries once Finish has succeeded. ReplayCursor walks the commands forward and
 * looks checkpoints up by tick.
 */
#include "commands/recording.h"

#include <algorithm>

namespace vux::command {

bool Recorder::Record(std::uint32_t tick, const Command& command) {
  // Equal ticks pass: after a checkpoint at 10, commands at 10 are accepted and one at 9 is not.
  if (finished_ || (last_command_tick_ && tick < *last_command_tick_) ||
      (last_checkpoint_tick_ && tick < *last_checkpoint_tick_)) {
    return false;
  }
  recording.commands.push_back({tick, command});
  last_command_tick_ = tick;
  return true;
}

bool Recorder::AddCheckpoint(std::uint32_t tick, std::uint64_t hash, const std::optional<SectionDigests>& digests) {
  // Strict on both sides: a command already recorded at 10 rules out a checkpoint at 10.
  if (finished_ || (last_checkpoint_tick_ && tick <= *last_checkpoint_tick_) ||
      (last_command_tick_ && tick <= *last_command_tick_)) {
    return false;
  }
  recording.checkpoints.push_back({tick, hash, digests});
  last_checkpoint_tick_ = tick;
  return true;
}

bool Recorder::Finish(std::uint32_t end) {
  if (finished_ || (last_command_tick_ && end <= *last_command_tick_) ||
      (last_checkpoint_tick_ && end < *last_checkpoint_tick_)) {
    return false;
  }
  recording.end_tick = end;
  finished_ = true;
  return true;
}

std::vector<Command> ReplayCursor::Due(std::uint32_t tick) {
  std::vector<Command> due;
  const auto& commands = recording_->commands;
  // Overdue commands are taken too, so a skipped tick loses none; next_ moves on, so none is
  // returned twice.
  while (next_ < commands.size() && commands[next_].tick <= tick) {
    due.push_back(commands[next_].command);
    ++next_;
  }
  return due;
}

const Checkpoint* ReplayCursor::ExpectedCheckpoint(std::uint32_t tick) const {
  const auto& checkpoints = recording_->checkpoints;
  // The binary search relies on the strictly rising ticks that AddCheckpoint enforces.
  auto it = std::lower_bound(checkpoints.begin(), checkpoints.end(), tick,
                             [](const Checkpoint& c, std::uint32_t t) { return c.tick < t; });
  return it != checkpoints.end() && it->tick == tick ? &*it : nullptr;
}

std::optional<std::uint64_t> ReplayCursor::ExpectedHash(std::uint32_t tick) const {
  const Checkpoint* c = ExpectedCheckpoint(tick);
  if (!c) return std::nullopt;
  return c->hash;
}

}  // namespace vux::command
