#include "world/map_view_glue.h"

#include <gtest/gtest.h>

#include <vector>

#include "content/map_pack.h"
#include "world/water_anim.h"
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

namespace {

// A water sheet whose frame f is water exactly where (x + y) % 15 == f.
std::vector<std::uint8_t> DiagonalSheet() {
  std::vector<std::uint8_t> sheet(static_cast<std::size_t>(vux::map_pack::kWaterSheetWidth) *
                                  vux::map_pack::kWaterSheetHeight);
  for (int y = 0; y < vux::map_pack::kWaterSheetHeight; ++y)
    for (int f = 0; f < vux::ui::kWaterFrames; ++f)
      for (int x = 0; x < 128; ++x)
        sheet[static_cast<std::size_t>(y * vux::map_pack::kWaterSheetWidth + f * 128 + x)] = (x + y) % 15 == f ? 1 : 0;
  return sheet;
}

// The view advances the water every tick and reads the mask when it draws: the
// mask it reads is the frame of the latest time whose frame the animation
// takes, as if every tick had unpacked its own.
TEST_F(MapViewGlueTest, TheWaterDrawnIsTheLatestTicksFrame) {
  vux::ui::WaterAnim anim;
  ASSERT_TRUE(vux::water_anim::LoadSheet(anim, DiagonalSheet(), vux::water_anim::EngineAllocator()));
  glue::SetWorldParts({nullptr, nullptr, &anim});
  const auto& s = vux::ui::GetMapViewServices();
  const auto frame_drawn = [&] {
    const std::uint8_t* mask = s.water_mask(0, 0, 1);
    int frame = -1;
    for (int f = 0; f < vux::ui::kWaterFrames && mask != nullptr; ++f)
      if (mask[f] == 1) frame = f;  // row 0: water at x == frame
    return frame;
  };
  const auto at = [](int frame) { return (static_cast<float>(frame) + 0.5f) / 7.5f; };
  s.advance_water(at(3));
  s.advance_water(at(7));
  EXPECT_EQ(frame_drawn(), 7);
  s.advance_water(at(9));
  s.advance_water(-1.0f);  // no frame: the last one stays
  EXPECT_EQ(frame_drawn(), 9);
  EXPECT_EQ(frame_drawn(), 9);
  s.advance_water(at(4));
  glue::SetWorldParts({});
  vux::water_anim::Release(anim, vux::water_anim::EngineAllocator());
}

}  // namespace
