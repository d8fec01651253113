#include <gtest/gtest.h>

#include <stdexcept>

#include "base/fatal.h"
#include "game/rand.h"
#include "objects/providers.h"
#include "objects_testsupport/guest_ops.h"
#include "world/map.h"

namespace vux::object_test {
namespace {

struct InputStop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

commodity::Providers* g_providers = nullptr;

object::GuestProviderAnswer RealSearch(const object::Guest& g, int slot, const std::int32_t tile[2]) {
  object::GuestProviderAnswer a;
  int closed = 0, beach = 0;
  const object::ProviderResult r =
      object::FindProvider(*g_providers, {g.def ? g.def->gender : 0, slot, tile, g.current, static_cast<std::int32_t>(g.id)},
                           closed, beach, nullptr, nullptr);
  a.building_id = r.building_id;
  a.slot = r.slot;
  a.found = r.found;
  a.skip = r.retry;
  a.broken = r.other_count;
  a.closed = closed;
  a.beach_closed = beach;
  return a;
}

// A resort of guests and stand-in buildings on a 128 x 128 island with paths,
// run for a number of ticks in which every guest searches and acts; the
// digest of every saved guest field and the number of Rand draws.
std::uint64_t RunResort(int guests, int buildings, int ticks) {
  fatal::ReportHandlers h;
  h.unhandled_input = [](const char* place, const char*) { throw InputStop(place); };
  fatal::SetReportHandlers(h);
  GuestWorld world;
  game::SeedGameRand(2024);
  const std::uint64_t draws = game::RandCalls();
  for (std::uint32_t y = 0; y < 128; ++y)
    for (std::uint32_t x = 0; x < 128; ++x)
      if (x % 6 == 0 || y % 5 == 0) world.grid->CellAt(x, y).flags = 0x80u;
  const char* keys[] = {"BAR", "STAGE", "HIREHUT"};
  for (int i = 0; i < buildings; ++i) {
    object::Building* b = world.Build(keys[i % 3], static_cast<float>(64 + (i * 37) % 3900),
                                      static_cast<float>(64 + (i * 91) % 7900));
    b->open_status = i % 4 == 0 ? 1 : 0;
  }
  commodity::Providers providers;
  object::Rebuild(providers);
  g_providers = &providers;
  object::GuestServices s = object::GetGuestServices();
  s.find_provider = RealSearch;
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
  const int actions[] = {50, 46, 6, 26, 16, 42, 21, 10};
  int stops = 0;
  TheClock().delta = 0.5f;
  for (int t = 0; t < ticks; ++t) {
    for (object::Guest* g : all) {
      try {
        object::g_guestSeams.updateDesires(*g);
        g->CallFunction(3);
        g->CallFunction(actions[static_cast<unsigned>(game::Rand()) % 8]);
      } catch (const InputStop&) {
        ++stops;
      }
    }
    Day().posted.clear();
  }
  Digest d;
  for (object::Guest* g : all) AddGuestFields(d, *g);
  d.Add(game::RandCalls() - draws);
  d.Add(stops);
  g_providers = nullptr;
  fatal::SetReportHandlers({});
  return d.value;
}

TEST(GuestDecisionsDigest, FixedSeedGivesTheSameResort) {
  const std::uint64_t first = RunResort(1500, 500, 20);
  EXPECT_EQ(first, RunResort(1500, 500, 20));
  // The same in Debug and Release builds.
  EXPECT_EQ(first, 0x72f33a922428bf50ull) << std::hex << first;
}

}  // namespace
}  // namespace vux::object_test
