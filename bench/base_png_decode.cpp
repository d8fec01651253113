// PNG decoding of 4096 x 4096 RGBA pictures, photo-like and flat: the
// engine's reader beside stb_image's full decoder and libpng (when installed)
// on the same files.
#include <benchmark/benchmark.h>
#include <stb/stb_image.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/png_read.h"
#include "testsupport/png_fixture.h"

#if VUX_BENCH_LIBPNG
#include <png.h>
#endif

namespace {

constexpr std::uint32_t kSide = 4096;
constexpr std::size_t kChannels = 4;

int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

enum Picture { kMixed, kPhoto, kFlat };

// kMixed: smooth areas and noise, rows filtered with all five filter types
// in turn. kPhoto: smooth gradients with per-pixel noise in every channel,
// Paeth rows, like a photograph. kFlat: large areas of one colour. All
// compressed by zlib at its default level (6).
std::vector<std::uint8_t> BuildFile(Picture picture) {
  const std::size_t row_bytes = kSide * kChannels;
  std::vector<std::uint8_t> pixels(row_bytes * kSide);
  std::uint32_t seed = 12345;
  for (std::uint32_t y = 0; y < kSide; ++y)
    for (std::uint32_t x = 0; x < kSide; ++x) {
      seed = seed * 1664525u + 1013904223u;
      std::uint8_t* p = &pixels[(std::size_t{y} * kSide + x) * kChannels];
      if (picture == kMixed) {
        p[0] = static_cast<std::uint8_t>((x + y) / 32);
        p[1] = static_cast<std::uint8_t>(((x / 64) ^ (y / 64)) * 16 + (seed >> 29));
        p[2] = static_cast<std::uint8_t>(y / 16);
        p[3] = (x / 256 + y / 256) % 3 == 0 ? static_cast<std::uint8_t>(seed >> 24) : 255;
      } else if (picture == kPhoto) {
        p[0] = static_cast<std::uint8_t>((x + y) / 32 + ((seed >> 24) & 7));
        p[1] = static_cast<std::uint8_t>(128 + (x / 40) - (y / 50) + ((seed >> 20) & 7));
        p[2] = static_cast<std::uint8_t>(y / 16 + ((seed >> 16) & 7));
        p[3] = 255;
      } else {
        p[0] = static_cast<std::uint8_t>((x / 512) * 30);
        p[1] = static_cast<std::uint8_t>((y / 512) * 30);
        p[2] = 90;
        p[3] = 255;
      }
    }

  std::vector<std::uint8_t> raw;
  raw.reserve((row_bytes + 1) * kSide);
  const std::vector<std::uint8_t> zero(row_bytes, 0);
  for (std::uint32_t y = 0; y < kSide; ++y) {
    const std::uint8_t* row = &pixels[y * row_bytes];
    const std::uint8_t* up = y == 0 ? zero.data() : row - row_bytes;
    const std::uint8_t filter = static_cast<std::uint8_t>(picture == kMixed ? y % 5 : picture == kPhoto ? 4 : 1);
    raw.push_back(filter);
    for (std::size_t i = 0; i < row_bytes; ++i) {
      const int a = i >= kChannels ? row[i - kChannels] : 0;
      const int b = up[i];
      const int c = i >= kChannels ? up[i - kChannels] : 0;
      const int predicted = filter == 0 ? 0 : filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : Paeth(a, b, c);
      raw.push_back(static_cast<std::uint8_t>(row[i] - predicted));
    }
  }
  namespace pf = vux::png_fixture;
  const std::vector<std::uint8_t> packed = pf::Deflate(raw, Z_DEFAULT_COMPRESSION);
  std::vector<pf::Chunk> chunks{pf::Ihdr(kSide, kSide, 8, 6)};
  // IDAT in 64 KiB pieces, as common encoders write it.
  for (std::size_t at = 0; at < packed.size(); at += 65536)
    chunks.push_back({"IDAT", std::vector<std::uint8_t>(packed.begin() + static_cast<std::ptrdiff_t>(at),
                                                        packed.begin() + static_cast<std::ptrdiff_t>(std::min(at + 65536, packed.size())))});
  chunks.push_back(pf::Iend());
  return pf::File(chunks);
}

const std::vector<std::uint8_t>& File(Picture picture) {
  static const std::vector<std::uint8_t> files[3] = {BuildFile(kMixed), BuildFile(kPhoto), BuildFile(kFlat)};
  return files[picture];
}

void Report(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kSide * kSide * kChannels);
  state.counters["file_MiB"] = static_cast<double>(File(static_cast<Picture>(state.range(0))).size()) / (1024.0 * 1024.0);
}

void BM_VuxPngRead(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = File(static_cast<Picture>(state.range(0)));
  for (auto _ : state) {
    vux::png_read::Image image;
    std::string error;
    if (!vux::png_read::Decode(file, image, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(image.pixels.data());
  }
  Report(state);
}

void BM_StbiLoadFromMemory(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = File(static_cast<Picture>(state.range(0)));
  for (auto _ : state) {
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, 4);
    if (pixels == nullptr) state.SkipWithError("stbi_load_from_memory failed");
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  Report(state);
}

#if VUX_BENCH_LIBPNG
void BM_LibPng(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = File(static_cast<Picture>(state.range(0)));
  std::vector<std::uint8_t> pixels(std::size_t{kSide} * kSide * kChannels);
  for (auto _ : state) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) state.SkipWithError(image.message);
    image.format = PNG_FORMAT_RGBA;
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) state.SkipWithError(image.message);
    benchmark::DoNotOptimize(pixels.data());
  }
  Report(state);
}
#endif

// Argument: 0 mixed, 1 photo-like, 2 flat.
BENCHMARK(BM_VuxPngRead)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StbiLoadFromMemory)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#if VUX_BENCH_LIBPNG
BENCHMARK(BM_LibPng)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

}  // namespace
