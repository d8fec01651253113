/*
 * Checks a tooltip's size, placement and drawing, the loading of the GUI content, and the credits
 * roll, first on its own and then run by the manager. The tooltip tests draw to a surface and read
 * back pixels, or catch the text calls with an observer. The content belongs to the process and
 * loads once, so the credits tests load it only if no earlier test did, and the unloaded state can
 * be seen only by a test that runs before any load. The roll takes its rows from that content and
 * advances through Update.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/log.h"
#include "content_testsupport/fixture_catalog.h"
#include "gui/containers.h"
#include "gui/credits.h"
#include "gui/gui_content.h"
#include "gui/leaves.h"
#include "gui/tooltip.h"
#include "gui_fixture.h"
#include "manager_fixture.h"

namespace {

using vux::gui::testing::Fatal;
using vux::gui::testing::GuiTest;
namespace content = vux::gui::gui_content;

class TooltipTest : public GuiTest {
 protected:
  // The base SetUp comes first because the text slot is built over the fixture's manager and
  // renderer. The slot gets a bare pointer to the font, so the font is kept in a member for the
  // length of the test.
  void SetUp() override {
    GuiTest::SetUp();
    font = vux::gui::testing::FixedFont(10);
    vux::ui::font_text::Construct(manager.texts[0], font.get(), nullptr, renderer);
    manager.has_text[0] = true;
  }
  std::unique_ptr<vux::ui::BitmapFont> font;
};

// The panel adds 10 to the text's width and 6 to its height: 160 x 15 gives 170 x 21, and the
// wrapped 28 gives 34. A wrapped tip instead reports the panel's width as its text width.
TEST_F(TooltipTest, OneLineUpTo160PixelsWiderTextsWrap) {
  vux::ui::GuiTooltip& tip = manager.tooltip;
  tip.SetText("TIP_160");
  EXPECT_EQ(tip.text_width, 160);
  EXPECT_EQ(tip.text_height, 15);
  EXPECT_EQ(tip.panel_width, 170);
  EXPECT_EQ(tip.panel_height, 21);
  tip.SetText("TIP_161");
  EXPECT_EQ(tip.text_height, 28);  // two lines as the wrapped draw spaces them: 10 x 1.2 + 2
  EXPECT_EQ(tip.panel_height, 34);
  EXPECT_EQ(tip.text_width, tip.panel_width);
  EXPECT_LE(tip.text_width, 170);
  EXPECT_EQ(std::u16string(tip.text), u"aaaaaaa aaaaaaa!");
}

TEST_F(TooltipTest, ShowKeepsThePanelOnTheScreen) {
  struct Case {
    int x, y;
    int want_x, want_y;
  };
  // The panel opens 25 pixels below the given y. At y 560 that is 585, and 585 + 21 passes 600, so
  // it moves up by its height and 2 more, to 562. At y 554 it ends exactly at 600 and stays. At x
  // 700 the right edge would be 870, so x becomes 800 - 170 = 630.
  const Case cases[] = {{100, 100, 100, 125}, {100, 560, 100, 585 - 21 - 2}, {700, 100, 630, 125}, {0, 554, 0, 579}};
  for (const Case& c : cases) {
    // A new tip for each case, since one that is already shown ignores a further Show.
    vux::ui::GuiTooltip tip(0);
    tip.SetText("TIP_160");
    tip.Show(c.x, c.y);
    EXPECT_EQ(tip.x, c.want_x) << c.x << "," << c.y;
    EXPECT_EQ(tip.y, c.want_y) << c.x << "," << c.y;
    EXPECT_EQ(tip.panel->Right(), c.want_x + 170);
    tip.Show(1, 1);  // shown already: stays
    EXPECT_EQ(tip.x, c.want_x);
  }
}

// One observed text draw: the text's own rectangle as x, y, width and height, then the offset
// passed to the draw, then a copy of the string.
struct TextDraw {
  int rect[4];
  int x, y;
  std::u16string text;
};
std::vector<TextDraw> g_texts;
void RecordText(const vux::ui::FontText* t, std::int32_t x, std::int32_t y, const char16_t* text) {
  g_texts.push_back({{t->x, t->y, t->width, t->height}, x, y, text});
}
const vux::ui::TextObserver kRecordTexts{RecordText, nullptr};

TEST_F(TooltipTest, DrawShowsThePanelAndTheTextInside) {
  const int surface = UseSurface(800, 600);
  vux::ui::SetTextObserver(&kRecordTexts);
  g_texts.clear();
  vux::ui::GuiTooltip& tip = manager.tooltip;
  tip.SetText("TIP_A");
  tip.Draw();
  EXPECT_TRUE(g_texts.empty());  // hidden
  tip.Show(10, 10);
  tip.Draw();
  // The observer goes before the first ASSERT, which returns from the test on failure and would
  // otherwise leave it installed for later tests.
  vux::ui::SetTextObserver(nullptr);
  ASSERT_EQ(g_texts.size(), 1u);
  // The rectangle starts at the panel's corner, y being 10 + 25. The 5 and 3 checked next are the
  // margins inside it, half of the 10 and 6 that the panel adds to the text's size.
  EXPECT_EQ(std::vector<int>(g_texts[0].rect, g_texts[0].rect + 4), (std::vector<int>{10, 35, 50, 15}));
  EXPECT_EQ(g_texts[0].x, 5);
  EXPECT_EQ(g_texts[0].y, 3);
  EXPECT_EQ(manager.texts[0].colour, 0u);
  EXPECT_EQ(Pixel(surface, 10, 35), 0x7CDF);  // the closed box's border
  EXPECT_EQ(Pixel(surface, 12, 37), 0xEF5F);  // and its inside
}

// Every line of a wrapped tip is drawn, inside the panel, whatever the
// font's size: with 12 pixels a line the draw found the box too low and put
// the text on one line past the panel's edge (fonts from 12 pixels up) or
// left the second line out (smaller ones).
TEST_F(TooltipTest, WrappedTipsDrawEveryLineInsideThePanel) {
  for (const int size : {8, 10, 11, 13, 16}) {
    SCOPED_TRACE(size);
    // The assignment destroys the previous font, so the text slot must be built again over the new
    // one before anything measures or draws with it.
    font = vux::gui::testing::FixedFont(10, size);
    vux::ui::font_text::Construct(manager.texts[0], font.get(), nullptr, renderer);
    const int surface = UseSurface(800, 600);
    auto& pixels = renderer.surfaces[static_cast<std::size_t>(surface)].pixels;
    // A background that is neither the black of the text nor zero, so that an untouched pixel can
    // be told from a drawn one.
    std::fill(pixels.begin(), pixels.end(), std::uint16_t{0x1234});
    vux::ui::GuiTooltip tip(0);
    tip.SetText("TIP_161");  // "aaaaaaa aaaaaaa!": two lines of seven and eight glyphs
    tip.Show(100, 100);
    tip.Draw();
    // The line step is cut to a whole number before the 2 is added: size 8 gives 9 + 2 = 11, size
    // 10 gives 14, size 16 gives 19 + 2 = 21.
    const int step = static_cast<int>(static_cast<double>(size) * 1.2000000476837158) + 2;
    const int first = tip.y + 3, second = first + step;
    // Seven glyphs of 10 pixels end at 70 past the margin, so 75 falls in the middle of the
    // eighth.
    EXPECT_EQ(Pixel(surface, tip.x + 5 + 75, second), 0x0000) << "the second line's eighth glyph";
    EXPECT_LE(second + size, tip.y + tip.panel_height) << "the second line inside the panel";
    // Scans the first line's row for 100 pixels past the panel, where text left on a single line
    // would run on.
    for (int x = tip.x + tip.panel_width; x < tip.x + tip.panel_width + 100; ++x) {
      ASSERT_EQ(Pixel(surface, x, first), 0x1234) << "nothing drawn right of the panel at x " << x;
    }
  }
}

std::vector<std::string> g_log;
void Tap(const char* message) { g_log.push_back(message); }

class GuiContentTest : public GuiTest {
 protected:
  // A failed ASSERT_TRUE leaves only this helper and not the calling test, which is why the
  // loading test asserts Loaded() again afterwards.
  void LoadFixture() {
    vux::testsupport::WriteGuiContent(*pack);
    ASSERT_TRUE(content::Load(u16(dir.path().string() + "/")));
  }
  // Widens one char at a time, so the text has to be ASCII.
  static std::u16string u16(const std::string& text) { return std::u16string(text.begin(), text.end()); }
};

// One test from the unloaded state to the loaded one: the content is the
// process's and is loaded only once.
TEST_F(GuiContentTest, UnloadedAccessorsEndTheGameLoadingFillsThem) {
  if (!content::Loaded()) {
    auto own = content::CreditRows();
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].line, 9000);
    try {
      content::Rows(content::List::kGuest);
      ADD_FAILURE() << "no fatal error";
    } catch (const Fatal& fatal) {
      EXPECT_EQ(fatal.message, "Cannot load remaster GUI data (not loaded).\r\nImport the game data again");
    }
    g_log.clear();
    vux::log::SetTap(Tap);
    // A failed load must leave the content unloaded: the accessors below still throw, and the
    // later load from the right folder succeeds.
    EXPECT_FALSE(content::Load(u16(dir.path().string() + "/missing/")));
    vux::log::SetTap(nullptr);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0].rfind("gui content: ", 0), 0u);
    EXPECT_EQ(g_log[0], "gui content: " + content::LoadError());
    EXPECT_THROW(content::Credits(), Fatal);
    EXPECT_THROW(content::Headings(), Fatal);
    EXPECT_THROW(content::ButtonResource(0), Fatal);
    g_log.clear();
    vux::log::SetTap(Tap);
    LoadFixture();
    vux::log::SetTap(nullptr);
    EXPECT_EQ(g_log, std::vector<std::string>{"gui content: 3 headings, 4 credit rows"});
  }
  ASSERT_TRUE(content::Loaded());
  EXPECT_TRUE(content::LoadError().empty());
  auto guests = content::Rows(content::List::kGuest);
  ASSERT_EQ(guests.size(), 2u);
  EXPECT_EQ(guests[0].text, nullptr);
  EXPECT_EQ(guests[0].value, -1);
  EXPECT_STREQ(guests[1].text, "OB_CASH");
  EXPECT_STREQ(content::Headings()[1].text, "H_PROFIT");
  EXPECT_STREQ(content::ButtonResource(7), "OB_BUTTON_7");
  // Once loaded, an id without a resource answers null and a list value without rows answers an
  // empty list; neither is fatal any more.
  EXPECT_EQ(content::ButtonResource(8), nullptr);
  EXPECT_EQ(content::Rows(static_cast<content::List>(9)).size(), 0u);
  ASSERT_EQ(content::Credits().size(), 4u);
  EXPECT_EQ(content::CreditRows().size(), 4u);
  EXPECT_EQ(content::Credits()[3].line, 9000);
}

TEST_F(GuiContentTest, CreditsRiseAPixelAFrameAtSixtyAndFourAtTen) {
  if (!content::Loaded()) LoadFixture();
  struct Case {
    float seconds;
    int step;
  };
  // The step does not grow in proportion to the time: a frame six times as long moves the text 4
  // pixels, not 6.
  for (const Case& c : {Case{1.0f / 60.0f, 1}, Case{0.1f, 4}}) {
    vux::ui::GuiCredits roll;
    // The first Update only adds the row, at 610 below the 600-pixel screen; movement starts with
    // the second.
    roll.Update(c.seconds);
    ASSERT_EQ(roll.entries.size(), 1u);
    const vux::ui::GuiText& first = *roll.entries.front().text;
    EXPECT_EQ(first.Top(), 610);
    EXPECT_EQ(first.surface_text, 0);
    EXPECT_EQ(first.flags, 4u);
    roll.Update(c.seconds);
    EXPECT_EQ(first.Top(), 610 - c.step);
    EXPECT_EQ(first.Bottom(), 625 - c.step);
  }
}

TEST_F(GuiContentTest, TheRollEndsFiveSecondsAfterItsLastRowLeft) {
  if (!content::Loaded()) LoadFixture();
  vux::ui::GuiCredits roll;
  int frames = 0;
  // The frame limit makes a roll that never finishes fail the test instead of hanging it.
  while (!roll.IsFinished() && frames < 10000) {
    roll.Update(0.1f);
    ++frames;
  }
  EXPECT_TRUE(roll.IsFinished());
  EXPECT_TRUE(roll.entries.empty());
  EXPECT_EQ(roll.next_row, 4u);
  // 4 pixels a frame: the last row is added within 30 frames, leaves after
  // about 625 / 4 frames more, then 5 seconds.
  EXPECT_GT(frames, 150 + 50);
  // Room for 30 frames to add the rows, 160 to carry the last one off and 52 for the five seconds,
  // which take 50 frames of 0.1 s.
  EXPECT_LT(frames, 30 + 160 + 52);
  UseSurface(800, 600);
  // Nothing is checked after these calls; they only have to return, for a roll without entries and
  // for no roll at all.
  vux::gui::CreditsDraw(&roll);
  vux::gui::CreditsDraw(nullptr);
}

// The manager's roll, after the content tests above (the content is the
// process's and is loaded once).
using CreditsRollManagerTest = vux::gui::testing::ManagerTest;

TEST_F(CreditsRollManagerTest, AFinishedCreditsRollHandsBackToTheExtrasScreen) {
  if (!content::Loaded()) {
    vux::testsupport::WriteGuiContent(*pack);
    ASSERT_TRUE(content::Load(std::u16string(dir.path().u16string()) + u"/"));
  }
  Load("MainItem {\r\n}\r\n"
       "DialogItem CreditsScreen(0,0,200,200,none,1,1) {\r\n}\r\n"
       "DialogItem A(100,100,300,300,none,2,1) {\r\n}\r\n"
       "DialogItem ExtrasScreen(0,0,800,600,none,3,1) {\r\n}\r\n");
  // Left early: the roll goes and nothing else changes.
  gui->CreateCredits();
  vux::ui::GuiCredits* roll = gui->CreditsRoll();
  ASSERT_NE(roll, nullptr);
  // Creating credits while a roll is running keeps that roll and does not restart it.
  gui->CreateCredits();
  EXPECT_EQ(gui->CreditsRoll(), roll);
  gui->Update(0.01f);
  EXPECT_EQ(roll->entries.size(), 1u);
  gui->DestroyCredits();
  EXPECT_EQ(gui->CreditsRoll(), nullptr);
  gui->Update(0.01f);
  EXPECT_FALSE(gui->IsDialogOpen("ExtrasScreen"));

  // Run to its end: every dialog closes and the extras screen opens, once.
  ASSERT_TRUE(gui->ShowDialog("CreditsScreen", nullptr, false));
  ASSERT_TRUE(gui->ShowDialog("A", nullptr, false));
  gui->CreateCredits();
  int frames = 0;
  // The manager drops the roll itself when it ends, so the pointer is fetched anew each time; one
  // kept from before would dangle.
  while (gui->CreditsRoll() != nullptr && frames < 5000) {
    gui->Update(0.1f);
    ++frames;
  }
  EXPECT_EQ(gui->CreditsRoll(), nullptr);
  EXPECT_GT(frames, 50);  // five seconds after the last row left
  gui->UpdateDialogs(0.0f);
  EXPECT_FALSE(gui->IsDialogOpen("CreditsScreen"));
  EXPECT_FALSE(gui->IsDialogOpen("A"));
  EXPECT_TRUE(gui->IsDialogOpen("ExtrasScreen"));
  // A count of one shows that both dialogs are gone and that the extras screen was opened a single
  // time.
  EXPECT_EQ(gui->GetDialogCount(), 1);
}

}  // namespace
