/*
 * Drives the table widget from construction through showing, updating, clicking, scrolling and
 * drawing, over guests, staff and buildings of the fixture's world. The kind name chooses where
 * rows come from, and values in the shared context array choose filter and order, so a test sets
 * those before SetVisible(1) builds the rows. The table writes its row count and selected object
 * back to the same array. Later changes in the world reach it through a timed rebuild in Update,
 * through Refresh, or through a check of the rows when it draws.
 */
#include "gui/table.h"

#include <gtest/gtest.h>

#include <limits>

#include "content/world_params.h"
#include "gui/value_controls.h"
#include "table_fixture.h"

namespace vux::gui::testing {
namespace {

using object::Base;

// Rows 20 pixels high, 5 visible, over (0, 0)-(199, 99); scroll bar at 200.
std::unique_ptr<ui::GuiTable> MakeTable(const char* kind, int selectable = 1, int row_height = 20) {
  // The page size stays at five rows whatever the row height, so a test can pass height 0 without
  // changing the paging.
  return std::make_unique<ui::GuiTable>(0, 0, 199, 99, 200, 0, 215, 99, kind, row_height, 5u, selectable);
}

class GuiTableTest : public TableTest {};

TEST_F(GuiTableTest, KindNamesChooseRowSourceAndRowShape) {
  struct Case {
    const char* name;
    // Names match exactly. An unknown, lower-case or empty name falls back to kind 0, the number
    // GUESTS has too, so only rows_are_objects tells the two apart.
    int kind, objects;
  } cases[] = {{"GUESTS", 0, 1},           {"BUILDINGS", 1, 1},
               {"COMMODITIES", 2, 0},      {"DEBUG_INFO", 7, 0},
               {"SENT_INFO", 8, 0},        {"BUILDING_THOUGHTS", 3, 0},
               {"POWER_GENERATORS", 4, 1}, {"BUILDINGS_CLOSED_POWER", 5, 1},
               {"STAFF_LIST", 6, 1},       {"guests", 0, 0},
               {"", 0, 0}};
  for (const Case& c : cases) {
    auto t = MakeTable(c.name);
    EXPECT_EQ(t->table_kind, c.kind) << c.name;
    EXPECT_EQ(t->rows_are_objects, c.objects) << c.name;
    EXPECT_EQ(t->kind, ui::kGuiTable);
    // The timer starts at the full four-second interval, which makes the first Update rebuild the
    // rows at once.
    EXPECT_EQ(t->refresh_timer, 4.0f);
    EXPECT_EQ(t->selected_row, -1);
    EXPECT_EQ(t->descending, 1);
  }
  // A guest exists, so the empty table shows that DEBUG_INFO does not fall back to listing guests.
  Guest();
  auto debug = MakeTable("DEBUG_INFO");
  debug->SetVisible(1);
  EXPECT_TRUE(debug->rows.empty());
  EXPECT_EQ(debug->row_count, 0u);
}

TEST_F(GuiTableTest, ScrollBarExistsOnlyWhileRowsExceedThePage) {
  std::vector<RowObject*> guests;
  for (int i = 0; i < 5; ++i) guests.push_back(Guest());
  auto t = MakeTable("GUESTS");
  t->SetVisible(1);
  EXPECT_EQ(t->row_count, 5u);
  // Five rows just fill the page of five; the sixth brings the bar.
  EXPECT_FALSE(t->scroll_bar);
  guests.push_back(Guest());
  t->Update(4.0f);
  ASSERT_TRUE(t->scroll_bar);
  EXPECT_EQ(t->scroll_bar->row_count, 6u);
  EXPECT_EQ(t->scroll_bar->page_rows, 5u);
  EXPECT_EQ(t->scroll_bar->rect[0], 200);
  EXPECT_EQ(t->scroll_bar->rect[2], 215);
  // The bar holds the scroll position and the table copies it at its next Update. A frame time of
  // zero is enough for that and brings no rebuild closer.
  scrollbar_facade::SetTopRow(t->scroll_bar.get(), 1);
  t->Update(0.0f);
  EXPECT_EQ(t->first_visible_row, 1);
  Delete(guests.back());
  t->Update(4.0f);
  EXPECT_FALSE(t->scroll_bar);
  // The first visible row must return to 0 with the bar gone, or the top row would stay out of
  // reach.
  EXPECT_EQ(t->first_visible_row, 0);
  EXPECT_EQ(t->displayed_rows, 5u);
}

TEST_F(GuiTableTest, SelectionStartsAtRowZeroAndEmptiesWithTheRows) {
  RowObject* a = Guest();
  RowObject* b = Guest();
  auto selectable = MakeTable("GUESTS");
  auto plain = MakeTable("GUESTS", 0);
  selectable->SetVisible(1);
  plain->SetVisible(1);
  EXPECT_EQ(selectable->selected_row, 0);
  // A table that is not selectable keeps -1 even with rows to choose from.
  EXPECT_EQ(plain->selected_row, -1);
  Delete(a);
  Delete(b);
  selectable->Update(4.0f);
  EXPECT_EQ(selectable->row_count, 0u);
  EXPECT_EQ(selectable->selected_row, -1);
}

TEST_F(GuiTableTest, LeftClicksSelectRowsButAreNeverUsed) {
  struct Case {
    const char* what;
    // The clicked row is y divided by row height, limited to the last row: 25 / 20 gives 1, while
    // 95 / 20 gives 4 and becomes 2 with three guests. Height 0 has to avoid the division. State 1
    // is the press and 2 the held button. Selection starts at 0, so an expected 0 for the held and
    // outside cases means nothing changed.
    int row_height, y, state, selected;
  } cases[] = {
      {"press on row 1", 20, 25, 1, 1},
      {"held never selects", 20, 25, 2, 0},
      {"below the last row selects the last", 20, 95, 1, 2},
      {"row height 0 selects the first visible row", 0, 95, 1, 0},
      {"outside the table", 20, 120, 1, 0},
  };
  for (int i = 0; i < 3; ++i) Guest();
  for (const Case& c : cases) {
    auto t = MakeTable("GUESTS", 1, c.row_height);
    t->SetVisible(1);
    ASSERT_EQ(t->selected_row, 0);
    // The result is false even when the click selected a row, so a caller can't tell from it
    // whether the selection changed.
    EXPECT_FALSE(t->MouseLeft(10, c.y, c.state)) << c.what;
    EXPECT_EQ(t->selected_row, c.selected) << c.what;
  }
}

TEST_F(GuiTableTest, StaffClickPublishesTheSelectedObject) {
  Staff(object::kCleaner, u"Cleaner");
  RowObject* second = Staff(object::kBuilder, u"Builder");
  // Position 6 lists staff of all types, sorted by title.
  g_context[kContextStaffClass] = 6;
  auto t = MakeTable("STAFF_LIST");
  // Showing the table selects row 0 and publishes its object before any click.
  t->SetVisible(1);
  // Titles in order: the builder first.
  EXPECT_EQ(g_context[kContextSelectedObject], static_cast<int>(second->id));
  // y 25 falls on row 1, the cleaner, although the cleaner was created first.
  EXPECT_FALSE(t->MouseLeft(5, 25, 1));
  EXPECT_EQ(t->selected_row, 1);
  EXPECT_EQ(g_context[kContextSelectedObject], static_cast<int>(t->rows[1]->id));
  EXPECT_NE(t->rows[1], second);
}

TEST_F(GuiTableTest, NonSelectableStaffTablePublishesNoObject) {
  Staff(object::kCleaner);
  g_context[kContextStaffClass] = 6;
  // A leftover value that the table has to replace with -1, so that no earlier selection seems to
  // be current.
  g_context[kContextSelectedObject] = 55;
  auto t = MakeTable("STAFF_LIST", 0);
  t->SetVisible(1);
  EXPECT_EQ(g_context[kContextSelectedObject], -1);
}

TEST_F(GuiTableTest, WheelScrollsOneRowOnlyWithAScrollBar) {
  for (int i = 0; i < 5; ++i) Guest();
  auto t = MakeTable("GUESTS");
  t->SetVisible(1);
  // Five guests fit the page, so there is no bar and the wheel is left unused.
  EXPECT_FALSE(t->MouseWheel(10, 10, -1));
  for (int i = 0; i < 3; ++i) Guest();
  t->Update(4.0f);
  ASSERT_TRUE(t->scroll_bar);
  // This point lies outside both the table and its bar.
  EXPECT_FALSE(t->MouseWheel(400, 300, -1));
  // A negative amount scrolls down, here by one row; the new position shows after the next Update.
  EXPECT_TRUE(t->MouseWheel(10, 10, -120));
  t->Update(0.0f);
  EXPECT_EQ(t->first_visible_row, 1);
  // x 205 is over the bar, between 200 and 215, and the wheel works there as well.
  EXPECT_TRUE(t->MouseWheel(205, 50, -120));
  t->Update(0.0f);
  EXPECT_EQ(t->first_visible_row, 2);
}

TEST_F(GuiTableTest, HidingEmptiesRowsShowingRebuildsAndClampsTheSelection) {
  for (int i = 0; i < 4; ++i) Guest();
  auto t = MakeTable("GUESTS");
  t->SetVisible(1);
  // y 65 with rows of 20 pixels selects row 3, the last of four.
  t->MouseLeft(5, 65, 1);
  ASSERT_EQ(t->selected_row, 3);
  t->SetVisible(0);
  EXPECT_TRUE(t->rows.empty());
  EXPECT_EQ(t->row_count, 0u);
  EXPECT_EQ(t->displayed_rows, 0u);
  // Hiding keeps the selection although no rows are left; it is checked against the new rows only
  // on showing.
  EXPECT_EQ(t->selected_row, 3);
  // Each deletion shortens the list, so back() names a different guest the second time.
  Delete(world.manager->active_guests.back());
  Delete(world.manager->active_guests.back());
  t->SetVisible(1);
  EXPECT_EQ(t->row_count, 2u);
  // Row 3 no longer exists among two rows, so the selection moves to the last one, 1.
  EXPECT_EQ(t->selected_row, 1);
}

TEST_F(GuiTableTest, SetOriginMovesTheScrollRectangleOnlyWithoutAScrollBar) {
  auto t = MakeTable("GUESTS");
  t->SetOrigin(10, 20);
  EXPECT_EQ(t->rect[0], 10);
  // The scroll rectangle shifts by as much as the table does: 200 + 10 is 210.
  EXPECT_EQ(t->scroll_rect[0], 210);
  EXPECT_EQ(t->scroll_rect[1], 20);
  for (int i = 0; i < 6; ++i) Guest();
  t->SetVisible(1);
  ASSERT_TRUE(t->scroll_bar);
  t->SetOrigin(0, 0);
  // With a bar present SetOrigin leaves the rectangle at 210, whereas Translate below moves the
  // rectangle and the bar together to 211.
  EXPECT_EQ(t->scroll_rect[0], 210);
  t->Translate(1, 1);
  EXPECT_EQ(t->scroll_rect[0], 211);
  EXPECT_EQ(t->scroll_bar->rect[0], 211);
}

// ---- rows ----

TEST_F(GuiTableTest, RowsRebuildAtFirstUpdateThenEveryFourSeconds) {
  Guest();
  auto t = MakeTable("GUESTS");
  t->Update(0.1f);
  EXPECT_EQ(t->row_count, 1u);
  EXPECT_EQ(g_context[kContextBrowserRows], 1);
  EXPECT_EQ(t->refresh_timer, 0.0f);
  Guest();
  // The rebuild set the timer to 0, so 3.9 seconds fall short and the next 0.1 completes the four.
  t->Update(3.9f);
  EXPECT_EQ(t->row_count, 1u);
  t->Update(0.1f);
  EXPECT_EQ(t->row_count, 2u);
  Guest();
  t->Update(5.0f);
  EXPECT_EQ(t->row_count, 3u);
  // The extra second of a 5.0 frame is dropped, not carried into the next interval.
  EXPECT_EQ(t->refresh_timer, 0.0f);
  // A frame time that is not a number cannot stop the rebuilds.
  Guest();
  // NaN added to the timer would stay there, and a plain test against four seconds would be false
  // from then on. The table has to rebuild and set the timer back to 0.
  t->Update(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(t->row_count, 4u);
  EXPECT_EQ(t->refresh_timer, 0.0f);
}

TEST_F(GuiTableTest, GuestFiltersSelectAndOrderRows) {
  RowObject* a = Guest(0.2f, false);
  RowObject* b = Guest(0.9f, true);
  RowObject* c = Guest(0.5f, false);
  RowObject* d = Guest(0.7f, false);
  // Waiting for death keeps this guest out of every filter below; with 0.7 it would otherwise
  // stand between b and c.
  d->waiting_for_death = 1;
  struct Case {
    // Filter 0 keeps list order. Filter 1 sorts by happiness, largest first: 0.9, 0.5, 0.2.
    // Filters 3 and 4 keep the guests who are not female and those who are, and the unknown 99
    // gives the same rows as 1.
    int filter;
    std::vector<Base*> rows;
  } cases[] = {
      {0, {a, b, c}},
      {3, {c, a}},
      {4, {b}},
      {1, {b, c, a}},
      {99, {b, c, a}},
  };
  for (const Case& k : cases) {
    g_context[kContextGuestFilter] = k.filter;
    auto t = MakeTable("GUESTS");
    t->SetVisible(1);
    EXPECT_EQ(t->rows, k.rows) << k.filter;
    EXPECT_EQ(g_context[kContextBrowserRows], static_cast<int>(k.rows.size()));
  }
}

TEST_F(GuiTableTest, BuildingFiltersSelectAndOrderRows) {
  object::Building* bar = world.Build("BAR");
  object::Building* stage = world.Build("STAGE");
  object::Building* shop = world.Build("SHOP");
  // Parameters are indexed by building type; in these tests 0 is the bar, 1 the stage and 3 the
  // shop.
  object_test::Day().params->buildings[3].power = -10;  // the shop produces power
  bar->cost_today = 5.0f;
  stage->cost_today = 9.0f;
  shop->cost_today = 7.0f;
  bar->open_status = 0;
  struct Case {
    // Filter 0 keeps list order, and 20 sorts by today's cost, 9, 7, 5. Filter 24 finds the bar
    // with open status 0, and 25 the other two. The shop is absent from 19 and 23.
    int filter;
    std::vector<Base*> rows;
  } cases[] = {
      {0, {bar, stage, shop}}, {23, {bar, stage}},        {20, {stage, shop, bar}},
      {19, {bar, stage}},      {24, {bar}},               {25, {stage, shop}},
  };
  for (const Case& k : cases) {
    g_context[kContextBuildingFilter] = k.filter;
    auto t = MakeTable("BUILDINGS");
    t->SetVisible(1);
    EXPECT_EQ(t->rows, k.rows) << k.filter;
  }
}

TEST_F(GuiTableTest, BuildingRebuildPublishesItsRowCount) {
  for (int i = 0; i < 12; ++i) world.Build("BAR");
  auto t = MakeTable("BUILDINGS");
  t->SetVisible(1);
  // The count published covers all twelve rows, not just the five that fit the page.
  EXPECT_EQ(g_context[kContextBrowserRows], 12);
}

TEST_F(GuiTableTest, PowerTablesListGeneratorsAndShedBuildings) {
  // Behavior 27 is what makes the stage count as a generator; the other table goes by the
  // closed_for_power flag of each building.
  object_test::Day().params->buildings[1].behavior = 27;
  world.Build("BAR");
  object::Building* stage = world.Build("STAGE");
  object::Building* shop = world.Build("SHOP");
  shop->closed_for_power = true;
  auto generators = MakeTable("POWER_GENERATORS");
  auto shed = MakeTable("BUILDINGS_CLOSED_POWER");
  generators->SetVisible(1);
  shed->SetVisible(1);
  EXPECT_EQ(generators->rows, std::vector<Base*>{stage});
  EXPECT_EQ(shed->rows, std::vector<Base*>{shop});
}

TEST_F(GuiTableTest, StaffClassesFilterAndOrderStaff) {
  RowObject* m1 = Staff(object::kMechanic, u"Mechanic");
  RowObject* c1 = Staff(object::kCleaner, u"Cleaner");
  RowObject* m2 = Staff(object::kMechanic, u"Mechanic");
  RowObject* m3 = Staff(object::kMechanic, u"Mechanic");
  RowObject* b1 = Staff(object::kBuilder, u"Builder");
  RowObject* c2 = Staff(object::kCleaner, u"Cleaner");
  RowObject* gone = Staff(object::kLifeguard, u"Lifeguard");
  // A lifeguard removed from the list, and list order unlike id order for m2 and m3.
  Delete(gone);
  std::swap(world.manager->active_others[2], world.manager->active_others[3]);
  struct Case {
    // Position 2 lists mechanics by id, so the swap does not show: m1, m2, m3. Position 6 sorts
    // everyone by title with ties in list order, so it does: m1, m3, m2. Positions 7 and -1 list
    // nobody.
    int position;
    std::vector<Base*> rows;
  } cases[] = {
      {2, {m1, m2, m3}},
      {0, {c1, c2}},
      {6, {b1, c1, c2, m1, m3, m2}},
      {7, {}},
      {-1, {}},
  };
  for (const Case& k : cases) {
    g_context[kContextStaffClass] = k.position;
    auto t = MakeTable("STAFF_LIST");
    t->SetVisible(1);
    EXPECT_EQ(t->rows, k.rows) << k.position;
  }
  g_context[kContextStaffClass] = 0;
  auto t = MakeTable("STAFF_LIST");
  t->SetVisible(1);
  // A sacked cleaner is still in the world but leaves the table at the next rebuild.
  c1->sacked = true;
  t->Update(4.0f);
  EXPECT_EQ(t->rows, std::vector<Base*>{c2});
}

TEST_F(GuiTableTest, CommodityAndThoughtRowsComeOnlyFromABuildingProvider) {
  object_test::Day().params->buildings[0].commodity_slot_count = 3;
  object::Building* bar = world.Build("BAR");
  object::BuildingAddThought(bar, u"nice", 7);
  object::BuildingAddThought(bar, u"dear", 8);
  RowObject* guest = Guest();
  struct Case {
    Base* provider;
    // The bar has three commodity slots and two thoughts, hence 3 and 2 rows. A guest or no
    // provider at all gives none.
    std::uint32_t commodities, thoughts;
  } cases[] = {{bar, 3, 2}, {guest, 0, 0}, {nullptr, 0, 0}};
  for (const Case& c : cases) {
    manager.provider = c.provider;
    auto commodities = MakeTable("COMMODITIES");
    auto thoughts = MakeTable("BUILDING_THOUGHTS");
    commodities->SetVisible(1);
    thoughts->SetVisible(1);
    EXPECT_EQ(commodities->row_count, c.commodities);
    EXPECT_EQ(thoughts->row_count, c.thoughts);
    // A commodity table repeats the building's pointer, once per slot, so a row's position and not
    // its pointer tells the slots apart.
    for (Base* row : commodities->rows) EXPECT_EQ(row, bar);
    EXPECT_EQ(commodities->rows.empty(), c.commodities == 0);
  }
  manager.provider = nullptr;
}

TEST_F(GuiTableTest, RowsOfRemovedObjectsAreDroppedBeforeAnyUse) {
  std::vector<RowObject*> guests;
  for (int i = 0; i < 7; ++i) guests.push_back(Guest(static_cast<float>(i)));
  auto t = MakeTable("GUESTS");
  t->SetVisible(1);
  ASSERT_TRUE(t->scroll_bar);
  // y 85 selects row 4, which will no longer exist once three guests are gone.
  t->MouseLeft(5, 85, 1);
  ASSERT_EQ(t->selected_row, 4);
  // The dialog is not refreshed: the table learns of the removal itself.
  const Base* removed[] = {guests[1], guests[5], guests[6]};
  Delete(guests[1]);
  Delete(guests[5]);
  Delete(guests[6]);
  // Draw alone must drop the dead rows. The bar goes too, as four rows fit the page, and the
  // selection falls from 4 to 3.
  t->Draw();
  EXPECT_EQ(t->row_count, 4u);
  // The removed objects no longer exist, so their pointers are compared as addresses and not
  // followed.
  for (const Base* row : t->rows)
    for (const Base* r : removed) EXPECT_NE(row, r);
  EXPECT_FALSE(t->scroll_bar);
  EXPECT_EQ(t->selected_row, 3);
  // y 85 now points below the last row, so row 3 is chosen and its id published.
  t->MouseLeft(5, 85, 1);
  EXPECT_EQ(g_context[kContextSelectedObject], static_cast<int>(t->rows[3]->id));
  t->Update(0.0f);
  t->DrawOverlay();
}

TEST_F(GuiTableTest, ShownRowsAreCheckedEvenWhenTheManagerLooksUnchanged) {
  RowObject* a = Guest();
  RowObject* b = Guest();
  RowObject* c = Guest();
  auto t = MakeTable("GUESTS");
  t->SetVisible(1);
  // Ids that name other objects now, with as many objects and the same next id.
  std::swap(world.manager->by_id[a->id], world.manager->by_id[b->id]);
  t->DrawOverlay();
  EXPECT_EQ(t->rows, std::vector<Base*>{c});
  EXPECT_EQ(t->row_count, 1u);
  std::swap(world.manager->by_id[a->id], world.manager->by_id[b->id]);
  // The guest list itself never changed, so once the ids are put back a rebuild finds all three
  // again.
  t->Refresh();
  ASSERT_EQ(t->row_count, 3u);
  // Without a World no row is left.
  game::GetContext().object_manager = nullptr;
  t->Draw();
  EXPECT_TRUE(t->rows.empty());
  EXPECT_EQ(t->selected_row, -1);
  // Put back before the fixture is torn down, since the context is shared beyond this test.
  game::GetContext().object_manager = world.manager;
}

}  // namespace
}  // namespace vux::gui::testing
