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

TEST(DayNight, HazeOffsetsStayInTheirOwnRow) {
  // Offsets of 200 on an 8-wide scene would reach two rows on, and past the
  // scene on the last row: every source column is held at its row's last pixel.
  Scene scene(8, 3);
  const auto tables = Tables();
  const std::vector<std::uint8_t> haze(dn::kHazeBytes, 200);  // exactly 24 rows: the byte after reads as 0
  std::vector<std::uint16_t> out(8 * 2, 0);
  dn::Frame f{8, 3, 1, true, false, scene.words.data(), scene.light.data(), tables.data(), haze};
  dn::Present(dn::Variant::kHaze, f, out.data(), 16);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(out[static_cast<std::size_t>(y * 8 + x)], scene.At(7, y)) << x << "," << y;
  // Doubled: the same hold at the row's end.
  std::vector<std::uint16_t> doubled(8 * 2, 0);
  f.doubled = true;
  f.height = 3;
  dn::Present(dn::Variant::kHaze, f, doubled.data(), 16);
  EXPECT_EQ(doubled[1], scene.At(7, 0));
  EXPECT_EQ(doubled[8 + 7], scene.At(7, 0));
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
  EXPECT_EQ(back[7], 8);  // held at the row's end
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
