// The harness's guest trace on the demo resort at 1,500 guests (its boats
// scaled up, as bench_host_demo_resort plays it), on one core.
//   BM_GuestTraceTickCost: frames of 40 ms played in pairs, one with the
//     game's own guest steps and no message probes, one with the trace
//     installed (its always-on checks; the opinion-helpers switch off, as a
//     plain harness run has it); `plain_ms` and `traced_ms` are the mean
//     frame times and `added_pct` what the trace adds (target at most 15).
//   BM_GuestForceScenarios: "opinion-helpers-force" on one guest per
//     iteration, cycling through the guest list (target at most 5 ms a
//     guest); the blocks are reported and cleared every 100 guests so that
//     the counters stay small.
// Times are the core's own on an idle machine. Run it on one core:
// `taskset -c 2 build/bench/bench_host_guest_trace`.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "automation/families.h"
#include "host/harness_steps.h"
#include "host_testsupport/demo_resort.h"
#include "objects/guest.h"
#include "objects/manager.h"
#include "testsupport/log_capture.h"
#include "world/messages.h"
#include "world/weather.h"
#include "world/world.h"

namespace {

using vux::host::testing::DemoResort;
using vux::host::testing::FullDemoResort;

struct Traced {
  vux::object::GuestSeams plain{};
  vux::object::GuestSeams traced{};
  bool (*post)(vux::messages::Handler*, const vux::messages::Message&) = nullptr;
  bool (*delayed)(vux::messages::Handler*, const vux::messages::Message&, float) = nullptr;
  void (*schedule)(vux::weather::Weather*) = nullptr;
};

// The game's own table, then the trace installed over it.
Traced& Tables() {
  static Traced tables = [] {
    Traced t;
    vux::host::InstallHarnessSteps();
    t.plain = vux::object::g_guestSeams;
    vux::test::RegisterGuestDesireTrace();
    t.traced = vux::object::g_guestSeams;
    t.post = vux::messages::message_facade::g_postProbe;
    t.delayed = vux::messages::message_facade::g_postDelayedProbe;
    t.schedule = vux::weather::runtime::g_scheduleProbe;
    return t;
  }();
  return tables;
}

void Install(const Traced& t, bool traced) {
  vux::object::g_guestSeams = traced ? t.traced : t.plain;
  vux::messages::message_facade::g_postProbe = traced ? t.post : nullptr;
  vux::messages::message_facade::g_postDelayedProbe = traced ? t.delayed : nullptr;
  vux::weather::runtime::g_scheduleProbe = traced ? t.schedule : nullptr;
}

double FrameMs(DemoResort& resort) {
  const auto start = std::chrono::steady_clock::now();
  resort.Frame();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_GuestTraceTickCost(benchmark::State& state) {
  DemoResort& resort = FullDemoResort();
  if (!resort.ready()) {
    state.SkipWithError("the demo resort did not start");
    return;
  }
  const Traced& t = Tables();
  double plain = 0.0, traced = 0.0;
  std::int64_t pairs = 0;
  vux::testsupport::LogCapture quiet;
  for (auto _ : state) {
    Install(t, false);
    plain += FrameMs(resort);
    Install(t, true);
    traced += FrameMs(resort);
    ++pairs;
  }
  Install(t, true);
  state.counters["plain_ms"] = plain / static_cast<double>(pairs);
  state.counters["traced_ms"] = traced / static_cast<double>(pairs);
  state.counters["added_pct"] = plain > 0.0 ? 100.0 * (traced - plain) / plain : 0.0;
  state.counters["guests"] = static_cast<double>(resort.world()->object_manager->active_guests.size());
}
BENCHMARK(BM_GuestTraceTickCost)->Unit(benchmark::kMillisecond)->Iterations(400);

void BM_GuestForceScenarios(benchmark::State& state) {
  DemoResort& resort = FullDemoResort();
  if (!resort.ready()) {
    state.SkipWithError("the demo resort did not start");
    return;
  }
  Install(Tables(), true);
  const std::size_t guests = resort.world()->object_manager->active_guests.size();
  if (guests == 0) {
    state.SkipWithError("no guests");
    return;
  }
  vux::testsupport::LogCapture quiet;
  std::size_t next = 0;
  std::int64_t forced = 0;
  for (auto _ : state) {
    vux::test::ExecuteFamilyCommand("opinion-helpers-force", {std::to_string(next), "1"});
    next = (next + 1) % guests;
    if (++forced % 100 == 0) {
      state.PauseTiming();
      vux::test::ExecuteFamilyCommand("opinion-helpers-report", {});
      state.ResumeTiming();
    }
  }
  state.counters["guests"] = static_cast<double>(guests);
}
BENCHMARK(BM_GuestForceScenarios)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
