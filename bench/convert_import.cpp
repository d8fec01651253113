// A whole import of the demo installation into memory, from its files and
// from its CD, at 1, 2, 4 and 8 jobs. The demo has a single island, whose
// image unit bounds the wall time whatever the number of jobs.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "base/json_schema.h"
#include "base/sha256.h"
#include "content/embedded_schemas.h"
#include "convert/byte_source.h"
#include "convert/import.h"
#include "convert/pack_sink.h"
#include "convert/spool.h"
#include "convert_testsupport/fixture_exe.h"
#include "convert_testsupport/fixture_install.h"

namespace {

using namespace vux::convert;

void Import(benchmark::State& state, bool from_cd) {
  vux::testsupport::FixtureInstall install = vux::testsupport::DefaultFixtureInstall();
  if (from_cd) install = vux::testsupport::FixtureCd(install);
  MemorySource source;
  for (const auto& [path, bytes] : install.files) source.Add(path, bytes);
  vux::json_schema::Registry registry;
  std::string error;
  if (!vux::formats::LoadEmbeddedSchemas(registry, error)) state.SkipWithError(error.c_str());
  const std::string digest = vux::sha256::Hex(vux::testsupport::FixtureExecutable());
  const KnownExe known[] = {{digest, ExeBuild::kDigital2002_10}};
  std::unique_ptr<Spool> spool = OpenMemorySpool();
  ImportOptions options;
  options.known_exes = known;
  options.spool = spool.get();
  options.jobs = static_cast<int>(state.range(0));
  std::size_t files = 0;
  for (auto _ : state) {
    MemorySink sink;
    if (!ImportPack(source, sink, registry, options, error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    files = sink.Files().size();
  }
  state.counters["files"] = static_cast<double>(files);
}

void BM_ImportDemo(benchmark::State& state) { Import(state, false); }
void BM_ImportDemoCd(benchmark::State& state) { Import(state, true); }

}  // namespace

BENCHMARK(BM_ImportDemo)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportDemoCd)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
