// A tick of 500 working buildings with 100 complete sales (request, accept,
// ready, finished), and a night frame of 500 lit buildings whose light masks
// each visit the buildings behind them; beside 1,500 guests.
#include <benchmark/benchmark.h>

#include "game/rand.h"
#include "objects_testsupport/building_work_fixtures.h"

namespace {

using namespace vux;
using object_test::WorkWorld;

// Buildings are kept as pointers because they are called directly, guests as ids because messages
// name them by id.
struct Resort {
  std::vector<object::Building*> buildings;
  std::vector<std::int32_t> guests;
};

// Lays both groups out on grids: buildings 80 to a row and 96 apart, guests 100 to a row and 70
// apart. Building 85 is in column 5 of row 1, at x 544 and y 160, and its key is kKeys[1], as 85 %
// 7 is 1.
Resort Build(WorkWorld& w, std::size_t guests) {
  Resort r;
  static const char* const kKeys[] = {"LATEBAR", "STAFFBAR", "CAFE", "SNORKELHUT", "ICESTALL", "TOILET", "JETSKIHUT"};
  for (int i = 0; i < 500; ++i)
    r.buildings.push_back(w.Open(kKeys[i % 7], 64.0f + 96.0f * static_cast<float>(i % 80),
                                 64.0f + 96.0f * static_cast<float>(i / 80)));
  for (std::size_t i = 0; i < guests; ++i)
    r.guests.push_back(static_cast<std::int32_t>(
        w.AddGuest("tourist", 64.0f + static_cast<float>(i % 100) * 70.0f, 64.0f + static_cast<float>(i / 100) * 70.0f)
            ->id));
  return r;
}

void BM_WorkingBuildingsTick(benchmark::State& state) {
  WorkWorld w;
  game::SeedGameRand(3);
  Resort r = Build(w, 1500);
  object::SetBuildingLinks({});  // the recorder's log would be measured, not the buildings
  object_test::Day().day_time = 12.0f;
  for (auto _ : state) {
    for (object::Building* b : r.buildings) b->Update();
    // The strides 5 and 13 spread the sales: sale 99 goes to building 495 and guest 1287, so no
    // building or guest serves twice in a tick. Both lists must be non-empty, as their sizes are
    // divisors here.
    for (int sale = 0; sale < 100; ++sale) {
      object::Building& b = *r.buildings[static_cast<std::size_t>(sale) * 5 % r.buildings.size()];
      const std::int32_t g = r.guests[static_cast<std::size_t>(sale) * 13 % r.guests.size()];
      // The four deliveries are one sale in the order request, accept, ready, finished, all with
      // the same guest and building. The third also carries the building's own id.
      WorkWorld::Deliver(b, g, 35, 0);
      WorkWorld::Deliver(b, g, 70, 0);
      WorkWorld::Deliver(b, g, 30, static_cast<std::int32_t>(b.id), 0);
      WorkWorld::Deliver(b, g, 50, 0);
    }
    // Without this the log of posted messages would grow with the iteration count and slow later
    // ticks.
    object_test::Day().posted.clear();
  }
  state.counters["buildings"] = static_cast<double>(r.buildings.size());
}
BENCHMARK(BM_WorkingBuildingsTick)->Unit(benchmark::kMicrosecond);

void BM_NightFrameWithLightMasks(benchmark::State& state) {
  WorkWorld w;
  game::SeedGameRand(3);
  Resort r = Build(w, 1500);
  // Starts from the services in force and replaces one, so the others stay as WorkWorld left them.
  object::ObjectServices s = object::Services();
  // An isometric projection: world (300, 100) lands on screen (200, 200).
  s.world_to_screen = [](const float xyz[3], std::int32_t out[2]) {
    out[0] = static_cast<std::int32_t>(xyz[0] - xyz[1]);
    out[1] = static_cast<std::int32_t>((xyz[0] + xyz[1]) / 2.0f);
  };
  object::SetObjectServices(s);
  // Static, so that the lambdas below can use it without a capture.
  static std::uint8_t buffer[64] = {};
  object::BuildingView v;
  v.light_effects = [] { return true; };
  v.previous_day_time = [] { return 22.0f; };
  v.light_buffer = []() -> std::uint8_t* { return buffer; };
  // This and clear_lights only bump a byte, which may wrap. The frame's cost is therefore the walk
  // over buildings and masks, not pixel work.
  v.expand_light = [](object::Building&, std::int32_t, bool) { ++buffer[0]; };
  v.frame_rect = [](const object::Building&, std::int32_t, std::int32_t out[4]) {
    out[0] = -64, out[1] = -128, out[2] = 128, out[3] = 160;
    return true;
  };
  v.view_rect = [](std::int32_t out[4]) { out[0] = 0, out[1] = 0, out[2] = 8000, out[3] = 8000; };
  v.clear_lights = [](std::uint8_t* b, const object::Building&, const std::int32_t*) { ++b[1]; };
  object::SetBuildingView(v);
  object_test::Day().day_time = 22.0f;
  for (object::Building* b : r.buildings) {
    b->burn = false;
    b->light_map_offset = 1;
    b->pick_offset = 2;
  }
  for (auto _ : state) {
    for (object::Building* b : r.buildings) b->Draw();
  }
  // The view is set through a free function and would otherwise outlive this benchmark.
  object::SetBuildingView({});
  state.counters["buildings"] = static_cast<double>(r.buildings.size());
}
BENCHMARK(BM_NightFrameWithLightMasks)->Unit(benchmark::kMicrosecond);

}  // namespace
