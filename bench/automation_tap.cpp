// The harness's log tap on one typical "autotest: " line of about 200 bytes
// with seven key=value pairs: every log line of a script run passes through
// it inside the log's lock. Target at most 2 us per line on one core.
#include <benchmark/benchmark.h>

#include <string>

#include "automation/assertions.h"

namespace {

void BM_AssertionLogTap(benchmark::State& state) {
  const std::string line =
      "autotest: step steps=200 dt=0.0166667 game-dt=0.0166667 game-seconds=3.33333 renders=2 ms=154.2 "
      "steps-per-s=1297 (the stepped frames of one command of the running script, as the dispatcher logs it)";
  for (auto _ : state) vux::test::AssertionLogTap(line.c_str());
  state.counters["bytes"] = static_cast<double>(line.size());
  double value = 0;
  if (!vux::test::ReadTapValue("steps-per-s", value) || value != 1297) state.SkipWithError("the tap published wrong");
}
BENCHMARK(BM_AssertionLogTap);

}  // namespace
