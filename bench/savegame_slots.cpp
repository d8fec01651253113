// Listing a full save folder: 279 JSON slots, each followed by a large
// "world" that the header read must never reach, scanned as the save and
// load panels scan them (one core; within 20 ms).
#include <benchmark/benchmark.h>

#include <string>

#include "base/os.h"
#include "savegame/save_slots.h"
#include "testsupport/temp_dir.h"

namespace {

constexpr int kSlots = 279;
constexpr std::size_t kWorldBytes = 256 * 1024;

void BM_ScanSlots(benchmark::State& state) {
  const vux::testsupport::TempDir dir;
  const std::string world(kWorldBytes, ' ');
  for (int n = 0; n < kSlots; ++n) {
    std::string text = vux::save_slots::FixtureSave(static_cast<std::uint32_t>(n), "vux.save");
    text.insert(text.rfind('}'), ", \"padding\": \"" + world + "\"");
    dir.Write("savegames/save" + std::to_string(2 * n) + ".vux.save", text);
  }
  const vux::os::CurrentDirectoryScope here(dir.path());
  std::size_t listed = 0;
  for (auto _ : state) {
    listed = vux::save_slots::ScanSlots("savegames").size();
    benchmark::DoNotOptimize(listed);
  }
  if (listed != kSlots) state.SkipWithError("not every slot was listed");
}
BENCHMARK(BM_ScanSlots)->Unit(benchmark::kMillisecond);

}  // namespace
