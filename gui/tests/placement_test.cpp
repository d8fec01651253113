/*
 * Checks where buildings, scenery and surfaces may be placed, what buying them costs and what the
 * dozer may take away, on a freshly created world. Tests prepare a cell through its flags and
 * object list, ask whether something fits, then buy or remove it and compare the player's cash
 * with the world's daily totals. Refusals matter as much as successes: a refused purchase must
 * leave the cash untouched, and a refused removal must leave the cell as it was.
 */
#include "gui/placement.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "world/map.h"
#include "world/world.h"
#include "world_testsupport/jobs_world.h"

namespace vux::gui::testing {
namespace {

namespace cell = map::cell;

class PlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = testsupport::CreateJobsWorld();
    building.key = "bar";
    building.width = 2;
    building.height = 1;
    building.build_cost = 100;
    building.footprint = std::make_shared<tables::BuildingFootprint>();
    building.footprint->width = 2;
    building.footprint->height = 1;
    // A 2 x 1 building has a footprint of 4 x 3 codes, its own tiles plus a margin of one tile on
    // every side. Twelve cells are filled here, which is the number of tiles the preview visits
    // below.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) building.footprint->cells[0][r][c] = cell::kLand;
    bench = AddSceneryDef("bench", 40, true);
    litter_def = AddSceneryDef("litter", 0, false);
    grass.key = "grass";
    grass.name = "Grass";
    grass.path_flag = 1;
    grass.cost = 10;
    // Pavement differs from grass in path_flag alone; key, name and cost stay those of grass.
    pavement = grass;
    pavement.path_flag = 0;
  }
  void TearDown() override {
    world::Destroy(world);
    // The links are set globally, not per world, so they are emptied to keep this test's hooks out
    // of the next one.
    world::SetHostLinks({});
    world::SetObjectLinks({});
  }
  std::int32_t AddSceneryDef(const char* key, int cost, bool user_remove) {
    tables::SceneryDef def;
    def.key = key;
    def.name = key;
    def.width = 1;
    def.height = 1;
    def.cost = cost;
    def.build_on = static_cast<std::int32_t>(cell::kLand);
    def.user_remove = user_remove;
    // The id is the index the definition is about to get, which is what Def() relies on; it must
    // be taken before the push_back.
    def.id = static_cast<std::int32_t>(world->world_params->scenery.size());
    world->world_params->scenery.push_back(def);
    return def.id;
  }
  const tables::SceneryDef& Def(std::int32_t id) { return world->world_params->scenery[static_cast<std::size_t>(id)]; }
  map::GridCell& At(std::uint32_t x, std::uint32_t y) { return world->map_grid->CellAt(x, y); }
  float& Cash() { return world->player->cash; }

  world::World* world = nullptr;
  tables::BuildingDef building;
  std::int32_t bench = -1, litter_def = -1;
  tables::SceneryDef grass, pavement;
};

TEST_F(PlacementTest, BuildingsNeedMoreThanTheirCostSceneryAndSurfacesJustTheCost) {
  // Cash equal to the cost is refused for a building, while 100.5 passes and leaves 0.5. These
  // amounts are exact in a float, so the comparisons need no tolerance.
  Cash() = 100.0f;
  EXPECT_FALSE(BuyBuilding(*world, building, 20, 20, 0));
  EXPECT_EQ(Cash(), 100.0f);
  EXPECT_EQ(world->buildings_constructed, 0);
  Cash() = 100.5f;
  EXPECT_TRUE(BuyBuilding(*world, building, 20, 20, 0));
  EXPECT_EQ(Cash(), 0.5f);
  EXPECT_EQ(world->construction_cost_today, 100.0f);
  EXPECT_EQ(world->costs_today, 100.0f);
  EXPECT_EQ(world->buildings_constructed, 1);

  Cash() = 40.0f;
  EXPECT_TRUE(BuyScenery(*world, Def(bench), 30, 30, 0));
  EXPECT_EQ(Cash(), 0.0f);
  EXPECT_EQ(world->scenery_cost_today, 40.0f);
  // A different tile from the bench just bought, so the refusal comes from the empty purse and not
  // from an occupied cell.
  EXPECT_FALSE(BuyScenery(*world, Def(bench), 30, 31, 0));

  Cash() = 10.0f;
  ASSERT_TRUE(SurfaceFits(*world, grass, 40, 40));
  PaintSurfaceTile(*world, grass, 40, 40);
  EXPECT_EQ(Cash(), 0.0f);
  EXPECT_EQ(At(40, 40).flags & cell::kGrass, cell::kGrass);
  EXPECT_FALSE(SurfaceFits(*world, grass, 40, 40));
}

TEST_F(PlacementTest, FootprintCodesMeetTheTerrain) {
  EXPECT_TRUE(BuildingFits(*world, building, 20, 20, 0));
  EXPECT_TRUE(BuildingFits(*world, building, 20, 20, 3));
  // Direction 3 is the last one accepted for a building.
  EXPECT_FALSE(BuildingFits(*world, building, 20, 20, 4));
  // On a beach only the code bit 0x4 counts, whatever the terrain.
  int visited = 0, failed = 0;
  FootprintPreview preview;
  preview.context = this;
  struct Count {
    int* visited;
    int* failed;
  } count{&visited, &failed};
  // The callback casts its context to Count, so this must replace the fixture pointer set above.
  // The lambda captures nothing and reaches the counters through this pointer alone.
  preview.context = &count;
  preview.outline = [](void* context, std::uint32_t, std::uint32_t, bool fits) {
    auto* c = static_cast<Count*>(context);
    ++*c->visited;
    if (!fits) ++*c->failed;
  };
  // This code names the same terrain that is laid below, yet its tile must fail like the others:
  // failed is 12, not 11.
  building.footprint->cells[0][1][1] = cell::kBeachTerrain;
  for (std::uint32_t x = 15; x < 26; ++x)
    for (std::uint32_t y = 15; y < 26; ++y) At(x, y).flags = cell::kFreeLand | cell::kBeach | cell::kBeachTerrain;
  EXPECT_FALSE(BuildingFitsWithPreview(*world, building, 20, 20, 0, preview));
  EXPECT_EQ(visited, 12);  // all tiles visited after the misfits
  EXPECT_EQ(failed, 12);
  // Codes of 0 are left alone; the filled ones become 0x4, and the spot that failed on all twelve
  // tiles now fits.
  for (auto& row : building.footprint->cells[0])
    for (auto& code : row)
      if (code != 0) code = 0x4;
  EXPECT_TRUE(BuildingFits(*world, building, 20, 20, 0));
}

TEST_F(PlacementTest, BinsBlockBuildingsAndOnlyLitterMayLieUnderScenery) {
  testsupport::AddSceneryAt(*world, "litter", 20, 20, litter_def);
  EXPECT_TRUE(BuildingFits(*world, building, 20, 20, 0));
  EXPECT_TRUE(SceneryFits(*world, Def(bench), 20, 20, 0));
  // The bin joins the litter on the same tile, so it is the one difference between the passing
  // checks and the failing ones.
  testsupport::AddSceneryAt(*world, "BIN", 20, 20, -1);
  EXPECT_FALSE(BuildingFits(*world, building, 20, 20, 0));
  EXPECT_FALSE(SceneryFits(*world, Def(bench), 20, 20, 0));
}

TEST_F(PlacementTest, ScenerySizesSwapForOddDirections) {
  // A copy, so the stored bench keeps its size of 1 x 1.
  tables::SceneryDef wide = Def(bench);
  wide.width = 2;
  wide.height = 3;
  const map::Grid& grid = *world->map_grid;
  // Direction 1: three rows (steps in direction 6) of two tiles (steps in direction 0).
  const map::Tile third_row = grid.GetNeighbour(grid.GetNeighbour(40, 40, 6).column, grid.GetNeighbour(40, 40, 6).row, 6);
  const map::Tile second_of_third = grid.GetNeighbour(third_row.column, third_row.row, 0);
  const map::Tile third_of_first =
      grid.GetNeighbour(grid.GetNeighbour(40, 40, 0).column, grid.GetNeighbour(40, 40, 0).row, 0);
  // Two steps along direction 0 lie inside the three-tile row of direction 0 but beyond the
  // two-tile row of direction 1, so blocking this tile stops direction 0 alone.
  At(third_of_first.column, third_of_first.row).flags |= cell::kPath;
  EXPECT_TRUE(SceneryFits(*world, wide, 40, 40, 1));
  EXPECT_FALSE(SceneryFits(*world, wide, 40, 40, 0));
  // The far corner of the area for direction 1: two steps along 6 and one along 0. A loop that
  // stopped one tile short would miss it.
  At(second_of_third.column, second_of_third.row).flags |= cell::kPath;
  EXPECT_FALSE(SceneryFits(*world, wide, 40, 40, 1));
}

TEST_F(PlacementTest, TheDozerTakesTheBenchThenTheGrass) {
  At(50, 50).flags |= cell::kGrass;
  testsupport::FakeObject& placed = testsupport::AddSceneryAt(*world, "bench", 50, 50, bench);
  Cash() = 0.0f;
  EXPECT_TRUE(DozerCanRemoveAt(*world, 50, 50));
  EXPECT_TRUE(DozerRemoveAt(*world, 50, 50));
  // Removing the bench, which cost 40, adds 30 to the day's income, but the cash has not moved at
  // this point and the grass is still there.
  EXPECT_EQ(world->demolition_income_today, 30.0f);
  EXPECT_EQ(Cash(), 0.0f);
  EXPECT_EQ(At(50, 50).flags & cell::kGrass, cell::kGrass);
  // A dying object still listed in the cell shields the grass below it. Once its id is gone, the
  // next removal takes the grass and pays 5, bringing the income to 30 + 5 = 35.
  placed.dying = true;
  EXPECT_FALSE(DozerCanRemoveAt(*world, 50, 50));
  At(50, 50).object_ids.clear();
  EXPECT_TRUE(DozerRemoveAt(*world, 50, 50));
  EXPECT_EQ(At(50, 50).flags & cell::kGrass, 0u);
  EXPECT_EQ(Cash(), 5.0f);
  EXPECT_EQ(world->demolition_income_today, 35.0f);
  EXPECT_FALSE(DozerCanRemoveAt(*world, 50, 50));
}

TEST_F(PlacementTest, PavementNextToABuildingStays) {
  At(60, 60).flags |= cell::kPath | cell::kAroundBuilding;
  EXPECT_FALSE(SurfaceFits(*world, pavement, 60, 60));
  EXPECT_TRUE(DozerCanRemoveAt(*world, 60, 60));
  // The kAroundBuilding flag alone did not stop the dozer; it takes a real building on a
  // neighbouring tile.
  const map::Tile next = world->map_grid->GetNeighbour(60, 60, 3);
  At(next.column, next.row).flags |= cell::kBuilding;
  EXPECT_FALSE(DozerCanRemoveAt(*world, 60, 60));
  EXPECT_FALSE(DozerRemoveAt(*world, 60, 60));
  EXPECT_NE(At(60, 60).flags & cell::kPath, 0u);
}

TEST_F(PlacementTest, OutsideDataThatCannotBePlacedFitsNowhere) {
  // The width is the first column past the edge, and 0xFFFFFFFF below is what -1 becomes as an
  // unsigned coordinate.
  const std::uint32_t outside = world->map_grid->width;
  EXPECT_FALSE(BuildingFits(*world, building, outside, 3, 0));
  EXPECT_FALSE(SceneryFits(*world, Def(bench), 3, 0xFFFFFFFFu, 0));
  EXPECT_FALSE(SurfaceFits(*world, grass, outside, 0));
  // Grass on the corner cell would reveal an outside position that ended up at (0, 0): it must
  // still be there after the dozer calls.
  At(0, 0).flags |= cell::kGrass;
  EXPECT_FALSE(DozerCanRemoveAt(*world, world->map_grid->width, world->map_grid->height));
  EXPECT_FALSE(DozerRemoveAt(*world, world->map_grid->width, world->map_grid->height));
  EXPECT_NE(At(0, 0).flags & cell::kGrass, 0u);

  tables::BuildingDef other_size = building;
  other_size.height = 2;  // the footprint says 1
  EXPECT_FALSE(BuildingFits(*world, other_size, 20, 20, 0));
  tables::BuildingDef huge = building;
  // The footprint is shared through its pointer, so it is copied before being widened. Both widths
  // become 24, so the refusal is due to the size and not to a mismatch as in the case before.
  huge.footprint = std::make_shared<tables::BuildingFootprint>(*building.footprint);
  huge.width = huge.footprint->width = 24;
  EXPECT_FALSE(BuildingFits(*world, huge, 20, 20, 0));
  tables::BuildingDef no_footprint = building;
  no_footprint.footprint = nullptr;
  EXPECT_FALSE(BuildingFits(*world, no_footprint, 20, 20, 0));

  tables::BuildingDef long_key = building;
  long_key.key = std::string(64, 'k');
  EXPECT_FALSE(BuildingFits(*world, long_key, 20, 20, 0));
  // 63 characters is the longest building key accepted; 64 is refused. Scenery is already refused
  // at 32.
  long_key.key = std::string(63, 'k');
  EXPECT_TRUE(BuildingFits(*world, long_key, 20, 20, 0));
  tables::SceneryDef long_scenery = Def(bench);
  long_scenery.key = std::string(32, 's');
  EXPECT_FALSE(SceneryFits(*world, long_scenery, 20, 20, 0));
  // Ample cash, so the purchase can fail on the key alone and must charge nothing.
  Cash() = 1000.0f;
  EXPECT_FALSE(BuyScenery(*world, long_scenery, 20, 20, 0));
  EXPECT_EQ(Cash(), 1000.0f);
}

}  // namespace
}  // namespace vux::gui::testing
