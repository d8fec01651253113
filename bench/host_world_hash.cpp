// The world hash of the 1,500-guest demo resort (the demo installation with
// its boats scaled up, as bench_host_demo_resort plays it), step by step, on
// one snapshot and one text buffer reused from hash to hash as the harness
// keeps them:
//   BM_WorldHashCapture: every emitter and Normalize.
//   BM_WorldHashText: the snapshot text alone.
//   BM_WorldHashOfText: HashOf over that text.
//   BM_WorldHashTextAndHash: text and hash in one pass (a checkpoint's).
//   BM_WorldHashOnly: the hash without the text (the chaos watch's).
//   BM_WorldHashWhole: capture, text and hash, as a checkpoint takes it.
// Run it on one core: `taskset -c 2 build/bench/bench_host_world_hash`.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "commands/world_snapshot.h"
#include "game/rand.h"
#include "host_testsupport/demo_resort.h"
#include "objects/world_snapshot.h"
#include "world/world.h"

namespace {

using vux::host::testing::DemoResort;
using vux::host::testing::FullDemoResort;

// The resort's snapshot, captured once, or null when the resort did not start.
const vux::WorldSnapshot* Captured(benchmark::State& state) {
  static vux::WorldSnapshot snapshot;
  static bool captured = false;
  DemoResort& resort = FullDemoResort();
  if (!resort.ready()) {
    state.SkipWithError("the demo resort did not start");
    return nullptr;
  }
  if (!captured) {
    vux::world_snapshot::CaptureWorldInto(snapshot, *resort.world(), vux::game::RandCalls());
    captured = true;
  }
  if (snapshot.Hash() != vux::WorldSnapshot::HashValueOf(snapshot.Text())) {
    state.SkipWithError("the hash without the text differs from the text's");
    return nullptr;
  }
  state.counters["entries"] = static_cast<double>(snapshot.Entries().size());
  return &snapshot;
}

void BM_WorldHashCapture(benchmark::State& state) {
  if (Captured(state) == nullptr) return;
  vux::WorldSnapshot snapshot;
  for (auto _ : state) {
    vux::world_snapshot::CaptureWorldInto(snapshot, *FullDemoResort().world(), vux::game::RandCalls());
    benchmark::DoNotOptimize(snapshot.Entries().data());
  }
}
BENCHMARK(BM_WorldHashCapture)->Unit(benchmark::kMillisecond);

void BM_WorldHashText(benchmark::State& state) {
  const vux::WorldSnapshot* snapshot = Captured(state);
  if (snapshot == nullptr) return;
  std::string text;
  for (auto _ : state) {
    snapshot->Text(text);
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["text_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_WorldHashText)->Unit(benchmark::kMillisecond);

void BM_WorldHashOfText(benchmark::State& state) {
  const vux::WorldSnapshot* snapshot = Captured(state);
  if (snapshot == nullptr) return;
  const std::string text = snapshot->Text();
  for (auto _ : state) benchmark::DoNotOptimize(vux::WorldSnapshot::HashValueOf(text));
}
BENCHMARK(BM_WorldHashOfText)->Unit(benchmark::kMillisecond);

void BM_WorldHashTextAndHash(benchmark::State& state) {
  const vux::WorldSnapshot* snapshot = Captured(state);
  if (snapshot == nullptr) return;
  std::string text;
  std::uint64_t hash = 0;
  for (auto _ : state) {
    snapshot->TextAndHash(&text, &hash);
    benchmark::DoNotOptimize(hash);
  }
}
BENCHMARK(BM_WorldHashTextAndHash)->Unit(benchmark::kMillisecond);

void BM_WorldHashOnly(benchmark::State& state) {
  const vux::WorldSnapshot* snapshot = Captured(state);
  if (snapshot == nullptr) return;
  for (auto _ : state) benchmark::DoNotOptimize(snapshot->Hash());
}
BENCHMARK(BM_WorldHashOnly)->Unit(benchmark::kMillisecond);

void BM_WorldHashWhole(benchmark::State& state) {
  if (Captured(state) == nullptr) return;
  vux::WorldSnapshot snapshot;
  std::string text;
  std::uint64_t hash = 0;
  for (auto _ : state) {
    vux::world_snapshot::CaptureWorldInto(snapshot, *FullDemoResort().world(), vux::game::RandCalls());
    snapshot.TextAndHash(&text, &hash);
    benchmark::DoNotOptimize(hash);
  }
}
BENCHMARK(BM_WorldHashWhole)->Unit(benchmark::kMillisecond);

}  // namespace
