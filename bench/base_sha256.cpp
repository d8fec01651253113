// SHA-256 throughput: bytes per second over large and small messages.
#include <vector>

#include <benchmark/benchmark.h>

#include "base/sha256.h"

namespace {

void BM_Sha256(benchmark::State& state) {
  std::vector<unsigned char> data(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 131 + 7);
  for (auto _ : state) benchmark::DoNotOptimize(vux::sha256::Hex(data));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha256)->Arg(64)->Arg(4096)->Arg(1 << 20)->Arg(16 << 20);

}  // namespace
