// PNG encoding of a 4096 x 4096 RGBA sheet (the largest the converter
// writes), our compressor alone, and zlib's compress2 on the same filtered
// bytes at level 2, the lowest level whose zlib header (0x78 0x5E) is ours.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "convert/png_encode.h"
#include "zlib_stream.h"

namespace {

// An RGBA sheet of this side holds 4096 * 4096 * 4 = 67,108,864 bytes. Sheet and Filtered both
// size their buffers from it.
constexpr int kSide = 4096;

// Sprite-sheet-like content: transparent gaps, gradients, hard edges and noise.
const std::vector<std::uint8_t>& Sheet() {
  static const std::vector<std::uint8_t> pixels = [] {
    std::vector<std::uint8_t> v(static_cast<std::size_t>(kSide) * kSide * 4);
    // The fixed seed makes the noise, and so the compression ratio, repeat from run to run.
    std::mt19937 rng(42);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        std::uint8_t* p = &v[(static_cast<std::size_t>(y) * kSide + x) * 4];
        // Cells are 64 pixels square and one in three along a row or column is empty: columns 0
        // and 3 of the top row are, 1 and 2 are not. Skipped pixels keep the zeros the vector was
        // created with, alpha included.
        const bool empty = ((x / 64) + (y / 64)) % 3 == 0;
        if (empty) continue;  // fully transparent cell
        p[0] = static_cast<std::uint8_t>(x / 3 + y / 5);
        // Dropping the low four bits makes green change only at multiples of 16 pixels, which
        // gives the hard edges.
        p[1] = static_cast<std::uint8_t>((x ^ y) & 0xF0);
        p[2] = static_cast<std::uint8_t>(128 + (rng() % 9));
        p[3] = 255;
      }
    }
    return v;
  }();
  return pixels;
}

// The filtered rows our encoder compresses, taken back out of its PNG.
const std::vector<std::uint8_t>& Filtered() {
  // Built on the first call. The benchmarks take the reference before their loops, so neither this
  // encode nor the inflate is timed.
  static const std::vector<std::uint8_t> filtered = [] {
    const std::vector<std::uint8_t> png = vux::convert::EncodePng(kSide, kSide, 4, Sheet());
    std::vector<std::uint8_t> z;
    // The chunks start after the 8-byte PNG signature.
    std::size_t at = 8;
    // Besides its payload a chunk takes 12 bytes: length, type and CRC, 4 each. The length is
    // big-endian and counts the payload alone.
    while (at + 12 <= png.size()) {
      const std::uint32_t length = std::uint32_t{png[at]} << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
      // PNG lets one zlib stream run across several IDAT chunks, so their payloads are joined
      // before inflating.
      if (std::equal(png.begin() + at + 4, png.begin() + at + 8, "IDAT")) {
        z.insert(z.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
      }
      at += 12 + length;
    }
    // A filtered row is one filter-type byte plus 4096 * 4 pixel bytes, 16,385 in all.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kSide) * (kSide * 4 + 1));
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &size, z.data(), static_cast<uLong>(z.size())) != Z_OK) out.clear();
    return out;
  }();
  return filtered;
}

void BM_EncodePngRgba4096(benchmark::State& state) {
  const std::vector<std::uint8_t>& pixels = Sheet();
  std::size_t size = 0;
  for (auto _ : state) {
    std::vector<std::uint8_t> png = vux::convert::EncodePng(kSide, kSide, 4, pixels);
    size = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pixels.size()));
  // Compressed size over raw size, so smaller is better.
  state.counters["ratio"] = static_cast<double>(size) / static_cast<double>(pixels.size());
}
BENCHMARK(BM_EncodePngRgba4096)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OwnCompressorFiltered(benchmark::State& state) {
  const std::vector<std::uint8_t>& filtered = Filtered();
  std::size_t size = 0;
  for (auto _ : state) {
    std::vector<std::uint8_t> z = vux::convert::detail::CompressZlib(filtered);
    size = z.size();
    benchmark::DoNotOptimize(z.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(filtered.size()));
  state.counters["ratio"] = static_cast<double>(size) / static_cast<double>(filtered.size());
}
BENCHMARK(BM_OwnCompressorFiltered)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZlibCompress2Filtered(benchmark::State& state) {
  const std::vector<std::uint8_t>& filtered = Filtered();
  const int level = static_cast<int>(state.range(0));
  // compressBound gives the worst-case size, so compress2 cannot run out of room. The buffer is
  // allocated once, outside the timing.
  std::vector<std::uint8_t> out(compressBound(static_cast<uLong>(filtered.size())));
  uLongf size = 0;
  for (auto _ : state) {
    // compress2 reads size as the capacity and overwrites it with the compressed length. Without
    // this reset the second iteration would offer just the length of the first result.
    size = static_cast<uLongf>(out.size());
    if (compress2(out.data(), &size, filtered.data(), static_cast<uLong>(filtered.size()), level) != Z_OK) {
      state.SkipWithError("compress2 failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(filtered.size()));
  state.counters["ratio"] = static_cast<double>(size) / static_cast<double>(filtered.size());
}
BENCHMARK(BM_ZlibCompress2Filtered)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
