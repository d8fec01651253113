/*
 * Pins the game's random generator to known sequences and checks its replacement hook, its call
 * count and its separate state per thread.
 */
#include "game/rand.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

int Seven() { return 7; }

std::vector<int> Draw(int count) {
  std::vector<int> values;
  for (int i = 0; i < count; ++i) values.push_back(vux::game::Rand());
  return values;
}

// Each case runs on a fresh thread, whose generator starts unseeded.
template <class F>
void OnFreshThread(F body) {
  std::thread thread(body);
  thread.join();
}

TEST(GameRand, UnseededStartsFromOneAndSeedZeroGives38) {
  OnFreshThread([] {
    EXPECT_EQ(Draw(3), (std::vector<int>{41, 18467, 6334}));
    vux::game::SeedGameRand(0);
    EXPECT_EQ(vux::game::Rand(), 38);
  });
}

TEST(GameRand, CountsEveryCallAndReplacementContinuesTheState) {
  OnFreshThread([] {
    vux::game::SeedGameRand(1);
    vux::game::Rand();  // 41
    vux::game::SetGameRand(Seven);
    EXPECT_EQ(vux::game::Rand(), 7);
    vux::game::SetGameRand(nullptr);
    // The replacement's 7 did not advance the generator, so the value after 41 comes next.
    EXPECT_EQ(vux::game::Rand(), 18467);
    vux::game::SeedGameRand(5);
    // Two generated draws and the replaced one make 3; seeding again does not reset the count.
    EXPECT_EQ(vux::game::RandCalls(), 3u);
  });
}

TEST(GameRand, ThreadsKeepTheirOwnSequenceAndCount) {
  OnFreshThread([] {
    vux::game::SeedGameRand(99);
    Draw(10);
    OnFreshThread([] {
      // The new thread starts from the unseeded sequence, untouched by the outer thread's seed of
      // 99.
      EXPECT_EQ(vux::game::Rand(), 41);
      EXPECT_EQ(vux::game::RandCalls(), 1u);
    });
    EXPECT_EQ(vux::game::RandCalls(), 10u);
  });
}

}  // namespace
