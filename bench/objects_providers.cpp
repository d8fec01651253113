// The guests' provider search: FindProvider over 500 buildings of five
// commodity slots each (every slot on the searched desire), and the per-tick
// Rebuild of an unchanged building set.
#include <benchmark/benchmark.h>

#include "objects_testsupport/building_fixtures.h"
#include "objects/providers.h"

namespace {

using namespace vux;

struct Resort {
  Resort() {
    tables::BuildingDef& d = object_test::Day().params->buildings[0];
    d.commodity_slot_count = 5;
    for (std::size_t i = 0; i < 5; ++i) d.slot_commodities[i] = 3;  // five meal counters
    for (int i = 0; i < 500; ++i) {
      object::Building* b = w.Build("BAR", 64.0f * static_cast<float>(i % 100) + 8.0f,
                                    64.0f * static_cast<float>(i / 100) + 8.0f);
      b->open_status = 0;
    }
    object::Rebuild(providers);
  }
  object_test::BuildingWorld w;
  commodity::Providers providers;
};

void BM_FindProvider(benchmark::State& state) {
  Resort resort;
  const std::int32_t tile[2] = {40, 3};
  for (auto _ : state) {
    int closed = 0, beach = 0;
    const object::ProviderResult r =
        object::FindProvider(resort.providers, {1, 5, tile, -1, 7}, closed, beach, nullptr, nullptr);
    benchmark::DoNotOptimize(r);
  }
  state.counters["entries"] = static_cast<double>(resort.providers.lists[5].size());
}
BENCHMARK(BM_FindProvider);

void BM_RebuildUnchanged(benchmark::State& state) {
  Resort resort;
  for (auto _ : state) object::Rebuild(resort.providers);
}
BENCHMARK(BM_RebuildUnchanged);

}  // namespace
