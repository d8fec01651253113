#pragma once
// The game's random generator: every random decision of the game logic draws
// from Rand, so a run repeats exactly from a seed and draws can be counted.
// State, seeding and the call count are per thread; the generator function
// is one process-wide value that only the automation harness replaces.
#include <cstdint>

namespace vux::game {

// The default generator: state = state * 214013 + 2531011 (mod 2^32), result
// (state >> 16) & 0x7FFF. An unseeded thread starts from state 1, so its
// first draws are 41, 18467, 6334.
int DrawGameRand();
// Counts one call on this thread and returns the current generator's result
// (any int when the harness installed its own).
int Rand();
// This thread's count of Rand calls; seeding does not reset it.
std::uint64_t RandCalls();
// Seeds this thread's default generator.
void SeedGameRand(unsigned seed);
// Replaces the generator function; null restores DrawGameRand, which goes on
// from the thread's current state.
void SetGameRand(int (*generator)());

}  // namespace vux::game
