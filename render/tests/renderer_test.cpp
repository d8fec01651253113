/*
 * Drives the software renderer through its public calls and then reads its buffers directly. The
 * scene holds 32-bit words with depth in the high half and colour in the low half; PresentWorld
 * copies its colours to surface 0, the 16-bit back buffer, and Present applies the fade and hands
 * that buffer to the presenter unless headless. Further surfaces are addressed by index, and
 * drawing goes to the active one once draw_to_surface is set. Tests use tiny sizes so that a wrong
 * edge or offset shows up as a wrong pixel count.
 */
#include "render/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "game_dir.h"
#include "render/pixel_primitives.h"
#include "render/renderer_jpeg.h"
#include "render/renderer_ops.h"
#include "render/ui_images.h"

namespace {

using vux::render_test::GameDir;
using vux::render_test::LogLines;
using vux::ui::Renderer;
namespace rr = vux::ui::renderer;

// The presenter is a plain function with no fixture to write to, so its results go into globals,
// which Construct resets for each test.
std::vector<std::uint16_t> g_presented;  // pixel 0 of every presented frame
int g_present_calls = 0;
void Presenter(const std::uint16_t* pixels, std::int32_t, std::int32_t, std::int32_t, bool) {
  ++g_present_calls;
  g_presented.push_back(pixels[0]);
}

class RendererTest : public testing::Test {
 protected:
  // Called by each test rather than from SetUp, because size and headless mode differ. The
  // renderer starts with windowed 0.
  void Construct(bool headless, std::int32_t width = 800, std::int32_t height = 600) {
    g_presented.clear();
    g_present_calls = 0;
    vux::ui::ConstructRenderer(r, nullptr, width, height, 0, {headless, Presenter, nullptr});
  }
  std::uint16_t* Back() { return r.surfaces[0].pixels.data(); }

  GameDir game;
  Renderer r;
};

TEST_F(RendererTest, HeadlessConstructionMakesTheDisplayAndLoadsTheHaze) {
  LogLines log;
  Construct(true);
  EXPECT_TRUE(log.Has("RendererConstruct(800x600, windowed 0 -> 1)"));
  EXPECT_TRUE(log.Has("system display: 800x600 RGB555, surface 0"));
  EXPECT_EQ(r.windowed, 1);
  EXPECT_EQ(r.display_created, 1);
  ASSERT_EQ(r.surfaces.size(), 1u);
  EXPECT_EQ(r.surfaces[0].width, 800);
  // The pitch is in bytes: 800 pixels of two bytes each.
  EXPECT_EQ(r.surfaces[0].pitch, 1600u);
  EXPECT_EQ(r.scene.size(), 800u * 600u);
  EXPECT_EQ(r.light, std::vector<std::uint8_t>(800 * 600, 0));
  EXPECT_EQ(r.gui_bar_height, 56);
  for (const auto& frame : r.haze) EXPECT_NE(frame, nullptr);
  EXPECT_TRUE(rr::IsModeSupported(r, 1024));
  EXPECT_FALSE(rr::IsModeSupported(r, 1152));
  // Headless, the presenter is set but must not be called.
  rr::Present(r);
  EXPECT_EQ(g_present_calls, 0);
  vux::ui::DestructRenderer(r);
  EXPECT_TRUE(r.surfaces.empty());
  EXPECT_EQ(r.haze[0], nullptr);
}

TEST_F(RendererTest, BadSizesMakeNoDisplayAndNoBuffers) {
  LogLines log;
  // A width of 0 leaves the renderer without surface 0 and scene, and the calls below have to cope
  // with that.
  Construct(true, 0, 600);
  EXPECT_EQ(r.display_created, 0);
  EXPECT_TRUE(log.Has("system display: invalid constructor state"));
  EXPECT_TRUE(r.scene.empty());
  rr::Present(r);  // nothing to present, nothing to crash on
  rr::PresentWorld(r);
  rr::DrawLoadingBar(r, 1.0f);
  EXPECT_FALSE(rr::ChangeResolution(r, 20000, 10));
}

TEST(RendererPackColor, BothFormats) {
  struct Case {
    unsigned r, g, b;
    std::uint16_t rgb555, rgb565;
  };
  // Packing drops low bits. A channel of 8 becomes 1 in five bits but 2 in six, hence 0x0421
  // against 0x0841.
  for (const Case& c : {Case{255, 255, 255, 0x7FFF, 0xFFFF}, Case{0, 0, 0, 0, 0}, Case{8, 8, 8, 0x0421, 0x0841},
                        Case{255, 0, 0, 0x7C00, 0xF800}, Case{0, 255, 0, 0x03E0, 0x07E0}}) {
    EXPECT_EQ(vux::renderer_ops::PackColor(true, c.r, c.g, c.b), c.rgb555);
    EXPECT_EQ(vux::renderer_ops::PackColor(false, c.r, c.g, c.b), c.rgb565);
  }
}

// The fade level each Present applies, read from black frames.
TEST_F(RendererTest, FadeRunsWhiteAndBackThenStops) {
  Construct(false, 8, 4);
  rr::StartFade(r);
  // What a black pixel turns into at each fade level, from unchanged to white.
  const std::uint16_t kLevel[] = {0x0000, 0x1CE7, 0x3DEF, 0x5AD6, 0xFFFF};
  std::vector<int> levels;
  // The cap of 100 ends the loop if the fade never finishes.
  while (r.fade.active != 0 && levels.size() < 100) {
    // The fade changes the back buffer in place, so each frame has to start black again for the
    // level to be readable.
    std::fill(r.surfaces[0].pixels.begin(), r.surfaces[0].pixels.end(), 0);
    rr::Present(r);
    // A colour not in the table gives index 5, which fails the comparison below.
    const auto level = std::find(std::begin(kLevel), std::end(kLevel), g_presented.back());
    levels.push_back(static_cast<int>(level - std::begin(kLevel)));
  }
  // Levels 0 to 3 last three frames each, white lasts 24, and the way down ends after a single
  // frame at level 0: 12 + 24 + 10 = 46 frames.
  std::vector<int> want = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3};
  want.insert(want.end(), 24, 4);
  for (int l : {3, 3, 3, 2, 2, 2, 1, 1, 1, 0}) want.push_back(l);
  EXPECT_EQ(levels, want);
  EXPECT_EQ(r.fade.active, 0);
  // Inactive: the back buffer is handed over untouched.
  std::fill(r.surfaces[0].pixels.begin(), r.surfaces[0].pixels.end(), 0x1234);
  rr::Present(r);
  EXPECT_EQ(g_presented.back(), 0x1234);
}

TEST_F(RendererTest, HeadlessStepsTheFadeWithoutPresenting) {
  Construct(true, 8, 4);
  rr::StartFade(r);
  // Twelve frames climb through levels 0 to 3, so the thirteenth is the first white one.
  for (int frame = 0; frame < 13; ++frame) {
    Back()[0] = 0;
    rr::Present(r);
  }
  EXPECT_EQ(Back()[0], 0xFFFF);
  // 13 + 40 = 53 frames, past the 46 that a whole fade takes.
  for (int frame = 0; frame < 40; ++frame) rr::Present(r);
  EXPECT_EQ(r.fade.active, 0);
  EXPECT_EQ(g_present_calls, 0);
}

TEST_F(RendererTest, SurfaceSlotsAreReusedAndBadIndicesIgnored) {
  Construct(true, 16, 8);
  const int a = rr::CreateSurface(r, 4, 4);
  const int b = rr::CreateSurface(r, 4, 4);
  // Slot 0 is the display, so the first created surface gets 1.
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  rr::ReleaseSurface(r, a);
  // The released slot is filled first; with no slot free, the next surface is appended as 3.
  EXPECT_EQ(rr::CreateSurface(r, 2, 2), a);
  EXPECT_EQ(rr::CreateSurface(r, 2, 2), 3);
  EXPECT_EQ(rr::CreateSurface(r, 0, 2), -1);
  r.surfaces[2].pixels[0] = 77;
  // False here means that the size was already right, and the pixels are kept.
  EXPECT_FALSE(rr::ResizeSurface(r, 2, 4, 4));
  EXPECT_EQ(r.surfaces[2].pixels[0], 77);
  EXPECT_TRUE(rr::ResizeSurface(r, 2, 5, 3));
  EXPECT_EQ(r.surfaces[2].pitch, 10u);
  // Clearing twice fills once; handing out the pixels re-arms it.
  rr::ClearSurface(r, 2);
  r.surfaces[2].pixels[0] = 5;
  rr::ClearSurface(r, 2);
  EXPECT_EQ(r.surfaces[2].pixels[0], 5);
  rr::SetActiveSurface(r, 2);
  ASSERT_NE(rr::GetBackBufferBits(r), nullptr);
  rr::ClearSurface(r, 2);
  // Clearing fills with 0x3E0, the colour key that blits skip.
  EXPECT_EQ(r.surfaces[2].pixels[0], 0x3E0);
  // Indices that name no surface do nothing.
  for (int bad : {-1, 9, 1000}) {
    rr::ReleaseSurface(r, bad);
    rr::ClearSurface(r, bad);
    EXPECT_FALSE(rr::ResizeSurface(r, bad, 3, 3));
    rr::SetActiveSurface(r, bad);
    // Surface 2 was active before the loop, so a null here shows that a bad index does not leave
    // the earlier surface selected.
    EXPECT_EQ(rr::GetBackBufferBits(r), nullptr);
    EXPECT_EQ(rr::GetSurfacePitch(r), 0u);
    rr::BlitSurface(r, 0, 0, bad);
  }
}

TEST_F(RendererTest, FillsClipToScreenAndSurface) {
  Construct(true, 10, 6);
  std::fill(r.scene.begin(), r.scene.end(), 0xABCD0000u);
  // Left, top, right, bottom. Clipped to 10 x 6 this leaves columns 0 to 2 and rows 4 to 5, six
  // pixels.
  const std::int32_t partly[4] = {-5, 4, 3, 99};
  rr::FillRect(r, partly, 0x1111);
  int filled = 0;
  for (std::uint32_t w : r.scene) {
    EXPECT_EQ(w >> 16, 0xABCDu);  // depth kept
    if ((w & 0xFFFF) == 0x1111) ++filled;
  }
  EXPECT_EQ(filled, 3 * 2);
  const std::int32_t empty[4] = {2, 2, 0, 5};
  rr::FillRectBySize(r, empty, 0x2222);
  for (std::uint32_t w : r.scene) EXPECT_NE(w & 0xFFFF, 0x2222u);
  // Into a 4 x 3 surface standing at (6, 4): the screen-clipped span is cut again to the surface.
  const int s = rr::CreateSurface(r, 4, 3);
  rr::SetSurfaceOrigin(r, s, 6, 4);
  rr::SetActiveSurface(r, s);
  std::fill(r.surfaces[static_cast<std::size_t>(s)].pixels.begin(), r.surfaces[static_cast<std::size_t>(s)].pixels.end(), 0);
  r.draw_to_surface = 1;
  const std::int32_t whole_screen[4] = {0, 0, 10, 6};
  rr::FillRectBySize(r, whole_screen, 0x3333);
  const auto& px = r.surfaces[static_cast<std::size_t>(s)].pixels;
  // The surface covers screen rows 4 to 6, but row 6 is off the screen, so its last row stays 0.
  EXPECT_EQ(std::count(px.begin(), px.end(), 0x3333), 4 * 2);  // rows 4, 5 of the screen
}

TEST_F(RendererTest, PutPixelDropsPixelsOutsideOnEverySide) {
  Construct(true, 5, 4);
  std::fill(r.scene.begin(), r.scene.end(), 0);
  struct P {
    int x, y;
  };
  // Without a check on x, (5, 0) would land on index 5, which is pixel (0, 1). The far points
  // guard against offsets that miss the buffer altogether.
  for (P p : {P{-1, 0}, P{5, 0}, P{0, -1}, P{0, 4}, P{-100000, 2}, P{2, 2000000}}) rr::PutPixel(r, p.x, p.y, 0x7FFF);
  EXPECT_EQ(std::count(r.scene.begin(), r.scene.end(), 0u), 20);
  rr::PutPixel(r, 4, 3, 0x7FFF);
  // The last pixel: 3 * 5 + 4 = 19.
  EXPECT_EQ(r.scene[19], 0x7FFFu);
  const int s = rr::CreateSurface(r, 2, 2);
  rr::SetSurfaceOrigin(r, s, 1, 1);
  rr::SetActiveSurface(r, s);
  r.draw_to_surface = 1;
  auto& px = r.surfaces[static_cast<std::size_t>(s)].pixels;
  std::fill(px.begin(), px.end(), 0);
  // All four points are on the 5 x 4 screen, so only the bounds of the surface at (1, 1) can
  // reject them.
  for (P p : {P{0, 1}, P{3, 1}, P{1, 0}, P{1, 3}}) rr::PutPixel(r, p.x, p.y, 9);
  EXPECT_EQ(std::count(px.begin(), px.end(), 0), 4);
  // Screen (2, 2) less the origin (1, 1) is surface pixel (1, 1), index 3.
  rr::PutPixel(r, 2, 2, 9);
  EXPECT_EQ(px[3], 9);
}

TEST_F(RendererTest, SurfaceBlitsAreKeyedAndCutAtRightAndBottom) {
  Construct(true, 6, 5);
  const int s = rr::CreateSurface(r, 3, 3);
  auto& back = r.surfaces[0].pixels;
  std::fill(back.begin(), back.end(), 0);
  auto& src = r.surfaces[static_cast<std::size_t>(s)].pixels;
  // Values 1 to 9 name their source position, so a shifted copy is caught.
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint16_t>(i + 1);
  src[4] = 0x3E0;  // key
  rr::BlitSurface(r, 4, 3, s);  // half past the right and bottom edges
  EXPECT_EQ(back[3 * 6 + 4], 1);
  EXPECT_EQ(back[3 * 6 + 5], 2);
  EXPECT_EQ(back[4 * 6 + 4], 4);
  EXPECT_EQ(back[4 * 6 + 5], 0);  // keyed pixel skipped
  EXPECT_EQ(std::count(back.begin(), back.end(), 0), 30 - 3);
  // A negative x drops the whole blit instead of cutting off its left column, so the count of
  // untouched pixels stays the same.
  rr::BlitSurface(r, -1, 0, s);
  EXPECT_EQ(std::count(back.begin(), back.end(), 0), 30 - 3);
  // A rectangle reaching past the source, placed past the back buffer.
  std::fill(back.begin(), back.end(), 0);
  const std::int32_t point[2] = {5, -1};
  const std::int32_t rect[4] = {1, 0, 10, 10};
  // The rectangle is first cut to the 3 x 3 source. At x = 5 only source column 1 is on screen,
  // and y = -1 puts source row 0 above the top.
  rr::BlitSurfaceRect(r, point, rect, s);
  EXPECT_EQ(back[1 * 6 + 5], 8);  // source (1, 2) lands at (5, 1); (1, 1) is the key
  EXPECT_EQ(std::count(back.begin(), back.end(), 0), 30 - 1);
}

TEST_F(RendererTest, CaptureRectKeepsTheOutsideKeyed) {
  Construct(true, 4, 3);
  auto& back = r.surfaces[0].pixels;
  for (std::size_t i = 0; i < back.size(); ++i) back[i] = static_cast<std::uint16_t>(100 + i);
  // The rectangle is 4 x 2, but the back buffer ends at column 4. Columns 4 and 5 of the capture
  // therefore hold the key, and a later blit skips them.
  const int s = rr::CaptureRect(r, {2, 1, 6, 3});
  ASSERT_GT(s, 0);
  // Capturing also makes the new surface the active one.
  EXPECT_EQ(r.active_surface, s);
  const auto& px = r.surfaces[static_cast<std::size_t>(s)].pixels;
  EXPECT_EQ(px, (std::vector<std::uint16_t>{106, 107, 0x3E0, 0x3E0, 110, 111, 0x3E0, 0x3E0}));
  // Left equals right, so there is nothing to capture and no surface is returned.
  EXPECT_EQ(rr::CaptureRect(r, {2, 2, 2, 5}), -1);
}

TEST_F(RendererTest, DirtyRectanglesMerge) {
  Construct(true, 100, 100);
  rr::AddDirtyRect(r, 10, 10, 50, 50);
  rr::AddDirtyRect(r, 20, 20, 30, 30);  // inside: dropped
  EXPECT_EQ(r.dirty_rects.size(), 1u);
  rr::AddDirtyRect(r, 60, 10, 70, 20);
  // The larger rectangle replaces the two it covers, so the list shrinks back to one.
  rr::AddDirtyRect(r, 0, 0, 80, 60);  // covers both
  ASSERT_EQ(r.dirty_rects.size(), 1u);
  EXPECT_EQ(r.dirty_rects[0].right, 80);
  // A corner inside: only the parts outside are added, and nothing overlaps.
  rr::AddDirtyRect(r, 70, 50, 90, 70);
  long area = 0;
  vux::screen::Rect rect;
  std::vector<vux::screen::Rect> popped;
  while (rr::PopDirtyRect(r, &rect)) {
    area += static_cast<long>(rect.right - rect.left) * (rect.bottom - rect.top);
    popped.push_back(rect);
  }
  // The new 20 x 20 rectangle shares a 10 x 10 corner with the old one: 4800 + 400 - 100 = 5100.
  // Any overlap left in the list would make the sum larger.
  EXPECT_EQ(area, 80L * 60 + 20L * 20 - 10L * 10);
  EXPECT_EQ(popped.back().right, 80);  // the first added comes out last
  EXPECT_FALSE(rr::PopDirtyRect(r, &rect));
}

TEST_F(RendererTest, ClipRectRecordsOnlyWhileTracking) {
  Construct(true, 100, 100);
  std::int32_t x = -5, y = 90, l = 0, t = 0, rt = 20, b = 20;
  // The position is clipped together with the source rectangle: x moves from -5 to 0 and the
  // source left from 0 to 5, while at y = 90 only 10 of the 20 rows fit.
  EXPECT_TRUE(rr::ClipRect(r, &x, &y, &l, &t, &rt, &b));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(l, 5);
  EXPECT_EQ(b, 10);
  EXPECT_TRUE(r.dirty_rects.empty());
  r.dirty_tracking = 1;
  r.drawing_objects = 1;
  // The call above changed these values through the pointers, so all six are set again.
  x = 10, y = 10, l = 0, t = 0, rt = 5, b = 5;
  EXPECT_TRUE(rr::ClipRect(r, &x, &y, &l, &t, &rt, &b));
  ASSERT_EQ(r.dirty_rects.size(), 1u);
  // Recorded in screen coordinates: x 10 plus width 5.
  EXPECT_EQ(r.dirty_rects[0].right, 15);
  x = 200;
  EXPECT_FALSE(rr::ClipRect(r, &x, &y, &l, &t, &rt, &b));
}

TEST_F(RendererTest, LoadingBarColumnsAndShading) {
  Construct(true);
  std::fill(r.scene.begin(), r.scene.end(), 0xFFFF0000u);
  rr::DrawLoadingBar(r, 1.0f);
  int columns = 0;
  for (int x = 0; x < 800; ++x)
    if (r.scene[551 * 800 + x] != 0xFFFF0000u) ++columns;
  // A full bar covers columns 51 to 747, and 747 - 51 + 1 = 697.
  EXPECT_EQ(columns, 697);
  // The whole word is compared, so the bar also sets depth to 0, where its surroundings keep
  // 0xFFFF. The shading runs from dark at the top left to light at the bottom right, over rows 551
  // to 570.
  EXPECT_EQ(r.scene[551 * 800 + 51], vux::renderer_ops::PackColor(true, 11, 105, 150));
  EXPECT_EQ(r.scene[570 * 800 + 747], vux::renderer_ops::PackColor(true, 244, 255, 255));
  EXPECT_EQ(r.scene[571 * 800 + 51], 0xFFFF0000u);
  EXPECT_EQ(r.scene[550 * 800 + 51], 0xFFFF0000u);
  // The bar shows at once: presented into the back buffer above the GUI bar only.
  EXPECT_EQ(Back()[543 * 800 + 51], 0);
  std::fill(r.scene.begin(), r.scene.end(), 0xFFFF0000u);
  rr::DrawLoadingBar(r, 0.0f);
  EXPECT_EQ(std::count(r.scene.begin(), r.scene.end(), 0xFFFF0000u), 800 * 600);
}

TEST_F(RendererTest, PresentWorldDoublesAtZoomLevelZero) {
  Construct(true, 8, 6);
  r.gui_bar_height = 2;
  // Each colour is its index plus one, so a pixel in the back buffer tells where it came from.
  for (std::size_t i = 0; i < r.scene.size(); ++i) r.scene[i] = 0xABCD0000u | static_cast<std::uint32_t>(i + 1);
  std::fill(Back(), Back() + 48, 0);
  rr::PresentWorld(r);
  EXPECT_EQ(Back()[0], 1);
  EXPECT_EQ(Back()[3 * 8 + 7], 3 * 8 + 8);
  EXPECT_EQ(Back()[4 * 8], 0);  // the GUI bar rows stay
  rr::SetZoomLevel(r, 0);
  rr::PresentWorld(r);
  // Scene (1, 1) = 10 gives the 2 x 2 block at (2, 2): left half-masked, right itself.
  EXPECT_EQ(Back()[2 * 8 + 3], 10);
  EXPECT_EQ(Back()[3 * 8 + 3], 10);
  // The mask clears the lowest bit of each 5-bit channel. 10 has that bit clear, so the left pixel
  // is 10 as well.
  EXPECT_EQ(Back()[2 * 8 + 2], 10 & 0x7BDE);
}

TEST_F(RendererTest, DrawImageKinds) {
  Construct(true, 6, 4);
  vux::ui::images::UiImage image;
  ASSERT_TRUE(vux::ui::images::Construct(image, 3, 2, 8, true));
  image.pixels = {0, 1, 2, 3, 4, 5};
  vux::ui::images::BuildPalette16(&image, true);
  // Colour 0x100 + index lets the checks below read the palette index from the pixel.
  for (int i = 0; i < 256; ++i) image.palette16[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(0x100 + i);
  std::fill(r.scene.begin(), r.scene.end(), 0x00050000u);
  // A rectangle of four zeros selects the whole image.
  const std::int32_t whole[4] = {0, 0, 0, 0};
  const std::int32_t at[2] = {4, 3};  // half off the right and bottom
  rr::DrawImage(r, at, whole, &image, 0, 0, 0);
  // With the second-last argument 0, index 0 is drawn like any other colour. The depth half, 5, is
  // kept.
  EXPECT_EQ(r.scene[3 * 6 + 4], 0x00050100u);
  EXPECT_EQ(r.scene[3 * 6 + 5], 0x00050101u);
  EXPECT_EQ(std::count(r.scene.begin(), r.scene.end(), 0x00050000u), 22);
  // Kind 11: the active surface's pixel (0, 0), whatever the point; index 0 skipped.
  const int s = rr::CreateSurface(r, 2, 2);
  rr::SetActiveSurface(r, s);
  auto& px = r.surfaces[static_cast<std::size_t>(s)].pixels;
  std::fill(px.begin(), px.end(), 7);
  const std::int32_t inside[2] = {1, 1};
  rr::DrawImage(r, inside, whole, &image, 11, 1, 0);
  // The 3 x 2 image loses its third column to the 2 x 2 surface. Index 0 leaves the old 7 in
  // place, and 1, 3 and 4 go through the palette.
  EXPECT_EQ(px, (std::vector<std::uint16_t>{7, 0x101, 0x103, 0x104}));
  // Other kinds draw nothing; so do images that are not 8-bit.
  std::fill(r.scene.begin(), r.scene.end(), 0);
  const std::int32_t origin[2] = {0, 0};
  rr::DrawImage(r, origin, whole, &image, 5, 0, 0);
  image.bits_per_pixel = 24;
  rr::DrawImage(r, origin, whole, &image, 0, 0, 0);
  rr::DrawImage(r, origin, whole, nullptr, 0, 0, 0);
  EXPECT_EQ(std::count(r.scene.begin(), r.scene.end(), 0u), 24);
}

}  // namespace

namespace {

TEST_F(RendererTest, TranslucentSelectFollowsTheDrawTarget) {
  Construct(true, 6, 4);
  // The leading 2 is the length of the run; the palette indices 5 and 6 follow.
  const std::vector<std::uint8_t> frame = {2, 5, 6};  // one row of two opaque pixels
  std::vector<std::uint16_t> palette(64);
  palette[5] = 0x1111;
  palette[6] = 0x2222;
  const vux::ui::pixel_primitives::Placement at{3, 2, 2, 1, 0, 0, 2, 1};
  std::fill(r.scene.begin(), r.scene.end(), 0);
  vux::ui::pixel_primitives::TranslucentSelect(r, frame.data(), palette.data(), at);
  // In the scene the high half is set to 0xFFFF along with the colour.
  EXPECT_EQ(r.scene[2 * 6 + 3], 0xFFFF1111u);
  // Into a 3 x 3 surface standing at (2, 1): the frame lands at (1, 1), its second pixel too.
  const int s = rr::CreateSurface(r, 3, 3);
  rr::SetSurfaceOrigin(r, s, 2, 1);
  rr::SetActiveSurface(r, s);
  r.draw_to_surface = 1;
  auto& px = r.surfaces[static_cast<std::size_t>(s)].pixels;
  std::fill(px.begin(), px.end(), 0);
  vux::ui::pixel_primitives::TranslucentSelect(r, frame.data(), palette.data(), at);
  // (3, 2) less the origin (2, 1) is (1, 1), index 4 of the 3 x 3 surface.
  EXPECT_EQ(px, (std::vector<std::uint16_t>{0, 0, 0, 0, 0x1111, 0x2222, 0, 0, 0}));
}

TEST_F(RendererTest, DownscaleSurfaceFillsTheSmallerSurface) {
  Construct(true, 8, 8);
  const int big = rr::CreateSurface(r, 16, 12);
  const int small = rr::CreateSurface(r, 4, 3);
  // With a single colour, every way of combining source pixels gives that colour again, so this
  // checks that the whole target is filled and not how pixels are weighted.
  std::fill(r.surfaces[static_cast<std::size_t>(big)].pixels.begin(), r.surfaces[static_cast<std::size_t>(big)].pixels.end(),
            0x294A);
  rr::DownscaleSurface(r, small, big);
  for (std::uint16_t p : r.surfaces[static_cast<std::size_t>(small)].pixels) EXPECT_EQ(p, 0x294A);
  rr::DownscaleSurface(r, small, 99);  // no such surface: nothing
}

}  // namespace

// Every field comes back from the copy, whatever happened in between.
TEST(RendererSnapshot, RestoreGivesBackEveryField) {
  vux::ui::Renderer r;
  r.windowed = 1;
  r.width = 4;
  r.height = 2;
  r.viewport[2] = 4;
  r.scene.assign(8, 7u);
  // Only the address matters here; it is compared again after the restore.
  r.window = &r;
  r.is555 = 0;
  r.mode_supported[3] = 1;
  r.scene_invalidated = 1;
  r.drawing_objects = 1;
  r.dirty_tracking = 1;
  r.zoom_level = 2;
  r.zoom_scale = 0.5f;
  r.draw_to_surface = 1;
  r.overlay_pass = 1;
  r.gui_bar_height = 9;
  r.surfaces.resize(1);
  r.surfaces[0].pixels.assign(3, 5);
  r.active_surface = 0;
  r.colour_key = 1;
  r.dirty_rects.push_back({1, 2, 3, 4});
  r.capture_requested = 1;
  r.capture_path = "x.png";
  r.light.assign(8, 3);
  r.display_created = 1;
  r.fade.level = 3;
  // Pixel words for 5-6-5, to match is555 = 0 above.
  r.words = vux::renderer_ops::PixelWordsFor(false);
  r.host.headless = true;
  const auto copy = vux::ui::SnapshotRenderer(r);

  vux::ui::Renderer blank;
  // Restoring a blank renderer first wipes the fields, so the checks below cannot pass on values
  // that were simply left in place.
  vux::ui::RestoreRenderer(r, *vux::ui::SnapshotRenderer(blank));
  EXPECT_EQ(r.width, 0);
  vux::ui::RestoreRenderer(r, *copy);
  // The checks read a fresh snapshot, so a field has to survive both the restore and another copy.
  // A field added to the renderer needs a non-default value above and a check below.
  const auto again = vux::ui::SnapshotRenderer(r);
  EXPECT_EQ(again->windowed, 1);
  EXPECT_EQ(again->width, 4);
  EXPECT_EQ(again->height, 2);
  EXPECT_EQ(again->viewport[2], 4);
  EXPECT_EQ(again->scene, copy->scene);
  EXPECT_EQ(again->window, &r);
  EXPECT_EQ(again->is555, 0u);
  EXPECT_EQ(again->mode_supported[3], 1);
  // Each of the three flags was set to 1, so one lost flag lowers the sum.
  EXPECT_EQ(again->scene_invalidated + again->drawing_objects + again->dirty_tracking, 3);
  EXPECT_EQ(again->zoom_level, 2);
  EXPECT_EQ(again->zoom_scale, 0.5f);
  EXPECT_EQ(again->draw_to_surface + again->overlay_pass, 2);
  EXPECT_EQ(again->gui_bar_height, 9);
  ASSERT_EQ(again->surfaces.size(), 1u);
  EXPECT_EQ(again->surfaces[0].pixels, copy->surfaces[0].pixels);
  EXPECT_EQ(again->active_surface, 0);
  EXPECT_EQ(again->colour_key, 1);
  ASSERT_EQ(again->dirty_rects.size(), 1u);
  EXPECT_EQ(again->dirty_rects[0].bottom, 4);
  EXPECT_EQ(again->capture_requested, 1);
  EXPECT_EQ(again->capture_path, "x.png");
  EXPECT_EQ(again->light, copy->light);
  EXPECT_EQ(again->display_created, 1);
  EXPECT_EQ(again->fade.level, 3u);
  // 0xF7DE clears the lowest bit of each 5-6-5 channel; the 5-5-5 mask is 0x7BDE.
  EXPECT_EQ(again->words.half_mask, 0xF7DE);
  EXPECT_TRUE(again->host.headless);
}
