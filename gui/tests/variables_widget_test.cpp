/*
 * Draws the variable widgets and checks what reaches the renderer. For text, an observer copies
 * each draw into g_draws; for pictures, an environment counts how often its figures are read,
 * which shows whether a draw did any work. The fixture installs the observer and both environments
 * before a test and removes them afterwards, since they are reached through global pointers to
 * objects that do not outlive it. Most text tests draw through renderer slot 2, the one the
 * fixture fills.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "gui/variable_widgets.h"
#include "gui_fixture.h"
#include "gui_testsupport/variable_envs.h"
#include "world/world.h"

namespace {

using vux::gui::testing::GuiTest;

// One observed draw, copied by value because the tests reuse the same renderer slot for later
// draws.
struct TextDraw {
  std::int32_t align;
  std::uint32_t colour;
  std::uint32_t outlined;
  int rect[4];
  std::u16string text;
};
// Global because the observer is a plain function and has no fixture to reach; SetUp clears it so
// that draws from an earlier test do not count.
std::vector<TextDraw> g_draws;
void RecordText(const vux::ui::FontText* t, std::int32_t, std::int32_t, const char16_t* text) {
  g_draws.push_back({t->align, t->colour, t->outlined, {t->x, t->y, t->width, t->height}, text});
}
// The observer is installed by address, so it needs to live longer than any single test.
const vux::ui::TextObserver kRecordTexts{RecordText, nullptr};

// Counts how often the scenario picture rule reads the environment: once per draw.
class CountingImageEnv : public vux::gui_test::ImageVariableEnv {
 public:
  // Returns a fixed scenario, so the read count is the only thing that changes between draws.
  int32_t CurrentScenario() const override {
    ++reads;
    return 0;
  }
  int32_t ResortRating() const override {
    ++rating_reads;
    return 50;
  }
  // Mutable because the overridden readers are const.
  mutable int reads = 0;
  mutable int rating_reads = 0;
};

class VariableWidgetTest : public GuiTest {
 protected:
  // The base fixture goes first, as the manager and renderer used below belong to it. The
  // environments are members of this fixture and are installed by pointer.
  void SetUp() override {
    GuiTest::SetUp();
    g_draws.clear();
    font = vux::gui::testing::FixedFont(6);
    vux::ui::font_text::Construct(manager.texts[2], font.get(), nullptr, renderer);
    manager.has_text[2] = true;
    vux::ui::SetTextObserver(&kRecordTexts);
    UseSurface(200, 100);
    LoadBank({{"ui3_fe_is_pics_large", 20, 20, 1}, {"UI3_STARS", 10, 10, 3}});
    vux::gui::SetVariableEnvironments(&text_env, &image_env);
  }
  // Takes the pointers back in before the members they refer to are destroyed; the base fixture is
  // torn down last.
  void TearDown() override {
    vux::gui::SetVariableEnvironments(nullptr, nullptr);
    vux::ui::SetTextObserver(nullptr);
    GuiTest::TearDown();
  }
  // Construct receives only the raw pointer; ownership stays here for the whole test.
  std::unique_ptr<vux::ui::BitmapFont> font;
  vux::gui_test::TextVariableEnv text_env;
  CountingImageEnv image_env;
};

// Flag 1 gives alignment 1 and beats flag 2 (3 gives 1); flag 2 gives 0 and beats flag 4 (6 gives
// 0); flag 4 alone gives 2. Without a flag the renderer's last alignment, 7, stays.
TEST_F(VariableWidgetTest, AlignmentFlagsAndColour) {
  text_env.cash = -5;
  struct Case {
    unsigned flags;
    int align;
  } cases[] = {{0, 7}, {3, 1}, {1, 1}, {2, 0}, {4, 2}, {6, 0}};
  for (const Case& c : cases) {
    g_draws.clear();
    manager.texts[2].align = 7;  // what the renderer last had
    // Set to 1 beforehand, so the 0 expected below proves that the widget switches outlining off.
    manager.texts[2].outlined = 1;
    vux::ui::GuiVariable variable(10, 20, 110, 40, "PlayerMoney$", 2, 0x00FF00, c.flags);
    variable.DrawOverlay();
    ASSERT_EQ(g_draws.size(), 1u) << c.flags;
    EXPECT_EQ(g_draws[0].align, c.align) << c.flags;
    EXPECT_EQ(g_draws[0].outlined, 0u);
    // The negative cash overrides the green passed to the widget.
    EXPECT_EQ(g_draws[0].colour, 0xFF0000u);
    EXPECT_EQ(g_draws[0].text, u"$-5");
    // The widget takes corners and the renderer takes a size: 110 - 10 = 100 wide, 40 - 20 = 20
    // high.
    EXPECT_EQ(std::vector<int>(g_draws[0].rect, g_draws[0].rect + 4), (std::vector<int>{10, 20, 100, 20}));
  }
}

// The indent moves the left edge and leaves the right one in place: 10 + 48 = 58, and 100 - 48 =
// 52 wide.
TEST_F(VariableWidgetTest, IndentMovesAndNarrowsTheRectangle) {
  text_env.char_width = 4;
  text_env.SetText("OBJ_SCENARIO_DESCRIPTION", u"Description:");  // 12 units: 48 pixels
  vux::ui::GuiVariable variable(10, 20, 110, 40, "SCENARIO_DESCRIPTION", 2, 0, 0);
  variable.DrawOverlay();
  ASSERT_EQ(g_draws.size(), 1u);
  EXPECT_EQ(std::vector<int>(g_draws[0].rect, g_draws[0].rect + 4), (std::vector<int>{58, 20, 52, 20}));
}

TEST_F(VariableWidgetTest, MissingRendererOrProviderDrawsNothing) {
  // The last value is the minimum integer, written as a subtraction because 2147483648 does not
  // fit an int literal.
  for (int slot : {9, 10, -1, -2147483647 - 1}) {
    vux::ui::GuiVariable variable(0, 0, 50, 10, "NumGuests", slot, 0, 0);
    variable.DrawOverlay();
  }
  vux::ui::GuiVariable provider_key(0, 0, 50, 10, "GUEST_NAME", 2, 0, 0);
  provider_key.DrawOverlay();  // no provider: nothing
  EXPECT_TRUE(g_draws.empty());
  text_env.has_provider = true;
  provider_key.DrawOverlay();  // a provider that lacks the key: the empty text
  ASSERT_EQ(g_draws.size(), 1u);
  EXPECT_EQ(g_draws[0].text, u"");
  // No environments and no running game: nothing is drawn, and the count stays at 1.
  vux::gui::SetVariableEnvironments(nullptr, nullptr);
  provider_key.DrawOverlay();
  EXPECT_EQ(g_draws.size(), 1u);
}

// Without installed environments the running game answers: in the menus
// (a game without a World) the World's figures read as zero, in a World
// they are its own.
TEST_F(VariableWidgetTest, WithoutInstalledEnvironmentsTheRunningGameAnswers) {
  vux::gui::SetVariableEnvironments(nullptr, nullptr);
  vux::ui::GuiVariable day(0, 0, 50, 10, "GameDay", 2, 0, 0);
  day.DrawOverlay();  // no game
  EXPECT_TRUE(g_draws.empty());
  // Drawing needs a game pointer that is not null; static storage makes the record's bytes zero.
  alignas(16) static unsigned char game_record[16];
  vux::game::GetContext().game = reinterpret_cast<vux::game::Game*>(game_record);
  day.DrawOverlay();
  vux::world::World world;
  world.game_day = 4;
  vux::game::GetContext().world = &world;
  day.DrawOverlay();
  // The context is global and the World is a local, so both pointers are reset before the ASSERT,
  // which may leave the test early.
  vux::game::GetContext().world = nullptr;
  vux::game::GetContext().game = nullptr;
  ASSERT_EQ(g_draws.size(), 2u);
  EXPECT_EQ(g_draws[0].text, u"1");
  EXPECT_EQ(g_draws[1].text, u"5");
}

// The key is 13 + 60 = 73 characters long. Its first 31 characters are a key of their own with the
// text "cut", so a shortened copy would give a wrong text instead of an empty one.
TEST_F(VariableWidgetTest, LongKeysAreKeptWhole) {
  const std::string key = "PROVIDER_KEY_" + std::string(60, 'X');
  text_env.has_provider = true;
  text_env.provider_texts[key] = u"whole";
  text_env.provider_texts[key.substr(0, 31)] = u"cut";
  // The widget is constructed in storage the caller supplies, so that storage has to be aligned
  // for it, and the destructor is called by hand instead of delete.
  alignas(vux::ui::GuiVariable) unsigned char storage[sizeof(vux::ui::GuiVariable)];
  vux::ui::GuiVariable* variable = vux::gui::GuiVariableConstruct(storage, 0, 0, 50, 10, key.c_str(), 2, 0, 0);
  EXPECT_EQ(variable->kind, vux::ui::kGuiVariable);
  EXPECT_STREQ(variable->ClassName(), "GuiVariable");
  variable->DrawOverlay();
  variable->~GuiVariable();
  ASSERT_EQ(g_draws.size(), 1u);
  EXPECT_EQ(g_draws[0].text, u"whole");
}

// A surface picture is drawn only while marked dirty, so the second Draw reads nothing. Invalidate
// marks it again, and so does becoming visible. Drawing while hidden does no work. The reads
// therefore go 1, 2, 2, 3.
TEST_F(VariableWidgetTest, ImageDrawsOnceUntilInvalidated) {
  vux::ui::GuiVariableImage image(0, 0, 20, 20, "SCENARIO_PIC_LARGE");
  EXPECT_EQ(image.kind, vux::ui::kGuiVariableImage);
  EXPECT_STREQ(image.ClassName(), "GuiVariableImage");
  image.Draw();
  image.Draw();
  image.DrawOverlay();  // not an overlay key
  EXPECT_EQ(image_env.reads, 1);
  image.Invalidate();
  image.Draw();
  EXPECT_EQ(image_env.reads, 2);
  image.SetVisible(0);
  image.Draw();
  EXPECT_EQ(image_env.reads, 2);
  EXPECT_FALSE(image.IsVisible());
  image.SetVisible(1);
  EXPECT_EQ(image.dirty, 1);
  EXPECT_TRUE(image.IsVisible());
  image.Draw();
  EXPECT_EQ(image_env.reads, 3);
}

// Overlay pictures have no dirty state to save them work: two overlay draws mean two reads. Draw
// ignores such a key, just as DrawOverlay ignores a surface key.
TEST_F(VariableWidgetTest, OverlayImagesDrawEveryFrame) {
  alignas(vux::ui::GuiVariableImage) unsigned char storage[sizeof(vux::ui::GuiVariableImage)];
  vux::ui::GuiVariableImage* image = vux::gui::GuiVariableImageConstruct(storage, 0, 0, 50, 10, "STAR_RATING_SMALL");
  image->Draw();  // not a surface key
  EXPECT_EQ(image_env.rating_reads, 0);
  image->DrawOverlay();
  image->DrawOverlay();
  EXPECT_EQ(image_env.rating_reads, 2);
  image->~GuiVariableImage();
}

}  // namespace
