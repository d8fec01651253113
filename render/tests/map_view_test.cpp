/*
 * Checks the map view from its stored blocks up to the drawn scene: building and restoring blocks,
 * projection and height lookups, camera movement, the rebuild queue, and the drawing of sea,
 * objects and highlights. Most tests build a view over a fixture island whose colour and depth can
 * be computed for each pixel, change something, and compare words with that pristine value. Others
 * only construct the view and set its fields, or call the math functions on a hand-made terrain.
 * Log lines, the fake world and the game context are shared state, which the fixture installs
 * before each of its tests and removes afterwards.
 */
#include "render/map_view.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <stdexcept>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "base/log.h"
#include "content_testsupport/fixture_pack.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "render_testsupport/map_view_fixture.h"
#include "render/renderer.h"
#include "testsupport/call_counts.h"
#include "testsupport/temp_dir.h"

namespace {

namespace mvt = vux::map_view_test;
using vux::ui::MapView;

std::vector<std::string> g_log;
void Tap(const char* line) { g_log.emplace_back(line); }

// SetUp leaves the view unconstructed, so a test chooses between Build and a bare Construct.
// TearDown calls Destruct in either case, which must therefore also accept a view that was never
// constructed or is already destructed.
class MapViewTest : public testing::Test {
 protected:
  void SetUp() override {
    mvt::Install();
    vux::ui::SetMapPackDirectory(mvt::IslandPack());
    mvt::MakeRenderer(r);
    g_log.clear();
    vux::log::SetTap(Tap);
  }
  void TearDown() override {
    vux::log::SetTap(nullptr);
    view.Destruct();
    mvt::Uninstall();
  }
  // A built view over the fixture island.
  void Build() {
    view.Construct(nullptr, &r, mvt::kIslandPath);
    view.SetViewportSize(800, 600);
    // An assertion in a helper ends only the helper; the calling test goes on after a failed
    // build.
    ASSERT_TRUE(view.BuildTempMap(32, 32, 128, 1.0f));
  }
  // Computes the word an untouched map pixel must hold: the fixture's depth in the upper half, its
  // colour in the lower. The colour goes from 8 bits a channel through 5-6-5 to 5-5-5, so the low
  // bits are lost in the same way as on the view's path; (8, 4, 8) becomes 0x0821 at the first
  // step.
  std::uint32_t Pristine(int x, int y) {
    const auto c = vux::testsupport::FixtureIslandColor(x, y);
    const auto rgb565 = static_cast<std::uint16_t>((c[0] >> 3) << 11 | (c[1] >> 2) << 5 | c[2] >> 3);
    return static_cast<std::uint32_t>(vux::testsupport::FixtureIslandDepth(x, y)) << 16 |
           vux::map_blocks::To555(rgb565);
  }

  vux::ui::Renderer r;
  MapView view;
};

// ---- Blocks, mapping and cache ----

TEST_F(MapViewTest, BuildBakesThePristineIslandIntoTheBlocks) {
  Build();
  EXPECT_EQ(vux::game::GetContext().map_view, &view);
  // (127, 128) is the last column of one block and the first row of another, where a mix-up of
  // block and offset shows first.
  for (const auto& p : std::vector<std::pair<int, int>>{{0, 0}, {127, 128}, {4095, 4095}, {1000, 2500}})
    EXPECT_EQ(*view.WordAt(p.first, p.second), Pristine(p.first, p.second)) << p.first << "," << p.second;
  EXPECT_EQ(view.WordAt(4096, 0), nullptr);
  EXPECT_EQ(view.WordAt(0, -1), nullptr);
  EXPECT_EQ(view.LoadBlock(32, 0), nullptr);
  // 4096 x 4096 pixels of four bytes are 67108864 bytes.
  EXPECT_EQ(g_log.back(), "Map cache: unnamed pagefile mapping (67108864 bytes)");
  view.Destruct();
  EXPECT_EQ(vux::game::GetContext().map_view, nullptr);
}

TEST_F(MapViewTest, LayoutsThatDoNotCoverTheIslandStop) {
  view.Construct(nullptr, &r, mvt::kIslandPath);
  struct Case {
    int across, down, size;
  };
  // Blocks times size must be exactly 4096 both ways. 16 x 128 is 2048, 33 x 128 is 4224 and 64 x
  // 33 is 2112, so all of these stop. The same view is asked again each time and must stay usable
  // after the exception.
  for (const Case c : {Case{16, 32, 128}, Case{32, 16, 128}, Case{33, 32, 128}, Case{0, 0, 128}, Case{64, 64, 32 + 1}})
    EXPECT_THROW(view.BuildTempMap(c.across, c.down, c.size, 1.0f), mvt::UnhandledSeen) << c.across;
  mvt::World().headless = true;
  // 64 blocks of 64 also make 4096, so this finer grid is accepted, down to its last block (63,
  // 63).
  EXPECT_TRUE(view.BuildTempMap(64, 64, 64, 1.0f));
  EXPECT_NE(view.LoadBlock(63, 63), nullptr);
}

// Thrown from the fatal error trap so that control leaves Construct and returns to the test
// instead of ending the process.
struct FatalSeen : std::runtime_error {
  using std::runtime_error::runtime_error;
};

TEST_F(MapViewTest, AMissingIslandEndsTheGame) {
  vux::game::SetFatalErrorTrap([](const char* m) { throw FatalSeen(m); });
  struct Case {
    const char* path;
    std::string starts;
  };
  for (const Case& c : {Case{"Data\\Maps\\isle_a.grd", "Couldn't load the island images of Data\\Maps\\isle_a.grd. "
                                                       "Data\\Maps\\isle_a.grd: not a map .biz path"},
                        Case{"Data\\Maps\\nowhere.biz", "Couldn't load the island images of Data\\Maps\\nowhere.biz. "}}) {
    MapView other;
    try {
      other.Construct(nullptr, &r, c.path);
      // Reached only if Construct returned, which means that the missing island went unnoticed.
      ADD_FAILURE() << c.path;
    } catch (const FatalSeen& e) {
      // Only the beginning is compared; cutting the message to that length lets a failure print
      // both texts.
      EXPECT_EQ(std::string(e.what()).substr(0, c.starts.size()), c.starts);
    }
  }
  vux::game::SetFatalErrorTrap(nullptr);
}

TEST_F(MapViewTest, StartupFadeRemembersTheBuildOfAStartingWorld) {
  mvt::World().startup = true;
  Build();
  // Set to values other than the expected ones, so that they must come from GetStartupFade.
  float scale = 0;
  bool flag = false;
  EXPECT_TRUE(vux::ui::GetStartupFade(scale, flag));
  EXPECT_EQ(scale, 1.0f);
  EXPECT_TRUE(flag);
}

TEST_F(MapViewTest, SameMapTwiceReadsTheIslandOnceAndKeepsTheMapping) {
  Build();
  const auto* mapping = view.mapping;
  // A second start of the same map while the island is held reads nothing:
  // it would fail with the pictures gone.
  vux::testsupport::TempDir empty;
  vux::ui::SetMapPackDirectory(empty.path());
  MapView second;
  second.Construct(nullptr, &r, mvt::kIslandPath);
  // The first view is built again with the same layout, and the address of its mapping must not
  // change.
  ASSERT_TRUE(view.BuildTempMap(32, 32, 128, 1.0f));
  EXPECT_EQ(view.mapping, mapping);
  second.cache.reset();  // leave the island to the first view
  vux::ui::SetMapPackDirectory(mvt::IslandPack());
}

// A new view takes the last one's mapping over and bakes again only what
// was drawn into it; under another block size every block moved, so all.
TEST_F(MapViewTest, ATakenOverMappingShowsOnlyThePristineIsland) {
  const std::vector<std::pair<int, int>> drawn = {{5, 5}, {3000, 3001}, {4095, 4095}};
  const std::vector<std::pair<int, int>> others = {{0, 0}, {127, 128}, {1000, 2500}, {200, 4000}};
  // With 64-pixel blocks, pixel (127, 128) moves from block (0, 1) to block (1, 2), so words left
  // from the 128-pixel layout would be in the wrong place.
  for (const int size : {128, 64}) {
    Build();
    for (const auto& [x, y] : drawn) *view.WordAt(x, y) = 0xDEADBEEFu;
    const auto* mapping = view.mapping;
    view.Destruct();
    view.Construct(nullptr, &r, mvt::kIslandPath);
    ASSERT_TRUE(view.BuildTempMap(4096 / size, 4096 / size, size, 1.0f));
    EXPECT_EQ(view.mapping, mapping);
    // The drawn pixels show that changes were undone, the others that untouched pixels came over
    // intact.
    for (const auto& list : {drawn, others})
      for (const auto& [x, y] : list) EXPECT_EQ(*view.WordAt(x, y), Pristine(x, y)) << size << ": " << x << "," << y;
    view.Destruct();
  }
}

TEST_F(MapViewTest, FiveBlocksFetchedInTurnEvictTheFirst) {
  Build();
  vux::ui::MapCache& cache = *view.cache;
  // The cache hands out pointers into its slots. Such a pointer keeps its contents only until its
  // slot is used for another block.
  const std::uint16_t* first = cache.GetDepthBlock(0, 0);
  EXPECT_EQ(cache.GetColourBlock(0, 0), cache.GetColourBlock(0, 0));
  for (int k = 1; k <= 3; ++k) cache.GetDepthBlock(k, 0);
  EXPECT_EQ(first[0], vux::testsupport::FixtureIslandDepth(0, 0));  // four slots hold four blocks
  cache.GetDepthBlock(4, 0);
  // The fifth block went into the first one's slot, so the old pointer now reads the pixel at map
  // x = 4 x 128 = 512.
  EXPECT_EQ(first[0], vux::testsupport::FixtureIslandDepth(4 * 128, 0));
  EXPECT_EQ(cache.GetDepthBlock(32, 0), nullptr);
  EXPECT_EQ(cache.GetDepthBlock(-1, 0), nullptr);
}

TEST_F(MapViewTest, RestoreRectIsClippedToTheMap) {
  Build();
  for (int y : {0, 4095})
    for (int x : {0, 4095}) *view.WordAt(x, y) = 0xDEADBEEFu;
  // Reaches past every edge, so the four corner pixels are restored only if the rectangle is
  // clipped rather than rejected.
  const vux::map_restore::PixelRect all{-100, -100, 5000, 5000};
  view.RestoreBackgroundRect(&all);
  for (int y : {0, 4095})
    for (int x : {0, 4095}) EXPECT_EQ(*view.WordAt(x, y), Pristine(x, y));
  *view.WordAt(10, 10) = 1;
  *view.WordAt(12, 10) = 1;
  // The right and bottom ends are exclusive, so this is the single pixel (10, 10).
  const vux::map_restore::PixelRect one{10, 10, 11, 11};
  view.RestoreBackgroundRect(&one);
  EXPECT_EQ(*view.WordAt(10, 10), Pristine(10, 10));
  EXPECT_EQ(*view.WordAt(12, 10), 1u);
}

TEST_F(MapViewTest, TileRestoreSparesPixelsSomethingWasBakedOver) {
  Build();
  // A full 62 x 33 diamond-free shape: every pixel covered.
  std::vector<signed char> shape;
  // Each row of the shape is a run length followed by that many bytes. 62 fits in a signed char,
  // so one run covers a whole row.
  for (int row = 0; row < 33; ++row) {
    shape.push_back(62);
    shape.insert(shape.end(), 62, 0);
  }
  std::uint32_t* recoloured = view.WordAt(100, 200);
  std::uint32_t* redepthed = view.WordAt(101, 200);
  *recoloured = (*recoloured & 0xFFFF0000u) | 0x1234u;
  *redepthed = 0x7777u << 16 | 0x1234u;
  view.RestoreTileBackground(100, 200, shape.data());
  // The depth decides: a pixel that still has the island's depth is ground and is restored, while
  // a changed depth means that something stands on it and the pixel is left alone.
  EXPECT_EQ(*recoloured, Pristine(100, 200));
  EXPECT_EQ(*redepthed, 0x7777u << 16 | 0x1234u);
  // At the map's corner the shape is cut, nothing is written outside.
  view.RestoreTileBackground(4090, 4080, shape.data());
  view.RestoreTileBackground(-40, -20, shape.data());
  view.RestoreTileBackgroundRect(31, 31, 120, 120, shape.data());
}

TEST_F(MapViewTest, FarBlocksAreUnmappedAndNearOnesMapped) {
  Build();
  view.camera_x = 1000;
  view.camera_y = 1000;
  view.UnloadFarBlocks();
  // Blocks are stored row by row, 32 to a row.
  auto mapped = [&](int c, int row) { return view.blocks[static_cast<std::size_t>(c + 32 * row)].mapped != 0; };
  EXPECT_TRUE(mapped(7, 7));
  EXPECT_TRUE(mapped(14, 12));  // (1000 + 800) / 128, (1000 + 544) / 128
  EXPECT_FALSE(mapped(15, 12));
  EXPECT_FALSE(mapped(0, 0));
  // A saved camera far outside the map maps nothing and touches nothing.
  for (auto cam : std::vector<std::pair<int, int>>{{-90000, -90000}, {90000, 90000}, {2147483000, -2147483000}}) {
    view.camera_x = cam.first;
    view.camera_y = cam.second;
    view.UnloadFarBlocks();
    EXPECT_TRUE(view.DrawSea());
  }
  int count = 0;
  for (const auto& b : view.blocks) count += b.mapped;
  EXPECT_EQ(count, 0);
}

// ---- Self-check commands ----

TEST_F(MapViewTest, CommandsCheckTheirArguments) {
  // True means that the word was recognised, not that the command worked: before a build it still
  // returns true and logs the failure. Only an unknown word returns false.
  EXPECT_TRUE(vux::ui::ExecuteMapRestoreCommand("restore-rect", {"1", "2", "3", "4"}));
  EXPECT_EQ(g_log.back(), "autotest: FAILED restore-rect requires settled gameplay (await gameplay)");
  EXPECT_FALSE(vux::ui::ExecuteMapRestoreCommand("restore-rects", {}));
  Build();
  struct Case {
    std::string word;
    std::vector<std::string> args;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"restore-rect", {"1", "2", "3"}, "autotest: FAILED restore-rect invalid arguments"},
      {"restore-rect", {"1", "2", "3", "x"}, "autotest: FAILED restore-rect invalid arguments"},
      {"restore-rect", {"-5", "2", "9000", "4"}, "autotest: restore-rect x0=-5 y0=2 x1=9000 y1=4"},
      {"path-tile", {"-1", "2", "10"}, "autotest: FAILED path-tile invalid arguments"},
      {"path-tile", {"130", "2", "1f"}, "autotest: path-tile x=130 y=2 flags=1f"},
      {"remove-scenery", {"1", "2"}, "autotest: FAILED remove-scenery invalid arguments"},
      {"remove-scenery", {}, "autotest: FAILED remove-scenery: no burned scenery number 0"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(vux::ui::ExecuteMapRestoreCommand(c.word, c.args));
    EXPECT_EQ(g_log.back(), c.line);
  }
  // Column 130 wraps to 2 on the 128-tile grid, although the log shows it as given. The flags are
  // read as hexadecimal, so 1f is stored as 31. A negative column was refused and set nothing.
  EXPECT_EQ(mvt::World().path_tiles_set, std::vector<std::string>{"2,2,31"});
  mvt::World().burnt = {{7, {1, 2, 3, 4}}, {9, {5, 6, 7, 8}}};
  // The argument counts from zero in the burnt list, so 1 selects the entry with id 9. Without an
  // argument the number is 0.
  EXPECT_TRUE(vux::ui::ExecuteMapRestoreCommand("remove-scenery", {"1"}));
  EXPECT_EQ(g_log.back(), "autotest: remove-scenery number=1 id=9 rect=(5, 6)-(7, 8)");
  EXPECT_EQ(mvt::World().removed, std::vector<std::uint32_t>{9});
}

// ---- Projection and camera ----

TEST(MapMath, TerrainHeightEdges) {
  std::vector<std::uint8_t> samples = {0, 10, 20, 30};  // 2 x 2
  vux::map_math::Terrain t;
  t.columns = 2;
  t.rows = 2;
  t.samples = samples.data();
  t.scale = 1.0f;
  // Points outside the map have height 0, and 4096 is already outside.
  EXPECT_EQ(vux::map_math::TerrainHeight(t, -1, 0), 0.0);
  EXPECT_EQ(vux::map_math::TerrainHeight(t, 0, 4096), 0.0);
  EXPECT_EQ(vux::map_math::TerrainHeight(t, 0, 0), 0.0);
  // Cells are 2048 pixels wide. 4095 lies 2047 pixels into the second cell, which has no column to
  // its right, so the pair of columns 0 and 1 is used: 10 x 2047 / 2048, about 9.995.
  EXPECT_NEAR(vux::map_math::TerrainHeight(t, 4095, 0), 10.0 * 2047 / 2048, 1e-9);  // last column pair
  // Halfway both ways: the upper pair gives 5, the lower pair 25, and their middle is 15.
  EXPECT_NEAR(vux::map_math::TerrainHeight(t, 1024, 1024), 5.0 + 0.5 * (25.0 - 5.0), 1e-9);
  // One column or one row is no height field (it would read column -1).
  std::vector<std::uint8_t> one = {50, 60};
  for (auto size : std::vector<std::pair<int, int>>{{1, 2}, {2, 1}, {1, 1}}) {
    t.columns = size.first;
    t.rows = size.second;
    t.samples = one.data();
    EXPECT_EQ(vux::map_math::TerrainHeight(t, 4000, 4000), 0.0);
  }
  t.samples = nullptr;
  EXPECT_EQ(vux::map_math::TerrainHeight(t, 5, 5), 0.0);
}

// An object pass places its objects with the cells made once: the height
// must be the one asked for alone, to the bit, on every cell size (odd, prime,
// powers of two, one pixel, cells of nearly 2^31) and at the cell edges, where
// a quotient one off reads the neighbouring samples.
TEST(MapMath, HeightsWithCellsMadeBeforeAreTheHeightsAskedAlone) {
  struct Case {
    std::int32_t map_width, map_height, columns, rows;
  };
  const Case cases[] = {{4096, 4096, 64, 64},      {4096, 4096, 2, 2},          {4096, 2048, 585, 3},
                        {4096, 4096, 4096, 4096},  {4000, 4096, 7, 13},         {2147483647, 2147483647, 2, 3},
                        {2147483647, 65536, 3, 2}, {1000000007, 999999937, 149, 2}, {64, 64, 65, 64}};
  // A fixed seed gives the same samples and points on every run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.map_width << " x " << c.map_height << " in " << c.columns << " x " << c.rows);
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(c.columns) * static_cast<std::size_t>(c.rows));
    // Takes the top byte, because the low bits of a generator that wraps at a power of two repeat
    // after a few steps.
    for (auto& v : samples) v = static_cast<std::uint8_t>(next() >> 24);
    vux::map_math::Terrain t;
    t.map_width = c.map_width;
    t.map_height = c.map_height;
    t.columns = c.columns;
    t.rows = c.rows;
    t.samples = samples.data();
    t.scale = 0.75f;
    const vux::map_math::TerrainCells cells = vux::map_math::CellsOf(t);
    const auto points = [&](std::int32_t size, std::int32_t cell) {
      std::vector<std::int32_t> p = {0, 1, size - 1, size - 2};
      // The cell edges are computed in 64 bits: with cells of 1073741823 pixels, three of them no
      // longer fit in 32. The cell size counts as at least 1 in the division, since 64 pixels in
      // 65 columns give 0. Edges outside the map are dropped.
      for (std::int64_t k = 1; k <= 3; ++k)
        for (const std::int64_t at : {k * cell - 1, k * cell, (std::int64_t{size} / std::max(cell, 1) - k) * cell,
                                      (std::int64_t{size} / std::max(cell, 1) - k) * cell - 1})
          if (at >= 0 && at < size) p.push_back(static_cast<std::int32_t>(at));
      for (int k = 0; k < 40; ++k) p.push_back(static_cast<std::int32_t>(next() % static_cast<std::uint32_t>(size)));
      return p;
    };
    const std::int32_t cw = c.map_width / c.columns, ch = c.map_height / c.rows;
    for (const std::int32_t x : points(c.map_width, cw))
      for (const std::int32_t y : points(c.map_height, ch)) {
        const double alone = vux::map_math::TerrainHeight(t, x, y);
        const double with_cells = vux::map_math::TerrainHeight(t, cells, x, y);
        // Comparing the bits also tells 0.0 from -0.0, which == would accept. The assertion stops
        // at the first difference instead of reporting thousands.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(alone), std::bit_cast<std::uint64_t>(with_cells)) << x << ", " << y;
      }
  }
}

TEST(MapMath, DepthAndTruncation) {
  vux::map_math::Terrain flat;
  const float bottom[3] = {10.0f, 8192.0f, 0.0f};  // map y 4096
  // From map row 4096 on, only the upper half of the row number comes back: 4096 gives 0, 70000
  // gives 65536.
  EXPECT_EQ(vux::map_math::Depth(flat, 0, 16, bottom), 0u);
  const float far[3] = {10.0f, 2.0f * 70000.0f, 0.0f};
  EXPECT_EQ(vux::map_math::Depth(flat, 0, 16, far), 70000u & 0xFFFF0000u);
  const float p[3] = {10.0f, 2.0f * 2048.0f, 0.0f};
  // 16 a row plus a slant of 2048 / 4096 x 16 = 8 and the given 5 make 32781.
  EXPECT_EQ(vux::map_math::Depth(flat, 5, 16, p), (5u + 16u * 2048u + 8u) & 0xFFFFu);
  EXPECT_EQ(vux::render_geometry::FloatToIntWrap(-2.7), -2);
  // The value is 2^32 + 2, of which the low 32 bits remain. Values too large for that, and NaN,
  // become 0.
  EXPECT_EQ(vux::render_geometry::FloatToIntWrap(4294967298.0), 2);
  EXPECT_EQ(vux::render_geometry::FloatToIntWrap(1e30), 0);
  EXPECT_EQ(vux::render_geometry::FloatToIntWrap(std::nan("")), 0);
}

TEST(MapMath, ScreenToWorldOverFlatAndSlopedGround) {
  vux::map_math::Terrain flat;
  float out[3];
  for (int sy : {0, 100, 2000}) {
    vux::map_math::ScreenToWorldPoint(flat, 300, sy, out);
    // World y is twice the map row. The search works in steps, so the result is only near the
    // exact point; x is passed through unchanged.
    EXPECT_NEAR(out[1], 2.0f * sy, 6.0f);
    EXPECT_EQ(out[0], 300.0f);
  }
  std::vector<std::uint8_t> hills(16 * 16, 200);
  vux::map_math::Terrain t;
  t.columns = t.rows = 16;
  t.samples = hills.data();
  t.scale = 0.5f;  // height 100 everywhere
  vux::map_math::ScreenToWorldPoint(t, 300, 1000, out);
  // Ground of height 100 is shown 100 rows higher, so the point seen at row 1000 lies at map row
  // 1100.
  EXPECT_NEAR(out[1], 2.0f * (1000 + 100), 6.0f);
  // The search starts from half the highest height as a real number (127.5 at scale 1), so the
  // bisection's last depth is exact: 1.9921875 over flat ground, 199.21875 on a hill of 200.
  const struct {
    float scale;
    const std::uint8_t* samples;
    // 127.5 halved six times is 1.9921875, the smallest step. Flat ground ends one step down, 2 x
    // (100 + 1.9921875) = 203.984375; the hill takes 100 such steps, 2 x (1000 + 199.21875) =
    // 2398.4375.
    float y;
  } exact[] = {{1.0f, nullptr, 203.984375f}, {1.0f, hills.data(), 2398.4375f}};
  for (const auto& c : exact) {
    t.scale = c.scale;
    t.samples = c.samples;
    vux::map_math::ScreenToWorldPoint(t, 300, c.samples ? 1000 : 100, out);
    EXPECT_EQ(out[1], c.y) << c.scale;
  }
}

TEST_F(MapViewTest, CameraVelocityAndClamp) {
  view.Construct(nullptr, &r, mvt::kIslandPath);
  // Without a build these fields have to be set by hand, since the clamp works from the map and
  // viewport sizes.
  view.map_width = view.map_height = 4096;
  view.viewport_width = 800;
  view.viewport_height = 544;
  view.AddCameraVelocity(100, -100);
  EXPECT_EQ(view.velocity_x, 60.0f);
  EXPECT_EQ(view.velocity_y, -60.0f);
  struct Case {
    int x, y, want_x, want_y;
  };
  // The camera stays 64 pixels from the left and right edges and 32 from the top and bottom: x
  // ends at 4096 - 800 - 64 = 3232, y at 4096 - 544 - 32 = 3520.
  for (const Case c : {Case{-100, 99999, 64, 3520}, Case{99999, -5, 3232, 32}, Case{500, 600, 500, 600}}) {
    view.SetCameraPos(c.x, c.y);
    EXPECT_EQ(view.camera_x, c.want_x);
    EXPECT_EQ(view.camera_y, c.want_y);
    EXPECT_EQ(view.camera_pos_x, static_cast<float>(c.want_x));
  }
  // At zoom level 2 the view covers twice as many map pixels each way, so the largest camera
  // position shrinks.
  r.zoom_level = 2;
  view.SetCameraPos(99999, 99999);
  EXPECT_EQ(view.camera_x, 4096 - 1600 - 64);
  EXPECT_EQ(view.camera_y, 4096 - 1088 - 32);
}

TEST_F(MapViewTest, WorldToScreenAndDepthFollowTheCamera) {
  view.Construct(nullptr, &r, mvt::kIslandPath);
  view.camera_x = 100;
  view.camera_y = 50;
  const float p[3] = {300.5f, 401.0f, 0.0f};
  std::int32_t s[2];
  view.WorldToScreen(p, s);
  EXPECT_EQ(s[0], 200);
  EXPECT_EQ(s[1], 200 - 50);
  // The depth depends on the map row, 200, and not on the camera, so scrolling never changes words
  // that are already baked.
  EXPECT_EQ(view.GetDepth(p), 16u * 200u);
  // The x alone is the projection's x, saturated alike far off the map.
  for (const float x : {300.5f, -7.25f, 3.0e9f, -3.0e9f, std::numeric_limits<float>::quiet_NaN()}) {
    const float q[3] = {x, 401.0f, 0.0f};
    view.WorldToScreen(q, s);
    EXPECT_EQ(view.WorldToScreenX(q), s[0]) << x;
  }
  // Tiles are 32 wide and 64 high in world units, so (300, 170) is tile (9, 2), stored at 9 + 128
  // x 2.
  mvt::World().cell_heights[9 + 128 * 2] = 7;
  const float on_tile[3] = {300.0f, 170.0f, 0.0f};
  EXPECT_EQ(view.ActorTileOffset(on_tile), 7);
}

// ---- Per-tick update and rebuild queue ----

TEST_F(MapViewTest, VelocityHalvesUntilTheCameraStops) {
  Build();
  view.SetCameraPos(1000, 1000);
  view.velocity_x = 10.0f;
  std::vector<float> steps;
  float last = view.camera_pos_x;
  for (int i = 0; i < 12; ++i) {
    view.UpdateCamera();
    // Measured on the real-valued position, because camera_x is rounded to even pixels and would
    // hide the small steps.
    steps.push_back(view.camera_pos_x - last);
    last = view.camera_pos_x;
    EXPECT_EQ(view.camera_x % 2, 0);
    EXPECT_EQ(view.camera_y % 2, 0);
  }
  // The velocity halves after each step until 0.078125; the next half, 0.0390625, is taken as
  // standing still and the velocity becomes exactly 0.
  const std::vector<float> want = {10, 5, 2.5f, 1.25f, 0.625f, 0.3125f, 0.15625f, 0.078125f, 0, 0, 0, 0};
  EXPECT_EQ(steps, want);
  EXPECT_EQ(view.velocity_x, 0.0f);
  EXPECT_EQ(mvt::World().listener.size(), 3u);
  view.SetCameraPos(1001, 1003);
  view.UpdateCamera();
  // SetCameraPos keeps odd positions; the update rounds them up to the next even pixel.
  EXPECT_EQ(view.camera_x, 1002);
  EXPECT_EQ(view.camera_y, 1004);
}

TEST_F(MapViewTest, UpdateWithoutAWorldStops) {
  view.Construct(nullptr, &r, mvt::kIslandPath);
  mvt::World().world = false;
  EXPECT_THROW(view.UpdateCamera(), mvt::UnhandledSeen);
}

TEST_F(MapViewTest, TweenEndsOnTheTarget) {
  Build();
  view.SetCameraPos(1000, 1000);
  mvt::World().time = 10.0f;
  view.ScrollToWorldPoint(2400.0f, 4000.0f, 0.0, 2.0f);
  EXPECT_TRUE(view.camera_locked && view.tween_active);
  mvt::World().time = 11.0f;
  view.UpdateCamera();
  // Halfway through the two seconds the camera is halfway there. World x 2400 in the middle of an
  // 800-pixel view puts the target at 2400 - 400 = 2000.
  EXPECT_EQ(view.camera_x, 1000 + (2000 - 1000) / 2);
  mvt::World().time = 12.5f;
  view.UpdateCamera();
  // Time 12.5 is past the end, and a finished tween must also unlock the camera.
  EXPECT_FALSE(view.camera_locked || view.tween_active);
}

TEST_F(MapViewTest, QueueKeepsOnlyBlocksInsideTheGrid) {
  Build();
  view.QueueBlockRebuild(30, -1, 4, 3);
  // Columns 30 to 33 are cut to 30 and 31, rows -1 to 1 to 0 and 1. An entry is column + 32 x row,
  // which gives 30, 31, 62 and 63.
  EXPECT_EQ(std::vector<std::int32_t>(view.rebuild_queue.begin(), view.rebuild_queue.end()),
            (std::vector<std::int32_t>{30, 31, 62, 63}));
  view.QueueBlockRebuild(-5, -5, 2, 2);
  view.QueueBlockRebuild(40, 0, 2, 2);
  EXPECT_EQ(view.GetRebuildQueueSize(), 4u);
}

TEST_F(MapViewTest, OneBlockIsRebuiltPerGameSecond) {
  Build();
  view.QueueBlockRebuild(0, 0, 4, 1);
  *view.WordAt(128 * 3, 0) = 0;
  std::vector<std::size_t> sizes;
  for (int frame = 0; frame < 8; ++frame) {
    mvt::World().time = 10.0f + 0.5f * static_cast<float>(frame);
    view.ProcessRebuildQueue(mvt::World().time);
    sizes.push_back(view.GetRebuildQueueSize());
  }
  // A block is taken only when more than a second has gone by, not exactly one. Nothing happens at
  // 10.0; then one block goes at 10.5, 11.5, 12.5 and 13.5.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{4, 3, 3, 2, 2, 1, 1, 0}));
  // Block 3 was last in the queue, and its spoiled pixel is back, so the rebuild really restores
  // the ground.
  EXPECT_EQ(*view.WordAt(128 * 3, 0), Pristine(128 * 3, 0));
  ASSERT_EQ(mvt::World().path_rebakes.size(), 4u);
  EXPECT_EQ(mvt::World().path_rebakes[3].left, 384);
  EXPECT_EQ(mvt::World().path_rebakes[3].bottom, 128);
}

TEST_F(MapViewTest, AHugeSavedGameTimeCatchesUpAtOnce) {
  Build();
  view.QueueBlockRebuild(0, 0, 3, 1);
  view.last_rebuild_time = 2.0f;
  const auto start = std::chrono::steady_clock::now();
  // Near 1e8 neighbouring floats are 8 apart, so adding one second changes nothing and a loop that
  // steps by seconds would never end.
  for (float t : {1e7f, 1e8f, 1.00000008e8f}) view.ProcessRebuildQueue(t);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(view.GetRebuildQueueSize(), 0u);
  // The same blocks as one step per second: three waiting, two seconds behind.
  view.QueueBlockRebuild(0, 0, 3, 1);
  view.last_rebuild_time = 100.0f;
  view.ProcessRebuildQueue(103.0f);
  EXPECT_EQ(view.GetRebuildQueueSize(), 1u);
  // From 100 to 103 the clock advances while it is more than a second behind: to 101, then to 102,
  // with one block each. The third block waits.
  EXPECT_EQ(view.last_rebuild_time, 102.0f);
}

TEST_F(MapViewTest, RestoreAfterLoadRefusesBlocksOutsideTheGrid) {
  Build();
  // The grid has 1024 blocks, numbered 0 to 1023. One bad number refuses the whole list, so the
  // valid 3 in front of it must not stay in the queue.
  const std::vector<std::int32_t> bad = {3, 1024};
  EXPECT_FALSE(view.RestoreAfterLoad(bad));
  EXPECT_FALSE(view.RestoreAfterLoad(std::vector<std::int32_t>{-1}));
  EXPECT_EQ(view.GetRebuildQueueSize(), 0u);
  const std::vector<std::int32_t> good = {0, 1023};
  mvt::World().time = 50.0f;
  EXPECT_TRUE(view.RestoreAfterLoad(good));
  EXPECT_EQ(view.GetRebuildQueueSize(), 2u);
  EXPECT_EQ(mvt::World().water_time, 50.0f);
}

// ---- Drawing ----

TEST_F(MapViewTest, SeaShareOverSeaAndLand) {
  Build();
  view.SetCameraPos(1000, 1000);
  EXPECT_EQ(view.GetVisibleTileRange(), 0.0);
  // Marks every tile as sea, which makes the share exactly 1; without a tile grid the answer is 0.
  for (auto& f : mvt::World().flags) f = 0x20000000u;
  EXPECT_EQ(view.GetVisibleTileRange(), 1.0);
  mvt::World().grid = false;
  EXPECT_EQ(view.GetVisibleTileRange(), 0.0);
}

TEST_F(MapViewTest, DrawSeaCopiesMappedBlocksOnly) {
  Build();
  view.SetCameraPos(1000, 1000);
  view.UnloadFarBlocks();
  view.blocks[static_cast<std::size_t>(8 + 32 * 8)].mapped = 0;  // (1024, 1024) on screen at (24, 24)
  // An unmistakable filler shows which scene pixels DrawSea left alone; the unmapped block must
  // leave its area untouched.
  std::fill(r.scene.begin(), r.scene.end(), 0x5u);
  view.DrawSea();
  EXPECT_EQ(r.scene[0], Pristine(1000, 1000));
  EXPECT_EQ(r.scene[543 * 800 + 799], Pristine(1799, 1543));
  EXPECT_EQ(r.scene[30 * 800 + 30], 0x5u);
}

// The pointer names the map pixel the view shows under it at every zoom: a
// screen pixel shows half a map pixel closest in, one at the middle zoom and
// two farthest out, scrolled by the camera, odd camera places included.
TEST_F(MapViewTest, ThePointerNamesTheMapPixelShownUnderItAtEveryZoom) {
  Build();
  struct Case {
    int zoom;
    int camera_x, camera_y;
  };
  const Case cases[] = {{0, 1000, 1000}, {0, 1001, 999},  {1, 1000, 1000}, {1, 1423, 993},
                        {2, 1000, 1000}, {2, 1001, 1001}, {2, 1423, 993},  {2, 64, 33}};
  const int points[][2] = {{0, 0}, {1, 1}, {3, 5}, {137, 91}, {400, 250}, {651, 151}, {799, 499}};
  for (const Case& c : cases) {
    r.zoom_level = c.zoom;
    vux::renderer_ops::ZoomScale(c.zoom, r.zoom_scale);
    view.SetCameraPos(c.camera_x, c.camera_y);
    // SetCameraPos could clamp a place, and then the case would silently test another camera.
    ASSERT_EQ(view.camera_x, c.camera_x);
    ASSERT_EQ(view.camera_y, c.camera_y);
    // Maps the blocks around the new camera first, since DrawSea skips unmapped ones.
    view.UnloadFarBlocks();
    std::fill(r.scene.begin(), r.scene.end(), 0x5u);
    view.DrawSea();
    for (const auto& p : points) {
      SCOPED_TRACE("zoom " + std::to_string(c.zoom) + " camera " + std::to_string(c.camera_x) + "," +
                   std::to_string(c.camera_y) + " pointer " + std::to_string(p[0]) + "," + std::to_string(p[1]));
      std::int32_t map[2] = {0, 0};
      vux::map_blocks::ViewPointToMap(p[0], p[1], c.zoom, c.camera_x, c.camera_y, map);
      // Closest in the scene holds the map at its own size and the screen
      // doubles it; elsewhere a screen pixel is a scene pixel.
      const int sx = c.zoom == 0 ? p[0] / 2 : p[0];
      // At level 0 the pointer (799, 499) reads scene pixel (399, 249).
      const int sy = c.zoom == 0 ? p[1] / 2 : p[1];
      const std::uint32_t shown = r.scene[static_cast<std::size_t>(sy) * 800 + static_cast<std::size_t>(sx)];
      if (c.zoom != 2) {
        EXPECT_EQ(shown, Pristine(map[0], map[1]));
        continue;
      }
      // Farthest out the pixel shows one of the two map pixels it covers
      // each way.
      bool named = false;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) named = named || shown == Pristine(map[0] + dx, map[1] + dy);
      EXPECT_TRUE(named) << "map " << map[0] << "," << map[1];
    }
  }
  std::int32_t left[2] = {0, 0};
  vux::map_blocks::ViewPointToMap(-3, -1, 2, 100, 100, left);
  // 100 - 3 x 2 = 94, and 100 - 1 x 2 = 98 for y.
  EXPECT_EQ(left[0], 94);  // left of the view maps left of the camera
  EXPECT_EQ(left[1], 98);
}

TEST_F(MapViewTest, SeaBlocksAreDrawnThroughTheirWaterMask) {
  Build();
  view.SetCameraPos(1024, 1024);
  view.UnloadFarBlocks();
  view.blocks[static_cast<std::size_t>(8 + 32 * 8)].water = 1;
  mvt::World().mask.assign(128 * 128, 1);
  // The lowest depth bit, bit 16 of the word, decides whether the sea moves here; sprites are
  // baked with odd depths, which keeps it set.
  std::uint32_t* word = view.WordAt(1024 + 5, 1024 + 5);
  *word &= ~0x10000u;  // a pixel the sea animates
  view.DrawSea();
  EXPECT_EQ(mvt::World().mask_asks.front(), "8,8,1");
  EXPECT_EQ(mvt::World().mask_asks[1], "9,8,0");
  // The 800 x 544 view from (1024, 1024) ends at (1823, 1567), in block (14, 12), and each block
  // in view is asked for once.
  EXPECT_EQ(mvt::World().mask_asks.size(), 7u * 5u);  // blocks 8..14 x 8..12
  EXPECT_NE(r.scene[5 * 800 + 5], *word);            // foam over the baked colour
  EXPECT_EQ(r.scene[5 * 800 + 200], *view.WordAt(1024 + 200, 1024 + 5));
  r.zoom_level = 2;
  vux::renderer_ops::ZoomScale(2, r.zoom_scale);
  view.UnloadFarBlocks();
  mvt::World().mask_asks.clear();
  view.DrawSea();
  // 1600 / 128 is 12.5 and 1088 / 128 is 8.5, so parts of 13 x 9 blocks are in view.
  EXPECT_EQ(mvt::World().mask_asks.size(), 13u * 9u);  // 1600 x 1088 map pixels
}

TEST_F(MapViewTest, DarkenHalvesEverythingAtOrBelowTheSeaPlane) {
  view.Construct(nullptr, &r, mvt::kIslandPath);
  view.camera_y = 100;
  const std::uint32_t plane = 16u * 100u + 0u;  // row 0, slant 16: trunc(100 / 4096 x 16) = 0
  r.scene[0] = (plane + 1) << 16 | 0x7FFFu;
  r.scene[1] = plane << 16 | 0x7FFFu;
  r.scene[2] = (plane - 1) << 16 | 0x0421u;
  view.DarkenByDepth();
  EXPECT_EQ(r.scene[0], (plane + 1) << 16 | 0x7FFFu);
  // A pixel exactly on the plane is darkened too. Halving 0x7FFF channel by channel gives 0x3DEF;
  // in the next pixel, channels of 1 become 0.
  EXPECT_EQ(r.scene[1], plane << 16 | 0x3DEFu);
  EXPECT_EQ(r.scene[2], (plane - 1) << 16 | 0x0000u);
}

TEST_F(MapViewTest, ObjectsAreCulledExceptBuildingsAndScenery) {
  view.Construct(nullptr, &r, mvt::kIslandPath);
  auto sprite = mvt::MakeSprite(3, {mvt::MakeAnim(4, 4, std::vector<int>(16, 1), 0, 0)});
  vux::ui::SpriteInstance instance;
  instance.sprite = &sprite;
  mvt::FakeObject near_guest{3, true, {100, 100, 0}, &instance};
  mvt::FakeObject far_guest{3, true, {9000, 100, 0}, &instance};
  mvt::FakeObject hidden_guest{3, false, {100, 100, 0}, &instance};
  mvt::FakeObject far_building{2, true, {9000, 100, 0}, &instance};
  mvt::FakeObject far_scenery{1, true, {9000, 100, 0}, &instance};
  mvt::FakeObject far_staff{7, true, {-900, 100, 0}, &instance};
  std::vector<void*> list = {&near_guest, &far_guest, &hidden_guest, &far_building, &far_scenery, &far_staff};
  // Objects of kinds 1 and 2 are drawn wherever they stand, while guests and staff must be visible
  // and near the view. The first number is the object's kind, not the kind of its sprite.
  view.DrawObjects(list.data(), static_cast<std::int32_t>(list.size()), 0);
  EXPECT_EQ(view.visible_guests, 1);
  EXPECT_EQ(near_guest.draws + far_guest.draws + hidden_guest.draws, 1);
  EXPECT_EQ(far_building.draws + far_scenery.draws, 2);
  EXPECT_EQ(far_staff.draws, 0);
  view.RenderVisibleObjects(list.data(), static_cast<std::int32_t>(list.size()));
  EXPECT_EQ(near_guest.overlays + far_building.overlays, 1);
}

// A 4 x 4 frame is kept while any pixel of it touches the viewport (800 x 544
// on screen; the scene is half that at level 0 and twice at level 2), on each
// edge; every test looks the ground's height up once, as the counter shows.
TEST_F(MapViewTest, ObjectsAreKeptWhileTheirFrameTouchesTheViewport) {
  view.Construct(nullptr, &r, mvt::kIslandPath);
  auto sprite = mvt::MakeSprite(3, {mvt::MakeAnim(4, 4, std::vector<int>(16, 1), 0, 0)});
  vux::ui::SpriteInstance instance;
  instance.sprite = &sprite;
  struct Case {
    std::int32_t zoom;
    std::int32_t x, y;  // screen position of the frame's corner
    bool kept;
  };
  // Touching the edge counts: a frame four pixels wide is kept from x = -4, where it ends at the
  // edge, up to x = 800. At level 0 the limits are 400 and 272, at level 2 they are 1600 and 1088.
  const Case cases[] = {
      {1, -4, 100, true},  {1, -5, 100, false}, {1, 800, 100, true},  {1, 801, 100, false},
      {1, 100, -4, true},  {1, 100, -5, false}, {1, 100, 544, true},  {1, 100, 545, false},
      {1, -5, 545, false}, {0, 400, 100, true}, {0, 401, 100, false}, {0, 100, 273, false},
      {2, 1600, 100, true}, {2, 1601, 100, false}, {2, 100, 1088, true},
  };
  const std::uint64_t heights_before = vux::testsupport::CallsOf("ui.map-view.get-terrain-height");
  for (const Case& c : cases) {
    r.zoom_level = c.zoom;
    mvt::FakeObject object{3, true,
                           {static_cast<float>(view.camera_x + c.x), 2.0f * static_cast<float>(view.camera_y + c.y), 0},
                           &instance};
    EXPECT_EQ(view.ClipObjectRect(&object), c.kept) << "zoom " << c.zoom << " at " << c.x << "," << c.y;
  }
  // One height lookup for each case, whether the object was kept or not.
  EXPECT_EQ(vux::testsupport::CallsOf("ui.map-view.get-terrain-height") - heights_before, std::size(cases));
}

// A pass takes the ground as it is when the pass starts and lets it go when
// it ends: a change of the height field between two frames moves the objects
// of the next one (a frame 545 rows down is off the 544-row viewport on flat
// ground, on it over ground raised by 25).
TEST_F(MapViewTest, EachObjectPassPlacesObjectsOnTheGroundOfItsOwnFrame) {
  view.Construct(nullptr, &r, mvt::kIslandPath);
  auto sprite = mvt::MakeSprite(3, {mvt::MakeAnim(4, 4, std::vector<int>(16, 1), 0, 0)});
  vux::ui::SpriteInstance instance;
  instance.sprite = &sprite;
  // The second object stands 60 world units, or 30 rows, higher, at row 515. It is always in view
  // and shows that the pass itself ran.
  const float y = 2.0f * static_cast<float>(view.camera_y + 545);
  mvt::FakeObject low{3, true, {static_cast<float>(view.camera_x + 100), y, 0}, &instance};
  mvt::FakeObject high{3, true, {static_cast<float>(view.camera_x + 300), y - 60.0f, 0}, &instance};
  std::vector<void*> list = {&low, &high};
  struct Frame {
    int ground;   // every height sample; -1: no height field
    float scale;  // height = sample x scale
    int low_draws, high_draws;
  };
  // Raised and flat ground alternate, so a height kept from the frame before gives a wrong count.
  // 255 x 0.1 and 100 x 0.25 both lift by 25 whole rows, to 520; 255 x 0.003 is less than one row
  // and leaves the object at 545.
  const Frame frames[] = {{-1, 0.0f, 0, 1}, {255, 0.1f, 1, 1}, {0, 0.1f, 0, 1}, {-1, 0.0f, 0, 1},
                          {100, 0.25f, 1, 1}, {255, 0.003f, 0, 1}};
  for (const Frame& f : frames) {
    auto& w = mvt::World();
    w.heights.clear();
    if (f.ground >= 0) {
      w.heights.assign(4, static_cast<std::uint8_t>(f.ground));
      w.height_columns = w.height_rows = 2;
      w.height_scale = f.scale;
    }
    low.draws = high.draws = 0;
    view.DrawObjects(list.data(), static_cast<std::int32_t>(list.size()), 0);
    EXPECT_EQ(low.draws, f.low_draws) << "ground " << f.ground << " x " << f.scale;
    EXPECT_EQ(high.draws, f.high_draws) << "ground " << f.ground << " x " << f.scale;
    // A single test outside a pass must agree with what the pass decided.
    EXPECT_EQ(view.ClipObjectRect(&low), f.low_draws == 1) << "ground " << f.ground << " x " << f.scale;
  }
}

TEST_F(MapViewTest, HighlightIsDepthTestedAndDithered) {
  view.Construct(nullptr, &r, mvt::kIslandPath);
  view.DrawTileHighlight(10, 10, 0x1Fu);
  int drawn = 0;
  for (const auto w : r.scene) drawn += (w & 0xFFFFu) == 0x1Fu;
  EXPECT_GT(drawn, 100);
  // Every pixel now has the greatest depth, so the whole highlight lies behind the scene and no
  // word may change.
  std::fill(r.scene.begin(), r.scene.end(), 0xFFFF0000u);
  view.DrawTileHighlight(10, 10, 0x1Fu);
  for (const auto w : r.scene) ASSERT_EQ(w, 0xFFFF0000u);
}

TEST(MapEffects, HighlightFirstRowOnlyOnAnEvenScreenRow) {
  std::vector<std::uint32_t> scene(200 * 200, 0);
  vux::map_math::Terrain flat;
  for (int camera_y : {0, 1}) {
    std::fill(scene.begin(), scene.end(), 0u);
    vux::map_effects::TileHighlight h;
    h.column = 3;  // odd: map point (96, 32)
    h.row = 1;
    h.column2 = 4;  // (128, 48)
    h.row2 = 2;
    h.column3 = 3;  // (96, 64)
    h.row3 = 2;
    h.camera_y = camera_y;
    h.colour = 0x1F;
    vux::map_effects::HighlightStats stats;
    vux::map_effects::DrawTileHighlight({scene.data(), 200, 200}, flat, h, &stats);
    // The highlight's top point is map row 32. With the camera at 1 it falls on screen row 31,
    // where the dither skips it: the pattern follows screen rows, not map rows.
    const int top = 32 - camera_y;
    int on_top = 0;
    for (int x = 0; x < 200; ++x) on_top += (scene[static_cast<std::size_t>(top * 200 + x)] & 0xFFFFu) == 0x1Fu;
    EXPECT_EQ(on_top, camera_y == 0 ? 1 : 0) << camera_y;
    EXPECT_GT(stats.drawn, 50);
    EXPECT_EQ(stats.hidden, 0);
  }
  // A tile far off the scene draws nothing and returns at once.
  vux::map_effects::TileHighlight far;
  // These values lie near the ends of the 32-bit range, so the off-scene test must come before any
  // loop over rows or pixels.
  far.column = 0xFFFFFFF1u;
  far.row = 0x7FFFFFFFu;
  far.camera_x = -2000000000;
  vux::map_effects::HighlightStats none;
  vux::map_effects::DrawTileHighlight({scene.data(), 200, 200}, flat, far, &none);
  EXPECT_EQ(none.drawn + none.hidden, 0);
}

TEST_F(MapViewTest, MoverBehindABuildingIsHiddenByTheSceneDepth) {
  view.Construct(nullptr, &r, mvt::kIslandPath);
  const float mover[3] = {400.0f, 600.0f, 0.0f};  // screen (400, 300)
  EXPECT_TRUE(view.IsVisibleAgainstBuilding(mover, 600.0f));
  // A mover stays visible up to 48 depth steps behind the scene. Here its depth is 4801, so a
  // scene depth of 4849 still shows it and 4850 hides it.
  const std::uint32_t depth = view.GetDepth(mover) + 48u;
  r.scene[300 * 800 + 400] = depth << 16;
  EXPECT_TRUE(view.IsVisibleAgainstBuilding(mover, 700.0f));
  r.scene[300 * 800 + 400] = (depth + 1) << 16;
  EXPECT_FALSE(view.IsVisibleAgainstBuilding(mover, 700.0f));
  const float off_screen[3] = {-5000.0f, 90000.0f, 0.0f};
  // Clears the lower left pixel of the view, the one nearest to this far-off point, so that
  // reading it means visible.
  r.scene[543 * 800] = 0;
  EXPECT_TRUE(view.IsVisibleAgainstBuilding(off_screen, 1e9f));
}

}  // namespace
