// Reading the two 4096 x 4096 island pictures of a map into the colour and
// depth planes (PNG decoding, RGB565 conversion, byte swap).
#include <benchmark/benchmark.h>

#include <string>

#include "content/map_pack.h"
#include "content_testsupport/fixture_pack.h"
#include "testsupport/temp_dir.h"

namespace {

void BM_ReadIslandPlanes(benchmark::State& state) {
  vux::testsupport::TempDir tmp;
  vux::testsupport::FixturePack pack(tmp.path());
  vux::testsupport::WriteMap(pack);
  vux::map_pack::IslandPlanes planes;
  std::string error;
  for (auto _ : state) {
    if (!vux::map_pack::ReadIslandPlanes(pack.dir(), "isle_a", planes, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(planes.color.data());
    benchmark::DoNotOptimize(planes.depth.data());
  }
  state.SetBytesProcessed(state.iterations() * 4096LL * 4096 * 5);  // 3 colour + 2 depth bytes per pixel
}
BENCHMARK(BM_ReadIslandPlanes)->Unit(benchmark::kMillisecond);

}  // namespace
