/*
 * Checks how GuiList fills, opens, scrolls and acts on a choice, against list sources that are
 * plain lambdas over file-level state. A test changes what a list sees by writing g_rows,
 * g_context or g_slot_active, and the list takes it up on its next Update. Choices come back out
 * through g_context, g_resolutions and g_commands, where the tests read them. The fixture installs
 * font, sources and report handlers before a list is made and resets the global hooks afterwards.
 */
#include "gui/drop_down.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "controls_fixture.h"
#include "render/font_text.h"

namespace {

using vux::gui::ListRow;
using vux::gui::testing::ControlsTest;
using vux::gui::testing::g_commands;
using vux::gui::testing::ValueObject;
using vux::ui::GuiList;

// Keyed by list number. Entry 3 feeds StaffFilter and entry 5 the event lists; a number without an
// entry yields an empty list, because the source looks it up with operator[].
std::map<int, std::vector<ListRow>> g_rows;
std::map<int, int> g_context;
bool g_slot_active = false;
std::vector<std::pair<int, int>> g_resolutions;

struct Unhandled {
  std::string place, value;
};
// Leaving by exception abandons the GuiList constructor at the reported value, so the test can
// catch it and go on to its next case.
void ThrowUnhandled(const char* place, const char* value) { throw Unhandled{place, value}; }

class DropDownTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    LoadOpaqueBank({{"UI3_combobox_button", 16, 16, 4}, {"UI3_scrollbar_up", 14, 14, 1},
                    {"UI3_scrollbar_down", 14, 14, 1}});
    font = vux::gui::testing::FixedFont(6, 10);
    // Slot 1 gets a font because Make builds its lists with that slot; the layout test relies on
    // slot 2 staying without one.
    vux::ui::font_text::Construct(manager.texts[1], font.get(), nullptr, renderer);
    manager.has_text[1] = true;
    g_rows = {{3, {{"TIP_A", 0}, {"TIP_B", 1}, {"SEP", -1}, {"TITLE", 6}}},
              {5, {{"TIP_A", 0}, {"TIP_B", 1}, {"NO_EVENT", 40}, {"TITLE", 2}}}};
    g_context.clear();
    g_slot_active = false;
    g_resolutions.clear();
    vux::gui::ListSources sources;
    sources.content_rows = [](int list) { return g_rows[list]; };
    // Reading with operator[] creates a zero entry, so a later count(11) of 0 shows that value 11
    // was neither written nor read through these sources.
    sources.get_context = [](int index) { return g_context[index]; };
    sources.set_context = [](int index, int value) { g_context[index] = value; };
    // Indices 0 to 2 are enabled, which is why the row with value 40 drops out of the event lists.
    sources.event_enabled = [](int index) { return index >= 0 && index < 3; };
    sources.event_key = [](int index) { return std::string("EVENT") + std::to_string(index); };
    sources.event_slot_active = [](vux::object::Base*, int) { return g_slot_active; };
    sources.slot_event = [](vux::object::Base*, int) { return 2; };
    // Of beers 0, 1 and 2, beer 1 is unavailable. The list therefore holds beers 0 and 2, and
    // current beer 2 sits in row 1.
    sources.beer_count = [] { return 3; };
    sources.beer_available = [](int index) { return index != 1; };
    sources.beer_name_key = [](int, bool cocktail) { return std::string(cocktail ? "TIP_B" : "TIP_A"); };
    sources.beer_key = [](int index) { return std::string("beer") + std::to_string(index); };
    sources.current_beer = [](vux::object::Base*) { return 2; };
    sources.request_resolution = [](int w, int h) { g_resolutions.emplace_back(w, h); };
    vux::gui::SetListSources(sources);
    vux::fatal::SetReportHandlers({nullptr, ThrowUnhandled});
    provider.id = 9;
    manager.provider = &provider;
  }
  void TearDown() override {
    vux::fatal::SetReportHandlers({});
    vux::gui::SetListSources({});
    ControlsTest::TearDown();
  }
  // Runs one Update after showing the list, so tests receive it with its items filled. Globals
  // that shape the first fill must be set before this call.
  std::unique_ptr<GuiList> Make(const char* name, int page_rows = 8) {
    auto list = std::make_unique<GuiList>(10, 10, 150, 30, name, 0xFFFFFFu, 1, page_rows, 0, 0);
    list->SetVisible(1);
    list->Update(0.01f);
    return list;
  }
  std::unique_ptr<vux::ui::BitmapFont> font;
  ValueObject provider;
};

TEST_F(DropDownTest, KindsComeFromTheNameWithoutCase) {
  EXPECT_EQ(vux::gui::ListKindOf("beerlist"), vux::ui::kBeerList);
  EXPECT_EQ(vux::gui::ListKindOf("EVENTTYPE2"), vux::ui::kEventTypeList2);
  EXPECT_EQ(vux::gui::ListKindOf("Whatever"), vux::ui::kGuestFilterList);
  EXPECT_EQ(vux::gui::ListKindOf(nullptr), vux::ui::kGuestFilterList);
  auto beers = Make("beerlist");
  ASSERT_EQ(beers->items.size(), 2u);  // beer 1 is not available
  EXPECT_EQ(beers->items[0].text, u"Tip A");
  EXPECT_EQ(beers->selected, 1);  // the building's beer 2
  EXPECT_EQ(beers->row_height, 20);
}

TEST_F(DropDownTest, LayoutValuesOutsideTheirRangesStopTheGame) {
  struct Case {
    int slot, style;
  };
  // Slot 1 and style 0 are what Make uses with success, so each pair here has one value that can
  // be refused.
  const Case cases[] = {{1, 3}, {1, -1}, {10, 0}, {-1, 0}, {2, 0}};  // slot 2 has no font
  for (const Case& c : cases) {
    try {
      GuiList list(10, 10, 150, 30, "TestList", 0, c.slot, 8, c.style, 0);
      ADD_FAILURE() << c.slot << "/" << c.style;
    } catch (const Unhandled& u) {
      EXPECT_EQ(u.place, "GUI script ComboBox");
    }
  }
}

TEST_F(DropDownTest, OpeningFitsTheBoxToTheItemsAndASeparatorKeepsItOpen) {
  auto staff = Make("StaffFilter");
  ASSERT_EQ(staff->items.size(), 4u);
  EXPECT_FALSE(staff->MouseLeft(20, 20, 1));  // opens, not consumed
  ASSERT_EQ(staff->open, 1);
  EXPECT_EQ(staff->scroll_bar, nullptr);
  EXPECT_EQ(staff->box->Bottom() - staff->box->Top(), 4 * 20 + 2);
  // Top + 45 falls in the third row, which spans 40 to 60 and holds the separator.
  const int separator_y = staff->box->Top() + 2 * 20 + 5;
  staff->MouseLeft(20, separator_y, 0);
  EXPECT_FALSE(staff->MouseLeft(20, separator_y, 1));
  EXPECT_EQ(staff->open, 1);
  EXPECT_EQ(staff->selected, 0);
  EXPECT_TRUE(staff->MouseLeft(20, staff->box->Top() + 3 * 20 + 5, 1));
  EXPECT_EQ(staff->open, 0);
  EXPECT_EQ(staff->selected, 3);
  EXPECT_EQ(g_context[10], 6);
  EXPECT_EQ(g_context.count(11), 0u);  // 6 is not a hire type
  g_rows[3].resize(1);  // a refill with fewer items keeps the choice inside
  staff->Update(0.01f);
  EXPECT_EQ(staff->selected, 0);
  // With more items than the page of 5 rows, the box stops at 5 * 20 + 2 = 102 pixels and a scroll
  // bar appears. The four staff rows fitted the default page of 8 without one.
  auto test = Make("TestList", 5);
  test->MouseLeft(20, 20, 1);
  ASSERT_NE(test->scroll_bar, nullptr);
  EXPECT_EQ(test->box->Bottom() - test->box->Top(), 5 * 20 + 2);
  test->DrawOverlay();
  EXPECT_TRUE(test->MouseLeft(20, 20, 1));  // a press on the field closes it
  EXPECT_EQ(test->open, 0);
  EXPECT_EQ(test->scroll_bar, nullptr);
}

TEST_F(DropDownTest, EventListsShowTheRunningShowOrTheEnabledEvents) {
  g_slot_active = true;
  auto running = Make("EventType1");
  ASSERT_EQ(running->items.size(), 1u);
  EXPECT_EQ(running->items[0].value, 6);
  vux::gui::GuiListOnItemSelected(running.get(), running->items[0]);
  EXPECT_TRUE(g_commands.empty());
  g_slot_active = false;
  running->Update(0.01f);
  ASSERT_EQ(running->items.size(), 3u);  // the row naming no event is left out
  EXPECT_EQ(running->selected, 2);
  // Row 1 has value 1, which event_key turns into "EVENT1"; the 9 in the command is the provider's
  // id.
  vux::gui::GuiListOnItemSelected(running.get(), running->items[1]);
  ASSERT_EQ(g_commands.size(), 1u);
  EXPECT_EQ(g_commands[0], vux::command::Command(vux::command::SetShow{9, 1, "EVENT1"}));
}

TEST_F(DropDownTest, WheelOverTheFieldStepsOverSeparatorsAndActs) {
  auto staff = Make("StaffFilter");
  std::vector<int> chosen;
  for (int i = 0; i < 4; ++i) {
    // From row 0 the first turn reaches 1, the second passes separator row 2 to reach 3, and the
    // last two stay there.
    EXPECT_TRUE(staff->MouseWheel(20, 20, -120));
    chosen.push_back(staff->selected);
  }
  EXPECT_EQ(chosen, (std::vector<int>{1, 3, 3, 3}));
  EXPECT_EQ(g_context[10], 6);
  EXPECT_TRUE(staff->MouseWheel(20, 20, 120));
  EXPECT_EQ(staff->selected, 1);
  EXPECT_FALSE(staff->MouseWheel(400, 400, 1));
  g_rows[3].clear();
  staff->Update(0.01f);
  EXPECT_FALSE(staff->MouseWheel(20, 20, 1));  // no items: nothing to choose
}

TEST_F(DropDownTest, ChoicesGoToContextValuesResolutionsAndCommands) {
  struct Case {
    const char* name;
    int value;
    int context, context_value;
  };
  const Case cases[] = {{"GuestFilter", 4, 1, 4}, {"CellPaint", 2, 3, 2}, {"Scenario", 1, 4, 1},
                        {"BuildingFilter", 5, 2, 5}, {"StaffHire", 3, 11, 3}};
  for (const Case& c : cases) {
    // Cleared for each case, so a value found afterwards was written by this choice and not by the
    // one before.
    g_context.clear();
    auto list = Make(c.name);
    vux::gui::ApplyListSelection(list.get(), {u"x", c.value});
    EXPECT_EQ(g_context[c.context], c.context_value) << c.name;
  }
  auto resolution = Make("ResolutionList");
  // Each known height brings its own width; 700 matches none, so five choices leave four requests.
  for (int height : {480, 600, 768, 960, 700}) vux::gui::ApplyListSelection(resolution.get(), {u"r", height});
  EXPECT_EQ(g_resolutions, (std::vector<std::pair<int, int>>{{640, 480}, {800, 600}, {1024, 768}, {1280, 960}}));
  auto cocktails = Make("CocktailList");
  vux::gui::ApplyListSelection(cocktails.get(), {u"c", 2});
  vux::gui::ApplyListSelection(cocktails.get(), {u"c", 7});  // no such beer
  ASSERT_EQ(g_commands.size(), 1u);
  EXPECT_EQ(g_commands[0], vux::command::Command(vux::command::SetBeer{9, "beer2"}));
  cocktails->SetVisible(0);
  EXPECT_TRUE(cocktails->items.empty());
  EXPECT_EQ(g_context[7], 0);
}

}  // namespace
