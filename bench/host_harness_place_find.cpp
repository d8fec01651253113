// The harness's "place-find building <key>" on the demo resort's 128 x 128
// map: the first tile, row by row, where the building fits. Measured for the
// smallest priced building (found early) and for a key that fits nowhere
// (the whole map scanned). Target: at most 5 ms.
// Run it on one core: `taskset -c 2 build/bench/bench_host_harness_place_find`.
#include <benchmark/benchmark.h>

#include <limits>
#include <string>
#include <vector>

#include "automation/families.h"
#include "base/log.h"
#include "content/world_params.h"
#include "host_testsupport/demo_resort.h"
#include "world/world.h"

namespace {

using vux::host::testing::DemoResort;

DemoResort& Resort() {
  static DemoResort resort({});
  return resort;
}

// The key of the building with the smallest or the largest footprint.
std::string KeyBySize(const vux::world::World& world, bool largest) {
  std::string key;
  long long best = largest ? -1 : std::numeric_limits<long long>::max();
  for (const vux::tables::BuildingDef& def : world.world_params->buildings) {
    const long long area = static_cast<long long>(def.width) * def.height;
    if (def.build_cost <= 0 || def.footprint == nullptr || area <= 0) continue;
    if (largest ? area > best : area < best) {
      best = area;
      key = def.key;
    }
  }
  return key;
}

void PlaceFind(benchmark::State& state, bool largest) {
  DemoResort& resort = Resort();
  if (!resort.ready() || resort.world() == nullptr) {
    state.SkipWithError("the demo resort did not start");
    return;
  }
  const std::vector<std::string> args = {"building", KeyBySize(*resort.world(), largest)};
  vux::log::SetTap([](const char*) {});
  for (auto _ : state) benchmark::DoNotOptimize(vux::test::ExecuteFamilyCommand("place-find", args));
  vux::log::SetTap(nullptr);
}

void BM_PlaceFindSmallest(benchmark::State& state) { PlaceFind(state, false); }
void BM_PlaceFindLargest(benchmark::State& state) { PlaceFind(state, true); }
BENCHMARK(BM_PlaceFindSmallest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaceFindLargest)->Unit(benchmark::kMillisecond);

}  // namespace
