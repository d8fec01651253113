// The object model's hot paths: one World tick over a full object set (500
// buildings, 1,500 walking guests following land routes, 14,500 scenery
// items) and message throughput, immediate and delayed.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "game/context.h"
#include "game/rand.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "world/map.h"
#include "world/messages.h"
#include "world/path.h"

namespace {

using namespace vux;

// The clock is global because the service lambdas capture nothing and the path finder keeps its
// address. It is shared by every World and runs on from one benchmark to the next.
float g_time = 0.0f;
float g_delta = 0.0f;

// Owns a complete object model. The grid comes first because the finder is built on it, and
// handler and manager must both exist before they are linked. The grid and finder are also
// published in the game context, so only one World may live at a time.
struct World {
  World() {
    game::SeedGameRand(5);
    const std::vector<std::uint32_t> words(128 * 128, 0x80000001u);
    grid = map::CreateGridFromTerrain(128, 128, 64, words, "bench.dat", nullptr);
    game::GetContext().map_grid = grid;
    finder = path::CreatePath(grid);
    finder->game_time = &g_time;
    game::GetContext().path = finder;
    handler = messages::message_facade::Create();
    manager = object::CreateManager();
    object::LinkMessageHandler(*handler, *manager);
    object::ObjectServices s;
    s.game_time = [] { return g_time; };
    s.delta_time = [] { return g_delta; };
    object::SetObjectServices(s);
  }
  // Takes things down in the reverse order of their making, so that nothing outlives what it was
  // built on, then clears the context so that it keeps no pointer to freed objects.
  ~World() {
    object::DestroyManager(manager);
    messages::message_facade::Destroy(handler);
    path::DestroyPath(finder);
    map::DestroyGrid(grid);
    game::GetContext().path = nullptr;
    game::GetContext().map_grid = nullptr;
  }
  // Creates an object and places it, movers by Teleport and the rest by SetPosition. The result is
  // used at once, so the type must be one the manager can create.
  object::Base* Make(unsigned char type, float x, float y) {
    std::string error;
    object::Base* o = manager->CreateObject("bench", type, error);
    o->SetType(type);
    if (o->IsMover()) static_cast<object::Mover*>(o)->Teleport(x, y, 0.0f);
    else {
      const float at[3] = {x, y, 0.0f};
      o->SetPosition(at);
    }
    return o;
  }
  // Hands the walk command straight to the mover instead of posting it. The target depends only on
  // i: 100 gives (400, 5600).
  void Walk(object::Mover& m, int i) {
    messages::Message walk{-2, static_cast<std::int32_t>(m.id), 5, 300 + (i * 37) % 3600, 300 + (i * 53) % 7600};
    m.ReceiveMessage(&walk);
  }
  void Tick(float delta) {
    g_delta = delta;
    g_time += delta;
    // Counting down from the size copes with an empty list without wrapping below zero, and an
    // object that drops out of the list during its own update makes no other one be skipped.
    for (auto* list : {&manager->active_buildings, &manager->active_guests, &manager->active_others})
      for (std::size_t i = list->size(); i-- > 0;) (*list)[i]->Update();
    // Runs after the updates, with the clock already advanced, so messages they post that are due
    // now need not wait a tick.
    messages::message_facade::Update(*handler);
  }

  map::Grid* grid;
  path::Path* finder;
  messages::Handler* handler;
  object::Manager* manager;
};

void BM_TickOfAFullWorld(benchmark::State& state) {
  World w;
  for (int i = 0; i < 500; ++i) {
    w.Make(object::kBuilding, static_cast<float>(100 + (i * 97) % 3900), static_cast<float>(100 + (i * 61) % 7900));
    // Follows Make because the building's y must be set before it can be sorted by it.
    w.manager->InsertLastBuildingByY();
  }
  std::vector<object::Mover*> walkers;
  for (int i = 0; i < 1500; ++i) {
    auto* m = static_cast<object::Mover*>(
        w.Make(object::kGuest, static_cast<float>(200 + (i * 131) % 3700), static_cast<float>(200 + (i * 71) % 7700)));
    w.Walk(*m, i);
    walkers.push_back(m);
  }
  for (int i = 0; i < 14500; ++i)
    w.Make(object::kScenery, static_cast<float>((i * 29) % 4000), static_cast<float>((i * 43) % 8000));
  int replans = 0;
  for (auto _ : state) {
    w.Tick(0.05f);
    for (std::size_t i = 0; i < walkers.size(); ++i) {
      if (walkers[i]->moving) continue;
      // Sends a stopped guest off again, which keeps the crowd walking. The growing replans
      // changes the target each time: guest 7 at the twentieth replan, when the count is still 19,
      // uses 26.
      w.Walk(*walkers[i], static_cast<int>(i) + replans++);
    }
  }
  state.counters["objects"] = static_cast<double>(w.manager->owner.size());
  state.counters["replans"] = replans;
}
BENCHMARK(BM_TickOfAFullWorld)->Unit(benchmark::kMillisecond);

// A receiver that handles every message by counting it.
class Counter : public object::Prop {
 public:
  using Prop::Prop;
  bool ReceiveMessage(messages::Message*) override {
    ++received;
    return true;
  }
  std::uint64_t received = 0;
};

void BM_ImmediatePosts(benchmark::State& state) {
  World w;
  // Must be installed before the objects are made, so that each one becomes a Counter.
  object::SetObjectFactory(object::kFurniture, [](const char* n) -> std::unique_ptr<object::Base> {
    return std::make_unique<Counter>(n);
  });
  for (int i = 0; i < 1000; ++i) w.Make(object::kFurniture, 100.0f, 100.0f);
  std::int32_t to = 0;
  for (auto _ : state) {
    messages::message_facade::Post(*w.handler, messages::Message{-2, to, 40});
    // Cycles through ids 0 to 999, one for each object made above.
    to = (to + 1) % 1000;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ImmediatePosts);

void BM_DelayedPostsAndDelivery(benchmark::State& state) {
  World w;
  object::SetObjectFactory(object::kFurniture, [](const char* n) -> std::unique_ptr<object::Base> {
    return std::make_unique<Counter>(n);
  });
  for (int i = 0; i < 1000; ++i) w.Make(object::kFurniture, 100.0f, 100.0f);
  const int batch = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Odd messages are due at once and even ones after nine seconds. The clock then jumps ten,
    // past both delays, so each iteration starts with nothing left over from the last.
    for (int i = 0; i < batch; ++i)
      messages::message_facade::PostDelayed(*w.handler, messages::Message{-2, i % 1000, 40}, (i & 1) ? 0.0f : 9.0f);
    g_time += 10.0f;
    messages::message_facade::Update(*w.handler);
  }
  // Counts messages, not iterations, so the rates for batches of 1000 and 10000 compare directly.
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_DelayedPostsAndDelivery)->Arg(1000)->Arg(10000);

}  // namespace
