/*
 * Drives the image, bar, text and picture widgets directly and compares what they send to the
 * renderer with expected values. Observer callbacks append fills and text draws to file-level
 * vectors, which the fixtures clear and hook up in SetUp and unhook in TearDown, so a test reads
 * its results by index in drawing order. Bars pull their values as text from a provider object,
 * while texts draw through a renderer slot that the fixture has to construct first.
 */
#include "gui/leaves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "content_testsupport/fixture_pack.h"
#include "gui_fixture.h"
#include "render/renderer_ops.h"
#include "render/sprite_instance.h"

namespace {

using vux::gui::testing::Fatal;
using vux::gui::testing::GuiTest;
using vux::gui::testing::ValueObject;

// One recorded fill: left, top, right and bottom edges, not a size.
struct Fill {
  int rect[4];
  std::uint16_t colour;
};
std::vector<Fill> g_fills;
// Copies the four edges out of the array, so a record does not depend on the caller's storage
// after the call.
void RecordFill(const vux::ui::Renderer*, bool, const std::int32_t* rect, std::uint16_t colour) {
  g_fills.push_back({{rect[0], rect[1], rect[2], rect[3]}, colour});
}
const vux::ui::FillObserver kRecordFills{RecordFill};

// Expected colours go through the renderer's own packing, so an 8-bit component loses the same low
// bits on both sides of a comparison.
std::uint16_t Rgb565(unsigned r, unsigned g, unsigned b) { return vux::renderer_ops::PackColor(false, r, g, b); }

class LeavesTest : public GuiTest {
 protected:
  // The base fixture is set up first. The provider is then installed on the manager, where a bar
  // without a provider of its own finds it.
  void SetUp() override {
    GuiTest::SetUp();
    g_fills.clear();
    vux::ui::SetFillObserver(&kRecordFills);
    manager.provider = &provider;
  }
  // The observer is removed before the base teardown, so nothing that happens there can reach the
  // recorder.
  void TearDown() override {
    vux::ui::SetFillObserver(nullptr);
    GuiTest::TearDown();
  }
  // Answers with value and logs the requested keys in asked.
  ValueObject provider;
};

// The right and bottom passed to the constructor are ignored: 10 + 40 gives 50 and 20 + 30 gives
// 50. The base rectangle keeps that first right edge even when a 64 pixel wide sprite later moves
// the current one to 10 + 64 = 74.
TEST_F(LeavesTest, ImageTakesItsSizeFromTheSprite) {
  LoadBank({{"icon", 40, 30, 1}, {"big", 64, 16, 1}});
  vux::ui::GuiImage image(10, 20, 0, 0, "icon");
  EXPECT_EQ(image.Right(), 50);
  EXPECT_EQ(image.Bottom(), 50);
  EXPECT_EQ(image.base[2], 50);
  for (const vux::ui::Sprite& sprite : bank->sprites) EXPECT_EQ(sprite.use_count, sprite.name == "icon" ? 1 : 0);
  image.dirty = 0;
  vux::gui::GuiImageSetSprite(&image, "icon");
  EXPECT_EQ(image.dirty, 0);  // the same name changes nothing
  vux::gui::GuiImageSetSprite(&image, "big");
  EXPECT_EQ(image.dirty, 1);
  EXPECT_EQ(image.Right(), 74);
  EXPECT_EQ(image.base[2], 50);
  // A name longer than any the layout limits allowed is just a sprite the bank lacks.
  const std::string long_name(300, 'x');
  // The image keeps the requested name but shows the fallback sprite, which is 8 pixels wide: 10 +
  // 8 = 18.
  vux::gui::GuiImageSetSprite(&image, long_name.c_str());
  EXPECT_EQ(image.sprite_name, long_name);
  EXPECT_EQ(image.sprite->name, "dummy");
  EXPECT_EQ(image.Right(), 18);
}

// State 1 is a press, 2 a hold, 3 clears the hover and 0 is plain hovering. The point (0, 0) still
// hits the empty rectangle because its edges count as inside, while (1, 0) misses although the
// constructor was given a width of 10.
TEST_F(LeavesTest, ImageReportsHoverHoldAndClickWithoutConsuming) {
  vux::ui::GuiImage image(0, 0, 10, 10, "none");  // no bank: an empty rectangle
  EXPECT_FALSE(image.MouseLeft(0, 0, 1));
  EXPECT_EQ(image.clicked, 1);
  EXPECT_FALSE(image.MouseLeft(0, 0, 2));
  EXPECT_EQ(image.held, 1);
  EXPECT_EQ(image.clicked, 0);
  EXPECT_FALSE(image.MouseLeft(0, 0, 3));
  EXPECT_EQ(image.hovered, 0);
  EXPECT_FALSE(image.MouseLeft(1, 0, 0));
  EXPECT_EQ(image.hovered, 0);  // the image stores misses itself
}

// At the minimum the fraction is 0, yet the coloured part still covers 100 to 102, and the rest of
// the bar follows as a second fill.
TEST_F(LeavesTest, BarAtItsMinimumFillsTwoPixelsThenTheEmptyColour) {
  provider.value = u"10";
  vux::ui::GuiBar bar(100, 200, 200, 210, 10.0f, 50.0f, "GUEST_HAPPINESS", vux::ui::kBarGreen);
  bar.Draw();
  ASSERT_EQ(g_fills.size(), 2u);
  EXPECT_EQ(std::vector<int>(g_fills[0].rect, g_fills[0].rect + 4), (std::vector<int>{100, 200, 102, 210}));
  EXPECT_EQ(g_fills[0].colour, Rgb565(26, 219, 123));
  EXPECT_EQ(std::vector<int>(g_fills[1].rect, g_fills[1].rect + 4), (std::vector<int>{102, 200, 200, 210}));
  EXPECT_EQ(g_fills[1].colour, Rgb565(220, 232, 255));
  EXPECT_EQ(provider.asked, std::vector<std::string>{"GUEST_HAPPINESS"});
  // Clean and unchanged: nothing; a new value redraws.
  bar.Draw();
  EXPECT_EQ(g_fills.size(), 2u);
  // No Invalidate is called here, so a clean bar has to ask its provider again on each Draw to
  // notice the change.
  provider.value = u"30";
  bar.Draw();
  ASSERT_EQ(g_fills.size(), 4u);
  // (30 - 10) / (50 - 10) is one half, and half of the 100 pixel width ends at 150.
  EXPECT_EQ(g_fills[2].rect[2], 150);
}

// Style 1 runs from red through (255, 200, 0) at one half to green; style 2 is its mirror, so 75
// there matches 25 in style 1. An unknown style gives black. Values outside the range are clamped
// (500 acts as 100, -5 as 0) and text that is no number counts as the minimum.
TEST_F(LeavesTest, BarColourFollowsStyleAndFraction) {
  struct Case {
    int style;
    const char16_t* value;
    unsigned r, g, b;
  };
  const Case cases[] = {
      {1, u"25", 255, 100, 0}, {2, u"75", 255, 100, 0}, {1, u"0", 255, 0, 0},   {1, u"100", 0, 200, 0},
      {1, u"50", 255, 200, 0}, {2, u"0", 0, 200, 0},     {2, u"100", 255, 0, 0}, {7, u"60", 0, 0, 0},
      {1, u"500", 0, 200, 0},  {1, u"-5", 255, 0, 0},    {1, u"abc", 255, 0, 0},
  };
  for (const Case& c : cases) {
    g_fills.clear();
    provider.value = c.value;
    vux::ui::GuiBar bar(0, 0, 100, 10, 0.0f, 100.0f, "V", c.style);
    bar.Draw();
    // Even a full bar issues both fills, so index 0 is the coloured part for every case.
    ASSERT_EQ(g_fills.size(), 2u);
    EXPECT_EQ(g_fills[0].colour, Rgb565(c.r, c.g, c.b)) << c.style << " " << static_cast<int>(c.value[0]);
  }
}

// An equal pair would divide by zero, and the others would bring NaN or infinity into the
// fraction. Each must end as fraction 0: two pixels in the minimum's red.
TEST_F(LeavesTest, BarWithAnEmptyOrNonFiniteRangeSitsAtItsMinimum) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float ranges[][2] = {{5, 5}, {0, nan}, {nan, 10}, {-inf, inf}, {0, inf}};
  for (const auto& range : ranges) {
    g_fills.clear();
    provider.value = u"5";
    vux::ui::GuiBar bar(0, 0, 100, 10, range[0], range[1], "V", vux::ui::kBarRedToGreen);
    bar.Draw();
    ASSERT_EQ(g_fills.size(), 2u) << range[0] << " " << range[1];
    EXPECT_EQ(g_fills[0].rect[2], 2);
    EXPECT_EQ(g_fills[0].colour, Rgb565(255, 0, 0));
  }
}

TEST_F(LeavesTest, BarWithoutProviderDrawsNothing) {
  manager.provider = nullptr;
  vux::ui::GuiBar bar(0, 0, 100, 10, 0, 1, "V", 0);
  bar.Draw();
  EXPECT_TRUE(g_fills.empty());
  // The dirty flag is cleared even though nothing could be drawn.
  EXPECT_EQ(bar.dirty, 0);
  ValueObject own;
  own.value = u"1";
  // The bar's own provider is enough while the manager has none.
  bar.provider = &own;
  bar.Invalidate();
  bar.Draw();
  EXPECT_EQ(g_fills.size(), 2u);
  // A key longer than the layout limits is asked for whole.
  const std::string long_key(600, 'K');
  vux::ui::GuiBar long_bar(0, 0, 100, 10, 0, 1, long_key.c_str(), 0);
  long_bar.provider = &own;
  long_bar.Draw();
  EXPECT_EQ(own.asked.back(), long_key);
}

// Unlike Fill, rect holds x, y, width and height.
struct TextDraw {
  int align;
  unsigned colour;
  std::uint32_t outlined;
  int rect[4];
  std::u16string text;
};
std::vector<TextDraw> g_texts;
// Takes a snapshot at draw time, because texts sharing a slot overwrite its alignment, colour and
// rectangle.
void RecordText(const vux::ui::FontText* t, std::int32_t, std::int32_t, const char16_t* text) {
  g_texts.push_back({t->align, t->colour, t->outlined, {t->x, t->y, t->width, t->height}, text});
}
const vux::ui::TextObserver kRecordTexts{RecordText, nullptr};

class TextTest : public GuiTest {
 protected:
  // Slot 2 is the one text renderer built here. It receives a raw font pointer, so the fixture
  // keeps the font alive as a member.
  void SetUp() override {
    GuiTest::SetUp();
    g_texts.clear();
    font = vux::gui::testing::FixedFont(6);
    vux::ui::font_text::Construct(manager.texts[2], font.get(), nullptr, renderer);
    manager.has_text[2] = true;
    vux::ui::SetTextObserver(&kRecordTexts);
    UseSurface(200, 100);
  }
  void TearDown() override {
    vux::ui::SetTextObserver(nullptr);
    GuiTest::TearDown();
  }
  std::unique_ptr<vux::ui::BitmapFont> font;
};

// Bit 1 is tested first and gives alignment 1, then bit 2 gives 0, then bit 4 gives 2; so 3 ends
// as 1 and 6 as 0. Bit 64 only switches the outline on.
TEST_F(TextTest, FlagsPickTheAlignmentRightFirst) {
  struct Case {
    unsigned flags;
    int want;
  };
  const Case cases[] = {{3, 1}, {1, 1}, {2, 0}, {6, 0}, {4, 2}, {0, 7}, {64, 7}};
  for (const Case& c : cases) {
    g_texts.clear();
    // No flag produces 7, so reading it back proves that the slot's alignment was left alone.
    manager.texts[2].align = 7;  // what the slot had
    vux::ui::GuiText text(10, 20, 110, 40, "TITLE", 2, 0x123456, c.flags);
    text.Draw();
    ASSERT_EQ(g_texts.size(), 1u) << c.flags;
    EXPECT_EQ(g_texts[0].align, c.want) << c.flags;
    EXPECT_EQ(g_texts[0].outlined, (c.flags & 64) != 0 ? 1u : 0u);
  }
  EXPECT_EQ(g_texts[0].colour, 0x123456u);
  // The edges 10, 20, 110, 40 reach the slot as position and size: 110 - 10 = 100 and 40 - 20 =
  // 20.
  EXPECT_EQ(std::vector<int>(g_texts[0].rect, g_texts[0].rect + 4), (std::vector<int>{10, 20, 100, 20}));
  EXPECT_EQ(g_texts[0].text, u"Resort");
}

TEST_F(TextTest, SurfaceTextsDrawOncePerInvalidationOverlayTextsEveryPass) {
  vux::ui::GuiText surface(0, 0, 50, 10, u"lit", 2, 0, 0);
  surface.Draw();
  surface.Draw();
  surface.DrawOverlay();
  EXPECT_EQ(g_texts.size(), 1u);
  surface.Invalidate();
  surface.Draw();
  EXPECT_EQ(g_texts.size(), 2u);
  vux::ui::GuiText overlay(0, 0, 50, 10, "NO_SUCH_KEY", 2, 0, 0);
  overlay.surface_text = 0;
  // With surface_text at 0, Draw adds nothing and each DrawOverlay adds one record: 2 + 2 = 4. The
  // dirty flag stays set.
  overlay.Draw();
  overlay.DrawOverlay();
  overlay.DrawOverlay();
  ASSERT_EQ(g_texts.size(), 4u);
  EXPECT_EQ(g_texts[3].text, u"");  // a missing key is the empty text
  EXPECT_EQ(overlay.dirty, 1);
  // The cast selects the key constructor. A null key draws nothing but still clears the dirty
  // flag, unlike an unknown key, which draws an empty text.
  vux::ui::GuiText none(0, 0, 50, 10, static_cast<const char*>(nullptr), 2, 0, 0);
  none.Draw();
  EXPECT_EQ(g_texts.size(), 4u);
  EXPECT_EQ(none.dirty, 0);
  vux::ui::GuiText empty_slot(0, 0, 50, 10, u"x", 9, 0, 0);
  empty_slot.Draw();
  EXPECT_EQ(g_texts.size(), 4u);
}

// A picture names a file of the installation's screens folder; the pack
// holds it as images/screens/<name>.png.
TEST_F(LeavesTest, PictureShowsTheScreenOfThePack) {
  std::vector<std::uint8_t> pixels(4 * 3, 1);
  const std::vector<std::uint8_t> palette = {0, 0, 0, 255, 0, 0};
  // The pack entry is lower case and a PNG, while the widget asks for Menu.tga: the lookup lowers
  // the case and swaps the extension.
  pack->Write("images/screens/menu.png", vux::testsupport::EncodePng(4, 3, 3, 8, pixels, palette));
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  vux::ui::GuiTga picture(0, 0, 800, 600, "Menu.tga");
  picture.SetVisible(1);
  // Restored before the assertions, since a failing ASSERT leaves the test at once and later tests
  // would inherit the directory.
  std::filesystem::current_path(previous);
  ASSERT_NE(picture.picture, nullptr);
  // The size comes from the file, not from the widget's 800 x 600 rectangle.
  EXPECT_EQ(picture.picture->width, 4);
  EXPECT_EQ(picture.picture->height, 3);
  picture.SetVisible(0);
  EXPECT_EQ(picture.picture, nullptr);
}

// Loading happens on showing, so construction and Draw tolerate a missing file and only
// SetVisible(1) raises the fatal error. Hiding afterwards still works.
TEST_F(LeavesTest, PictureWithoutItsFileEndsTheGameWhenShown) {
  vux::ui::GuiTga picture(0, 0, 800, 600, "no_such_screen.tga");
  picture.Draw();  // nothing loaded: nothing drawn
  EXPECT_THROW(picture.SetVisible(1), Fatal);
  picture.SetVisible(0);
  EXPECT_EQ(picture.picture, nullptr);
}

}  // namespace
