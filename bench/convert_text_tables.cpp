// Text-table conversion of a full table (4500 pairs of about 60 units with
// code-page bytes), split alone and converted to its validated document.
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/json_schema.h"
#include "content/embedded_schemas.h"
#include "convert/text_tables.h"

namespace {

const std::vector<std::uint8_t>& Table() {
  static const std::vector<std::uint8_t> bytes = [] {
    // The table opens with a byte order mark, which is encoded like the units after it.
    std::u16string units = u"\uFEFF";
    for (int i = 0; i < 4500; ++i) {
      const std::string key = "\"TXT_KEY_" + std::to_string(i) + "\" ";
      units.append(key.begin(), key.end());
      // A line is a quoted key, a space, a quoted text and CR LF. U+0080 is a control character in
      // Unicode, but byte 0x80 is the euro sign in Windows-1252.
      units += u"\"La plage est ouverte de 8 h \u00E0 20 h, prix 5 \u0080 par personne\"\r\n";
    }
    std::vector<std::uint8_t> out;
    for (char16_t unit : units) {
      // Units are stored bit-inverted, low byte first: the mark 0xFEFF becomes 0x0100 and is
      // written as 00 01. The casts drop the upper bits that ~ sets when it widens the unit to
      // int.
      out.push_back(static_cast<std::uint8_t>(~unit));
      out.push_back(static_cast<std::uint8_t>(~unit >> 8));
    }
    return out;
  }();
  return bytes;
}

void BM_ParseTextTable(benchmark::State& state) {
  std::vector<vux::convert::TextEntry> entries;
  std::string error;
  for (auto _ : state) {
    if (!vux::convert::ParseTextTable(Table(), entries, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(entries.data());
  }
  // Throughput counts encoded table bytes, two per UTF-16 unit.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Table().size()));
}
BENCHMARK(BM_ParseTextTable)->Unit(benchmark::kMillisecond);

void BM_ConvertText(benchmark::State& state) {
  vux::json_schema::Registry registry;
  std::string error;
  // Loading the schemas stays outside the timing, while the validation against them is part of the
  // conversion.
  if (!vux::formats::LoadEmbeddedSchemas(registry, error)) throw std::runtime_error(error);
  std::size_t written = 0;
  // The writer notes the size and reports success, so no storage cost is included.
  const vux::convert::PackWriter write = [&](const std::string&, std::span<const std::uint8_t> bytes, std::string&) {
    written = bytes.size();
    return true;
  };
  for (auto _ : state) {
    if (!vux::convert::ConvertText("fr", Table(), registry, write, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(written);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Table().size()));
}
BENCHMARK(BM_ConvertText)->Unit(benchmark::kMillisecond);

}  // namespace
