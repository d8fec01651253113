// The chaos run's list and footprint checks on the live demo resort: every
// building's cells, as construction laid them by the building's own turn,
// are walked, so the untouched resort leaves no building cell unexplained.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "automation/chaos_watch.h"
#include "command_fixture.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "world/map.h"
#include "world/world.h"

namespace vux::game::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ChaosDemoFootprintsTest : public CommandTest {};

TEST_F(ChaosDemoFootprintsTest, TheUntouchedResortHasNoOrphanOrMissingTiles) {
  ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  world::World& world = *GetContext().world;
  ASSERT_FALSE(GetContext().object_manager->active_buildings.empty());
  EXPECT_THAT(test::CheckListsAndFootprints(world), IsEmpty());
  Frames(20);
  EXPECT_THAT(test::CheckListsAndFootprints(world), IsEmpty());
  // A stray building cell far out at sea is still reported.
  map::Grid& grid = *world.map_grid;
  grid.CellAt(2, 2).flags |= 0x10;
  EXPECT_THAT(test::CheckListsAndFootprints(world), ElementsAre("orphan-footprint tiles=1"));
}

}  // namespace
}  // namespace vux::game::testing
