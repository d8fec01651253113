// The two shape searches over Mirtavale's executable: the script state and
// message tables and the credits rows, over a synthetic executable whose
// zero-filled section makes up most of its size. Bytes per second must stay
// flat as the size grows (both scans are linear).
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "convert/gui_tables.h"
#include "convert/pe_file.h"
#include "convert/script_vocabulary.h"
#include "convert_testsupport/fixture_exe.h"

namespace {

using namespace vux::testsupport;

vux::convert::PeFile Executable(std::size_t zero_bytes) {
  constexpr std::uint32_t kTables = 0x1000;
  std::vector<std::uint8_t> data = ScriptTablesData(kFixtureImageBase + kTables);
  const std::vector<std::uint8_t> credits = CreditRowsData(DefaultCreditRows());
  data.insert(data.end(), credits.begin(), credits.end());
  std::vector<std::uint8_t> code(256 << 10);
  for (std::size_t i = 0; i < code.size(); ++i) code[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  const std::uint32_t zeros_at = 0x10000;
  const std::uint32_t code_at = zeros_at + static_cast<std::uint32_t>((zero_bytes + 0xFFFF) & ~std::size_t{0xFFFF});
  std::string error;
  std::optional<vux::convert::PeFile> pe = vux::convert::PeFile::Parse(
      BuildPeFixture({{".data", kTables, std::move(data), 0},
                      {".bss", zeros_at, std::vector<std::uint8_t>(zero_bytes, 0), 0},
                      {".text", code_at, std::move(code), 0}}),
      error);
  if (!pe) throw std::runtime_error(error);
  return std::move(*pe);
}

void BM_ScriptVocabulary(benchmark::State& state) {
  const vux::convert::PeFile pe = Executable(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    vux::convert::ScriptTables tables;
    std::string error;
    if (!vux::convert::ExtractScriptVocabulary(pe, tables, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(tables);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pe.bytes().size()));
}

void BM_CreditsTable(benchmark::State& state) {
  const vux::convert::PeFile pe = Executable(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    vux::convert::ExeGuiTables tables;
    std::string error;
    if (!vux::convert::FindGuiTables(pe, tables, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(tables);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(pe.bytes().size()));
}

// 5 MB in all at the largest size.
BENCHMARK(BM_ScriptVocabulary)->Arg(1 << 20)->Arg(2 << 20)->Arg(4800 << 10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreditsTable)->Arg(1 << 20)->Arg(2 << 20)->Arg(4800 << 10)->Unit(benchmark::kMillisecond);

}  // namespace
