// Each blit driver at its reference count: CI runs them all in every build,
// so each should stay within about a second on one core.
#include <benchmark/benchmark.h>

#include <string>

#include "base/call_counter.h"
#include "render/blit_drivers.h"

namespace {

void Drive(benchmark::State& state, const char* counter, int count) {
  vux::ui::RegisterBlitDrivers();
  for (auto _ : state) vux::test::ExecuteCallCounterCommand("call-drive", {counter, std::to_string(count)});
  state.counters["cases"] = count;
}

BENCHMARK_CAPTURE(Drive, ui32, "ui.blit-ui32", 2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Drive, water, "ui.blit-water-full", 2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Drive, depth, "ui.blit-depth32", 2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Drive, lit, "ui.blit-depth-lit32", 2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Drive, ramp, "ui.blit-depth-ramp32", 2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Drive, shadow, "ui.blit-shadow32", 2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Drive, extra, "ui.blit-actor-select", 2000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Drive, selector, "ui.blit-selector-verified", 10)->Unit(benchmark::kMillisecond);

}  // namespace
