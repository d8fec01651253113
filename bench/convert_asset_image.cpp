// The image gates on a full 800 x 600 screen: a run-length coded
// colour-mapped TGA through the TGA reader and the RGBA PNG encoder, and a
// PackBits TIFF haze frame through the indexed TIFF reader.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convert/image_convert.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Appends the low 16 bits, low byte first, as both TGA and little-endian TIFF store them: 800
// becomes 0x20, 0x03. Higher bits are dropped, so 32-bit values need two calls.
void Put16(std::vector<std::uint8_t>& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Runs of 1 to 32 equal indices alternating with short literal stretches.
std::vector<std::uint8_t> ScreenTga() {
  std::vector<std::uint8_t> t = {0, 1, 9, 0, 0, 0, 1, 24, 0, 0, 0, 0};  // 256 map entries from 0
  Put16(t, kWidth);
  Put16(t, kHeight);
  t.push_back(8);
  t.push_back(0);
  for (int i = 0; i < 256; ++i) t.insert(t.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7});
  int left = kWidth * kHeight;
  for (int n = 0; left > 0; ++n) {
    // Lengths cycle through 1 to 32, and min trims the last packet so the pixels total exactly 800
    // * 600. Packets ignore row ends: the one for n = 54 covers pixels 781 to 803, crossing from
    // the first row into the second.
    const int run = std::min(left, 1 + n % 32);
    if (n % 2 == 0) {
      // The top bit marks a repeat packet and the low seven bits hold the length minus one. For n
      // = 4 this writes 0x84 and then index 4, meaning five pixels. For n = 3 the other branch
      // writes 3 and four literals: 3, 10, 17, 24.
      t.push_back(static_cast<std::uint8_t>(0x80 | (run - 1)));
      t.push_back(static_cast<std::uint8_t>(n));
    } else {
      t.push_back(static_cast<std::uint8_t>(run - 1));
      for (int k = 0; k < run; ++k) t.push_back(static_cast<std::uint8_t>(n + k * 7));
    }
    left -= run;
  }
  return t;
}

void BM_ScreenTga(benchmark::State& state) {
  const std::vector<std::uint8_t> tga = ScreenTga();
  std::vector<std::uint8_t> png;
  std::string error;
  for (auto _ : state) {
    if (!vux::convert::ConvertAssetImage(tga, false, false, png, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(png.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_ScreenTga)->Unit(benchmark::kMillisecond);

void BM_HazeTiff(benchmark::State& state) {
  // One PackBits strip per row: a repeat run, then literals.
  std::vector<std::uint8_t> strips;
  for (int y = 0; y < kHeight; ++y) {
    // Each step codes 64 + 36 = 100 pixels, so eight steps fill a row exactly.
    for (int x = 0; x < kWidth; x += 100) {
      strips.insert(strips.end(), {0xC1, static_cast<std::uint8_t>(y)});  // 257 - 193 = 64 copies
      strips.push_back(35);                                              // 36 literals
      for (int k = 0; k < 36; ++k) strips.push_back(static_cast<std::uint8_t>(x + k));
    }
  }
  // A step takes 2 bytes for the repeat, 1 for the literal header and 36 literals, 39 in all, so
  // each strip is 312 bytes. This has to follow any change to the loop above, since offsets and
  // byte counts are computed from it.
  const unsigned strip_bytes = kWidth / 100 * 39;
  std::vector<std::uint8_t> t = {0x49, 0x49, 42, 0, 8, 0, 0, 0};
  const unsigned entries = 8;
  // The layout is an 8-byte header, the directory (2-byte count, 12 bytes per entry, 4-byte link),
  // two lists of 600 four-byte values, then the strips. That puts the lists at 110 and the data at
  // 4910.
  const unsigned lists_at = 8 + 2 + entries * 12 + 4;
  const unsigned data_at = lists_at + 2 * 4 * kHeight;
  Put16(t, entries);
  // Writes one 12-byte entry. The count's upper half is fixed at zero, so counts must stay below
  // 65536. A 16-bit value lands in the low half of the value field, where little-endian TIFF
  // expects it.
  const auto entry = [&](unsigned tag, unsigned type, unsigned count, unsigned value) {
    Put16(t, tag);
    Put16(t, type);
    Put16(t, count);
    Put16(t, 0);
    Put16(t, value & 0xFFFF);
    Put16(t, value >> 16);
  };
  // TIFF requires entries in ascending tag order, and their number must equal entries above, or
  // the offsets derived from it shift.
  entry(256, 3, 1, kWidth);
  entry(257, 3, 1, kHeight);
  entry(258, 3, 1, 8);
  entry(259, 3, 1, 32773);
  entry(262, 3, 1, 3);
  entry(273, 4, kHeight, lists_at);
  entry(278, 3, 1, 1);
  entry(279, 4, kHeight, lists_at + 4 * kHeight);
  // These two zero halves form the 4-byte link that says no further directory follows.
  Put16(t, 0);
  Put16(t, 0);
  for (int y = 0; y < kHeight; ++y) {
    // Strips lie back to back: row 0 at 4910, row 1 at 5222.
    const unsigned at = data_at + y * strip_bytes;
    Put16(t, at & 0xFFFF);
    Put16(t, at >> 16);
  }
  for (int y = 0; y < kHeight; ++y) {
    Put16(t, strip_bytes);
    Put16(t, 0);
  }
  t.insert(t.end(), strips.begin(), strips.end());
  std::vector<std::uint8_t> png;
  std::string error;
  for (auto _ : state) {
    if (!vux::convert::ConvertAssetImage(t, true, false, png, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(png.data());
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_HazeTiff)->Unit(benchmark::kMillisecond);

}  // namespace
