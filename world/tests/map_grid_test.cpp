/*
 * Checks how a grid is made, from a map pack on disk or from terrain words in memory, and what it
 * answers afterwards. Creation rewrites border and shoreline words, counts the island's size from
 * the words as they came, and tells the view which blocks see water. Further tests cover open and
 * closed areas, the search for the area of a point, boat points, and the tile classes that are
 * saved to a file. Terrain words and saved entries are both indexed as column * 128 + row.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "content_testsupport/fixture_pack.h"
#include "testsupport/temp_dir.h"
#include "world/map.h"
#include "world_fixtures.h"

namespace {

using namespace vux;
using world_test::GridOf;
using world_test::Terrain;

constexpr std::uint32_t kLandWord = 0x80000001u;
constexpr std::uint32_t kShallowWord = 0x40000004u;

// SetUp points the map loader at the temporary folder, but the pack is empty until a test calls
// WriteMap. Create names the map by its old data path, which leads to maps/isle_a in the pack.
class MapGridPackTest : public ::testing::Test {
 protected:
  void SetUp() override { map::SetPackDirectory(tmp.path().u16string()); }
  world_test::GridPtr Create(world_test::PlainView* view = nullptr) {
    return world_test::GridPtr(map::CreateGrid(128, 128, 64, "Data\\Maps\\ISLE_A.HGT", 1.5f,
                                               "Data\\Maps\\ISLE_AGRID.DAT", view));
  }
  // Members are built in the order of declaration, and the pack needs the folder's path, so tmp
  // has to come first.
  testsupport::TempDir tmp;
  testsupport::FixturePack pack{tmp.path()};
};

TEST_F(MapGridPackTest, BuildsCellsIslandSizeHeightsAndBorderFromTheMapPack) {
  testsupport::MapFixture map;
  map.pictures = false;
  testsupport::WriteMap(pack, map);
  world_test::GridPtr grid = Create();
  ASSERT_EQ(grid->cells.size(), 128u * 128u);
  int island = 0;
  for (int x = 0; x < 128; ++x) {
    // Terrain indices 0 and 1 are land. The border tiles are counted too, although their cells are
    // overwritten below.
    for (int y = 0; y < 128; ++y) island += testsupport::FixtureTerrainIndex(x, y) <= 1 ? 1 : 0;
  }
  EXPECT_EQ(grid->island_size, island);
  EXPECT_EQ(grid->CellAt(1, 1).flags, 0x100u);        // shoreline (index 4)
  EXPECT_EQ(grid->CellAt(2, 3).flags, kShallowWord);  // index 2
  EXPECT_EQ(grid->CellAt(1, 3).flags, 0x80u);         // index 6
  // The four edges carry the border word alone, whatever terrain the map has there.
  for (std::uint32_t i = 0; i < 128; ++i) {
    EXPECT_EQ(grid->CellAt(i, 0).flags, 0x20u);
    EXPECT_EQ(grid->CellAt(i, 127).flags, 0x20u);
    EXPECT_EQ(grid->CellAt(0, i).flags, 0x20u);
    EXPECT_EQ(grid->CellAt(127, i).flags, 0x20u);
  }
  ASSERT_TRUE(grid->height_samples.has_value());
  EXPECT_EQ(grid->height_samples->width, 128u);
  EXPECT_FLOAT_EQ(grid->height_scale, 1.5f);
}

TEST_F(MapGridPackTest, WithoutAHeightMapTheScaleIsZero) {
  testsupport::MapFixture map;
  map.pictures = false;
  map.height = false;
  testsupport::WriteMap(pack, map);
  // Create still passes a scale of 1.5, so the zero comes from the missing height map.
  world_test::GridPtr grid = Create();
  EXPECT_FALSE(grid->height_samples.has_value());
  EXPECT_EQ(grid->height_scale, 0.0f);
}

TEST_F(MapGridPackTest, MapPackFailuresAreFatalWithTheReadersMessage) {
  // The trap turns a fatal error into an exception. FAIL is therefore reached only if Create
  // returns.
  world_test::TrapFatalErrors trap;
  try {
    Create();
    FAIL() << "no fatal error";
  } catch (const world_test::FatalErrorSeen& e) {
    EXPECT_NE(std::string(e.what()).find("map.json"), std::string::npos) << e.what();
  }
  testsupport::MapFixture map;
  map.pictures = false;
  testsupport::WriteMap(pack, map);
  // Written after the valid map so that it replaces its terrain picture. Every pixel is 9, an
  // index the legend doesn't have.
  pack.Write("maps/isle_a/terrain.png", testsupport::GrayPng(128, 128, [](int, int) { return 9; }));
  try {
    Create();
    FAIL() << "no fatal error";
  } catch (const world_test::FatalErrorSeen& e) {
    EXPECT_NE(std::string(e.what()).find("terrain index 9 has no legend entry (Import the game data again)"),
              std::string::npos)
        << e.what();
  }
}

TEST(MapGrid, ShorelineWordsKeepOnlyTheBeachBitButCountWhatTheyCameWith) {
  std::vector<std::uint32_t> words = Terrain(0);
  words[5 * 128 + 6] = 0x80000101u;  // land with the shoreline bit
  words[0 * 128 + 9] = kLandWord;    // land on the border
  world_test::GridPtr grid = GridOf(words);
  EXPECT_EQ(grid->CellAt(5, 6).flags, 0x100u);
  EXPECT_EQ(grid->CellAt(0, 9).flags, 0x20u);
  // Both words had the land bit when they arrived, so both count, though neither cell shows it any
  // more.
  EXPECT_EQ(grid->island_size, 2);
}

TEST(MapGrid, MarksTheBlocksWhoseCornerTilesSeeWater) {
  std::vector<std::uint32_t> words = Terrain(kLandWord);
  // Neighbouring blocks share their edge tiles. Column 8 ends block 1 (4 to 8) and begins block 2
  // (8 to 12), and the same holds for row 8, so one water tile marks four blocks. The border
  // around the map does not count as water.
  words[8 * 128 + 8] = kShallowWord;
  world_test::PlainView view;
  world_test::GridPtr grid(map::CreateGridFromTerrain(128, 128, 64, words, "x", &view));
  // Block (i, j) looks at columns 4i..4i+4 and rows 4j..4j+4.
  EXPECT_EQ(view.water, (std::set<std::pair<int, int>>{{1, 1}, {1, 2}, {2, 1}, {2, 2}}));
}

TEST(MapGridDeathTest, ImpossibleGridSizesAndAreaInputsStopWith222) {
  world_test::InstallRuntimeExit();
  EXPECT_EXIT(map::CreateGridFromTerrain(0, 128, 64, {}, "x", nullptr), ::testing::ExitedWithCode(222),
              "unsupported input reached: CreateGrid \\(a grid size out of range\\)");
  world_test::GridPtr grid = GridOf(Terrain(0));
  // One beach area and no sea area: kind 2 asks about both, so index 0 is already out of range for
  // it. The empty area has no tiles either, which leaves the beach search below without any
  // result.
  grid->AddBeachArea({});
  EXPECT_EXIT(grid->IsAreaOpen(2, 0), ::testing::ExitedWithCode(222),
              "Grid::IsAreaOpen \\(an area kind or index out of range\\)");
  EXPECT_EXIT(grid->IsAreaOpen(0, -1), ::testing::ExitedWithCode(222), "Grid::IsAreaOpen");
  EXPECT_EXIT(grid->SetAreaClosed(1, 0), ::testing::ExitedWithCode(222),
              "Grid::SetAreaClosed \\(an area kind or index out of range \\(kind 1, area 0\\)\\)");
  EXPECT_EXIT(grid->GetSeaAreaOfPoint(0, 0, 0), ::testing::ExitedWithCode(222),
              "Grid::GetSeaAreaOfPoint \\(a point outside every area search\\)");
  EXPECT_EXIT(grid->GetBeachAreaOfPoint(3000, 3000, 0), ::testing::ExitedWithCode(222),
              "Grid::GetBeachAreaOfPoint \\(a point outside every area search\\)");
  fatal::SetReportHandlers({});
}

map::Area Box(int x0, int y0, int x1, int y1, std::vector<std::pair<int, int>> tiles = {}) {
  map::Area a;
  a.x0 = x0, a.y0 = y0, a.x1 = x1, a.y1 = y1;
  for (auto [c, r] : tiles) a.tiles.emplace_back(c, r);
  return a;
}

TEST(MapGrid, AreaOpenStatesByKind) {
  world_test::GridPtr grid = GridOf(Terrain(0));
  for (int i = 0; i < 2; ++i) {
    grid->AddBeachArea(Box(0, 0, 0, 0));
    grid->AddSeaArea(Box(0, 0, 0, 0));
  }
  // Kind 0 is the beach, kind 1 the sea, and kind 2 both together, open only while neither is
  // closed.
  EXPECT_TRUE(grid->IsAreaOpen(2, 1));
  grid->SetAreaClosed(1, 1);
  EXPECT_TRUE(grid->IsAreaOpen(0, 1));
  EXPECT_FALSE(grid->IsAreaOpen(1, 1));
  EXPECT_FALSE(grid->IsAreaOpen(2, 1));  // either closed is enough
  grid->SetAreaOpen(1, 1);
  // Closing kind 2 closes beach and sea of area 0 at once. Area 1 is unaffected and open again
  // after the line before.
  grid->SetAreaClosed(2, 0);
  EXPECT_FALSE(grid->IsAreaOpen(0, 0));
  EXPECT_FALSE(grid->IsAreaOpen(1, 0));
  EXPECT_TRUE(grid->IsAreaOpen(2, 1));
  // An unknown kind reads as closed and does not stop the program.
  EXPECT_FALSE(grid->IsAreaOpen(5, 0));
  grid->SetAreaClosed(7, 99);  // other kinds change nothing, whatever the index
  EXPECT_TRUE(grid->IsAreaOpen(2, 1));
}

TEST(MapGrid, AreaSearchTakesTheLastBoxThenTheNearestTile) {
  world_test::GridPtr grid = GridOf(Terrain(0));
  // Most boxes lie away from their own tile, so a match by box and a match by nearest tile give
  // different answers.
  grid->AddBeachArea(Box(50, 50, 60, 60, {{55, 55}}));
  grid->AddBeachArea(Box(0, 0, 10, 10, {{20, 2}}));
  grid->AddBeachArea(Box(90, 90, 91, 91, {{30, 2}}));
  grid->AddBeachArea(Box(4, 0, 12, 8, {{20, 2}}));
  // Tile (5, 2): centre (160, 160) lies in the boxes of areas 1 and 3.
  const map::WorldPoint c = grid->TileToWorldCenter(5, 2);
  // Ties go opposite ways in the two searches: among boxes the later area wins, among equally near
  // tiles the earlier one.
  EXPECT_EQ(grid->GetBeachAreaOfPoint(c.x, c.y, 0), 3u);
  // Tile (24, 2) lies in no box: (20, 2) of area 1 is nearer than (30, 2), and
  // area 3's copy of (20, 2) is only as near, so the earlier one stays.
  const map::WorldPoint p = grid->TileToWorldCenter(24, 2);
  // Tile (20, 2) is 4 * 32 = 128 units away, (30, 2) is 192.
  EXPECT_EQ(grid->GetBeachAreaOfPoint(p.x, p.y, 0), 1u);
  // Near the first area's tile.
  const map::WorldPoint q = grid->TileToWorldCenter(56, 70);
  // Row 70 is outside the box, which ends at 60, so the tile (55, 55) decides.
  EXPECT_EQ(grid->GetBeachAreaOfPoint(q.x, q.y, 0), 0u);
}

TEST(MapGrid, BoatPointsStopAtTenAndRememberTheUnloadPoint) {
  world_test::GridPtr grid = GridOf(Terrain(0));
  for (int i = 0; i < 10; ++i) grid->AddBoatPoint(float(i), 1, 2, i == 4 ? 1 : 0);
  // The eleventh point is dropped whole: the count stays at 10, and its unload mark does not
  // replace point 4.
  grid->AddBoatPoint(99, 99, 99, 1);
  EXPECT_EQ(grid->boat_point_count, 10u);
  EXPECT_EQ(grid->unload_point, 4);
  EXPECT_EQ(grid->boat_points[9].x, 9.0f);
  grid->SetBoatEntry(1, 2, 3, 5, 6, 7);
  EXPECT_EQ(grid->boat_entry.direction, 5);
  EXPECT_EQ(grid->boat_entry.b, 7.0f);
}

TEST(MapGrid, TileClassOfEachKindOfWord) {
  struct Case {
    std::uint32_t flags;
    std::uint32_t expected;
  };
  // The class keeps the ground and drops what lies on it, so pavement and the 0x80 bit vanish from
  // land. Deep water is reported with the shallow word, and in 0x8041 the land bit wins over the
  // rest. The second argument is returned only when no class fits.
  const Case cases[] = {
      {0x80000001u | 0x10000000u | 0x80u, 0x80000001u},  // pavement on land
      {0x20000008u, 0x40000004u},
      {0x40000004u, 0x40000004u},
      {0x8040u, 0x8040u},
      {0x10u, 0x10u},
      {0x20u, 0x20u},
      {0x80u, 0x80u},
      {0x80000002u, 0x80000002u},
      {0x100u, 0x100u},
      {0x7000u, 0x1234u},  // grass alone: the entry before it
      {0x8041u, 0x80000001u},
  };
  for (const Case& c : cases) EXPECT_EQ(map::TileClass(c.flags, 0x1234u), c.expected) << std::hex << c.flags;
}

TEST(MapGrid, SavesTheTileClassFileUnderItsOwnFolder) {
  testsupport::TempDir tmp;
  std::vector<std::uint32_t> words = Terrain(0x8040u);
  words[3 * 128 + 4] = 0x80000001u;
  world_test::GridPtr grid = GridOf(words, "Data\\Maps\\ISLE_AGRID.DAT");
  // Added after creation, as paving would be in play, to show that the saved entry is still plain
  // land.
  grid->CellAt(3, 4).flags |= 0x10000080u;  // pavement
  grid->CellAt(3, 5).flags = 0x7000u;       // grass only: repeats the entry before
  std::string error;
  ASSERT_TRUE(grid->SaveTileClassMap(tmp.path(), error)) << error;
  const std::vector<std::uint8_t> bytes = testsupport::ReadFileBytes(tmp / "tileclass" / "isle_agrid.dat");
  // 128 * 128 entries of 4 bytes each.
  ASSERT_EQ(bytes.size(), 65536u);
  const auto entry = [&](int x, int y) {
    std::uint32_t v;
    // Entry (3, 5) directly follows (3, 4) in this order, which is why the grass cell repeats the
    // land word.
    std::memcpy(&v, bytes.data() + 4 * (x * 128 + y), 4);
    return v;
  };
  EXPECT_EQ(entry(0, 0), 0x20u);  // border
  EXPECT_EQ(entry(5, 5), 0x8040u);
  EXPECT_EQ(entry(3, 4), 0x80000001u);
  EXPECT_EQ(entry(3, 5), 0x80000001u);
}

TEST(MapGrid, ATileClassFileNameThatIsNotAPlainNameIsRefused) {
  testsupport::TempDir tmp;
  // These have no file name, end in dots, or contain a space. The error quotes the path as it was
  // given, not the part that was cut out of it.
  for (const char* path : {"..", "Data\\Maps\\..", "", "maps/", "Data\\ISLE A.DAT"}) {
    world_test::GridPtr grid = GridOf(Terrain(0), path);
    std::string error;
    EXPECT_FALSE(grid->SaveTileClassMap(tmp.path(), error)) << path;
    EXPECT_EQ(error, std::string("tile class file: unusable grid path \"") + path + "\"");
  }
  // A path that climbs out keeps only its file name.
  world_test::GridPtr grid = GridOf(Terrain(0), "..\\..\\etc\\Evil.dat");
  std::string error;
  ASSERT_TRUE(grid->SaveTileClassMap(tmp.path(), error)) << error;
  // The name is also turned to lower case, as for the map file above.
  EXPECT_TRUE(std::filesystem::exists(tmp / "tileclass" / "evil.dat"));
}

}  // namespace
