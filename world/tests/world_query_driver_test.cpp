// The "world.hour" query fixture through "call-drive": the calls it adds to
// each query, and the World, catalog and links it puts back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "commands/world_snapshot.h"
#include "content/world_params.h"
#include "testsupport/call_counts.h"
#include "world/world.h"
#include "world/world_links.h"
#include "world/world_params.h"
#include "world/world_snapshot.h"
#include "world_test_fixture.h"

namespace vux::world_test {
namespace {

using testsupport::CallsOf;
using testsupport::DriveLines;

class WorldQueryDriverTest : public BareWorldTest {
 protected:
  void SetUp() override {
    BareWorldTest::SetUp();
    ASSERT_TRUE(world::ConfigureWorldQueryDrivers());
  }
  static std::string WorldText(const world::World& w) {
    WorldSnapshot s;
    world_snapshot::EmitWorldFields(s, w, 0);
    return s.Text();
  }
  // Every definition's single-instance flag and prerequisite.
  static std::vector<std::pair<std::int32_t, std::string>> Tree() {
    std::vector<std::pair<std::int32_t, std::string>> tree;
    for (const tables::BuildingDef& d : world::world_params::Current()->buildings)
      tree.emplace_back(d.max_instances, d.prerequisite);
    return tree;
  }
};

// The single phases count the same whatever the count; the per-pass phases
// add the rating, the circuits' 40 points a circuit and the browsing.
TEST_F(WorldQueryDriverTest, TheFixtureAddsItsStatedCallsAndPutsEverythingBack) {
  const std::uint64_t defs = world::world_params::Current()->buildings.size();
  ASSERT_GT(defs, 1u);
  const auto tree = Tree();
  const std::string text = WorldText(*world);
  const auto live_count = world::GetObjectLinks().count;
  for (std::uint64_t count : {0u, 1u, 7u, 40u}) {
    SCOPED_TRACE(count);
    const std::uint64_t rating = CallsOf("world.resort-rating");
    const std::uint64_t scenario = CallsOf("world.building-in-scenario");
    const std::uint64_t added = CallsOf("world.add-circuit-point");
    const std::uint64_t allowed = CallsOf("world.building-allowed");
    const std::uint64_t staff = CallsOf("world.adjacent-staff");
    EXPECT_EQ(DriveLines("world.hour", std::to_string(count).c_str()),
              std::vector<std::string>{"autotest: call-drive world.hour " + std::to_string(count) + " calls-delta=11"});
    EXPECT_EQ(CallsOf("world.resort-rating") - rating, 81 + count);
    EXPECT_EQ(CallsOf("world.building-in-scenario") - scenario, 3 * 387 + defs);
    EXPECT_EQ(CallsOf("world.add-circuit-point") - added, 80 * count);
    EXPECT_EQ(CallsOf("world.building-allowed") - allowed, count + defs);
    // Per pass p, five directions x six types x (1 + the p mod 33 listed staff).
    std::uint64_t browsed = 0;
    for (std::uint64_t p = 0; p < count; ++p) browsed += 5 * 6 * (1 + p % 33);
    EXPECT_EQ(CallsOf("world.adjacent-staff") - staff, browsed);
    EXPECT_EQ(game::GetContext().world, world);
    EXPECT_EQ(world::GetObjectLinks().count, live_count);
    EXPECT_EQ(Tree(), tree);
    EXPECT_EQ(WorldText(*world), text);
  }
}

TEST_F(WorldQueryDriverTest, WithoutAWorldParametersOrBuildingsTheFixtureDoesNothing) {
  const std::vector<std::string> idle{"autotest: call-drive world.hour 3 calls-delta=0"};
  tables::WorldParams* const params = world::world_params::Current();
  game::GetContext().world = nullptr;
  EXPECT_EQ(DriveLines("world.hour", "3"), idle);
  game::GetContext().world = world;
  world::world_params::SetCurrent(nullptr);
  EXPECT_EQ(DriveLines("world.hour", "3"), idle);
  tables::WorldParams empty;
  world::world_params::SetCurrent(&empty);
  EXPECT_EQ(DriveLines("world.hour", "3"), idle);
  world::world_params::SetCurrent(params);
}

}  // namespace
}  // namespace vux::world_test
