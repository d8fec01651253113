#include "world/map_view_glue.h"

#include <gtest/gtest.h>

#include <vector>

#include "world_fixtures.h"

namespace {

namespace glue = vux::map_view_glue;

class MapViewGlueTest : public testing::Test {
 protected:
  void SetUp() override {
    vux::ui::MapViewServices base;
    base.headless = [] { return true; };
    base.has_world = [] { return true; };
    vux::ui::SetMapViewServices(glue::WorldServices(base));
    view.Construct(nullptr, nullptr, "Data\\Maps\\isle_a.biz");
    view.BuildTempMap(32, 32, 128, 1.0f);
  }
  void TearDown() override {
    glue::SetWorldParts({});
    vux::ui::SetMapViewServices({});
    view.Destruct();
  }
  vux::ui::MapView view;
};

TEST_F(MapViewGlueTest, GridMarksTheViewsWaterBlocks) {
  glue::ViewLink link(view);
  // Deep sea in the first two terrain columns only.
  std::vector<std::uint32_t> words(128 * 128, 0x80000001u);
  for (int y = 0; y < 256; ++y) words[static_cast<std::size_t>(y)] = 0x20000008u;
  vux::world_test::GridPtr grid(vux::map::CreateGridFromTerrain(128, 128, 64, words, "x", &link));
  EXPECT_EQ(view.blocks[0].water, 1);
  EXPECT_EQ(view.blocks[31 * 32].water, 1);
  EXPECT_EQ(view.blocks[5].water, 0);
  link.MarkBlockWater(32, 0);
  link.MarkBlockWater(-1, 3);
  glue::SetWorldParts({grid.get(), nullptr, nullptr});
  const auto& s = vux::ui::GetMapViewServices();
  EXPECT_TRUE(s.has_grid());
  EXPECT_EQ(s.cell_flags(1, 5) & 0x8u, 0x8u);
  std::uint32_t c = 0, r = 0;
  s.world_to_tile(32.0f * 7 + 3, 64.0f * 9 + 10, &c, &r);
  EXPECT_EQ(grid->WorldPointToTile(32.0f * 7 + 3, 64.0f * 9 + 10), (vux::map::Tile{c, r}));
  EXPECT_FALSE(s.set_path_tile(1, 1, 0));  // no path tiles
}

TEST_F(MapViewGlueTest, ScreenAndWorldRoundTrip) {
  glue::ViewLink link(view);
  view.viewport_x = 10;
  view.viewport_y = 20;
  view.camera_x = 300;
  view.camera_y = 400;
  const vux::map::WorldPoint p{1000.0f, 1800.0f, 0.0f};
  const vux::map::ScreenPoint s = link.WorldToScreen(p);
  EXPECT_EQ(s.x, 700);
  EXPECT_EQ(s.y, 500);
  const vux::map::WorldPoint back = link.ScreenToWorld({s.x + 10, s.y + 20});
  EXPECT_EQ(back.x, 1000.0f);
  EXPECT_NEAR(back.y, 1800.0f, 12.0f);
  EXPECT_EQ(link.ViewportOrigin().x, 10);
  EXPECT_EQ(link.MapPixelToWorld(5, 6).y, 12.0f);
}

}  // namespace
