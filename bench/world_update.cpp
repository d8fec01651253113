// One World tick over 500 buildings, 1,500 guests and 2,000 other stand-ins,
// and the tick that starts a new day (day and hour messages to everyone and
// the statistics roll). The tick runs once per frame and drawing needs most
// of the 16.7 ms: the budget is 1.5 ms a tick and 4 ms for the new day.
#include <benchmark/benchmark.h>

#include "world/feedback_vocabulary.h"
#include "world/world.h"
#include "world/world_links.h"
#include "world_testsupport/fake_objects.h"

namespace {

constexpr int kDayLength = 600;

vux::world::World* MakeWorld() {
  vux::testsupport::InstallFakeObjectLinks();
  vux::world::HostLinks host;
  host.frame_delta = [] { return 1.0f / 60.0f; };
  vux::world::SetHostLinks(host);
  vux::feedback::Vocabulary v;
  v.missing_staff = {{11, "NO_CLEANER", 12}};
  vux::feedback::SetVocabulary(v);
  vux::world::World* w = vux::testsupport::CreateBareWorld(vux::testsupport::SmallParams(), kDayLength);
  vux::testsupport::PopulateStandIns(*w, 500, 1500, 2000);
  return w;
}

void ForgetMessages(vux::world::World& w) {
  for (auto& [id, o] : vux::testsupport::Fakes(w).objects) o.received.clear();
}

void BM_WorldUpdate(benchmark::State& state) {
  vux::world::World* w = MakeWorld();
  int ticks = 0;
  for (auto _ : state) {
    vux::world::Update(*w);
    if (++ticks % 512 == 0) {
      state.PauseTiming();
      ForgetMessages(*w);
      state.ResumeTiming();
    }
  }
  vux::world::Destroy(w);
}
BENCHMARK(BM_WorldUpdate)->Unit(benchmark::kMicrosecond);

void BM_WorldUpdateNewDay(benchmark::State& state) {
  vux::world::World* w = MakeWorld();
  for (auto _ : state) {
    state.PauseTiming();
    ForgetMessages(*w);
    w->game_time = static_cast<float>(kDayLength) * static_cast<float>(w->game_day + 1) - 0.001f;
    w->previous_day_time = 23.99f;
    state.ResumeTiming();
    vux::world::Update(*w);
  }
  vux::world::Destroy(w);
}
BENCHMARK(BM_WorldUpdateNewDay)->Unit(benchmark::kMicrosecond);

}  // namespace
