// Guest hot paths: the desire and opinion steps over a full resort of 1,500
// guests (what the script runs every tick and every two seconds), a whole
// resort tick as the game runs it (the parsed "GuestLogic", movement, the
// messages), and the guest panel's texts (what an open "GuestPanel" asks
// each frame).
#include <benchmark/benchmark.h>

#include <vector>

#include "objects/guest.h"
#include "objects_testsupport/guest_logic.h"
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

int g_providerSearches = 0;

// One World tick of 1,500 guests among 500 stand-in buildings as the game
// runs it: every guest's update with the parsed "GuestLogic" update list
// (desire step; a standing guest searches or strolls one tick in fifty) and
// its movement along its route, then the messages due (arrivals, state
// changes, walk commands and their route searches). Counters: provider
// searches and walking guests per tick.
void BM_ScriptedResortTick(benchmark::State& state) {
  object_test::StopOnUnhandledInput();
  object_test::GuestWorld world;
  object_test::LoadGuestLogic(object_test::GuestLogicScript());
  object_test::DeliverResortMessages();
  commodity::Providers providers;
  const std::vector<object::Guest*> guests = object_test::BuildResort(world, providers, 1500, 500);
  object::GuestServices s = object::GetGuestServices();
  s.find_provider = [](const object::Guest& g, int slot, const std::int32_t tile[2]) {
    ++g_providerSearches;
    return object_test::ResortProviderSearch(g, slot, tile);
  };
  object::SetGuestServices(s);
  // Guests who want what the stand-in buildings sell, so searches reach the
  // provider search as in an evening at the resort.
  for (std::size_t i = 0; i < guests.size(); ++i)
    guests[i]->desires[i % 2 ? object::kDesireMeals : object::kDesireAlcohol] = 0.9f;
  // A settled resort: guests already on their way.
  for (int t = 0; t < 200; ++t) object_test::TickResort(world, guests, 0.05f);
  g_providerSearches = 0;
  std::int64_t walking = 0;
  for (auto _ : state) {
    object_test::TickResort(world, guests, 0.05f);
    state.PauseTiming();
    for (const object::Guest* g : guests) walking += g->moving ? 1 : 0;
    state.ResumeTiming();
  }
  const auto ticks = static_cast<double>(state.iterations());
  state.counters["provider_searches"] = static_cast<double>(g_providerSearches) / ticks;
  state.counters["walking"] = static_cast<double>(walking) / ticks;
  object_test::ResortProviders() = nullptr;
  fatal::SetReportHandlers({});
}
BENCHMARK(BM_ScriptedResortTick)->Unit(benchmark::kMicrosecond);

}  // namespace
