/*
 * Draws numbers from a replaceable generator and counts the draws per thread. The default is a
 * linear congruential generator whose state is also per thread, while the generator pointer is
 * shared by all threads; RandHold saves both and puts them back.
 */
#include "game/rand.h"
#include "game/rand_hold.h"

#include <atomic>

namespace vux::game {
namespace {

thread_local std::uint32_t t_state = 0;
thread_local bool t_seeded = false;
thread_local std::uint64_t t_calls = 0;
std::atomic<int (*)()> g_generator{DrawGameRand};

}  // namespace

// An unseeded thread starts from state 1: 214013 + 2531011 = 2745024, which shifted right by 16
// gives 41.
int DrawGameRand() {
  if (!t_seeded) {
    t_seeded = true;
    t_state = 1;
  }
  t_state = t_state * 214013u + 2531011u;
  return static_cast<int>((t_state >> 16) & 0x7FFFu);
}

int Rand() {
  ++t_calls;
  return g_generator.load(std::memory_order_relaxed)();
}

std::uint64_t RandCalls() { return t_calls; }

void SeedGameRand(unsigned seed) {
  t_seeded = true;
  t_state = seed;
}

void SetGameRand(int (*generator)()) {
  g_generator.store(generator != nullptr ? generator : DrawGameRand, std::memory_order_relaxed);
}

namespace {
int StandIn() { return 0; }
}  // namespace

RandHold::RandHold()
    : state_(t_state), seeded_(t_seeded), calls_(t_calls), generator_(g_generator.load(std::memory_order_relaxed)) {
  g_generator.store(StandIn, std::memory_order_relaxed);
}

// Must run on the constructing thread, because the saved state is thread-local.
RandHold::~RandHold() {
  g_generator.store(generator_, std::memory_order_relaxed);
  t_state = state_;
  t_seeded = seeded_;
  t_calls = calls_;
}

}  // namespace vux::game
