// Loading a full-capacity catalog (every kind at its engine capacity), schema
// validation included, as happens at every world creation.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>

#include "content/catalog.h"
#include "content_testsupport/fixture_catalog.h"
#include "testsupport/temp_dir.h"

namespace {

struct FullPack {
  vux::testsupport::TempDir tmp;
  vux::testsupport::FixturePack pack{tmp.path()};
  FullPack() { vux::testsupport::WriteCatalog(pack, vux::testsupport::CatalogFixture::Full()); }
};

const FullPack& Pack() {
  static const FullPack pack;
  return pack;
}

void BM_CatalogLoadFull(benchmark::State& state) {
  const FullPack& full = Pack();
  auto params = std::make_unique<vux::tables::WorldParams>();
  std::string error;
  for (auto _ : state) {
    if (!vux::catalog::LoadPack(full.pack.dir(), *params, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(params->building_count);
  }
}
BENCHMARK(BM_CatalogLoadFull)->Unit(benchmark::kMillisecond);

// The first load of a thread also builds that thread's schema registry.
void BM_CatalogLoadFullNewThread(benchmark::State& state) {
  const FullPack& full = Pack();
  for (auto _ : state) {
    std::thread worker([&] {
      auto params = std::make_unique<vux::tables::WorldParams>();
      std::string error;
      if (!vux::catalog::LoadPack(full.pack.dir(), *params, error)) std::abort();
      benchmark::DoNotOptimize(params->building_count);
    });
    worker.join();
  }
}
BENCHMARK(BM_CatalogLoadFullNewThread)->Unit(benchmark::kMillisecond);

}  // namespace
