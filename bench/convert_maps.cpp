// ConvertMaps on an installation of four maps (each with terrain, height,
// island and water units) at 1, 2, 4 and 8 workers: wall time, and the peak
// of the heap the conversion holds beyond the installation itself. The pack
// sink keeps no bytes, so the peak is the converter's own. With four maps the
// 1 GiB budget lets three island units (256 MiB each) run beside the small
// ones; the fourth waits for the first to be written, so two island units in
// a row bound the wall time from below whatever the number of workers.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "content_testsupport/save_schemas.h"
#include "convert/byte_source.h"
#include "convert/map_convert.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_map_scenarios.h"
#include "convert_testsupport/fixture_maps.h"

namespace {

std::atomic<std::int64_t> g_heap{0};
std::atomic<std::int64_t> g_peak{0};

void Count(void* p) {
  const std::int64_t now = g_heap.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p))) +
                           static_cast<std::int64_t>(malloc_usable_size(p));
  std::int64_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

void* Allocate(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  Count(p);
  return p;
}

void Free(void* p) noexcept {
  if (p == nullptr) return;
  g_heap.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
  std::free(p);
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }

namespace vux::convert {
namespace {

// Keeps only the count of bytes written.
class DiscardSink : public PackSink {
 public:
  bool Write(std::string_view, std::span<const std::uint8_t> bytes, std::string&) override {
    bytes_ += bytes.size();
    return true;
  }
  std::optional<std::vector<std::uint8_t>> Read(std::string_view) const override { return std::nullopt; }
  bool Remove(std::string_view) override { return true; }
  std::vector<std::string> Files() const override { return {}; }
  std::uint64_t bytes_ = 0;
};

// Four scenarios with maps island1 to island4 and water animations 1 to 4,
// each map's sources a copy of the fixture's.
const MemorySource& FourMaps() {
  static const MemorySource source = [] {
    testsupport::FixtureInstall install = testsupport::MapFixtureInstall();
    MemorySource s;
    for (const auto& [path, bytes] : install.files) s.Add(path, bytes);
    for (int i = 1; i <= 4; ++i) {
      const std::string n = std::to_string(i);
      s.Add("Data/Maps/Map" + n + ".biz", install.files[testsupport::kFixtureMapBizPath]);
      s.Add("Data/Maps/Map" + n + "Grid.dat", install.files[testsupport::kFixtureMapGridPath]);
      s.Add("Data/Maps/Map" + n + "Height.tga", install.files[testsupport::kFixtureMapHeightPath]);
      s.Add("Data/Maps/WaterAnim" + n + ".bin", install.files[testsupport::kFixtureMapWaterPath]);
      testsupport::MapScenarioFixture scenario;
      scenario.map = "Data\\Maps\\Map" + n + ".biz";
      scenario.grid = "Data\\Maps\\Map" + n + "Grid.dat";
      scenario.height = "Data\\Maps\\Map" + n + "Height.tga";
      scenario.water = "Data\\Maps\\WaterAnim" + n + ".bin";
      const std::string pis = testsupport::MapScenarioPis(scenario);
      s.Add("Data/Scenario/Scenario" + n + "/Scenario" + n + ".pis", std::vector<std::uint8_t>(pis.begin(), pis.end()));
    }
    return s;
  }();
  return source;
}

void BM_ConvertMaps(benchmark::State& state) {
  const MemorySource& source = FourMaps();
  const json_schema::Registry& registry = testsupport::EmbeddedSchemas();
  const int jobs = static_cast<int>(state.range(0));
  std::int64_t peak = 0;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    DiscardSink sink;
    int written = 0;
    std::string error;
    const std::int64_t base = g_heap.load();
    g_peak.store(base);
    if (!ConvertMaps(source, sink, registry, written, error, {}, nullptr, jobs, nullptr)) {
      state.SkipWithError(error.c_str());
      return;
    }
    peak = std::max(peak, g_peak.load() - base);
    bytes = sink.bytes_;
  }
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1048576.0;
  state.counters["written_MiB"] = static_cast<double>(bytes) / 1048576.0;
}
BENCHMARK(BM_ConvertMaps)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vux::convert
