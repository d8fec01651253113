// A random chaos run on the demo resort on one core, as the program's
// headless run plays a ".chaos" file: the demo installation imported with
// its boats scaled up until the island holds the guest list's 1,500 guests
// (as bench_host_demo_resort plays it), the harness linked to the game, then
// the chaos loop on a run file of the first scenario with checkpoint-every
// 500 and check-rejected 2, without a save.
//   BM_ChaosRun/<max-ticks>: one whole run per iteration, its boot included;
//     `ticks_per_s` is the loop's own rate, the ticks over the time from the
//     settled boot to the last tick as its "end" line gives it (target at
//     least 1,000); `hash_ms` is the mean time of one world hash, the
//     checkpoints' and the rejected commands' together (target below 30 ms),
//     and `hash_share` their part of the loop's time: the rejected commands
//     measured (at most two per command name in a run, two hashes each) are
//     most of a short run's hashes, so its rate grows with its length;
//     `guests` the guests in the world at the end. The lengths: the CI
//     campaign's 3,000 ticks and the tricky runs' 15,000.
// The run's own lines go to chaos-out.txt in the resort's directory, not to
// the report. Both times are wall times, the core's own on an idle machine.
// Run it on one core: `taskset -c 2 build/bench/bench_host_chaos_run`.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "automation/chaos_run.h"
#include "automation/chaos_watch.h"
#include "automation/determinism.h"
#include "automation/game_links.h"
#include "host/harness_steps.h"
#include "host_testsupport/demo_resort.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;
using vux::host::testing::DemoResort;
using vux::host::testing::FullDemoResort;

constexpr std::int32_t kTickMs = 20;  // the run file's fixed-dt 0.02

std::u16string g_run_path;
std::u16string RunPath() { return g_run_path; }
bool Headless() { return true; }

// The resort with the harness linked to it as the program's headless run
// links it: the game links, the run path, the taped generator. The resort's
// own clock wrapper keeps the clock, stepping it by the run file's 20 ms.
bool LinkHarness(DemoResort& resort) {
  if (!resort.ready()) return false;
  vux::host::InstallHarnessSteps();
  vux::test::GameLinks links = vux::test::Links();
  links.run_path = RunPath;
  links.headless = Headless;
  vux::test::SetGameLinks(links);
  vux::test::InitDeterminism();
  resort.SetFrameMs(kTickMs);
  return true;
}

DemoResort& Resort() {
  static DemoResort& resort = FullDemoResort({.settle_frames = 0});
  static const bool linked = LinkHarness(resort);
  (void)linked;
  return resort;
}

// Standard output into a file while it lives: the run's log lines.
class StdoutToFile {
 public:
  explicit StdoutToFile(const fs::path& path) {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file >= 0) {
      dup2(file, STDOUT_FILENO);
      close(file);
    }
  }
  ~StdoutToFile() {
    std::fflush(stdout);
    if (saved_ >= 0) {
      dup2(saved_, STDOUT_FILENO);
      close(saved_);
    }
  }
  StdoutToFile(const StdoutToFile&) = delete;
  StdoutToFile& operator=(const StdoutToFile&) = delete;

 private:
  int saved_ = -1;
};

// The number after " <key>=" in `line`, or -1.
double Field(const std::string& line, const std::string& key) {
  const std::size_t at = line.find(" " + key + "=");
  return at == std::string::npos ? -1 : std::strtod(line.c_str() + at + key.size() + 2, nullptr);
}

void BM_ChaosRun(benchmark::State& state) {
  DemoResort& resort = Resort();
  if (!resort.ready()) {
    state.SkipWithError("the demo resort did not start");
    return;
  }
  const auto max_ticks = static_cast<std::uint32_t>(state.range(0));
  const fs::path run = resort.directory() / "bench.chaos";
  std::ofstream(run, std::ios::binary | std::ios::trunc)
      << "VUX-chaos 1\nstart scenario s1\nseed 1\nfixed-dt 0.02\nmax-ticks " << max_ticks
      << "\ncheckpoint-every 500\ncheck-rejected 2\nmode random\n";
  g_run_path = run.u16string();
  const fs::path out = resort.directory() / "chaos-out.txt";
  const vux::test::HashStatistics hashes_before = vux::test::GetHashStatistics();
  double ticks = 0;
  double loop_ms = 0;
  for (auto _ : state) {
    int code = 0;
    {
      StdoutToFile capture(out);
      code = vux::test::RunChaos(*resort.game());
    }
    std::ifstream in(out, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = text.rfind("vux-sim: end ");
    const std::string end = at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    if (code != 0 || Field(end, "ticks") != max_ticks || Field(end, "ms") <= 0) {
      const std::string message = "the chaos run failed: " + (end.empty() ? text.substr(0, 400) : end);
      state.SkipWithError(message.c_str());
      return;
    }
    ticks += Field(end, "ticks");
    loop_ms += Field(end, "ms");
  }
  const vux::test::HashStatistics hashes_after = vux::test::GetHashStatistics();
  const double hashes = hashes_after.hashes - hashes_before.hashes;
  state.counters["ticks_per_s"] = ticks * 1000.0 / loop_ms;
  state.counters["hashes"] = hashes / static_cast<double>(state.iterations());
  state.counters["hash_ms"] = hashes > 0 ? (hashes_after.ms - hashes_before.ms) / hashes : 0.0;
  state.counters["hash_share"] = (hashes_after.ms - hashes_before.ms) / loop_ms;
  state.counters["guests"] = resort.world() != nullptr ? static_cast<double>(resort.world()->guests) : 0.0;
}
BENCHMARK(BM_ChaosRun)->Arg(3000)->Arg(15000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
