/*
 * Bakes small sprites with known pixels into a 4096 x 4096 map view and checks the resulting
 * words: depth in the upper 16 bits, colour in the lower 16. The fixture builds the view; a test
 * typically fills an area with a known word, calls a bake function and reads words inside and just
 * outside the expected shape. World y is twice map y on flat ground, and an expected colour is the
 * sprite's index plus one. The last test hashes all blocks after a fixed sequence of bakes, so the
 * order of its steps is part of the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/call_counter.h"
#include "base/log.h"

#include "render_testsupport/map_view_fixture.h"
#include "render/map_view.h"
#include "render/renderer.h"

namespace {

namespace mvt = vux::map_view_test;
// File scope, because the tap that fills it is a lambda without captures, passed as a plain
// function.
std::vector<std::string> g_lines;
using vux::ui::MapView;
using vux::ui::SpriteInstance;

class MapBakeTest : public testing::Test {
 protected:
  void SetUp() override {
    mvt::Install();
    vux::ui::SetMapPackDirectory(mvt::IslandPack());
    mvt::MakeRenderer(r);
    view.Construct(nullptr, &r, mvt::kIslandPath);
    view.SetViewportSize(800, 600);
    // 32 blocks of 128 pixels make the island's 4096 each way. A failed assertion in SetUp keeps
    // the test body from running, so no test works on a view without blocks.
    ASSERT_TRUE(view.BuildTempMap(32, 32, 128, 1.0f));
  }
  void TearDown() override {
    view.Destruct();
    mvt::Uninstall();
  }
  // Sets the words of a half-open rectangle. WordAt returns null outside the map, so a rectangle
  // may reach over the edge.
  void Fill(int x0, int y0, int x1, int y1, std::uint32_t word) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (std::uint32_t* w = view.WordAt(x, y)) *w = word;
  }
  // Dereferences without a check, so the point must lie inside the map.
  std::uint32_t Word(int x, int y) { return *view.WordAt(x, y); }
  // Hashes one block's 128 x 128 words of four bytes each; equal hashes before and after a call
  // show that the block was left alone.
  std::uint32_t BlockHash(int column, int row) {
    return vux::map_blocks::Fnv1a(2166136261u, view.LoadBlock(column, row), 128u * 128u * 4u);
  }
  // A building (kind 5): colours all `index`, depth steps all `step`.
  vux::ui::Sprite Building(int width, int height, int index, int step, int hotspot_y) {
    // The colour frame and the depth-step frame share size and hotspot, so a pixel of one belongs
    // to the same pixel of the other.
    return mvt::MakeSprite(5, {mvt::MakeAnim(width, height, std::vector<int>(width * height, index), 0, hotspot_y),
                               mvt::MakeAnim(width, height, std::vector<int>(width * height, step), 0, hotspot_y)});
  }

  vux::ui::Renderer r;
  MapView view;
};

TEST_F(MapBakeTest, SceneryIsCutAtTheRightEdge) {
  auto sprite = mvt::MakeSprite(1, {mvt::MakeAnim(10, 2, std::vector<int>(20, 5), 0, 0)});
  SpriteInstance s;
  s.sprite = &sprite;
  Fill(4080, 99, 4096, 102, 0);
  Fill(0, 99, 16, 102, 0);
  const float pos[3] = {4090.0f, 200.0f, 0.0f};  // map (4090, 100)
  vux::ui::BakeMasked(view, s, pos);
  for (int x = 4090; x < 4096; ++x) EXPECT_EQ(Word(x, 100) & 0xFFFFu, 6u) << x;
  EXPECT_EQ(Word(4089, 100), 0u);
  // Only six of the ten columns fit. The other four must not run on to the left edge of this row
  // or the next, as they would if the bake simply kept counting through memory.
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(Word(x, 100), 0u);
    EXPECT_EQ(Word(x, 101), 0u);
  }
  // Odd depths: GetDepth | 1, then the row ramp (+16 a row below the hotspot).
  EXPECT_EQ(Word(4090, 100) >> 16, ((16u * 100u) | 1u) + 16u);
  // One row further down: (1600 | 1) + 32 = 1633.
  EXPECT_EQ(Word(4090, 101) >> 16, ((16u * 100u) | 1u) + 32u);
}

TEST_F(MapBakeTest, SceneryAboveTheTopIsBakedFromRowZeroWithItsRampDepth) {
  auto sprite = mvt::MakeSprite(1, {mvt::MakeAnim(2, 3, std::vector<int>(6, 5), 0, -3)});
  SpriteInstance s;
  s.sprite = &sprite;
  Fill(100, 0, 102, 3, 0);
  const float pos[3] = {100.0f, 2.0f, 0.0f};  // map (100, 1): frame rows -2, -1, 0
  vux::ui::BakeMasked(view, s, pos);
  // The hotspot row starts at 17 + 24 = 41, and three steps of -8 bring row 0 back to 17. Row 1
  // lies below the three-row frame and stays empty.
  EXPECT_EQ(Word(100, 0), (17u << 16) | 6u);  // 17 - 8 x (-3), then three steps of -8
  EXPECT_EQ(Word(100, 1), 0u);
}

TEST_F(MapBakeTest, BlendCodesKeepTheDepthAndNearerPixelsWin) {
  struct Case {
    int code;
    std::uint32_t stored;
    std::uint32_t want;
  };
  // Code 5 is opaque and writes its own depth: 16 x 300 plus 1 for the slant is 4801, and the row
  // ramp makes it 4817. Codes from 128 mix half and half, codes from 64 mix three quarters to one;
  // both leave the stored depth of 10.
  const std::vector<Case> cases = {
      {5, 10u << 16 | 0x7FFFu, (((16u * 300u + 1u) | 1u) + 16u) << 16 | 6u},
      {128 + 5, 10u << 16 | 0x7FFFu, 10u << 16 | (3u + 0x3DEFu)},  // half and half
      {64 + 5, 10u << 16 | 0x7FFFu, 10u << 16 | (3u + 0x1CE7u + 0x0000u + 0u)},
      {5, 0xFFFFu << 16 | 0x1234u, 0xFFFFu << 16 | 0x1234u},  // stored is nearer
  };
  for (const Case& c : cases) {
    auto sprite = mvt::MakeSprite(1, {mvt::MakeAnim(1, 1, {c.code}, 0, 0)});
    SpriteInstance s;
    s.sprite = &sprite;
    Fill(50, 300, 51, 301, c.stored);
    const float pos[3] = {50.0f, 600.0f, 0.0f};
    vux::ui::BakeMasked(view, s, pos);
    if (c.code >= 64 && c.code < 128) {
      // 3/4 sprite + 1/4 stored: (6 half)>>1 + (6 quarter)>>2 + (stored quarter)>>2
      const std::uint32_t want = (0x7FFFu & 0x739Cu) >> 2 | 0u;
      EXPECT_EQ(Word(50, 300) >> 16, 10u);
      // The masks clear the low bits of each 5-bit channel, so that a shift cannot push them into
      // the channel below. Here that gives 3 + 1 + 0x1CE7 = 0x1CEB.
      EXPECT_EQ(Word(50, 300) & 0xFFFFu, ((6u & 0x7BDEu) >> 1) + ((6u & 0x739Cu) >> 2) + want);
      continue;
    }
    EXPECT_EQ(Word(50, 300), c.want) << c.code;
  }
}

TEST_F(MapBakeTest, GhostBakesBuildingsOnlyWithPerPixelDepth) {
  const float pos[3] = {600.0f, 1200.0f, 0.0f};
  auto character = mvt::MakeSprite(3, {mvt::MakeAnim(8, 8, std::vector<int>(64, 2), 0, -8),
                                       mvt::MakeAnim(8, 8, std::vector<int>(64, 2), 0, -8)});
  SpriteInstance c;
  c.sprite = &character;
  // Map point (600, 600) lies in block (4, 4), which covers 512 to 639 both ways, so an unwanted
  // bake of the character would change this hash.
  const std::uint32_t before = BlockHash(4, 4);
  vux::ui::BakeGhost(view, c, pos, 1, 1);
  EXPECT_EQ(BlockHash(4, 4), before);

  auto building = Building(8, 8, 9, 5, -8);
  SpriteInstance b;
  b.sprite = &building;
  // Starts on the depth-step frame on purpose: BakeGhost has to put the instance back on frame 0.
  b.anim = 1;
  Fill(590, 585, 615, 605, 0);
  vux::ui::BakeGhost(view, b, pos, 1, 1);
  EXPECT_EQ(b.anim, 0);
  const auto fp = vux::ui::MeasureBuildingFootprint(view, pos, 1, 1);
  const float step = vux::sprite_preview::DepthPerPixel(static_cast<int>(fp.front) - static_cast<int>(fp.back), 10);
  // Step index 5 is scaled by the footprint's depth per pixel, truncated, added to the back depth
  // and made odd. The product is taken in double precision because the comparison below is exact.
  const std::uint32_t depth = (fp.back + static_cast<std::uint32_t>(static_cast<int>(static_cast<double>(step) * 5))) | 1u;
  EXPECT_EQ(Word(600, 592), depth << 16 | 10u);
  EXPECT_EQ(Word(607, 599), depth << 16 | 10u);
  // The 8 x 8 frame with hotspot row -8 covers (600..607, 592..599), so this pixel and the next
  // one checked are the first ones outside it.
  EXPECT_EQ(Word(608, 599), 0u);
  EXPECT_EQ(Word(600, 600), 0u);
}

TEST_F(MapBakeTest, FootprintWidthRunsAlongNeighbourSixAndLengthAlongZero) {
  const float pos[3] = {32.0f * 20 + 5, 64.0f * 20 + 5, 0.0f};  // tile (20, 20)
  float point[3];
  auto depth_of = [&](unsigned column, unsigned row) {
    vux::ui::GetMapViewServices().tile_point(column, row, 0, point);
    return view.GetDepth(point);
  };
  // The given tile is the front one, and each further tile of size moves the back corner one tile
  // away: width 3 leads to column 20 - 2 = 18, length 3 to row 18.
  EXPECT_EQ(vux::ui::MeasureBuildingFootprint(view, pos, 3, 1).back, depth_of(18, 20));
  EXPECT_EQ(vux::ui::MeasureBuildingFootprint(view, pos, 1, 3).back, depth_of(20, 18));
  vux::ui::GetMapViewServices().tile_point(20, 20, 1, point);
  EXPECT_EQ(vux::ui::MeasureBuildingFootprint(view, pos, 3, 2).front, view.GetDepth(point));
}

TEST_F(MapBakeTest, EdgeBuildingsAndTilesBakeInsideTheMap) {
  auto building = Building(40, 40, 9, 1, -20);
  SpriteInstance b;
  b.sprite = &building;
  auto tile = mvt::MakeSprite(1, {mvt::MakeAnim(62, 33, std::vector<int>(62 * 33, 3), 0, 0)});
  SpriteInstance t;
  t.sprite = &tile;
  // Halving y gives map points (4090, 4090), (-20, -15), (4080, 5) and (5, 4095), so the frames
  // hang over all four edges. The calls only have to return without touching memory outside the
  // blocks.
  for (const auto& p : std::vector<std::pair<float, float>>{{4090, 8180}, {-20, -30}, {4080, 10}, {5, 8190}}) {
    const float pos[3] = {p.first, p.second, 0.0f};
    vux::ui::BakeGhost(view, b, pos, 2, 3);
    vux::ui::BakeBuilding(view, b, {-100, -100, 5000, 5000}, pos, 2, 3);
    vux::ui::DrawGroundTile(view, t, pos, 1, 1);
    vux::ui::BakeMasked(view, t, pos);
  }
  Fill(4080, 4080, 4096, 4096, 0);
  const float corner[3] = {4090.0f, 8180.0f, 0.0f};
  vux::ui::BakeGhost(view, b, corner, 1, 1);
  // The frame covers rows 4070 to 4109 from column 4090 on, so the part inside the map must still
  // be drawn.
  EXPECT_EQ(Word(4095, 4089) & 0xFFFFu, 10u);
}

TEST_F(MapBakeTest, BakeBuildingKeepsToItsRectangle) {
  auto building = Building(20, 20, 9, 1, -20);
  SpriteInstance b;
  b.sprite = &building;
  Fill(290, 180, 320, 205, 0);
  const float pos[3] = {300.0f, 400.0f, 0.0f};  // frame (300..319, 180..199)
  vux::ui::BakeBuilding(view, b, {305, 185, 310, 190}, pos, 1, 1);
  // The rectangle is half-open: (305, 185) and (309, 189) are its first and last pixels, while
  // column 310 and row 190 are already outside.
  EXPECT_EQ(Word(305, 185) & 0xFFFFu, 10u);
  EXPECT_EQ(Word(309, 189) & 0xFFFFu, 10u);
  EXPECT_EQ(Word(310, 189), 0u);
  EXPECT_EQ(Word(304, 185), 0u);
  EXPECT_EQ(Word(305, 190), 0u);
}

TEST_F(MapBakeTest, BakeBuildingRectStaysInsideTheTileDiamond) {
  auto tile = mvt::MakeSprite(1, {mvt::MakeAnim(62, 33, std::vector<int>(62 * 33, 3), 0, 0)});
  SpriteInstance t;
  t.sprite = &tile;
  Fill(1000, 500, 1062, 533, 0);
  const float pos[3] = {1000.0f, 1000.0f, 0.0f};
  vux::ui::BakeBuildingRect(view, t, {1000, 500, 1062, 533}, pos, 0, 0);
  // The sprite fills its whole 62 x 33 rectangle, so an empty corner can only come from the
  // diamond clipping.
  EXPECT_EQ(Word(1000, 500), 0u);   // corner: outside the diamond
  EXPECT_EQ(Word(1030, 516) & 0xFFFFu, 4u);  // centre
  EXPECT_EQ(Word(1030, 500) & 0xFFFFu, 4u);  // top point
}

TEST_F(MapBakeTest, GroundTilesRecolourWithoutChangingDepth) {
  auto tile = mvt::MakeSprite(1, {mvt::MakeAnim(62, 33, std::vector<int>(62 * 33, 3), 0, 0)});
  SpriteInstance t;
  t.sprite = &tile;
  Fill(900, 400, 1000, 460, 0x0003FFFFu);
  Fill(900, 440, 1000, 460, 0xFFFF1111u);
  const float pos[3] = {931.0f, 2.0f * 432.0f, 0.0f};  // tile's top-left at (900, 400)
  // The tile hangs 31 columns left of and 32 rows above the point, covering (900..961, 400..432).
  // Depth 3 survives while the colour becomes 4; row 440 is below the tile and keeps both halves.
  vux::ui::DrawGroundTile(view, t, pos, 1, 1);
  EXPECT_EQ(Word(900, 400), 0x00030004u);
  EXPECT_EQ(Word(961, 432), 0x00030004u);
  EXPECT_EQ(Word(962, 432), 0x0003FFFFu);
  EXPECT_EQ(Word(930, 440), 0xFFFF1111u);
}

TEST_F(MapBakeTest, GroundTileAcrossABlockCornerRecoloursAllFourBlocks) {
  auto tile = mvt::MakeSprite(1, {mvt::MakeAnim(62, 33, std::vector<int>(62 * 33, 3), 0, 0)});
  SpriteInstance t;
  t.sprite = &tile;
  Fill(990, 490, 1070, 540, 0x0003FFFFu);
  const float pos[3] = {1031.0f, 2.0f * 532.0f, 0.0f};  // tile's top-left at (1000, 500); blocks meet at (1024, 512)
  vux::ui::DrawGroundTile(view, t, pos, 1, 1);
  // Two pixels for each of the four blocks: one where the blocks meet and one at the tile's outer
  // corner.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{
           {1000, 500}, {1023, 511}, {1024, 511}, {1023, 512}, {1024, 512}, {1061, 532}, {1000, 532}, {1061, 500}})
    EXPECT_EQ(Word(x, y), 0x00030004u) << x << ", " << y;
  // One pixel beyond the left, right, bottom and top sides, to catch a piece copied one too far.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{999, 500}, {1062, 532}, {1024, 533}, {1024, 499}})
    EXPECT_EQ(Word(x, y), 0x0003FFFFu) << x << ", " << y;
}

TEST_F(MapBakeTest, ConstructionPreviewShowsTheLowestRows) {
  auto building = Building(4, 100, 7, 0, -100);
  SpriteInstance b;
  b.sprite = &building;
  const float pos[3] = {200.0f, 600.0f, 0.0f};  // screen (200, 300), frame rows 200..299
  // Column 201 lies inside the four-pixel-wide frame, so the rows found there give the building's
  // drawn height.
  auto drawn_rows = [&] {
    std::vector<int> rows;
    for (int y = 0; y < 600; ++y)
      if ((r.scene[static_cast<std::size_t>(y) * 800 + 201] & 0xFFFFu) == 8u) rows.push_back(y);
    return rows;
  };
  vux::ui::DrawBuildingPreviewAlt(view, b, pos, 1, 1, 0.25f, true);
  auto rows = drawn_rows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows.front(), 275);
  EXPECT_EQ(rows.back(), 299);
  // The scene is cleared between calls, otherwise rows of the last preview would be counted again.
  // With the flag off the upper 75 rows appear, so the two forms together make up the 100-row
  // frame.
  std::fill(r.scene.begin(), r.scene.end(), 0u);
  vux::ui::DrawBuildingPreviewAlt(view, b, pos, 1, 1, 0.25f, false);
  rows = drawn_rows();
  ASSERT_EQ(rows.size(), 75u);
  EXPECT_EQ(rows.front(), 200);
  std::fill(r.scene.begin(), r.scene.end(), 0u);
  vux::ui::DrawBuildingPreview(view, b, pos, 1, 1, false);
  EXPECT_EQ(drawn_rows().size(), 100u);
  // Off screen nothing is drawn.
  std::fill(r.scene.begin(), r.scene.end(), 0u);
  const float away[3] = {-5000.0f, 600.0f, 0.0f};
  vux::ui::DrawBuildingPreview(view, b, away, 1, 1, true);
  EXPECT_TRUE(drawn_rows().empty());
}

TEST_F(MapBakeTest, InstanceFormsBakeIntoTheContextsView) {
  auto sprite = mvt::MakeSprite(1, {mvt::MakeAnim(2, 2, std::vector<int>(4, 5), 0, 0)});
  SpriteInstance s;
  s.sprite = &sprite;
  Fill(700, 300, 702, 302, 0);
  const float pos[3] = {700.0f, 600.0f, 0.0f};
  s.BakeMasked(pos);
  EXPECT_EQ(Word(701, 301) & 0xFFFFu, 6u);
  // TearDown destructs the view once more, so Destruct must accept a view that is already torn
  // down.
  view.Destruct();  // no view in the context: nothing happens
  s.BakeMasked(pos);
  s.DrawGroundTile(pos, 1, 1);
}

TEST_F(MapBakeTest, BakeDriversStayInsideTheMap) {
  vux::ui::RegisterSpriteBakeDrivers();
  const std::uint32_t untouched = BlockHash(15, 15);
  EXPECT_TRUE(vux::test::ExecuteCallCounterCommand("call-drive", {"ui.sprite-overlay-scene", "8"}));
  EXPECT_TRUE(vux::test::ExecuteCallCounterCommand("call-drive", {"ui.sprite-ground-scene", "50"}));
  EXPECT_EQ(BlockHash(15, 15), untouched);  // the scratch frames only touch the edges
  EXPECT_NE(BlockHash(0, 9), 0u);
  vux::log::SetTap([](const char* line) { g_lines.emplace_back(line); });
  g_lines.clear();
  view.Destruct();
  vux::test::ExecuteCallCounterCommand("call-drive", {"ui.sprite-ground-scene", "1"});
  vux::log::SetTap(nullptr);
  EXPECT_NE(std::find(g_lines.begin(), g_lines.end(),
                      "autotest: FAILED call-drive ui.sprite-ground-scene: needs a built map view"),
            g_lines.end());
}

// The blocks after a fixed sequence of bakes, restores and rebuilds: the same
// on every run and build.
std::uint32_t DigestOfASequence(MapView& view) {
  auto scenery = mvt::MakeSprite(1, {mvt::MakeAnim(30, 40, [] {
                                    std::vector<int> p(1200);
                                    // Every seventh pixel is -1, and the others run through the
                                    // codes up to 255, so opaque and blended pixels both enter the
                                    // digest.
                                    for (int i = 0; i < 1200; ++i) p[static_cast<std::size_t>(i)] = (i * 37) % 7 == 0 ? -1 : (i * 13) % 256;
                                    return p;
                                  }(), -15, -40)});
  SpriteInstance s;
  s.sprite = &scenery;
  std::vector<int> colours(48 * 60), steps(48 * 60);
  for (int i = 0; i < 48 * 60; ++i) {
    // Both frames have -1 at the same pixels, every eleventh. The steps grow by one a row and
    // start again from 0 at row 40.
    colours[static_cast<std::size_t>(i)] = i % 11 == 0 ? -1 : i % 256;
    steps[static_cast<std::size_t>(i)] = i % 11 == 0 ? -1 : (i / 48) % 40;
  }
  auto building = mvt::MakeSprite(5, {mvt::MakeAnim(48, 60, colours, -24, -60), mvt::MakeAnim(48, 60, steps, -24, -60)});
  SpriteInstance b;
  b.sprite = &building;
  for (int i = 0; i < 40; ++i) {
    // The points run from -50 past the right and bottom edges, so clipping is part of the digest.
    // For i = 5 the point is (735, 7665), at map row 3832.
    const float pos[3] = {static_cast<float>((i * 997) % 4200) - 50.0f, static_cast<float>((i * 1543) % 8300) - 50.0f,
                          0.0f};
    vux::ui::BakeMasked(view, s, pos);
    vux::ui::BakeGhost(view, b, pos, 1 + i % 3, 1 + i % 2);
    if (i % 5 == 0) {
      // For i = 0 the rectangle is (-60, -45) to (-43, -25), wholly outside the map, and must
      // restore nothing.
      const vux::map_restore::PixelRect rect{static_cast<int>(pos[0]) - 10, static_cast<int>(pos[1] / 2) - 20,
                                             static_cast<int>(pos[0]) + 7, static_cast<int>(pos[1] / 2)};
      view.RestoreBackgroundRect(&rect);
    }
  }
  mvt::World().buildings.push_back({&b, {1000.0f, 2000.0f, 0.0f}, 2, 1, false});
  view.QueueBlockRebuild(7, 7, 2, 2);
  for (int t = 0; t < 6; ++t) view.ProcessRebuildQueue(10.0f + static_cast<float>(t));
  // The world's list holds a pointer to the local b, so it has to be emptied before this function
  // returns.
  mvt::World().buildings.clear();
  std::uint32_t hash = 2166136261u;
  // Each block's hash seeds the next, so the same contents in another block order would give
  // another digest.
  for (int row = 0; row < 32; ++row)
    for (int column = 0; column < 32; ++column)
      hash = vux::map_blocks::Fnv1a(hash, view.LoadBlock(column, row), 128u * 128u * 4u);
  return hash;
}

TEST_F(MapBakeTest, DigestOfTheBlocksIsTheSameOnEveryRun) {
  const std::uint32_t first = DigestOfASequence(view);
  view.Destruct();
  view.Construct(nullptr, &r, mvt::kIslandPath);
  view.SetViewportSize(800, 600);
  ASSERT_TRUE(view.BuildTempMap(32, 32, 128, 1.0f));
  // The second run starts on a newly constructed view; anything left over from the first run's
  // bakes would show up here.
  EXPECT_EQ(DigestOfASequence(view), first);
  // Pins the exact words, so a change to any baked, restored or rebuilt pixel fails here even if
  // both runs agree.
  EXPECT_EQ(first, 1516644836u);
}

}  // namespace
