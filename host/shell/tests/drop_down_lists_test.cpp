// The drop-down lists in the running demo game: a dialog holding a list of
// each kind, shown by the game's GUI for a building, fills every list from
// the game's own data (the GUI content's rows, the resolutions, the campaign,
// the World's beers and shows, the building's beer and show slots), and a
// player's choice reaches the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "command_fixture.h"
#include "gui/dialog.h"
#include "gui/drop_down.h"
#include "gui/gui_content.h"
#include "gui/gui_layouts.h"
#include "host/game_api.h"
#include "host/resolutions.h"
#include "render/renderer.h"
#include "render/text_table.h"

namespace vux::game::testing {
namespace {

constexpr const char* kKindNames[] = {"GuestFilter", "ResolutionList", "CellPaint",  "Scenario",   "BeerList",
                                      "TestList",    "BuildingFilter", "StaffFilter", "StaffHire", "EventType0",
                                      "EventType1",  "EventType2",     "CocktailList"};
constexpr int kColumn = 61;

// One dialog with a list of each kind side by side below its title bar, so
// that an open list's box covers no other list.
std::string ProbeLayout() {
  std::string text = "DialogItem ListProbe(0,100,800,500,none,40,0) {\r\n";
  for (int kind = 0; kind < static_cast<int>(std::size(kKindNames)); ++kind) {
    const int left = kind * kColumn;
    text += " ComboBox(" + std::to_string(left) + ",40," + std::to_string(left + kColumn - 3) + ",60," +
            kKindNames[kind] + ",6,255,0,0,0, TIP_A)\r\n";
  }
  return text + "}\r\n";
}

// What a list shows: each item's text and value.
using Shown = std::vector<std::pair<std::u16string, int>>;

Shown ItemsOf(const ui::GuiList& list) {
  Shown shown;
  for (const ui::GuiListItem& item : list.items) shown.emplace_back(item.text.value_or(u""), item.value);
  return shown;
}
std::u16string TextOf(const std::string& key) { return ui::text_table::Lookup(key.c_str()); }
std::u16string TextOf(const char* key) { return key != nullptr ? ui::text_table::Lookup(key) : u""; }

class DropDownListsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // The table a window of 1600 x 900 offers (built once per process).
    ui::BuildResolutionTable(1600, 900);
    ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
    // The game's own in-game layout with the probe dialog added.
    const std::string layout = gui::gui_layouts::ReadScript(gui::gui_layouts::FileFor("in_game", 0)) + ProbeLayout();
    gui_->LoadScriptText(layout.c_str(), static_cast<unsigned>(layout.size()));
  }

  // The probe shown for the object; its lists by kind once the game's frames
  // have shown and updated them.
  std::map<int, ui::GuiList*> Show(object::Base* provider) {
    EXPECT_TRUE(gui_->ShowDialog("ListProbe", provider, false));
    Frames(2);
    std::map<int, ui::GuiList*> lists;
    for (const ui::GuiManagerDialogEntry& entry : gui_->Ring()) {
      if (entry.dialog->name != "ListProbe") continue;
      for (ui::GuiWidget* child : entry.dialog->children)
        if (auto* list = dynamic_cast<ui::GuiList*>(child)) lists[list->list_kind] = list;
    }
    EXPECT_EQ(lists.size(), std::size(kKindNames));
    return lists;
  }

  // A player's choice: a click opens the list, a click on the item's row
  // chooses it (the box shows the first rows). The list is not read after the
  // choice: a new resolution reloads the layout.
  void Choose(const ui::GuiList& list, int row) {
    ClickAt((list.Left() + list.Right()) / 2, (list.Top() + list.Bottom()) / 2);
    ASSERT_NE(list.open, 0) << "the click did not open the list";
    ASSERT_TRUE(list.box != nullptr);
    ASSERT_LT(row, list.page_rows);
    const int y = list.box->rect[1] + row * list.row_height + list.row_height / 2;
    ClickAt((list.box->rect[0] + list.box->rect[2]) / 2, y);
  }

  static int Index(const Shown& items, int value) {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].second == value) return static_cast<int>(i);
    return -1;
  }
};

// The object browser's and staff dialogs' lists show the rows of the pack's
// GUI content; the staff lists choose the row of the context's value.
TEST_F(DropDownListsTest, ContentListsShowTheirGuiContentRows) {
  struct Case {
    int kind;
    vux::gui_content::List list;
    int context;  // the context value that chooses the row; -1 none
  };
  const Case cases[] = {{ui::kGuestFilterList, vux::gui_content::kGuest, -1},
                        {ui::kBuildingFilterList, vux::gui_content::kBuilding, -1},
                        {ui::kCellPaintList, vux::gui_content::kCell, -1},
                        {ui::kStaffFilterList, vux::gui_content::kStaff, 10},
                        {ui::kStaffHireList, vux::gui_content::kHire, 11}};
  // Each staff list's context names its last row.
  for (const Case& c : cases) {
    const auto rows = gui::gui_content::Rows(c.list);
    if (c.context >= 0 && !rows.empty()) gui_->SetContext(c.context, rows.back().value);
  }
  const auto lists = Show(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(kKindNames[c.kind]);
    const auto rows = gui::gui_content::Rows(c.list);
    ASSERT_FALSE(rows.empty()) << "the demo's GUI content has no rows for this list";
    Shown expected;
    for (const gui::gui_content::Row& row : rows)
      expected.emplace_back(row.value == -1 ? u"" : TextOf(row.text), row.value);
    const ui::GuiList& list = *lists.at(c.kind);
    EXPECT_EQ(ItemsOf(list), expected);
    if (c.context >= 0) {
      EXPECT_EQ(list.selected, Index(expected, gui_->Context(c.context)));
    }
  }
  const Shown staff = ItemsOf(*lists.at(ui::kStaffFilterList));
  EXPECT_NE(std::find_if(staff.begin(), staff.end(), [](const auto& item) { return item.first == u"cleaners"; }),
            staff.end())
      << "the rows show the texts of their keys";
  EXPECT_EQ(gui_->Context(7), 1) << "a filled guest filter list says so";
}

TEST_F(DropDownListsTest, TheScenarioListNamesTheCampaignAndAChoiceSelectsOne) {
  const auto lists = Show(nullptr);
  const ui::GuiList& list = *lists.at(ui::kScenarioList);
  Shown expected;
  for (int i = 0; i < game_api::ScenarioCount(); ++i) expected.emplace_back(game_api::Scenario(i), i);
  ASSERT_GE(expected.size(), 2u);
  EXPECT_EQ(ItemsOf(list), expected);
  Choose(list, 1);
  EXPECT_EQ(gui_->Context(4), 1);
}

// The options' resolution list: the offered resolutions in words, the
// current one chosen; choosing another changes the game's screen.
TEST_F(DropDownListsTest, TheResolutionListOffersTheTableAndAChoiceChangesTheScreen) {
  const auto lists = Show(nullptr);
  const ui::GuiList& list = *lists.at(ui::kResolutionList);
  const Shown expected = {{u"640x480", 480}, {u"800x600", 600}, {u"1024x768", 768}, {u"1280x720", 720},
                          {u"1600x900", 900}};
  EXPECT_EQ(ItemsOf(list), expected);
  EXPECT_EQ(game_->renderer.get()->height, 600);
  EXPECT_EQ(list.selected, 1);
  Choose(list, 3);
  EXPECT_EQ(game_->renderer.get()->width, 1280);
  EXPECT_EQ(game_->renderer.get()->height, 720);
}

// The bar's lists: the World's available beers by brand, its cocktails by
// name, the bar's beer chosen; choosing another serves it.
TEST_F(DropDownListsTest, TheBarsBeerListsShowTheAvailableBeersAndAChoiceServesIt) {
  object::Building& bar = *BuildingOf("BEACHBAR");
  auto& beers = GetContext().world->world_params->beers;
  ASSERT_GE(beers.size(), 2u);
  for (auto& beer : beers) beer.available = true;
  bar.beer = 1;
  // Name keys the demo's text table holds, so that the rows show words.
  const auto set_key = [](tables::FixedText& text, const char* key) {
    text = {};
    std::strncpy(text.data(), key, text.size() - 1);
  };
  set_key(beers[0].brand, "MM_SANDBOX");
  set_key(beers[1].cocktail, "MM_CAMPAIGN");
  auto brand = [](const tables::FixedText& text) {
    return TextOf(std::string(text.data(), strnlen(text.data(), text.size())));
  };
  {
    const auto lists = Show(&bar);
    Shown names, cocktails;
    for (std::size_t i = 0; i < beers.size(); ++i) {
      names.emplace_back(brand(beers[i].brand), static_cast<int>(i));
      cocktails.emplace_back(brand(beers[i].cocktail), static_cast<int>(i));
    }
    EXPECT_EQ(names[0].first, u"Sandbox");
    EXPECT_EQ(cocktails[1].first, u"Campaign");
    EXPECT_EQ(ItemsOf(*lists.at(ui::kBeerList)), names);
    EXPECT_EQ(ItemsOf(*lists.at(ui::kCocktailList)), cocktails);
    EXPECT_EQ(lists.at(ui::kBeerList)->selected, 1);
    EXPECT_EQ(lists.at(ui::kCocktailList)->selected, 1);
    Choose(*lists.at(ui::kBeerList), 0);
    EXPECT_EQ(bar.beer, 0) << "the choice did not reach the bar";
  }
  // A beer the World holds back is not offered.
  beers[0].available = false;
  gui_->CloseAllDialogs();
  Frames(2);
  bar.beer = 1;
  const auto lists = Show(&bar);
  const ui::GuiList& list = *lists.at(ui::kBeerList);
  ASSERT_EQ(list.items.size(), beers.size() - 1);
  EXPECT_EQ(Index(ItemsOf(list), 0), -1);
  EXPECT_EQ(list.selected, Index(ItemsOf(list), 1));
}

// The stage's show lists: the enabled shows of the GUI content's show rows,
// each slot's show chosen; a running slot offers only "in progress"; choosing
// a show books it into the slot.
TEST_F(DropDownListsTest, TheStagesShowListsOfferEnabledShowsAndAChoiceBooksOne) {
  object::Building& stage = *BuildingOf("STAGE");
  ASSERT_NE(stage.events, nullptr);
  auto& shows = GetContext().world->world_params->events;
  ASSERT_GE(shows.size(), 2u);
  for (std::size_t i = 0; i < shows.size(); ++i) shows[i].available = i != 0;
  Shown enabled;
  for (const gui::gui_content::Row& row : gui::gui_content::Rows(vux::gui_content::kEvent)) {
    const auto show = static_cast<std::size_t>(row.value);
    if (row.value >= 0 && show < shows.size() && shows[show].available)
      enabled.emplace_back(TextOf(row.text), row.value);
  }
  ASSERT_FALSE(enabled.empty()) << "the demo's GUI content names no enabled show";
  // The first show is held back, and rows past the World's shows name none.
  ASSERT_LT(enabled.size(), gui::gui_content::Rows(vux::gui_content::kEvent).size());
  const int booked = enabled.back().second;
  stage.events->SetSlotEvent(0, booked);
  stage.events->active = true;
  stage.events->current = 2;  // the third slot's show is running
  const auto lists = Show(&stage);
  const ui::GuiList& first = *lists.at(ui::kEventTypeList0);
  EXPECT_EQ(ItemsOf(first), enabled);
  EXPECT_EQ(first.selected, Index(enabled, booked));
  EXPECT_EQ(ItemsOf(*lists.at(ui::kEventTypeList1)), enabled);
  const Shown running = {{TextOf("BI_EVENT_INPROGRESS"), 6}};
  EXPECT_EQ(ItemsOf(*lists.at(ui::kEventTypeList2)), running);
  Choose(*lists.at(ui::kEventTypeList1), 0);
  EXPECT_EQ(stage.events->GetSlotEventId(1), enabled.front().second) << "the choice did not book the show";
}

}  // namespace
}  // namespace vux::game::testing
