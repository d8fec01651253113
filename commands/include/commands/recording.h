#pragma once
// A recording is the whole input of a deterministic run: how it starts, the
// random seed, the fixed frame time, the commands with their ticks and the
// checkpoints with the expected world hash (and optionally section digests).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/command.h"
#include "commands/section_digest.h"

namespace vux::command {

// Every value other than kSave is written as a scenario start.
enum class StartKind : std::uint8_t { kScenario = 0, kSave = 1 };

struct TickedCommand {
  std::uint32_t tick = 0;  // the command tick at which the loop ran it
  Command command;
  bool operator==(const TickedCommand&) const = default;
};

struct Checkpoint {
  std::uint32_t tick = 0;  // taken before that tick's commands are applied
  std::uint64_t hash = 0;
  std::optional<SectionDigests> digests;
  bool operator==(const Checkpoint&) const = default;
};

struct Recording {
  StartKind kind = StartKind::kScenario;
  std::string name;  // scenario start name, or the save file's path
  std::uint32_t seed = 0;
  float fixed_dt = 0;
  std::int32_t hash_schema = 0;
  std::vector<TickedCommand> commands;  // ticks never decrease
  std::vector<Checkpoint> checkpoints;  // ticks strictly increase
  std::uint32_t end_tick = 0;
  bool operator==(const Recording&) const = default;
};

// Builds a recording in order. The owner sets the header fields of `recording`;
// the Recorder keeps the order rules: a checkpoint of tick T comes before every
// command of tick T, checkpoint ticks strictly increase, and the end tick is
// above the last command's and not below the last checkpoint's. A refused call
// changes nothing; a finished Recorder refuses everything.
class Recorder {
 public:
  Recording recording;

  bool Record(std::uint32_t tick, const Command& command);
  bool AddCheckpoint(std::uint32_t tick, std::uint64_t hash, const std::optional<SectionDigests>& digests);
  bool Finish(std::uint32_t end);
  bool finished() const { return finished_; }

 private:
  std::optional<std::uint32_t> last_command_tick_;
  std::optional<std::uint32_t> last_checkpoint_tick_;
  bool finished_ = false;
};

// Walks a recording during a replay. The recording is not owned and must
// outlive the cursor, unchanged while the cursor is used.
class ReplayCursor {
 public:
  explicit ReplayCursor(const Recording& recording) : recording_(&recording) {}

  // Copies of the commands of ticks up to `tick` not handed out before.
  std::vector<Command> Due(std::uint32_t tick);
  std::optional<std::uint64_t> ExpectedHash(std::uint32_t tick) const;
  // The checkpoint of exactly `tick`, or null.
  const Checkpoint* ExpectedCheckpoint(std::uint32_t tick) const;

 private:
  const Recording* recording_;
  std::size_t next_ = 0;
};

}  // namespace vux::command
