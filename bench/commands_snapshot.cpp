// World hash cost on a snapshot the size of a full world (about 40,000
// entries: a 128 x 128 map of two entries per cell plus objects and services).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "commands/section_digest.h"
#include "commands/world_snapshot.h"

namespace {

// Makes 39429 Add calls: 60 world fields, 2 for each of 16384 cells, 11 for each of 600 objects,
// and one counter. The values depend only on the loop indices, so each call fills a snapshot with
// the same content.
void Fill(vux::WorldSnapshot& s) {
  namespace st = vux::snapshot_type;
  s.Class("World");
  for (int i = 0; i < 60; ++i) {
    float f = static_cast<float>(i) * 1.25f;
    // The byte count has to match the type tag, here 4 for a float. The temporary name string
    // lives only until the end of this statement.
    s.Add(("field_" + std::to_string(i)).c_str(), st::kFloat, &f, 4);
  }
  s.Class("WorldMap");
  for (std::uint32_t cell = 0; cell < 128 * 128; ++cell) {
    // Multiplying by an odd constant modulo 2^32 gives each cell a different word: 0, 2654435761,
    // then 1013904226 for cell 2.
    std::uint32_t flags = cell * 2654435761u;
    // Keeps the low ten bits, so heights climb from 0 to 1023 and start again at cell 1024.
    std::uint16_t height = static_cast<std::uint16_t>(cell & 0x3ff);
    s.Add("flags", st::kCellFlags, &flags, 4);
    s.Add("height", st::kHeight, &height, 2);
  }
  s.Class("ObjectManager");
  for (std::int32_t id = 0; id < 600; ++id) {
    std::uint8_t type = static_cast<std::uint8_t>(1 + id % 12);
    s.Add("object.type", st::kUint8, &type, 1);
    s.Add("base.id", st::kInt32, &id, 4);
    for (const char* field : {"base.position.x", "base.position.y", "base.position.z", "moving.mass",
                              "guest.cash", "guest.happiness", "staff.wage", "base.state"}) {
      float v = static_cast<float>(id) * 0.5f;
      s.Add(field, st::kFloat, &v, 4);
    }
    float desires[26] = {};
    // desires is an array here, not a pointer, so sizeof gives the full 26 * 4 = 104 bytes.
    s.Add("guest.desires", st::kFloatArray, desires, sizeof desires);
  }
  s.Class("RNG");
  std::uint64_t draws = 123456789;
  s.Add("rand-calls", st::kCounter64, &draws, 8);
}

void BM_SnapshotText(benchmark::State& state) {
  vux::WorldSnapshot s;
  Fill(s);
  // Filling and normalising happen before the loop, which leaves only the rendering timed.
  s.Normalize();
  for (auto _ : state) {
    std::string text = s.Text();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["entries"] = static_cast<double>(s.Entries().size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.Text().size()));
}
BENCHMARK(BM_SnapshotText)->Unit(benchmark::kMicrosecond);

void BM_SnapshotHashOf(benchmark::State& state) {
  vux::WorldSnapshot s;
  Fill(s);
  s.Normalize();
  // Rendered once up front, so the loop times the hash without the cost of producing its input.
  const std::string text = s.Text();
  for (auto _ : state) {
    std::string hash = vux::WorldSnapshot::HashOf(text);
    benchmark::DoNotOptimize(hash.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SnapshotHashOf)->Unit(benchmark::kMicrosecond);

void BM_SnapshotDigestSections(benchmark::State& state) {
  vux::WorldSnapshot s;
  Fill(s);
  s.Normalize();
  const std::string text = s.Text();
  for (auto _ : state) benchmark::DoNotOptimize(vux::DigestSections(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SnapshotDigestSections)->Unit(benchmark::kMicrosecond);

// Filling, normalising, rendering and hashing: one whole world hash.
void BM_SnapshotWholeHash(benchmark::State& state) {
  // These carry the sizes from one iteration to the next. The first pass reserves for zero
  // entries, and later ones reserve what the previous pass ended with, which fits because Fill
  // repeats itself exactly.
  std::size_t entries = 0, bytes = 0;
  for (auto _ : state) {
    vux::WorldSnapshot s;
    s.Reserve(entries, bytes);
    Fill(s);
    s.Normalize();
    entries = s.Entries().size();
    bytes = s.ValueBytes();
    benchmark::DoNotOptimize(vux::WorldSnapshot::HashOf(s.Text()));
  }
}
BENCHMARK(BM_SnapshotWholeHash)->Unit(benchmark::kMicrosecond);

}  // namespace
