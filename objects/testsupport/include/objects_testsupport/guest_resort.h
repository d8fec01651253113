#pragma once
// A resort for the decision digest and the benchmark: stand-in buildings
// spread over a 128 x 128 island crossed by paths, guests spread over it,
// and the guests' provider search wired to the real commodity-provider
// search over those buildings.
#include <cstdint>
#include <vector>


#include "game/rand.h"
#include "objects/guest.h"
#include "objects/providers.h"
#include "objects_testsupport/guest_fixtures.h"
#include "world/map.h"
#include "world/messages.h"

namespace vux::object_test {

inline commodity::Providers*& ResortProviders() {
  static commodity::Providers* providers = nullptr;
  return providers;
}

inline object::GuestProviderAnswer ResortProviderSearch(const object::Guest& g, int slot, const std::int32_t tile[2]) {
  object::GuestProviderAnswer a;
  if (ResortProviders() == nullptr) return a;
  int closed = 0, beach = 0;
  const object::ProviderResult r = object::FindProvider(
      *ResortProviders(), {g.def ? g.def->gender : 0, slot, tile, g.current, static_cast<std::int32_t>(g.id)}, closed,
      beach, nullptr, nullptr);
  a.building_id = r.building_id;
  a.slot = r.slot;
  a.found = r.found;
  a.skip = r.retry;
  a.broken = r.other_count;
  a.closed = closed;
  a.beach_closed = beach;
  return a;
}

// Fills the world; `providers` must outlive the guests' searches.
inline std::vector<object::Guest*> BuildResort(GuestWorld& world, commodity::Providers& providers, int guests,
                                               int buildings) {
  for (std::uint32_t y = 0; y < 128; ++y)
    for (std::uint32_t x = 0; x < 128; ++x)
      if (x % 6 == 0 || y % 5 == 0) world.grid->CellAt(x, y).flags = 0x80u;
  // A sand beach along the south edge, for the sunbathers.
  map::Area beach;
  beach.x0 = 0, beach.y0 = 120, beach.x1 = 127, beach.y1 = 127;
  for (std::int32_t y = 120; y < 128; ++y)
    for (std::int32_t x = 0; x < 128; ++x) {
      world.grid->CellAt(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).flags = 0x2u;
      beach.tiles.push_back({x, y});
    }
  world.grid->AddBeachArea(beach);
  const char* keys[] = {"BAR", "STAGE", "HIREHUT"};
  for (int i = 0; i < buildings; ++i) {
    object::Building* b = world.Build(keys[i % 3], static_cast<float>(64 + (i * 37) % 3900),
                                      static_cast<float>(64 + (i * 91) % 7900));
    b->open_status = i % 4 == 0 ? 1 : 0;
  }
  object::Rebuild(providers);
  ResortProviders() = &providers;
  object::GuestServices s = object::GetGuestServices();
  s.find_provider = ResortProviderSearch;
  s.random_walk_point = [](float out[2]) {
    out[0] = static_cast<float>(game::Rand() % 4000);
    out[1] = static_cast<float>(game::Rand() % 8000);
    return true;
  };
  object::SetGuestServices(s);
  std::vector<object::Guest*> all;
  for (int i = 0; i < guests; ++i) {
    object::Guest* g = world.AddGuest(i % 2 ? "lady" : "tourist", static_cast<float>(100 + (i * 53) % 3800),
                                      static_cast<float>(100 + (i * 71) % 7800));
    g->person[11] = 0.01f;
    all.push_back(g);
  }
  return all;
}

// Messages reach their receivers as in the game (the building world only
// records them): movement commands start walks, change-state messages run
// the script's entry lists.
inline void DeliverResortMessages() {
  messages::message_facade::g_postProbe = nullptr;
  messages::message_facade::g_postDelayedProbe = nullptr;
}

// One World tick of the resort: the clock, every guest's update (its
// "GuestLogic" update list and its movement), then the messages due. A step
// stopped by unhandled input or a fatal error is counted and the tick goes
// on with the next guest; the game would end there, the run keeps the
// resort busy. Answers the number of stops.
inline int TickResort(GuestWorld& world, const std::vector<object::Guest*>& guests, float delta) {
  TheClock().delta = delta;
  TheClock().game_time += delta;
  int stops = 0;
  const auto guarded = [&](auto&& step) {
    try {
      step();
    } catch (const UnhandledInputStop&) {
      ++stops;
    } catch (const FatalErrorSeen&) {
      ++stops;
    }
    world.ForgetDeliveries();
  };
  for (object::Guest* g : guests)
    if (!g->waiting_for_death) guarded([g] { g->Update(); });
  guarded([&world] { messages::message_facade::Update(*world.handler); });
  Day().posted.clear();
  return stops;
}

}  // namespace vux::object_test
