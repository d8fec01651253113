// The game's random generator and parameter lookups: both are called from
// every object's update.
#include <string>

#include <benchmark/benchmark.h>

#include "game/game_parameters.h"
#include "game/rand.h"

namespace {

void BM_Rand(benchmark::State& state) {
  // A fixed seed gives every run the same sequence of numbers.
  vux::game::SeedGameRand(1);
  for (auto _ : state) benchmark::DoNotOptimize(vux::game::Rand());
}
BENCHMARK(BM_Rand);

// Asks for the parameter added last of the 40, which is the longest way for any search that goes
// from front to back.
void BM_GetIntOf40Parameters(benchmark::State& state) {
  vux::game::GameParameters store;
  const auto& env = vux::game_parameters_construct::GameEnv();
  for (int i = 0; i < 40; ++i) {
    const std::string name = "iPARAMETER_" + std::to_string(i);
    vux::game_parameters_construct::Add(store, name.c_str(), 0, i, 0, nullptr, env);
  }
  int value = 0;
  for (auto _ : state) benchmark::DoNotOptimize(vux::game::game_parameters::GetInt(&store, &value, "iPARAMETER_39"));
  // Releases the entries through the same env that Add was given, outside the timed loop.
  vux::game_parameters_construct::Clear(store, env);
}
BENCHMARK(BM_GetIntOf40Parameters);

}  // namespace
