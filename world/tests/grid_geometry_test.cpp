/*
 * Checks the arithmetic of a 128 by 128 staggered grid: steps between neighbours, tiles to world
 * points and back, footprint walks, placement rules and the tiles a screen rectangle covers.
 * GetNeighbour is tested first against fixed tiles and then against the distance between tile
 * centres, and later tests build their expected corners with it. One test reads the query counter
 * back from a log line to see what each query adds. The grids start from Terrain(0), and only the
 * placement test writes cell flags.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "base/call_counter.h"
#include "base/log.h"
#include "content/world_params.h"
#include "world/map.h"
#include "world_fixtures.h"

namespace {

using namespace vux;
using map::Tile;
using world_test::GridOf;
using world_test::Terrain;

TEST(GridGeometry, NeighboursWrapAroundTheMap) {
  world_test::GridPtr grid = GridOf(Terrain(0));
  struct Case {
    std::uint32_t c, r;
    int d;
    Tile expected;
  };
  // Columns are half a tile apart, so directions 1 and 5 move two columns: from 127 a step to 129
  // wraps to 1. Going up and left from (0, 0) wraps both numbers to 127. A direction outside 0 to
  // 7 returns the tile itself. The parity of the column decides whether a diagonal changes the
  // row: direction 0 leads from (4, 4) to (5, 3), but from (5, 4) to (6, 4).
  const Case cases[] = {
      {0, 0, 6, {127, 127}}, {127, 5, 1, {1, 5}}, {4, 4, 9, {4, 4}}, {4, 4, -1, {4, 4}},
      // From an even column, then from an odd one, in every direction.
      {4, 4, 0, {5, 3}},     {4, 4, 1, {6, 4}},   {4, 4, 2, {5, 4}}, {4, 4, 3, {4, 5}},
      {4, 4, 4, {3, 4}},     {4, 4, 5, {2, 4}},   {4, 4, 6, {3, 3}}, {4, 4, 7, {4, 3}},
      {5, 4, 0, {6, 4}},     {5, 4, 2, {6, 5}},   {5, 4, 4, {4, 5}}, {5, 4, 6, {4, 4}},
      {5, 4, 7, {5, 3}},     {5, 0, 7, {5, 127}}, {126, 9, 1, {0, 9}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grid->GetNeighbour(c.c, c.r, c.d), c.expected) << c.c << "," << c.r << " d" << c.d;
  }
}

TEST(GridGeometry, NeighbourStepsMatchTheTileCentres) {
  // Each direction's step moves the centre by the offset its name promises.
  world_test::GridPtr grid = GridOf(Terrain(0));
  // Indexed by direction, clockwise from up and right, with y growing downwards.
  const float offsets[8][2] = {{32, -32}, {64, 0}, {32, 32}, {0, 64}, {-32, 32}, {-64, 0}, {-32, -32}, {0, -64}};
  // One even and one odd column, because the row part of a diagonal step differs between them
  // while the distance must not.
  for (std::uint32_t column : {10u, 11u}) {
    const map::WorldPoint from = grid->TileToWorldCenter(column, 10);
    for (int d = 0; d < 8; ++d) {
      const Tile n = grid->GetNeighbour(column, 10, d);
      const map::WorldPoint to = grid->TileToWorldCenter(n.column, n.row);
      EXPECT_EQ(to.x - from.x, offsets[d][0]) << "d" << d;
      EXPECT_EQ(to.y - from.y, offsets[d][1]) << "d" << d;
      EXPECT_EQ(grid->WorldPointToTile(to.x, to.y), n);  // a centre maps back to its tile
      EXPECT_TRUE(grid->AreTilesAdjacent(column, 10, n.column, n.row));
    }
  }
  // A tile is not its own neighbour, and two rows down is 128 units away, beyond the single step
  // of 64.
  EXPECT_FALSE(grid->AreTilesAdjacent(7, 7, 7, 7));
  EXPECT_FALSE(grid->AreTilesAdjacent(7, 7, 7, 9));
}

TEST(GridGeometry, TilePointsAndWorldPointsToTiles) {
  world_test::GridPtr grid = GridOf(Terrain(0));
  // Odd columns sit 32 units lower than even ones. The origin of (1, 0) is therefore at y 0 and
  // that of (2, 0) at -32, and a centre lies 32 below its origin.
  const map::WorldPoint o = grid->TileToWorldOrigin(1, 0);
  EXPECT_EQ(o.x, 32.0f);
  EXPECT_EQ(o.y, 0.0f);
  EXPECT_EQ(grid->TileToWorldCenter(1, 0).y, 32.0f);
  EXPECT_EQ(grid->TileToWorldOrigin(2, 0).x, 64.0f);
  EXPECT_EQ(grid->TileToWorldOrigin(2, 0).y, -32.0f);
  struct Mode {
    int mode;
    float x, y;
  };
  // Measured from the origin (64, -32), mode 1 adds (0, 63), mode 2 (-32, 32), mode 3 (32, 32) and
  // mode 4 the centre's (0, 32). Mode 0 and the unknown mode 7 give the origin itself.
  for (const Mode& m : {Mode{1, 64, 31}, Mode{2, 32, 0}, Mode{3, 96, 0}, Mode{4, 64, 0}, Mode{0, 64, -32},
                        Mode{7, 64, -32}}) {
    const map::WorldPoint p = grid->TileToWorldPoint(2, 0, m.mode);
    EXPECT_EQ(p.x, m.x) << m.mode;
    EXPECT_EQ(p.y, m.y) << m.mode;
  }
  // Path points are the tile centres as unsigned whole numbers: (3, 1) gives 3 * 32 = 96 and 64 +
  // 32 = 96.
  EXPECT_EQ(grid->TileToPathPoint(2, 0), (std::pair<std::uint32_t, std::uint32_t>{64, 0}));
  EXPECT_EQ(grid->TileToPathPoint(3, 1), (std::pair<std::uint32_t, std::uint32_t>{96, 96}));

  struct Case {
    float x, y;
    Tile expected;
  };
  // Tiles are diamonds that reach 32 units from the centre, measured as |dx| + |dy|. Point (40,
  // 10) is 8 + 22 = 30 from the centre (32, 32) and stays in tile (1, 0). Point (40, 5) is 8 + 27
  // = 35 away, but only 24 + 5 = 29 from (64, 0), so it belongs to (2, 0).
  const Case cases[] = {
      {32, 32, {1, 0}}, {40, 10, {1, 0}}, {40, 5, {2, 0}}, {-10, 10, {0, 0}}, {0, 0, {0, 0}},
      {1e30f, 5, {0, 0}},  // too large to truncate: counts as 0
  };
  for (const Case& c : cases) EXPECT_EQ(grid->WorldPointToTile(c.x, c.y), c.expected) << c.x << "," << c.y;
  // Comparing addresses proves that the query returns the grid's own cell and not a copy.
  EXPECT_EQ(&grid->GetCellAtWorldPoint(40, 5), &grid->CellAt(2, 0));

  // With a tile size of 1 the lookup gives tile (0, 0) even for a point far from it.
  world_test::GridPtr tiny(map::CreateGridFromTerrain(128, 128, 1, Terrain(0), "x", nullptr));
  EXPECT_EQ(tiny->WorldPointToTile(500, 500), (Tile{0, 0}));
}

// "map.grid-queries" as the harness reports it. The inline queries must count
// the one counter the harness finds, not a copy of their own.
std::uint64_t GridQueryCalls() {
  // The tap captures nothing, so it can only write to a static variable. Each message replaces the
  // one before, which leaves the last line logged while the tap was set.
  static std::string line;
  log::SetTap([](const char* m) { line = m; });
  test::ExecuteCallCounterCommand("call-report", {"map.grid-queries"});
  log::SetTap(nullptr);
  const auto at = line.find("calls=");
  // The 6 skips the length of "calls=". All bits set stands for a report without a count.
  return at == std::string::npos ? ~0ull : std::strtoull(line.c_str() + at + 6, nullptr, 10);
}

TEST(GridGeometry, EachQueryCountsOnceAsTheHarnessReportsIt) {
  world_test::GridPtr grid = GridOf(Terrain(0));
  world_test::GridPtr tiny(map::CreateGridFromTerrain(128, 128, 1, Terrain(0), "x", nullptr));
  struct Case {
    const char* query;
    std::function<void()> run;
    std::uint64_t counted;
  };
  // A query that needs another one still counts once: GetCellAtWorldPoint has to find the tile
  // first, yet adds 1 and not 2.
  const Case cases[] = {
      {"WorldPointToTile", [&] { (void)grid->WorldPointToTile(40, 5); }, 1},
      {"WorldPointToTile, tiles too small", [&] { (void)tiny->WorldPointToTile(40, 5); }, 1},
      {"GetCellAtWorldPoint", [&] { (void)grid->GetCellAtWorldPoint(40, 5); }, 1},
      {"TileToPathPoint", [&] { (void)grid->TileToPathPoint(3, 1); }, 1},
      {"AreTilesAdjacent", [&] { (void)grid->AreTilesAdjacent(4, 4, 5, 4); }, 1},
      {"GetNeighbour (a counter of its own)", [&] { (void)grid->GetNeighbour(4, 4, 1); }, 0},
      {"CellAt", [&] { (void)grid->CellAt(4, 4); }, 0},
  };
  for (const Case& c : cases) {
    const std::uint64_t before = GridQueryCalls();
    // Without this check two failed reports would differ by 0, and the cases that expect 0 would
    // pass.
    ASSERT_NE(before, ~0ull);
    c.run();
    EXPECT_EQ(GridQueryCalls() - before, c.counted) << c.query;
  }
}

TEST(GridGeometry, FootprintOffsetPointsTurnWithTheRotation) {
  world_test::GridPtr grid = GridOf(Terrain(0));
  // A footprint of one tile: no steps, only the corner and the turn differ.
  const map::WorldPoint o = grid->TileToWorldOrigin(10, 10);
  struct Case {
    unsigned rotation;
    float x, y;
  };
  // The offset (3, 5) makes a quarter turn each time: (5, -3), (-3, -5), then (-5, 3). The corner
  // moves as well, from (0, 63) to (32, 32), (0, 0) and (-32, 32), all relative to the tile's
  // origin.
  for (const Case& c : {Case{0, o.x + 3, o.y + 63 + 5}, Case{1, o.x + 32 + 5, o.y + 32 - 3},
                        Case{2, o.x - 3, o.y - 5}, Case{3, o.x - 32 - 5, o.y + 32 + 3}}) {
    const auto p = grid->GetFootprintOffsetPoint(10, 10, 1, 1, 3, 5, c.rotation);
    EXPECT_EQ(p.first, c.x) << c.rotation;
    EXPECT_EQ(p.second, c.y) << c.rotation;
  }
  // Larger footprints start from the corner reached by the walks.
  const Tile r1 = grid->GetNeighbour(10, 10, 0);
  const map::WorldPoint o1 = grid->TileToWorldOrigin(r1.column, r1.row);
  EXPECT_EQ(grid->GetFootprintOffsetPoint(10, 10, 2, 3, 0, 0, 1), (std::pair<float, float>{o1.x + 32, o1.y + 32}));
}

TEST(GridGeometryDeathTest, RotationFourIsAnUnsupportedInput) {
  // EXPECT_EXIT runs its statement in a child process, so only the child ends with 222. The
  // handlers installed here stay in the test process until the last line resets them for the tests
  // that follow.
  world_test::InstallRuntimeExit();
  world_test::GridPtr grid = GridOf(Terrain(0));
  EXPECT_EXIT(grid->GetFootprintOffsetPoint(1, 1, 1, 1, 0, 0, 4), ::testing::ExitedWithCode(222),
              "^autotest: FAILED unsupported input reached: Grid::GetFootprintOffsetPoint \\(a rotation above 3\\)");
  fatal::SetReportHandlers({});
}

TEST(GridGeometry, FootprintTraversalStartsAndDirections) {
  world_test::GridPtr grid = GridOf(Terrain(0));
  const Tile below{10, 11};  // the tile moves one row down first
  const auto n = [&](Tile t, int d, int k) {
    for (int i = 0; i < k; ++i) t = grid->GetNeighbour(t.column, t.row, d);
    return t;
  };
  struct Case {
    int rotation;
    Tile start;
    int inner, outer;
  };
  // Size 3 means two steps along directions 0 and 4, size 2 one step along 2 and 6. Each start is
  // the corner from which both walks lead into the block: rotation 0 goes two steps in direction 0
  // and one in 6, then walks back by 4 and 2. An unknown rotation gives directions of -1, with
  // which GetNeighbour stays where it is.
  const Case cases[] = {
      {0, n(n(below, 0, 2), 6, 1), 2, 4},
      {1, n(below, 6, 1), 2, 0},
      {2, below, 6, 0},
      {3, n(below, 0, 2), 6, 4},
      {9, below, -1, -1},
  };
  for (const Case& c : cases) {
    const map::FootprintWalk w = grid->OrientFootprintTraversal(Tile{10, 10}, 3, 2, c.rotation);
    EXPECT_EQ(w.tile, c.start) << c.rotation;
    EXPECT_EQ(w.inner, c.inner) << c.rotation;
    EXPECT_EQ(w.outer, c.outer) << c.rotation;
  }
  // Column 300 wraps to 44, and the first move down takes row 127 to 0.
  EXPECT_EQ(grid->OrientFootprintTraversal(Tile{300, 127}, 1, 1, 0).tile, (Tile{300 % 128, 0}));
}

TEST(GridGeometry, FootprintsCrossingTheMapEdge) {
  world_test::GridPtr grid = GridOf(Terrain(0));
  // A block well inside the map is the control for the three near an edge.
  EXPECT_FALSE(grid->IsFootprintCrossingMapBoundary(20, 20, 3, 3));
  EXPECT_TRUE(grid->IsFootprintCrossingMapBoundary(1, 20, 3, 3));   // the left walk wraps
  EXPECT_TRUE(grid->IsFootprintCrossingMapBoundary(126, 20, 2, 3));  // the N walk wraps to column 1
  EXPECT_TRUE(grid->IsFootprintCrossingMapBoundary(20, 0, 2, 3));   // the rows wrap
}

TEST(GridGeometry, SceneryAndBuildingPlacementTests) {
  world_test::GridPtr grid = GridOf(Terrain(0));
  tables::SceneryDef scenery;
  tables::BuildingDef building;
  struct Case {
    std::uint32_t flags;
    std::int32_t build_on;
    bool scenery, building;
  };
  // Normally one bit shared with build_on is enough, as in 0x80000002 against 0x3, while
  // 0x40000004 against 0x1 shares none and is refused by both. The first two rows differ in one
  // extra bit: 0x10 stops only the building, 0x10000000 only the scenery.
  const Case cases[] = {
      // "land" only: the building bit is not looked at, the path bit is.
      {0x80000011u, 0x1, true, false},
      {0x90000001u, 0x1, false, true},
      {0x80000001u, 0x1, true, true},
      {0x20000000u, 0x8, false, true},  // scenery needs a word above 0x20000000
      {0x20000008u, 0x8, true, true},
      {0x40000004u, 0x1, false, false},
      {0x80000002u, 0x3, true, true},
      {0x80000041u, 0x1, true, false},  // border_blocked: no building edge
      {0x40000104u, 0x4, true, false},  // water buildings keep off the shoreline
      {0x80000081u, 0x80, true, true},
      {0x100u, 0x2, false, false},
  };
  for (const Case& c : cases) {
    // The whole word is replaced, so no row inherits flags from the one before.
    grid->CellAt(30, 30).flags = c.flags;
    scenery.build_on = c.build_on;
    building.build_on = c.build_on;
    EXPECT_EQ(grid->CanPlaceSceneryTile(30, 30, scenery), c.scenery) << std::hex << c.flags << " " << c.build_on;
    EXPECT_EQ(grid->CanPlaceBuildingEdge(30, 30, building), c.building) << std::hex << c.flags << " " << c.build_on;
  }
}

TEST(GridGeometry, ScreenRectanglesCoverTheirTilesWithAMargin) {
  world_test::GridPtr grid = GridOf(Terrain(0));
  world_test::PlainView view;
  view.camera = {320, 320};
  view.origin = {10, 20};
  // Screen (10, 20) is world (320, 640), the centre of tile (10, 10): no
  // margin there. Screen (210, 120) is world (520, 840) in tile (16, 13),
  // whose centre lies left of and above it: one more column and row.
  const map::TileRect r = grid->ScreenRectToTileRect({10, 20, 10 + 200, 20 + 100}, view);
  EXPECT_EQ(r.first_column, 10u);
  EXPECT_EQ(r.first_row, 10u);
  EXPECT_EQ(r.columns, 8u);
  EXPECT_EQ(r.rows, 5u);
  // Far outside the map: clamped.
  view.camera = {-5000, -5000};
  const map::TileRect out = grid->ScreenRectToTileRect({10, 20, 30, 40}, view);
  // The fields are unsigned, so a start left of the map that was not clamped would show up as a
  // huge number.
  EXPECT_LE(out.first_column + out.columns, 129u);
  EXPECT_LE(out.first_row + out.rows, 129u);
}

}  // namespace
