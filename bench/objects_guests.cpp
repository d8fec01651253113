// Guest hot paths: the desire and opinion steps over a full resort of 1,500
// guests (what the script runs every tick and every two seconds), and the
// guest panel's texts (what an open "GuestPanel" asks each frame).
#include <benchmark/benchmark.h>

#include <vector>

#include "objects/guest.h"
#include "objects_testsupport/guest_ops.h"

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

}  // namespace
