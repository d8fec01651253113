// One tick of a busy resort's things (5,000 scenery items, 200 tables and 60
// vehicles, beside 1,500 guests), the night light pass of 1,000 lamps that
// runs every frame, and the guests' searches by name over that resort (a
// guest with litter asks for the bins, a tired one for the benches).
#include <benchmark/benchmark.h>

#include <iterator>
#include <vector>

#include "objects/object_queries.h"
#include "objects_testsupport/things_scene.h"

namespace {

using namespace vux;

void BM_ThingsTick(benchmark::State& state) {
  object_test::ThingWorld world;
  game::SeedGameRand(3);
  object_test::ThingsScene scene = object_test::BuildScene(world, 5000, 200, 60, 0, 1500);
  // Let the vehicles and seats settle into their working states first.
  for (int i = 0; i < 50; ++i) object_test::DriveScene(world, scene, 0.02f);
  object_test::TheClock().delta = 0.02f;
  for (auto _ : state) {
    object_test::TheClock().game_time += 0.02f;
    for (object::Scenery* x : scene.scenery) x->Update();
    for (object::Furniture* t : scene.tables) t->Update();
    for (object::Vehicle* v : scene.vehicles) v->Update();
    messages::message_facade::Update(*world.handler);
  }
  state.counters["things"] = static_cast<double>(scene.scenery.size() + scene.tables.size() + scene.vehicles.size());
}
BENCHMARK(BM_ThingsTick)->Unit(benchmark::kMicrosecond);

void BM_FindObjectsByName(benchmark::State& state) {
  object_test::ThingWorld world;
  game::SeedGameRand(3);
  object_test::BuildScene(world, 5000, 200, 60, 0, 1500);
  const char* const names[] = {"Bin", "BENCH", "FIRSTAID"};
  std::size_t found = 0, asked = 0;
  for (auto _ : state) {
    const std::vector<object::Base*> objects =
        object::object_manager::FindObjectsByName(world.manager, names[asked++ % std::size(names)]);
    found += objects.size();
    benchmark::DoNotOptimize(objects.data());
  }
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(asked);
}
BENCHMARK(BM_FindObjectsByName)->Unit(benchmark::kMicrosecond);

void BM_NightLights(benchmark::State& state) {
  object_test::ThingWorld world;
  object::ThingServices t = object::Things();
  t.lighting_active = [] { return true; };
  t.light_effects_on = [] { return true; };
  t.zoom_level = [] { return 0; };
  t.blit_light = [](object::ThingSprite&, const float*, std::int32_t) {};
  object::SetThingServices(t);
  object_test::Day().day_time = 22.0f;
  game::SeedGameRand(3);
  object_test::ThingsScene scene = object_test::BuildScene(world, 0, 0, 0, 0, 1500);
  std::vector<object::Scenery*> lamps;
  for (int i = 0; i < 1000; ++i) {
    const map::WorldPoint p = object_test::TileCentre(world, static_cast<std::uint32_t>(2 + i % 120),
                                                      static_cast<std::uint32_t>(2 + i / 120));
    lamps.push_back(world.Place<object::Scenery>("STREET_LAMP", object::kScenery, p.x, p.y));
  }
  for (auto _ : state) {
    for (object::Scenery* lamp : lamps) lamp->Draw();
  }
  state.counters["lamps"] = static_cast<double>(lamps.size());
}
BENCHMARK(BM_NightLights)->Unit(benchmark::kMicrosecond);

}  // namespace
