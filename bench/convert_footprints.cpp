// The footprint search over a synthetic 4 MB executable: the 48 grids, their
// keys and stores, and code-like noise making up the rest. The grid test runs
// at every fourth byte and the store scan at every byte, so bytes per second
// must stay flat as the file grows.
#include <benchmark/benchmark.h>

#include <set>
#include <stdexcept>

#include "convert/footprints.h"
#include "convert/pe_file.h"
#include "convert_testsupport/fixture_exe.h"

namespace {

using namespace vux::testsupport;

void BM_FindFootprints(benchmark::State& state) {
  const std::vector<FootprintFixtureEntry> entries = FixtureFootprintEntries();
  const std::size_t grids = entries.size() * kFixtureGridBytes;
  const std::size_t total = static_cast<std::size_t>(state.range(0));
  std::string error;
  std::optional<vux::convert::PeFile> pe =
      vux::convert::PeFile::Parse(FootprintExecutable(entries, total > grids ? total - grids : 0), error);
  if (!pe) throw std::runtime_error(error);
  std::set<std::string> keys;
  for (const FootprintFixtureEntry& e : entries) keys.insert(e.key);
  for (auto _ : state) {
    std::vector<vux::convert::ExeFootprint> footprints;
    if (!vux::convert::FindFootprints(*pe, keys, footprints, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(footprints);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pe->bytes().size()));
}

BENCHMARK(BM_FindFootprints)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
