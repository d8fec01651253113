// The rain drawing against a plain per-streak drawing, frame after frame.
#include <vector>

#include "weather_fixture.h"

namespace vux::weather_test {
namespace {

using Drops = std::array<std::array<std::int32_t, 2>, weather::kRainDropCount>;

// The rain exactly as written out: move the drops in order, then brighten
// each streak pixel that lies inside the scene.
void ReferenceRain(std::vector<std::uint32_t>& scene, std::int32_t stride, std::int32_t rows, bool is555, Drops& drops,
                   std::uint32_t state, std::int32_t w, std::int32_t h, bool paused) {
  // The count comes from the tested code itself, so this reference checks where the streaks land
  // and how they look, not how many there are.
  const std::int64_t n = weather::runtime::RainStreakCount(state, w, h);
  // Drops stay where they are when nothing is drawn. A height below 3 would also make the wrap
  // height h - 2 zero or negative; at height 3 it is 1, so each moved drop lands on row 0.
  if (state < 3 || state > 5 || w < 1 || h < 3) return;
  const int dx = state == 3 ? 1 : 2, dy = state == 3 ? 8 : 14, tall = state == 3 ? 2 : 3;
  // Halving a pixel shifts the low bit of one channel into the next; the mask clears those bits,
  // and adding it again lifts each channel by about half its range. In 565, black becomes 0x7BEF
  // and 0xFFFF becomes 0xF7DE.
  const std::uint32_t mask = is555 ? 0x3DEFu : 0x7BEFu;
  const std::int32_t hh = h - 2;
  auto draw = [&](std::int64_t x, std::int64_t y) {
    for (int k = 0; k < tall; ++k) {
      // Clipping is per pixel and against the scene, not the view, so a streak that crosses the
      // bottom edge keeps its upper pixels.
      if (x < 0 || x >= stride || y + k < 0 || y + k >= rows) continue;
      std::uint32_t& p = scene[static_cast<std::size_t>((y + k) * stride + x)];
      p = (p & 0xFFFF0000u) | ((((p >> 1) & mask) + mask) & 0xFFFFu);
    }
  };
  for (std::int64_t i = 0; i < n && i < 8000; ++i) {
    auto& d = drops[static_cast<std::size_t>(i)];
    if (!paused) {
      // The remainder keeps the sign of a negative position, so a drop left of the view walks in
      // step by step: in state 3, x = -3 becomes -2, -1 and then 0, where it first shows.
      d[0] = (d[0] + dx) % w;
      d[1] = (d[1] + dy) % hh;
    }
    draw(d[0], d[1]);
  }
  // Streaks past 8000 reuse the drops with an offset. Streak 16005 has k = 2 and takes drop 5,
  // shifted by 674 columns and 422 rows. This reads positions already moved in this frame, so it
  // has to follow the first loop.
  for (std::int64_t i = 8000; i < n; ++i) {
    const std::int64_t k = i / 8000;
    const auto& d = drops[static_cast<std::size_t>(i - 8000 * k)];
    draw((d[0] + 337 * k) % w, (d[1] + 211 * k) % hh);
  }
}

// View and scene sizes are separate because drops wrap at the view while pixels are clipped at the
// scene: a 900 x 700 view on a 640 x 480 scene loses streaks, and a smaller view leaves part of
// the scene untouched.
struct RainCase {
  std::int32_t view_w, view_h;          // the map view
  std::int32_t scene_w, scene_h;        // the renderer (stride and rows)
  std::uint32_t state;
  bool is555;
  bool paused;
};

TEST_F(WeatherTest, RainMatchesThePlainDrawingFrameAfterFrame) {
  const RainCase cases[] = {
      {800, 600, 800, 600, 3, true, false},     {1280, 1024, 1280, 1024, 4, false, false},
      {1280, 1024, 1280, 1024, 5, true, true},  {3840, 2160, 3840, 2160, 4, false, false},
      {3840, 2160, 3840, 2160, 5, true, true},  {900, 700, 640, 480, 4, true, false},
      {640, 480, 1024, 768, 3, false, true},    {7, 3, 7, 3, 4, true, false},
      {5000, 40, 5000, 40, 5, false, false},    {40, 5000, 40, 5000, 4, true, true},
  };
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (const RainCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.view_w << "x" << c.view_h << " on " << c.scene_w << "x" << c.scene_h
                                    << " state " << c.state << (c.paused ? " paused" : ""));
    SetRendererSize(c.scene_w, c.scene_h);
    // The noise fills all 32 bits, so a drawing that disturbs the upper half of a pixel fails too.
    for (auto& p : renderer.scene) p = next();
    renderer.is555 = c.is555 ? 1 : 0;
    F().view[0] = c.view_w;
    F().view[1] = c.view_h;
    weather::runtime::RandomizeRainDrops();
    // Drops at the edges and outside the view, as a scatter or another view size leaves them.
    auto& drops = weather::runtime::RainDrops();
    drops[1] = {c.view_w - 1, c.view_h - 1};
    drops[2] = {-3, -1};
    drops[3] = {c.view_w + 5, c.view_h + 9};
    drops[7999] = {0, c.view_h - 2};
    // Both copies are taken after the edge drops are planted, so the two drawings start from the
    // same drops and pixels.
    Drops expected_drops = drops;
    std::vector<std::uint32_t> expected = renderer.scene;
    world->paused = c.paused;
    w->state = c.state;
    // Later frames build on the earlier ones, which catches errors that add up. The drops are
    // compared first, so a wrong move is reported before the pixels it spoils.
    for (int frame = 0; frame < 3; ++frame) {
      ReferenceRain(expected, c.scene_w, c.scene_h, c.is555, expected_drops, c.state, c.view_w, c.view_h, c.paused);
      weather::runtime::DrawRain(w.get());
      ASSERT_EQ(drops, expected_drops) << "frame " << frame;
      ASSERT_TRUE(renderer.scene == expected) << "frame " << frame;
    }
  }
}

}  // namespace
}  // namespace vux::weather_test

namespace vux::weather_test {
namespace {

// The reference takes no zoom level, so the zoomed cases demand a bolt of the same size and place
// as at level 1.
struct BoltCase {
  const char* name;
  std::int32_t sx, sy;  // the strike point on screen
  std::int32_t zoom_level;
};

// Where the bolt image lands on the screen (bottom centre on the strike point),
// every pixel kept the larger of the two bytes.
std::vector<std::uint8_t> ReferenceBolt(std::vector<std::uint8_t> light, std::int32_t width, std::int32_t height,
                                        const std::uint8_t* image, std::int32_t rows, std::int32_t sx,
                                        std::int32_t sy) {
  for (std::int32_t row = 0; row < rows; ++row) {
    for (std::int32_t column = 0; column < 200; ++column) {
      // Column 100 of the 200 lands on sx, and the last row lands just above sy. With sx = 50 the
      // image starts at x = -50, so columns 50 to 199 show at x 0 to 149.
      const std::int64_t x = std::int64_t{sx} - 100 + column, y = std::int64_t{sy} - rows + row;
      if (x < 0 || x >= width || y < 0 || y >= height) continue;
      std::uint8_t& d = light[static_cast<std::size_t>(y * width + x)];
      d = std::max(d, image[row * 200 + column]);
    }
  }
  return light;
}

// A strike point at x = -101 ends the image at x = -2, so nothing shows. One at y = 600 covers
// rows 300 to 599, of which 300 to 399 are still on the screen.
TEST_F(WeatherTest, BoltIsClippedAtEveryEdgeOfTheScreen) {
  const BoltCase cases[] = {
      {"inside", 300, 250, 1},          {"50 px from the left", 50, 250, 1},
      {"past the left", -60, 250, 1},   {"past the right", 590, 250, 1},
      {"right edge", 600, 250, 1},      {"above the top", 300, 90, 1},
      {"below the bottom", 300, 380, 1}, {"bottom right corner", 560, 399, 1},
      {"off the left", -101, 250, 1},   {"off the bottom", 300, 600, 1},
      {"zoomed out, right half", 540, 300, 0}, {"zoomed in, right half", 540, 300, 2},
  };
  SetRendererSize(600, 300);
  // The bolt takes its 300 rows from the renderer's height at this moment. The larger screen set
  // afterwards makes the image and screen heights differ, so a drawing that mixes them up fails.
  weather::runtime::CreateLightningBolt(w.get());
  ASSERT_EQ(w->lightmap_rows, 300);
  SetRendererSize(600, 400);  // the screen grew since the bolt was made
  const std::uint8_t* image = w->lightning_lightmap.get();
  std::uint32_t seed = 99;
  for (const BoltCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The shift leaves values from 0 to 31, and the seed runs on from case to case, so each case
    // starts from other light bytes.
    for (auto& b : renderer.light) b = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 27);
    renderer.zoom_level = c.zoom_level;
    renderer.scene_invalidated = 0;
    F().screen_point[0] = c.sx;
    F().screen_point[1] = c.sy;
    // The light buffer is passed by value, so the expected picture is built from the state before
    // the real drawing changes it.
    const auto expected = ReferenceBolt(renderer.light, 600, 400, image, 300, c.sx, c.sy);
    weather::DrawLightningFrame(w.get());
    EXPECT_TRUE(renderer.light == expected);
    EXPECT_EQ(renderer.draw_to_surface, 0);
    EXPECT_EQ(renderer.scene_invalidated, 1);
  }
}

}  // namespace
}  // namespace vux::weather_test
