// Cabinet extraction throughput: inflating deflated chunks and checking the
// MD5 of every file, from memory and from a directory on disk.
#include <benchmark/benchmark.h>

#include <random>

#include "convert/byte_source.h"
#include "convert/cabinet.h"
#include "convert_testsupport/fixture_install.h"
#include "testsupport/temp_dir.h"

namespace {

using vux::testsupport::CabinetFixtureFile;

// 48 MiB in 24 files: sprite-like data (compressible) deflated, sound-like
// data (noisy) stored, as on the CD.
std::vector<CabinetFixtureFile> Files() {
  std::vector<CabinetFixtureFile> files;
  // The fixed seed makes each call return the same bytes, so the memory and directory benchmarks
  // extract identical content.
  std::mt19937 rng(7);
  for (int i = 0; i < 24; ++i) {
    CabinetFixtureFile f;
    f.directory = i % 2 ? "Data\\Sounds" : "Data\\Sprites";
    f.name = "file" + std::to_string(i);
    f.bytes.resize(2 << 20);
    f.compressed = i % 2 == 0;
    for (std::size_t k = 0; k < f.bytes.size(); ++k) {
      // In each 448-byte stretch of a compressed file the first 64 bytes are random. The rest
      // follow a slow ramp that holds each value for 8 bytes: k = 64 to 71 give 8, then 72 to 79
      // give 9.
      f.bytes[k] = f.compressed ? static_cast<std::uint8_t>((k / 64) % 7 == 0 ? rng() : (k >> 3) & 0x3F)
                                : static_cast<std::uint8_t>(rng());
    }
    files.push_back(std::move(f));
  }
  return files;
}

// Opens the cabinet once, untimed, then extracts in each iteration only the files whose compressed
// flag equals the argument. A failed open or extraction marks the benchmark as skipped and
// returns.
void Run(benchmark::State& state, const vux::convert::ByteSource& source, const std::string& header, bool compressed) {
  std::string error;
  std::optional<vux::convert::Cabinet> cabinet = vux::convert::Cabinet::Open(source, header, error);
  if (!cabinet) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::uint64_t total = 0;
  for (auto _ : state) {
    // Reset on each pass, so after the loop it holds the bytes of one pass, 12 files of 2 MiB,
    // which is then multiplied by the iteration count.
    total = 0;
    for (const vux::convert::CabinetFile& file : cabinet->files) {
      if (((file.flags & vux::convert::CabinetFile::kCompressed) != 0) != compressed) continue;
      std::uint64_t seen = 0;
      if (!cabinet->Extract(
              file,
              [&](std::span<const std::uint8_t> piece) {
                seen += piece.size();
                return true;
              },
              error)) {
        state.SkipWithError(error.c_str());
        return;
      }
      total += seen;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}

void BM_ExtractFromMemory(benchmark::State& state) {
  // The library may call this function several times while it settles on an iteration count, and
  // calls it for both arguments. Being static, the 48 MiB fixture is built only once.
  static const vux::testsupport::CabinetFixture fixture = vux::testsupport::BuildCabinetFixture(Files());
  vux::convert::MemorySource source;
  source.Add("data1.hdr", fixture.header);
  for (const auto& [name, bytes] : fixture.volumes) source.Add(name, bytes);
  Run(state, source, "data1.hdr", state.range(0) != 0);
}
BENCHMARK(BM_ExtractFromMemory)->ArgName("deflated")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExtractFromDirectory(benchmark::State& state) {
  // Declared before source so that it is destroyed after it, as locals go in reverse order.
  vux::testsupport::TempDir dir;
  vux::testsupport::BuildCabinetFixture(Files()).Write(dir.path());
  std::unique_ptr<vux::convert::ByteSource> source = vux::convert::OpenDirectorySource(dir.path());
  Run(state, *source, "data1.hdr", state.range(0) != 0);
}
// Argument 1 selects the deflated files and 0 the stored ones. Real time counts waiting on the
// disk, which CPU time would leave out.
BENCHMARK(BM_ExtractFromDirectory)->ArgName("deflated")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
