/*
 * Replays 500 pseudo-random guest operations from fixed seeds twice and reduces the final guest
 * fields, the game draw count and the number of stopped operations to one digest. Equal digests
 * show that nothing carries over between runs; the stored constant shows that behaviour itself has
 * not moved. Operations are picked by a separate generator, so picking them takes no game draws.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "base/fatal.h"
#include "game/rand.h"
#include "objects_testsupport/guest_ops.h"

namespace vux::object_test {
namespace {

struct InputStop : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// 500 operations on three guests from a fixed seed; the digest of every
// saved field of each guest and the number of Rand draws.
std::uint64_t RunSequence() {
  fatal::ReportHandlers h;
  // Throwing abandons just the current operation; the loop counts it in stops, so a change in
  // which inputs are refused also moves the digest.
  h.unhandled_input = [](const char* place, const char*) { throw InputStop(place); };
  fatal::SetReportHandlers(h);
  GuestWorld world;
  game::SeedGameRand(12345);
  const std::uint64_t draws = game::RandCalls();
  GuestWorld::AddThoughtTexts("GUEST_THOUGHT_0");
  GuestWorld::AddThoughtTexts("GUEST_THOUGHT_THIS_IS_CRAP");
  GuestWorld::AddText("STAFF_DAY_TEXT", u"Day %d");
  object::Building* bar = world.Build("BAR");
  object::Guest* guests[3] = {world.AddGuest(), world.AddGuest("lady", 300.0f, 260.0f), world.AddGuest()};
  std::uint32_t lcg = 99;
  int stops = 0;
  for (int i = 0; i < 500; ++i) {
    lcg = lcg * 1664525u + 1013904223u;
    object::Guest& g = *guests[(lcg >> 8) % 3];
    const int op = static_cast<int>((lcg >> 12) % kGuestOpCount);
    std::int32_t value = static_cast<std::int32_t>((lcg >> 4) % 16);
    // These operations get the bar's id or -1 in place of the 0 to 15 drawn above, so both a real
    // object and none occur.
    if (op == 24 || op == 26 || op == 27) value = (lcg & 1u) ? static_cast<std::int32_t>(bar->id) : -1;
    if (op == 25) value = static_cast<std::int32_t>(lcg % 2);
    try {
      RunGuestOp(world, g, op, value, static_cast<float>((lcg >> 20) % 100) / 100.0f);
    } catch (const InputStop&) {
      ++stops;
    }
    if (Day().posted.size() > 1000) Day().posted.clear();
  }
  Digest d;
  for (object::Guest* g : guests) AddGuestFields(d, *g);
  d.Add(game::RandCalls() - draws);
  d.Add(stops);
  fatal::SetReportHandlers({});
  return d.value;
}

TEST(GuestDigest, FixedSeedGivesTheSameDigest) {
  const std::uint64_t first = RunSequence();
  const std::uint64_t second = RunSequence();
  EXPECT_EQ(first, second);
  // The same in Debug and Release builds.
  EXPECT_EQ(first, 0xdfd1cc62d08bd98cull) << std::hex << first;
}

}  // namespace
}  // namespace vux::object_test
