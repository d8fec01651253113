#include "render/day_night.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game_dir.h"
#include "render/line_draw.h"
#include "render/renderer.h"

namespace {

namespace dn = vux::day_night;

// Light tables in RGB555 where level L adds L to the blue channel (capped), so
// that the level a pixel used can be read back.
std::vector<std::uint16_t> Tables() {
  std::vector<std::uint16_t> t(dn::kLightTableEntries);
  for (int level = 0; level < 256; ++level) {
    std::uint16_t* row = t.data() + 128 * level;
    for (int v = 0; v < 32; ++v) {
      row[v] = static_cast<std::uint16_t>(v << 10);
      row[32 + v] = static_cast<std::uint16_t>(v << 5);
      row[64 + v] = static_cast<std::uint16_t>(std::min(v + level, 31));
    }
  }
  return t;
}

struct Scene {
  int width, height;
  std::vector<std::uint32_t> words;
  std::vector<std::uint8_t> light;
  Scene(int w, int h) : width(w), height(h) {
    for (int i = 0; i < w * h; ++i) words.push_back(0xFFFF0000u | static_cast<std::uint32_t>((i % 31) << 10));
    light.assign(static_cast<std::size_t>(w * h), 0);
  }
  std::uint16_t At(int x, int y) const { return static_cast<std::uint16_t>(words[static_cast<std::size_t>(y * width + x)]); }
};

TEST(DayNight, VariantsRowsAndLightBufferClearing) {
  EXPECT_EQ(dn::ChooseVariant(0, true), dn::Variant::kHaze);
  EXPECT_EQ(dn::ChooseVariant(3, true), dn::Variant::kLit);
  EXPECT_EQ(dn::ChooseVariant(3, false), dn::Variant::kPlain);
  EXPECT_TRUE(dn::ClearsLightBuffer(dn::Variant::kLit, false));
  EXPECT_FALSE(dn::ClearsLightBuffer(dn::Variant::kPlain, true));
  EXPECT_FALSE(dn::ClearsLightBuffer(dn::Variant::kHaze, false));
  EXPECT_TRUE(dn::ClearsLightBuffer(dn::Variant::kHaze, true));
  dn::Frame f;
  f.width = 800;
  f.height = 600;
  f.gui_bar_height = 56;
  f.doubled = true;
  EXPECT_EQ(dn::PresentedRows(f), 272);
  f.gui_bar_height = 600;
  EXPECT_EQ(dn::PresentedRows(f), 0);
}

// Haze offsets move the source pixel along the scene buffer, into the next
// row at a row's end; only the buffer's end holds them, at its last word.
TEST(DayNight, HazeOffsetsRunIntoTheNextRowUpToTheSceneEnd) {
  Scene scene(8, 3);  // 24 words; the bar leaves 2 rows (1 when doubled)
  const auto tables = Tables();  // level 0 maps a colour to itself
  struct Case {
    std::uint8_t offset;  // every haze byte
    bool doubled;
    int pixel;  // destination index (row 0 is pixels 0 to 7)
    int x, y;   // the scene pixel it shows
  } cases[] = {
      {0, false, 6, 6, 0},   {3, false, 0, 3, 0},  {3, false, 6, 1, 1},  {3, false, 7, 2, 1},
      {3, false, 14, 1, 2},  {200, false, 0, 7, 2}, {200, false, 15, 7, 2},
      {6, true, 7, 1, 1},    {6, true, 1, 6, 0},   {200, true, 7, 7, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "offset " << int{c.offset} << (c.doubled ? " doubled" : "") << " pixel "
                                    << c.pixel);
    const std::vector<std::uint8_t> haze(dn::kHazeBytes, c.offset);  // exactly 24 rows: the byte after reads as 0
    std::vector<std::uint16_t> out(8 * 2, 0);
    dn::Frame f{8, 3, 1, true, c.doubled, scene.words.data(), scene.light.data(), tables.data(), haze};
    dn::Present(dn::Variant::kHaze, f, out.data(), 16);
    EXPECT_EQ(out[static_cast<std::size_t>(c.pixel)], scene.At(c.x, c.y));
  }
}

TEST(DayNight, LitUsesEachPixelsLevelAndPlainUsesLevelZero) {
  Scene scene(4, 2);
  scene.light = {0, 1, 2, 3, 4, 5, 6, 7};
  const auto tables = Tables();
  std::vector<std::uint16_t> out(8, 0);
  const dn::Frame f{4, 2, 0, true, false, scene.words.data(), scene.light.data(), tables.data(), {}};
  dn::Present(dn::Variant::kLit, f, out.data(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[static_cast<std::size_t>(i)] & 31, i) << i;
  dn::Present(dn::Variant::kPlain, f, out.data(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[static_cast<std::size_t>(i)] & 31, 0) << i;
}

TEST(DayNight, DoubledLeftPixelAveragesWithItsNeighbour) {
  Scene scene(4, 2);
  scene.words = {0x7C00, 0x0000, 0x0010, 0x0000, 0, 0, 0, 0};
  const auto tables = Tables();
  std::vector<std::uint16_t> out(4 * 2, 0);
  const dn::Frame f{4, 2, 0, true, true, scene.words.data(), scene.light.data(), tables.data(), {}};
  dn::Present(dn::Variant::kPlain, f, out.data(), 8);
  EXPECT_EQ(out[0], 0x7C00);  // the very first pixel averages with itself
  EXPECT_EQ(out[1], 0x7C00);
  EXPECT_EQ(out[2], 0x3C00);  // (0x7C00 + 0) / 2 per channel
  EXPECT_EQ(out[3], 0x0000);
  EXPECT_EQ(out[4], out[0]);  // both destination rows
}

TEST(DayNight, RendererPresentsWithItsHazeAndClearsTheLightBuffer) {
  vux::render_test::GameDir game(true, 1);
  vux::ui::Renderer r;
  vux::ui::ConstructRenderer(r, nullptr, 8, 4, 1, {true, nullptr, nullptr});
  r.gui_bar_height = 1;
  for (std::size_t i = 0; i < r.scene.size(); ++i) r.scene[i] = static_cast<std::uint32_t>(i + 1);
  const auto tables = Tables();
  std::fill(r.light.begin(), r.light.end(), 9);
  vux::ui::PresentDayNight(r, 0, true, tables, 0.0f);
  const auto& back = r.surfaces[0].pixels;
  EXPECT_EQ(back[0], 2);  // every haze offset is 1
  EXPECT_EQ(back[7], 9);  // runs into the next row
  EXPECT_EQ(r.light[0], 9);  // haze at zoom level 1 keeps the light buffer
  vux::ui::PresentDayNight(r, 2, false, tables, 0.0f);
  EXPECT_EQ(r.light[0], 9);
  vux::ui::PresentDayNight(r, 2, true, tables, 0.0f);
  EXPECT_EQ(r.light[0], 0);
  EXPECT_EQ(r.scene_invalidated, 1);
  // Short tables draw nothing.
  std::fill(r.surfaces[0].pixels.begin(), r.surfaces[0].pixels.end(), 0x1111);
  vux::ui::PresentDayNight(r, 2, false, std::span<const std::uint16_t>(tables.data(), 100), 0.0f);
  EXPECT_EQ(r.surfaces[0].pixels[0], 0x1111);
}

TEST(LineDraw, DirectionsAndClipping) {
  vux::line_draw::Line line;
  ASSERT_TRUE(vux::line_draw::Prepare(10, 10, 1, 2, 6, 2, &line));
  EXPECT_EQ(line.x_major, 1);
  ASSERT_TRUE(vux::line_draw::Prepare(10, 10, 3, 1, 3, 7, &line));
  EXPECT_EQ(line.x_major, 0);
  EXPECT_EQ(line.step_x, -1);
  EXPECT_FALSE(vux::line_draw::Prepare(10, 10, 10, 1, 3, 7, &line));
  EXPECT_FALSE(vux::line_draw::Prepare(10, 10, 1, 1, -1, 7, &line));
  EXPECT_FALSE(vux::line_draw::Prepare(10, 10, 1, 1, 3, 0, &line));
  // A diagonal starting off the buffer writes only the pixels inside it.
  std::vector<std::uint16_t> px(4 * 3, 0);
  ASSERT_TRUE(vux::line_draw::Prepare(4, 3, -2, -2, 6, 6, &line));
  vux::line_draw::Draw16(line, px.data(), 4, 4, 3, 1);
  EXPECT_EQ(px, (std::vector<std::uint16_t>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));
  std::vector<std::uint32_t> scene(4 * 3, 0xABCD0000u);
  ASSERT_TRUE(vux::line_draw::Prepare(4, 3, 0, 1, 3, 1, &line));
  vux::line_draw::Draw32(line, scene.data(), 4, 4, 3, 7);
  EXPECT_EQ(scene[4], 0xABCD0007u);
  EXPECT_EQ(scene[7], 0xABCD0007u);
  EXPECT_EQ(scene[0], 0xABCD0000u);
}

}  // namespace
