// One World tick of 24 stages running their shows (four of each kind, 64
// performers) and 90 servers (bar, kitchen, disc jockey), messages delivered.
#include <benchmark/benchmark.h>

#include <vector>

#include "objects_testsupport/performer_fixtures.h"

namespace {

using namespace vux;
using object_test::PerformerWorld;

void ShowsTick(benchmark::State& state) {
  PerformerWorld world;
  const unsigned char kinds[] = {object::kAerobic, object::kCabaret,      object::kCatwalk,
                                 object::kSinger,  object::kWeightLifter, object::kWetTShirt};
  // Troupe sizes, parallel to kinds: both are indexed by stage % 6, so a new kind needs an entry
  // in each and a new divisor. Six stages hold 13 performers, and the 24 stages repeat them four
  // times.
  const int troupe[] = {1, 1, 3, 1, 3, 4};
  int performers = 0;
  for (int stage = 0; stage < 24; ++stage) {
    const std::int32_t id = 1000 + stage;
    PerformerWorld::SetStage(id, stage % 4, 600.0f + 300.0f * static_cast<float>(stage % 6),
                             1200.0f + 900.0f * static_cast<float>(stage / 6));
    for (int v = 0; v < troupe[stage % 6]; ++v, ++performers)
      world.Spawn<object::Performer>(kinds[stage % 6], v, id);
  }
  const char* const servers[] = {"barman", "CHEF", "club_dj"};
  for (int i = 0; i < 90; ++i) {
    // Three servers in a row, one of each kind, share a home: servers 3, 4 and 5 belong to 2001.
    const std::int32_t home = 2000 + i / 3;
    PerformerWorld::SetStage(home, i % 4, 7000.0f, 400.0f + 70.0f * static_cast<float>(i), true, 22);
    auto* s = world.Create(servers[i % 3], object::kServiceStaff);
    static_cast<object::ServiceStaff*>(s)->SetHome(home);
    PerformerWorld::Hand(*s, 3, 1, 0, -2);
  }
  // Ten seconds of game time run untimed, so that the start of the shows is not measured.
  for (int i = 0; i < 200; ++i) world.Tick(0.05f);
  int tick = 0;
  for (auto _ : state) {
    // Every 40th tick, two game seconds apart, the servers are handed a fresh message. The list
    // can hold empty entries, hence the null test.
    if (++tick % 40 == 0) {
      for (object::Base* o : world.manager->active_others)
        if (o != nullptr && o->type == object::kServiceStaff) PerformerWorld::Hand(*o, 36, 9999);
    }
    world.Tick(0.05f);
    // The recorders are emptied each tick, or they would grow for as long as the benchmark runs.
    object_test::Day().posted.clear();
    object_test::Shows().played.clear();
    object_test::Shows().audience.clear();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (performers + 90));
}
BENCHMARK(ShowsTick)->Unit(benchmark::kMicrosecond);

}  // namespace
