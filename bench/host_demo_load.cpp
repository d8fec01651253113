// Loading the demo resort back from its save on one core: the demo resort
// with its boats scaled up until the island holds the guest list's 1,500
// guests (as bench_host_demo_resort plays it), saved once into a slot.
//   BM_DemoResortLoad: both phases of the load as the game runs them: phase
//     one (the file read, validated and dry-run) and phase two (the resort
//     left, the World rebuilt from the save and the extras applied); target
//     within 0.3 s.
//   BM_DemoResortLoadPhaseOne: phase one alone.
//   BM_DemoResortLoadPhaseTwo: phase two alone (phase one runs untimed).
// Run it on one core: `taskset -c 2 build/bench/bench_host_demo_load`.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "game/context.h"
#include "host/game.h"
#include "host/pending_load.h"
#include "host/save_load.h"
#include "host_testsupport/demo_resort.h"
#include "objects/manager.h"
#include "savegame/vux_load.h"
#include "savegame/vux_save.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;
using vux::host::testing::DemoResort;
using vux::host::testing::FullDemoResort;
using vux::host::testing::PlayUntilFull;

// The filled resort saved once into its slot; false (the benchmark skipped) when it cannot be.
bool SavedResort(benchmark::State& state, fs::path& file) {
  DemoResort& resort = FullDemoResort();
  file = fs::current_path() / "savegames" / "save1.vux.save";
  if (fs::exists(file)) return true;
  if (!PlayUntilFull(resort)) {
    state.SkipWithError("the demo resort did not start or fill");
    return false;
  }
  std::string error;
  if (!vux::game::WriteVuxSave(file, 1700000000u, error)) {
    state.SkipWithError(error.c_str());
    return false;
  }
  return true;
}

void BM_DemoResortLoad(benchmark::State& state) {
  DemoResort& resort = FullDemoResort();
  std::string error;
  fs::path file;
  if (!SavedResort(state, file)) return;
  for (auto _ : state) {
    if (!vux::game::QueueVuxSave(file, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    vux::ui::save_panel::RunPendingLoad(*resort.game());
  }
  const vux::world::World& world = *resort.world();
  state.counters["guests"] = static_cast<double>(world.object_manager->active_guests.size());
  state.counters["objects"] = static_cast<double>(world.object_manager->active_guests.size() +
                                                  world.object_manager->active_buildings.size() +
                                                  world.object_manager->active_others.size());
  state.counters["MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}
BENCHMARK(BM_DemoResortLoad)->Unit(benchmark::kMillisecond);

// Phase one alone: the staged load is dropped unrun.
void BM_DemoResortLoadPhaseOne(benchmark::State& state) {
  std::string error;
  fs::path file;
  if (!SavedResort(state, file)) return;
  for (auto _ : state) {
    if (!vux::game::QueueVuxSave(file, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    vux::ui::TakePendingLoad();
  }
}
BENCHMARK(BM_DemoResortLoadPhaseOne)->Unit(benchmark::kMillisecond);

// Phase two alone: each load is staged outside the timing.
void BM_DemoResortLoadPhaseTwo(benchmark::State& state) {
  DemoResort& resort = FullDemoResort();
  std::string error;
  fs::path file;
  if (!SavedResort(state, file)) return;
  for (auto _ : state) {
    state.PauseTiming();
    const bool staged = vux::game::QueueVuxSave(file, error);
    state.ResumeTiming();
    if (!staged) {
      state.SkipWithError(error.c_str());
      return;
    }
    vux::ui::save_panel::RunPendingLoad(*resort.game());
  }
}
BENCHMARK(BM_DemoResortLoadPhaseTwo)->Unit(benchmark::kMillisecond);

}  // namespace
