// The harness's "serial-save" on the demo resort with its boats scaled up
// until the island holds the guest list's 1,500 guests: the running world
// written into the first free save slot (savegames/save9000.vux.save) as a
// script's line does it; the slot is deleted again ("serial-cleanup")
// outside the timing. Target: at most 100 ms.
// Run it on one core: `taskset -c 2 build/bench/bench_host_harness_serial_save`.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "automation/families.h"
#include "base/log.h"
#include "host/harness_steps.h"
#include "host_testsupport/demo_resort.h"
#include "objects/manager.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;
using vux::host::testing::DemoResort;
using vux::host::testing::FullDemoResort;
using vux::host::testing::PlayUntilFull;

void BM_SerialSave(benchmark::State& state) {
  DemoResort& resort = FullDemoResort();
  if (!resort.ready()) {
    state.SkipWithError("the demo resort did not start");
    return;
  }
  if (!PlayUntilFull(resort)) {
    state.SkipWithError("the demo resort did not fill");
    return;
  }
  vux::host::InstallHarnessSteps();
  bool passed = true;
  vux::log::SetTap([](const char*) {});
  for (auto _ : state) {
    vux::test::ExecuteFamilyCommand("serial-save", {});
    state.PauseTiming();
    passed = passed && fs::exists("savegames/save9000.vux.save");
    vux::test::ExecuteFamilyCommand("serial-cleanup", {});
    state.ResumeTiming();
  }
  vux::log::SetTap(nullptr);
  if (!passed) state.SkipWithError("serial-save wrote no slot 9000");
  state.counters["guests"] = static_cast<double>(resort.world()->object_manager->active_guests.size());
}
BENCHMARK(BM_SerialSave)->Unit(benchmark::kMillisecond);

}  // namespace
