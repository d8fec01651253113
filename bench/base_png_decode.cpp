// PNG decoding of 4096 x 4096 RGBA pictures, photo-like and flat: the
// engine's reader beside stb_image's full decoder and libpng (when installed)
// on the same files. Run it on one core (taskset -c 3 ...).
//
// Cold: every decode writes a fresh allocation, as a game's first load of a
// picture does (64 MiB is always mapped anew by glibc's malloc). Warm: the
// memory was touched by an earlier decode (libpng reuses its buffer; our
// picture comes from a heap that keeps freed memory). peak_MiB is the most
// memory one cold decode held beyond what the process held before it (the
// picture is 64 MiB); for our reader heap_peak_MiB counts its C++
// allocations exactly (libpng allocates with malloc, out of its sight).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stb/stb_image.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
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

// Bytes held through operator new, and the most held since the last reset.
std::atomic<std::int64_t> g_heap_bytes{0};
std::atomic<std::int64_t> g_heap_peak{0};

void CountHeap(std::int64_t delta) {
  const std::int64_t now = g_heap_bytes.fetch_add(delta, std::memory_order_relaxed) + delta;
  std::int64_t peak = g_heap_peak.load(std::memory_order_relaxed);
  while (now > peak && !g_heap_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}

// A line "<key> <n> kB" of /proc/self/status, in bytes; 0 when unreadable.
double StatusBytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::strtod(line.c_str() + key.size(), nullptr) * 1024.0;
  return 0.0;
}

// Runs `decode` once and reports the memory it held at most beyond what the
// process held before, by the resident-set high-water mark (and, with
// `count_heap`, by the C++ allocations it made).
template <typename Decode>
void ReportPeak(benchmark::State& state, bool count_heap, Decode decode) {
  std::ofstream("/proc/self/clear_refs") << "5";  // resets VmHWM
  const double before = StatusBytes("VmRSS:");
  const std::int64_t heap_before = g_heap_bytes.load();
  g_heap_peak.store(heap_before);
  decode();
  state.counters["peak_MiB"] = (StatusBytes("VmHWM:") - before) / (1024.0 * 1024.0);
  if (count_heap)
    state.counters["heap_peak_MiB"] = static_cast<double>(g_heap_peak.load() - heap_before) / (1024.0 * 1024.0);
}

// While it lives, freed memory stays in the process and large blocks come
// from the heap, so that a decode writes memory an earlier one touched.
class WarmHeap {
 public:
  WarmHeap() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
  }
  ~WarmHeap() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_MAX, 65536);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    malloc_trim(0);
#endif
  }
  WarmHeap(const WarmHeap&) = delete;
  WarmHeap& operator=(const WarmHeap&) = delete;
};

bool VuxDecode(const std::vector<std::uint8_t>& file, std::string& error) {
  vux::png_read::Image image;
  const bool ok = vux::png_read::Decode(file, image, error);
  benchmark::DoNotOptimize(image.pixels.data());
  return ok;
}

// Arguments: picture (0 mixed, 1 photo-like, 2 flat), then 0 cold or 1 warm.
void BM_VuxPngRead(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = File(static_cast<Picture>(state.range(0)));
  const bool warm = state.range(1) != 0;
  std::string error;
  ReportPeak(state, true, [&] { VuxDecode(file, error); });
  std::unique_ptr<WarmHeap> heap;
  if (warm) {
    heap = std::make_unique<WarmHeap>();
    VuxDecode(file, error);
  }
  for (auto _ : state)
    if (!VuxDecode(file, error)) state.SkipWithError(error.c_str());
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
bool LibPngDecode(const std::vector<std::uint8_t>& file, std::uint8_t* pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) return false;
  image.format = PNG_FORMAT_RGBA;
  const bool ok = png_image_finish_read(&image, nullptr, pixels, 0, nullptr) != 0;
  benchmark::DoNotOptimize(pixels);
  return ok;
}

// Same arguments as BM_VuxPngRead. Cold decodes get a fresh buffer each time,
// left unwritten as libpng's own callers would.
void BM_LibPng(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = File(static_cast<Picture>(state.range(0)));
  const bool warm = state.range(1) != 0;
  constexpr std::size_t kSize = std::size_t{kSide} * kSide * kChannels;
  ReportPeak(state, false, [&] { LibPngDecode(file, std::unique_ptr<std::uint8_t[]>(new std::uint8_t[kSize]).get()); });
  std::vector<std::uint8_t> reused(warm ? kSize : 0);
  for (auto _ : state) {
    std::unique_ptr<std::uint8_t[]> fresh(warm ? nullptr : new std::uint8_t[kSize]);
    if (!LibPngDecode(file, warm ? reused.data() : fresh.get())) state.SkipWithError("libpng failed");
  }
  Report(state);
}
#endif

BENCHMARK(BM_VuxPngRead)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StbiLoadFromMemory)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#if VUX_BENCH_LIBPNG
BENCHMARK(BM_LibPng)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

}  // namespace

// Every C++ allocation is counted, for heap_peak_MiB.
void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  CountHeap(static_cast<std::int64_t>(malloc_usable_size(p)));
  return p;
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p != nullptr) CountHeap(static_cast<std::int64_t>(malloc_usable_size(p)));
  return p;
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  CountHeap(-static_cast<std::int64_t>(malloc_usable_size(p)));
  std::free(p);
}
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { ::operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }
