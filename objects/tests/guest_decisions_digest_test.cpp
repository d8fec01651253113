#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "base/fatal.h"
#include "game/rand.h"
#include "objects/providers.h"
#include "objects_testsupport/guest_logic.h"
#include "objects_testsupport/guest_ops.h"
#include "objects_testsupport/guest_resort.h"
#include "world/map.h"

namespace vux::object_test {
namespace {

// A resort of guests and stand-in buildings on a 128 x 128 island with paths,
// run for a number of ticks in which every guest searches and acts; the
// digest of every saved guest field and the number of Rand draws.
std::uint64_t RunResort(int guests, int buildings, int ticks) {
  StopOnUnhandledInput();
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
      } catch (const UnhandledInputStop&) {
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

struct ScriptedRun {
  std::uint64_t digest = 0;
  int stops = 0, moved = 0, states = 0;
};

// The resort as the game runs it: "GuestLogic" read by the parser, every
// guest's update with its movement, messages delivered; ticks of half a
// second. Standing guests search 49 ticks in 50, so that searches, walks and
// refusals all come up often. The digest holds every saved guest field, the
// positions and the Rand count.
ScriptedRun RunScriptedResort(int ticks) {
  StopOnUnhandledInput();
  GuestWorld world;
  LoadGuestLogic(GuestLogicScript("Random50"));
  DeliverResortMessages();
  game::SeedGameRand(2024);
  const std::uint64_t draws = game::RandCalls();
  commodity::Providers providers;
  const std::vector<object::Guest*> all = BuildResort(world, providers, 1500, 500);
  std::vector<std::array<float, 2>> start;
  for (const object::Guest* g : all) start.push_back({g->position[0], g->position[1]});
  ScriptedRun run;
  for (int t = 0; t < ticks; ++t) run.stops += TickResort(world, all, 0.5f);
  Digest d;
  std::array<bool, 70> seen{};
  for (std::size_t i = 0; i < all.size(); ++i) {
    const object::Guest& g = *all[i];
    AddGuestFields(d, g);
    d.Add(g.position);
    if (g.position[0] != start[i][0] || g.position[1] != start[i][1]) ++run.moved;
    if (g.state < seen.size()) seen[g.state] = true;
  }
  for (bool s : seen) run.states += s ? 1 : 0;
  d.Add(game::RandCalls() - draws);
  d.Add(run.stops);
  run.digest = d.value;
  ResortProviders() = nullptr;
  fatal::SetReportHandlers({});
  return run;
}

TEST(GuestDecisionsDigest, ScriptedResortRunsTheSameThousandTicks) {
  const ScriptedRun run = RunScriptedResort(1000);
  // The run does what the game does: guests walk and change state.
  EXPECT_GT(run.moved, 1000) << run.moved;
  EXPECT_GE(run.states, 2) << run.states;
  // The same in every run and in Debug and Release builds (one run here: a
  // thousand ticks of 1,500 guests take a while in Debug; the short resort
  // above repeats itself within the process).
  EXPECT_EQ(run.digest, 0x55cc05dea32dec98ull) << std::hex << run.digest << std::dec << " stops " << run.stops;
}

}  // namespace
}  // namespace vux::object_test
