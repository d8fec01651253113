// Building footprints on the map grid.
#include <map>

#include "jobs_fixture.h"

namespace vux::jobs_test {
namespace {

namespace rt = construction::runtime;
namespace cell = map::cell;

// The helpers read world->map_grid directly, so they see the cells just as the rt:: calls left
// them. TileOfLayerCell walks the grid with OrientFootprintTraversal and GetNeighbour, which lets
// a test name a layer cell by row and column whatever the rotation.
class FootprintTest : public JobsTest {
 protected:
  // The tile of footprint layer cell (row, column) for a building of the
  // definition at the tile with the rotation.
  map::Tile TileOfLayerCell(std::int32_t def, map::Tile at, int rotation, int row, int column) {
    const auto& d = world->world_params->buildings[static_cast<std::size_t>(def)];
    // Both sides include a margin of one cell, so a 3 by 3 building has a 5 by 5 layer. An odd
    // rotation swaps the roles: the outer walk then runs over the columns and the inner one over
    // the rows.
    const bool odd = (rotation & 1) != 0;
    const int outer = odd ? d.width + 2 : d.height + 2;
    const int inner = odd ? d.height + 2 : d.width + 2;
    const map::FootprintWalk walk = world->map_grid->OrientFootprintTraversal(at, outer, inner, rotation);
    const int j = odd ? column : row;  // outer step
    const int k = odd ? row : column;  // inner step
    // The walk starts on layer cell (0, 0), so row 0 and column 0 take no step at all. Rotation 0
    // reaches cell (1, 3) by one outer step and three inner ones, rotation 1 by three outer steps
    // and one inner.
    map::Tile t = walk.tile;
    for (int s = 0; s < j; ++s) t = world->map_grid->GetNeighbour(t.column, t.row, walk.outer);
    for (int s = 0; s < k; ++s) t = world->map_grid->GetNeighbour(t.column, t.row, walk.inner);
    return t;
  }
  std::vector<std::uint32_t> Flags() {
    std::vector<std::uint32_t> out;
    for (const auto& c : world->map_grid->cells) out.push_back(c.flags);
    return out;
  }
  int CountWith(std::uint32_t bits) {
    int n = 0;
    // A cell counts only when it has all of the bits; a mask of two flags doesn't count cells that
    // carry just one of them.
    for (const auto& c : world->map_grid->cells) n += (c.flags & bits) == bits ? 1 : 0;
    return n;
  }
};

TEST_F(FootprintTest, AnOddRotationReadsTheLayersTransposed) {
  for (int rotation : {0, 1, 2, 3}) {
    SCOPED_TRACE(rotation);
    // Each rotation needs a new world, because CountWith looks at the whole map and would add the
    // cells of the rotation before. The pair stays balanced with the calls gtest makes around the
    // test body.
    TearDown();
    SetUp();
    const map::Tile at{40, 40};
    const std::int32_t line = testsupport::AddJobBuilding(*world, testsupport::kLine, at.column, at.row, rotation).id;
    rt::ApplyFootprint(cm(), at.column, at.row, 0, 2, line);
    // Only layer row 0 (four cells) is placement.
    EXPECT_EQ(CountWith(cell::kBuilding), 4);
    // Together with the count of 4, finding the flag on these four tiles shows that no other cell
    // got it. At rotation 0 they lie 0 to 3 inner steps from the start, at rotation 1 the same
    // number of outer steps.
    for (int column = 0; column < 4; ++column) {
      const map::Tile t = TileOfLayerCell(testsupport::kLine, at, rotation, 0, column);
      EXPECT_NE(cell(t.column, t.row).flags & cell::kBuilding, 0u) << "column " << column;
      EXPECT_EQ(cell(t.column, t.row).flags & cell::kFreeLand, 0u);
    }
  }
}

TEST_F(FootprintTest, PlacementWritesBuildingDepthPavingAndABasePlate) {
  const map::Tile at{30, 30};
  const std::int32_t square = testsupport::AddJobBuilding(*world, testsupport::kSquare, at.column, at.row).id;
  rt::ApplyBuildingToGrid(cm(), square);
  const map::Tile inside = TileOfLayerCell(testsupport::kSquare, at, 0, 1, 3);
  // The mask takes in kFreeLand as well, so one comparison proves that the building bit is set and
  // the free bit gone.
  EXPECT_EQ(cell(inside.column, inside.row).flags & (cell::kBuilding | cell::kFreeLand), cell::kBuilding);
  // The expected height is row * 5 + column, here 8. A transposed read of the layer would give 3 *
  // 5 + 1 = 16, so the value also proves the orientation.
  EXPECT_EQ(cell(inside.column, inside.row).height, 1 * 5 + 3);
  // A margin cell gets paving but keeps its free flag, unlike the cells inside.
  const map::Tile margin = TileOfLayerCell(testsupport::kSquare, at, 0, 4, 4);
  EXPECT_EQ(cell(margin.column, margin.row).flags & (cell::kPath | cell::kAroundBuilding | cell::kFreeLand),
            cell::kPath | cell::kAroundBuilding | cell::kFreeLand);
  const map::Tile centre = TileOfLayerCell(testsupport::kSquare, at, 0, 2, 2);
  // The surface number is a bit field in the flags, so it is masked and then shifted down. Three
  // numbers are accepted, and the check holds whichever of them was chosen.
  const std::uint32_t plate = (cell(centre.column, centre.row).flags & cell::kSurface) >> cell::kSurfaceShift;
  EXPECT_TRUE(plate == 3 || plate == 5 || plate == 7) << plate;
  // The 3 by 3 inside counts in full: eight body cells and the base plate in the centre.
  EXPECT_EQ(CountWith(cell::kBuilding), 9);
  // Finishing marks the inside built.
  rt::ApplyFootprint(cm(), at.column, at.row, 1, 2, square);
  EXPECT_EQ(CountWith(cell::kBuilt), 9);
}

TEST_F(FootprintTest, LitterBeingCleanedStaysAndOtherLitterUnderASurfaceGoes) {
  const map::Tile at{30, 30};
  const map::Tile centre = TileOfLayerCell(testsupport::kSquare, at, 0, 2, 2);
  const std::int32_t cleaner = fakes().Add(11, "cleaner").id;
  // The two spellings of litter show that the name is matched without regard to case, while the
  // bin on the same tile shows that other scenery is left alone.
  const std::int32_t kept = testsupport::AddSceneryAt(*world, "Litter", centre.column, centre.row).id;
  const std::int32_t gone = testsupport::AddSceneryAt(*world, "LITTER", centre.column, centre.row).id;
  const std::int32_t bin = testsupport::AddSceneryAt(*world, "bin", centre.column, centre.row).id;
  // The job has to be claimed and started before the building is placed, since this state is the
  // only thing that sets the kept litter apart from the other.
  cleaning::cleaning_facade::ClaimJob(world->cleaning, kept, 0);
  cleaning::cleaning_facade::StartedCleaning(world->cleaning, kept);
  const std::int32_t square = testsupport::AddJobBuilding(*world, testsupport::kSquare, at.column, at.row).id;
  rt::ApplyBuildingToGrid(cm(), square);
  EXPECT_FALSE(obj(kept).dying);
  EXPECT_FALSE(obj(bin).dying);
  EXPECT_TRUE(obj(gone).dying);
  ASSERT_EQ(Got(gone, 3).size(), 1u);
  EXPECT_EQ(Got(gone, 3)[0].data, 3);
  // Exactly one message, sent by the removed litter, means that the cleaner hears nothing about
  // the piece that stays.
  const auto told = Got(cleaner, 44);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].sender, gone);
}

TEST_F(FootprintTest, StartDemolishDrawsOneBasePlateNumberAndChangesNoCell) {
  const std::int32_t square = testsupport::AddJobBuilding(*world, testsupport::kSquare, 30, 30).id;
  const std::int32_t kiosk = testsupport::AddJobBuilding(*world, testsupport::kKiosk, 60, 60).id;
  const std::vector<std::uint32_t> before = Flags();
  // RandCalls is a running count, so only the difference across the call tells how many numbers it
  // drew.
  std::uint64_t draws = game::RandCalls();
  rt::StartDemolish(cm(), square);
  EXPECT_EQ(game::RandCalls() - draws, 1u);
  EXPECT_EQ(Flags(), before);
  draws = game::RandCalls();
  rt::StartDemolish(cm(), kiosk);  // no footprint, no base plates
  EXPECT_EQ(game::RandCalls() - draws, 0u);
}

TEST_F(FootprintTest, ClearingGivesEachCellBackItsFreeFlagAndHeightZero) {
  const map::Tile at{30, 30};
  const std::int32_t square = testsupport::AddJobBuilding(*world, testsupport::kSquare, at.column, at.row).id;
  rt::ApplyBuildingToGrid(cm(), square);
  const map::Tile land = TileOfLayerCell(testsupport::kSquare, at, 0, 1, 1);
  const map::Tile shallow = TileOfLayerCell(testsupport::kSquare, at, 0, 2, 1);
  const map::Tile deep = TileOfLayerCell(testsupport::kSquare, at, 0, 3, 1);
  const map::Tile margin = TileOfLayerCell(testsupport::kSquare, at, 0, 0, 0);
  // Overwriting the whole word turns two body cells into water, because the square was placed on
  // land. The extra kBuilt and kAroundBuilding bits are there to show that clearing drops them
  // too.
  cell(shallow.column, shallow.row).flags = cell::kBuilding | cell::kShallowWater | cell::kBuilt;
  cell(deep.column, deep.row).flags = cell::kBuilding | cell::kDeepSea | cell::kAroundBuilding;
  // Read after placement, so it holds the paving that clearing must leave on the margin.
  const std::uint32_t margin_flags = cell(margin.column, margin.row).flags;
  rt::ClearFootprint(cm(), square);
  const struct {
    map::Tile tile;
    std::uint32_t flags;
  } cases[] = {
      {land, cell::kLand | cell::kFreeLand},
      {shallow, cell::kShallowWater | cell::kFreeShallow},
      {deep, cell::kDeepSea | cell::kFreeDeep},
  };
  // Whole words are compared: a cell ends up with its ground bit and the free flag that belongs to
  // that ground, and nothing else.
  for (const auto& c : cases) {
    EXPECT_EQ(cell(c.tile.column, c.tile.row).flags, c.flags) << std::hex << c.flags;
    EXPECT_EQ(cell(c.tile.column, c.tile.row).height, 0);
  }
  EXPECT_EQ(cell(margin.column, margin.row).flags, margin_flags);
}

TEST_F(FootprintTest, FinishedDemolitionFreesTheBodyCells) {
  const map::Tile at{30, 30};
  const std::int32_t square = testsupport::AddJobBuilding(*world, testsupport::kSquare, at.column, at.row).id;
  rt::ApplyBuildingToGrid(cm(), square);
  // The count falls from 9 to 1, as the eight body cells are released.
  rt::ApplyFootprint(cm(), at.column, at.row, 1, 3, square);
  // The centre is a base plate, not body: it stays building.
  EXPECT_EQ(CountWith(cell::kBuilding), 1);
  const map::Tile body = TileOfLayerCell(testsupport::kSquare, at, 0, 1, 1);
  EXPECT_NE(cell(body.column, body.row).flags & cell::kFreeLand, 0u);
}

TEST_F(FootprintTest, WithoutAFootprintABlockIsPlacedWithAPavedRing) {
  const std::int32_t kiosk = testsupport::AddJobBuilding(*world, testsupport::kKiosk, 60, 60).id;
  rt::ApplyBuildingToGrid(cm(), kiosk);
  // The kiosk has no layer to read, so its 2 by 3 size alone gives the 6 cells.
  EXPECT_EQ(CountWith(cell::kBuilding), 6);
  // A ring around a 2 x 3 block: 2 x (3 + 4) steps over land.
  EXPECT_EQ(CountWith(cell::kPath | cell::kAroundBuilding), 14);
  EXPECT_NE(obj(kiosk).top[1], 0.0f);
  // The snapshot is taken with the kiosk in place. Neither call may touch it afterwards, so even
  // ClearFootprint leaves the block on the grid when the definition has no footprint.
  const std::vector<std::uint32_t> before = Flags();
  const std::uint64_t draws = game::RandCalls();
  rt::ApplyFootprint(cm(), 60, 60, 0, 2, kiosk);
  rt::ClearFootprint(cm(), kiosk);
  EXPECT_EQ(Flags(), before);
  EXPECT_EQ(game::RandCalls(), draws);
}

TEST_F(FootprintTest, ABuildingWithoutASpriteInstanceOrTooLargeIsLeftAlone) {
  // The last argument, -1, leaves the building without a sprite instance.
  const std::int32_t square = testsupport::AddJobBuilding(*world, testsupport::kSquare, 30, 30, -1).id;
  const std::vector<std::uint32_t> before = Flags();
  rt::ApplyBuildingToGrid(cm(), square);
  EXPECT_EQ(Flags(), before);
  // The width has to change before the kiosk is placed. The first snapshot still serves for the
  // comparison, since the square wrote nothing.
  world->world_params->buildings[testsupport::kKiosk].width = 1000000;
  const std::int32_t kiosk = testsupport::AddJobBuilding(*world, testsupport::kKiosk, 60, 60).id;
  rt::ApplyBuildingToGrid(cm(), kiosk);
  EXPECT_EQ(Flags(), before);
}

}  // namespace
}  // namespace vux::jobs_test
