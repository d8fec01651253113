#pragma once
// Determinism controls: every draw of the game's random generator goes
// through a per-thread tape that counts it and can record draws and hand
// them out again; a script seeds the generator ("seed") and forces a fixed
// frame time on the game clock ("fixed-dt"). The tape's draw counter is
// part of every world hash.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vux::test {

struct RandTapeFrame {
  std::int32_t mode = 0;  // 0 record, 1 replay
  std::uint64_t counter_at_start = 0;
  std::uint64_t counter_at_stop = 0;
  std::uint64_t replay_position = 0;
  std::vector<std::uint32_t> values;
};

struct RandTape {
  std::uint64_t draws = 0;            // draws through the tape since the last seed
  std::vector<RandTapeFrame> frames;  // innermost last
};

// Installs the taped generator (logging "script rand: counter/tape enabled
// on GameRng") and the fixed-step clock wrapper. True when the clock wrapper
// is this module's own, also on a second call; false when another wrapper
// holds the clock.
bool InitDeterminism();
// False while the calling thread's tape has a frame; otherwise zeroes the
// draw counter and seeds the generator. Does not set the last seed.
bool SeedGameRand(std::uint32_t seed);
// Runs `body` with the game's generator replaced by a local one started from
// `seed`, so that its draws repeat and leave the game's own sequence alone.
void RunWithLocalRand(std::uint32_t seed, void (*body)(void*), void* user);
// Seconds; 0 or less is off.
void SetFixedDt(double seconds);
double FixedDt();
// The seed of the last "seed" command of the running script.
std::optional<std::uint32_t> LastSeed();
RandTape& GameRandTape();
// Per script: fixed frame time off, last seed forgotten.
void ResetDeterminism();
// "seed", "fixed-dt", "rand-test" (without arguments), "fp-report".
bool ExecuteDeterminismCommand(const std::string& name, const std::vector<std::string>& args);

}  // namespace vux::test
