// SHA-256 throughput: bytes per second over large and small messages, ours
// beside OpenSSL's EVP digest when it is installed.
#include <vector>

#include <benchmark/benchmark.h>

#include "base/sha256.h"

#if VUX_BENCH_OPENSSL
#include <openssl/evp.h>
#endif

namespace {

std::vector<unsigned char> Message(benchmark::State& state) {
  std::vector<unsigned char> data(static_cast<std::size_t>(state.range(0)));
  // The pattern depends on i alone, so both digests hash identical input. It starts 7, 138, 13
  // (269 cut to a byte) and repeats every 256 bytes, because 131 is odd.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 131 + 7);
  return data;
}

void BM_Sha256(benchmark::State& state) {
  const std::vector<unsigned char> data = Message(state);
  for (auto _ : state) benchmark::DoNotOptimize(vux::sha256::Hex(data));
  // Iterations times message size gives total bytes hashed, so rates at 64 bytes and at 16 MiB
  // compare directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha256)->Arg(64)->Arg(4096)->Arg(1 << 20)->Arg(16 << 20);

#if VUX_BENCH_OPENSSL
void BM_OpenSslSha256(benchmark::State& state) {
  const std::vector<unsigned char> data = Message(state);
  // EVP_MAX_MD_SIZE is room for the longest digest OpenSSL makes. SHA-256 fills 32 bytes of it and
  // reports that count in size.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  for (auto _ : state) {
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_OpenSslSha256)->Arg(64)->Arg(4096)->Arg(1 << 20)->Arg(16 << 20);
#endif

}  // namespace
