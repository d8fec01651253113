#include <gtest/gtest.h>

#include <stdexcept>

#include "base/fatal.h"
#include "game/rand.h"
#include "objects/providers.h"
#include "objects_testsupport/guest_ops.h"
#include "objects_testsupport/guest_resort.h"
#include "world/map.h"

namespace vux::object_test {
namespace {

struct InputStop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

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
  commodity::Providers providers;
  const std::vector<object::Guest*> all = BuildResort(world, providers, guests, buildings);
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
  ResortProviders() = nullptr;
  fatal::SetReportHandlers({});
  return d.value;
}

TEST(GuestDecisionsDigest, FixedSeedGivesTheSameResort) {
  const std::uint64_t first = RunResort(1500, 500, 20);
  EXPECT_EQ(first, RunResort(1500, 500, 20));
  // The same in Debug and Release builds.
  EXPECT_EQ(first, 0x9bb5f8e9d8feb7c7ull) << std::hex << first;
}

}  // namespace
}  // namespace vux::object_test
