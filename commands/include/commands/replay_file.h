#pragma once
// Replay files: the text form of a Recording ("VUX-replay 1", start, seed,
// fixed-dt, hash-schema, then "@<tick> hash ..." checkpoints and "@<tick> <command>"
// lines in tick order, then "end <tick>"), one item per line.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/recording.h"

namespace vux::command {

inline constexpr std::string_view kReplayMagic = "VUX-replay";
inline constexpr int kReplayVersion = 1;

// The longest fixed frame time (seconds) a replay, a run file or the
// harness's "fixed-dt" takes: a longer step is no frame of this game, and an
// endless or huge one would stop the clock's and the cursor's arithmetic.
inline constexpr float kMostFixedDt = 1.0f;

// The text of `recording`; at equal ticks the checkpoint comes first.
std::string WriteReplay(const Recording& recording);
// The recording, or nothing; on failure, when `error` is not null, it gets
// "line <n>: <message>" for the first bad line. Nothing partial is returned.
std::optional<Recording> ReadReplay(std::string_view text, std::string* error);

struct StartScenario {
  bool sandbox = false;
  std::int32_t number = 1;
  bool operator==(const StartScenario&) const = default;
};
// "s<N>", "<N>" or "sandbox<N>", N a positive int32 without sign or leading zero.
std::optional<StartScenario> ParseStartScenario(std::string_view text);

}  // namespace vux::command
