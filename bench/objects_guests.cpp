// Guest hot paths: the desire and opinion steps over a full resort of 1,500
// guests (what the script runs every tick and every two seconds), and the
// guest panel's texts (what an open "GuestPanel" asks each frame).
#include <benchmark/benchmark.h>

#include <vector>

#include "objects/guest.h"
#include "objects_testsupport/guest_ops.h"
#include "objects_testsupport/guest_resort.h"

namespace {

using namespace vux;

void BM_DesireAndOpinionSteps(benchmark::State& state) {
  object_test::GuestWorld world;
  std::vector<object::Guest*> guests;
  for (int i = 0; i < 1500; ++i)
    guests.push_back(world.AddGuest(i % 2 ? "lady" : "tourist", 100.0f + (i % 60) * 60.0f, 100.0f + (i / 60) * 60.0f));
  object_test::TheClock().delta = 0.05f;
  for (auto _ : state) {
    for (object::Guest* g : guests) {
      object::g_guestSeams.updateDesires(*g);
      object::g_guestSeams.updateOpinions(*g);
    }
    object_test::Day().posted.clear();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(guests.size()));
}
BENCHMARK(BM_DesireAndOpinionSteps)->Unit(benchmark::kMicrosecond);

void BM_PanelTexts(benchmark::State& state) {
  object_test::GuestWorld world;
  object_test::GuestWorld::AddText("STAFF_DAY_TEXT", u"Day %d");
  object::Guest* g = world.AddGuest();
  char16_t text[object::kGuestTextCapacity];
  for (auto _ : state) {
    for (const char* key : object_test::kGuestOpKeys) g->GetVariableText(key, text);
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(object_test::kGuestOpKeys)));
}
BENCHMARK(BM_PanelTexts);

// One tick of a resort of 1,500 guests among 500 stand-in buildings: every
// guest's desire step and one script action, and 30 desire searches with the
// real provider search.
void BM_ResortTick(benchmark::State& state) {
  object_test::GuestWorld world;
  commodity::Providers providers;
  const std::vector<object::Guest*> guests = object_test::BuildResort(world, providers, 1500, 500);
  object_test::TheClock().delta = 0.05f;
  std::size_t next = 0;
  for (auto _ : state) {
    for (object::Guest* g : guests) {
      object::g_guestSeams.updateDesires(*g);
      g->CallFunction(10);  // AddRide: a script action
    }
    for (int i = 0; i < 30; ++i) guests[next++ % guests.size()]->SearchDesire();
    object_test::Day().posted.clear();
  }
}
BENCHMARK(BM_ResortTick)->Unit(benchmark::kMicrosecond);

// Every guest searching in the same tick, as after loading a save.
void BM_AllGuestsSearch(benchmark::State& state) {
  object_test::GuestWorld world;
  commodity::Providers providers;
  const std::vector<object::Guest*> guests = object_test::BuildResort(world, providers, 1500, 500);
  object_test::TheClock().delta = 0.05f;
  for (object::Guest* g : guests) g->desires[object::kDesireMeals] = 0.9f;
  for (auto _ : state) {
    for (object::Guest* g : guests) g->SearchDesire();
    object_test::Day().posted.clear();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(guests.size()));
}
BENCHMARK(BM_AllGuestsSearch)->Unit(benchmark::kMillisecond);

}  // namespace
