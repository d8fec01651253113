// The demo resort at the fastest game speed on one core, as the game program
// runs it: the demo installation imported into a pack, the start-up and the
// game created without a window, the first scenario entered. Its boats are
// scaled up until the island holds the guest list's 1,500 guests.
//   BM_DemoResortSimulation: one frame's update of 40 ms (the hidden demo
//     run's frame, 0.32 game seconds at the fastest speed); `game_s_per_s`
//     is game seconds simulated per second of the core (target at least 200).
//   BM_DemoResortDraw: one frame drawn at 800 x 600 through the map view;
//     `fps` (target at least 500).
//   BM_DemoResortWorldHash: the world hash of the resort (every emitter,
//     Normalize, Text, HashOf) on a fresh snapshot each time, as the harness
//     takes it; target at most 20 ms, so that hashing every 25th frame costs
//     at most 2 % of a 40 ms frame loop. Each hash touches about 13 MB of new
//     memory; where page faults are slow, the work alone is measured with
//     GLIBC_TUNABLES=glibc.malloc.trim_threshold=4000000000:glibc.malloc.mmap_threshold=4000000000
//     (the process then keeps the memory it frees).
// Both rates count the core's own time, which is the wall time on an idle
// machine. Run it on one core: `taskset -c 2 build/bench/bench_host_demo_resort`.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <string>

#include "commands/world_snapshot.h"
#include "game/context.h"
#include "game/rand.h"
#include "host/game_api.h"
#include "host_testsupport/demo_resort.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/world_snapshot.h"
#include "world/world.h"

namespace {

namespace api = vux::game::game_api;
using vux::host::testing::DemoResort;

// The scale that lands 1,500 guests from the opening boats (12 x 125).
constexpr int kBoatScale = 125;

DemoResort& Resort() {
  static DemoResort resort({.boat_scale = kBoatScale});
  return resort;
}

void BM_DemoResortSimulation(benchmark::State& state) {
  DemoResort& resort = Resort();
  if (!resort.ready()) {
    state.SkipWithError("the demo resort did not start");
    return;
  }
  vux::world::World& world = *resort.world();
  const float start = world.game_time;
  for (auto _ : state) resort.Frame();
  state.counters["game_s_per_s"] =
      benchmark::Counter(static_cast<double>(world.game_time - start), benchmark::Counter::kIsRate);
  state.counters["guests"] = static_cast<double>(world.guests);
  int ashore = 0;
  for (const vux::object::Base* guest : world.object_manager->active_guests) ashore += guest->visible != 0 ? 1 : 0;
  state.counters["ashore"] = ashore;
  state.counters["objects"] = static_cast<double>(world.object_manager->active_guests.size() +
                                                  world.object_manager->active_buildings.size() +
                                                  world.object_manager->active_others.size());
  state.counters["day"] = static_cast<double>(world.game_day);
  std::uint64_t check = vux::game::RandCalls();
  for (const auto* list : {&world.object_manager->active_buildings, &world.object_manager->active_guests,
                           &world.object_manager->active_others}) {
    for (const vux::object::Base* object : *list) {
      for (const float axis : object->position) check = check * 1099511628211ull + std::bit_cast<std::uint32_t>(axis);
      check = check * 1099511628211ull + object->state;
    }
  }
  // Shown in millions so that the counter keeps enough digits.
  state.counters["check"] = static_cast<double>(check % 1000000007ull) / 1e6;
}
// A fixed number of frames: every run plays the same game, so runs compare
// and `check` (generator draws and every object's position) shows that a
// change of speed left the game as it was.
BENCHMARK(BM_DemoResortSimulation)->Unit(benchmark::kMicrosecond)->Iterations(3000);

void BM_DemoResortDraw(benchmark::State& state) {
  DemoResort& resort = Resort();
  if (!resort.ready()) {
    state.SkipWithError("the demo resort did not start");
    return;
  }
  for (auto _ : state) api::Render(resort.game());
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DemoResortDraw)->Unit(benchmark::kMicrosecond);

void BM_DemoResortWorldHash(benchmark::State& state) {
  DemoResort& resort = Resort();
  if (!resort.ready()) {
    state.SkipWithError("the demo resort did not start");
    return;
  }
  const vux::world::World& world = *resort.world();
  std::size_t entries = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const vux::WorldSnapshot snapshot = vux::world_snapshot::CaptureWorld(world, vux::game::RandCalls(), entries);
    const std::string text = snapshot.Text();
    std::string hash = vux::WorldSnapshot::HashOf(text);
    benchmark::DoNotOptimize(hash.data());
    entries = snapshot.Entries().size();
    bytes = text.size();
  }
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["text_bytes"] = static_cast<double>(bytes);
  state.counters["guests"] = static_cast<double>(world.object_manager->active_guests.size());
}
BENCHMARK(BM_DemoResortWorldHash)->Unit(benchmark::kMillisecond);

}  // namespace
