// Island blocks: the 1024 RefPack blocks of one synthetic 4096 x 4096 ".biz"
// island decoded one by one (MB/s of decoded bytes), the whole island decoded
// into its colour and depth planes, and the base RefPack decoder over the
// same blocks for reference.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/refpack.h"
#include "convert/map_decode.h"
#include "convert_testsupport/fixture_maps.h"
#include "testsupport/temp_dir.h"

namespace {

using Blocks = std::vector<std::vector<std::uint8_t>>;

std::uint32_t Noise(std::uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352du;
  v ^= v >> 15;
  v *= 0x846ca68bu;
  return v ^ (v >> 16);
}

// Terrain-like content: a colour gradient under a repeating 61-pixel texture
// with sparse noise, and depths that rise slowly across the block, so the
// blocks compress about as well as painted scenery does (roughly 3 : 1).
std::vector<std::uint8_t> SyntheticBlock(int r, int c) {
  std::vector<std::uint8_t> block(65536);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const std::uint32_t gx = c * 128 + x, gy = r * 128 + y;
      std::uint32_t red = (gy >> 7) & 31, green = (gx >> 6) & 63, blue = (x + 3 * y) % 61 % 32;
      const std::uint32_t n = Noise(gx * 4096 + gy);
      if (n % 4 == 0) green = (green + n / 4) & 63;
      vux::testsupport::PutLE16(block, 2 * (y * 128 + x), red << 11 | green << 5 | blue);
      vux::testsupport::PutLE16(block, 32768 + 2 * (y * 128 + x), gy * 8 + gx / 16);
    }
  }
  return block;
}

const Blocks& IslandBlocks() {
  static const Blocks blocks = [] {
    Blocks all;
    for (int r = 0; r < 32; ++r) {
      for (int c = 0; c < 32; ++c) all.push_back(vux::testsupport::EncodeRefPack(SyntheticBlock(r, c)));
    }
    return all;
  }();
  return blocks;
}

double CompressedBytes(const Blocks& blocks) {
  double bytes = 0;
  for (const auto& b : blocks) bytes += static_cast<double>(b.size());
  return bytes;
}

void BM_DecodeMapBlockIsland(benchmark::State& state) {
  const Blocks& blocks = IslandBlocks();
  std::vector<std::uint16_t> values;
  std::string error;
  for (auto _ : state) {
    for (const auto& stream : blocks) {
      if (!vux::convert::DecodeMapBlock(stream, values, error)) state.SkipWithError(error.c_str());
      benchmark::DoNotOptimize(values.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * 1024 * 65536);
  state.counters["ratio"] = 1024.0 * 65536 / CompressedBytes(blocks);
}
BENCHMARK(BM_DecodeMapBlockIsland)->Unit(benchmark::kMillisecond);

void BM_DecodeMapBiz(benchmark::State& state) {
  const std::vector<std::uint8_t> biz = vux::testsupport::BuildMapBiz(IslandBlocks());
  vux::convert::MapIsland island;
  std::string error;
  for (auto _ : state) {
    if (!vux::convert::DecodeMapBiz(biz, island, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(island.color.data());
  }
  state.SetBytesProcessed(state.iterations() * 1024 * 65536);
}
BENCHMARK(BM_DecodeMapBiz)->Unit(benchmark::kMillisecond);

void BM_BaseRefPackIsland(benchmark::State& state) {
  const Blocks& blocks = IslandBlocks();
  std::vector<unsigned char> out(65536);
  for (auto _ : state) {
    for (const auto& stream : blocks) {
      if (vux::refpack::Decode(stream.data(), stream.size(), out.data(), out.size()) != 65536) {
        state.SkipWithError("base decoder failed");
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * 1024 * 65536);
}
BENCHMARK(BM_BaseRefPackIsland)->Unit(benchmark::kMillisecond);

}  // namespace
