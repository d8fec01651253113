/*
 * Checks the columns of a GUI table: how a token picks a column's kind and key, how the widgets of
 * its rows are made and dropped, what its buttons do, and what is drawn for a selected row. The
 * fixture owns the columns and hands the table plain pointers to them. Tests build a table over
 * world objects, show it so that the rows and their widgets appear, then drive it with timed
 * frames and mouse states. Results are read from recorded commands, selections, fills and drawn
 * texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/controls.h"
#include "gui/leaves.h"
#include "gui/table.h"
#include "gui/value_controls.h"
#include "objects/building.h"
#include "render/font_text.h"
#include "render/renderer.h"
#include "table_fixture.h"

namespace vux::gui::testing {
namespace {

using object::Base;
using ui::GuiTable;
using ui::GuiTableColumn;

// The observers are plain functions without a context argument, so what they record goes into
// globals.
std::vector<std::u16string> g_drawn;
struct Fill {
  std::vector<int> rect;
  std::uint16_t colour;
};
std::vector<Fill> g_fills;
void RecordFill(const ui::Renderer*, bool, const std::int32_t* rect, std::uint16_t colour) {
  // The four coordinates are copied out, because the pointer is the caller's.
  g_fills.push_back({std::vector<int>(rect, rect + 4), colour});
}
const ui::FillObserver kRecordFills{RecordFill};
void RecordText(const ui::FontText*, std::int32_t, std::int32_t, const char16_t* text) { g_drawn.push_back(text); }
const ui::TextObserver kRecordTexts{RecordText, nullptr};

class GuiTableColumnTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    std::vector<SpriteSize> sprites;
    // The button columns take their pictures from these names; a later test finds OB_BUTTON_3 on a
    // staff hour button.
    for (int i = 0; i < 8; ++i) sprites.push_back({"OB_BUTTON_" + std::to_string(i), 16, 16, 4});
    LoadOpaqueBank(sprites);
    font = FixedFont(6);
    ui::font_text::Construct(manager.texts[0], font.get(), nullptr, renderer);
    manager.has_text[0] = true;
    g_drawn.clear();
    ui::SetTextObserver(&kRecordTexts);
  }
  void TearDown() override {
    // The text observer is global and outlives the test, so it is removed before the fixture goes.
    ui::SetTextObserver(nullptr);
    columns.clear();
    TableTest::TearDown();
  }
  // A table over (0, 0)-(199, 99) with rows 20 high, 5 visible.
  std::unique_ptr<GuiTable> Table(const char* kind, int selectable = 0) {
    return std::make_unique<GuiTable>(0, 0, 199, 99, 200, 0, 215, 99, kind, 20, 5u, selectable);
  }
  // The column spans the table's full height. The fixture keeps ownership, and since the vector
  // holds pointers, the address given to the table stays valid when more columns are added.
  GuiTableColumn* Column(GuiTable& table, const char* token, int left, int right, int style = 0) {
    columns.push_back(std::make_unique<GuiTableColumn>(left, 0, right, 99, token, 0, 0xFFFFFFu, style, 0));
    table.AddChild(columns.back().get());
    return columns.back().get();
  }
  // A frame: the table's update, then the mouse.
  static void Frame(GuiTable& table, float now, int state, int x, int y) {
    // Sets the shared clock before the update, so that button delays and repeats are measured
    // against the given time.
    g_now = now;
    table.Update(0.01f);
    table.MouseLeft(x, y, state);
  }
  // Hover, press, and the click after its delay.
  static void Click(GuiTable& table, int x, int y) {
    // The clock starts again at 0 with every click, and state 2 at 0.05 stands for the button
    // still held when the delay runs out. Between two clicks on the same table the tests send
    // state 0 from a point outside it.
    Frame(table, 0.0f, 0, x, y);
    table.MouseLeft(x, y, 1);
    Frame(table, 0.05f, 2, x, y);
  }
  std::vector<command::SetStaffShift> Shifts() const {
    std::vector<command::SetStaffShift> out;
    for (const command::Command& c : g_commands)
      if (const auto* s = std::get_if<command::SetStaffShift>(&c)) out.push_back(*s);
    return out;
  }

  std::unique_ptr<ui::BitmapFont> font;
  std::vector<std::unique_ptr<GuiTableColumn>> columns;
};

TEST_F(GuiTableColumnTest, KeyTokensChooseTheColumnKindAndKey) {
  struct Case {
    const char* token;
    int kind;
    const char* key;
  } cases[] = {
      {"VAR_GUEST_NAME", ui::kColumnText, "GUEST_NAME"}, {"VARIMG_FACE", ui::kColumnImage, "FACE"},
      {"FILTER_GUEST", ui::kColumnFilter, "GUEST"},      {"NUMADJ_PRICE", ui::kColumnNumber, "PRICE"},
      {"BUT_GOTO", ui::kColumnButton, "GOTO"},           {"%~!?GOTO", ui::kColumnButton, "GOTO"},
      {"XGOTO", ui::kColumnButton, "O"},               {"BUT", ui::kColumnButton, ""},
      {"", ui::kColumnButton, ""},
  };
  // A known prefix picks the kind; anything else falls back to a button. The key is what follows
  // the prefix, and for a button that means dropping four characters whatever they are: XGOTO
  // leaves O, and BUT is too short and leaves nothing.
  for (const Case& c : cases) {
    GuiTableColumn column(10, 0, 60, 99, c.token, 0, 0, 0, 4);
    EXPECT_EQ(column.column_kind, c.kind) << c.token;
    EXPECT_EQ(column.key, c.key) << c.token;
    EXPECT_EQ(column.kind, ui::kGuiTableColumn);
    EXPECT_EQ(column.image != nullptr, c.kind == ui::kColumnImage);
    EXPECT_EQ(column.filter != nullptr, c.kind == ui::kColumnFilter);
  }
  GuiTableColumn filter(10, 5, 60, 99, "FILTER_GUEST", 0, 0, 0, 4);
  EXPECT_EQ(filter.filter->rect[0], 14);
  EXPECT_EQ(filter.filter->rect[3], 18);
  Guest();
  auto t = Table("GUESTS");
  // The empty key gets no row buttons although the table has one row, while xxxxGOTO works like
  // BUT_GOTO. The row height is set in both cases, as it comes from the table.
  GuiTableColumn* shortKey = Column(*t, "BUT", 100, 150);
  GuiTableColumn* go = Column(*t, "xxxxGOTO", 150, 199);
  t->SetVisible(1);
  EXPECT_TRUE(shortKey->row_buttons.empty());
  EXPECT_EQ(go->row_buttons.size(), 1u);
  EXPECT_EQ(shortKey->row_height, 20);
}

TEST_F(GuiTableColumnTest, NumberColumnsNameTheirAdjustersByRowPosition) {
  GuiTableColumn column(10, 30, 60, 129, "NUMADJ_PRICE", 2, 0, 0, 0);
  column.row_height = 20;
  gui::table_column::ResizeRowWidgets(&column, 2);
  // Growing from 2 to 4 must continue the numbering: the new adjusters end in _2 and _3. Their
  // tops follow the row as well, 30 + 2 x 20 = 70 and 30 + 3 x 20 = 90.
  gui::table_column::ResizeRowWidgets(&column, 4);
  ASSERT_EQ(column.row_adjusters.size(), 4u);
  EXPECT_EQ(column.row_adjusters[2]->variable, "PRICE_2");
  EXPECT_EQ(column.row_adjusters[3]->variable, "PRICE_3");
  EXPECT_EQ(column.row_adjusters[2]->rect[1], 70);
  EXPECT_EQ(column.row_adjusters[3]->rect[1], 90);
  EXPECT_EQ(column.row_adjusters[3]->mode, 1);
  EXPECT_TRUE(column.row_adjusters[3]->IsVisible());
  gui::table_column::ResizeRowWidgets(&column, 1);
  EXPECT_EQ(column.row_adjusters.size(), 1u);
  // Hiding the column drops its adjusters and resets the count, so nothing is left over from the
  // rows shown before.
  column.SetVisible(0);
  EXPECT_TRUE(column.row_adjusters.empty());
  EXPECT_EQ(column.row_widget_count, 0);
  // Names are owned texts of any length.
  const std::string long_key(600, 'K');
  GuiTableColumn wide(10, 30, 60, 129, ("NUMADJ_" + long_key).c_str(), 2, 0, 1, 0);
  gui::table_column::ResizeRowWidgets(&wide, 1);
  EXPECT_EQ(wide.row_adjusters[0]->variable, long_key + "_0");
  // The column's style is 1 here and 0 above, and the adjuster's mode is the reverse: 0 here and 1
  // there.
  EXPECT_EQ(wide.row_adjusters[0]->mode, 0);
}

TEST_F(GuiTableColumnTest, FilterColumnsShareTheCurrentFilterKind) {
  GuiTableColumn guests(10, 0, 60, 99, "FILTER_GUEST", 0, 0, 0, 0);
  GuiTableColumn buildings(70, 0, 120, 99, "FILTER_BUILDING", 0, 0, 0, 0);
  EXPECT_EQ(filter_cell::CurrentFilterKind(), 0);
  g_context[kContextGuestFilter] = 5;
  g_context[kContextBuildingFilter] = 19;
  // Both columns write the same current kind, so each refresh finds the value left by the other.
  // The second round shows that a column sets itself up again after that, and not just the first
  // time.
  for (int round = 0; round < 2; ++round) {
    gui::table_column::RefreshFilter(&guests);
    EXPECT_EQ(filter_cell::CurrentFilterKind(), 5);
    ASSERT_TRUE(guests.filter->bar);
    EXPECT_EQ(guests.filter->bar->key, "GUEST_SUNBURNT_LEVEL");
    EXPECT_EQ(guests.filter->bar->style, ui::kBarGreenToRed);
    gui::table_column::RefreshFilter(&buildings);
    EXPECT_EQ(filter_cell::CurrentFilterKind(), 19);
    EXPECT_EQ(buildings.filter->display, ui::kFilterText);
    EXPECT_STREQ(buildings.filter->key, "BUILDING_INCOMETODAY$");
    EXPECT_FALSE(buildings.filter->bar);
    guests.filter->bar.reset();  // rebuilt by the next refresh, the kind having changed
  }
  struct Case {
    int kind, display;
  } cases[] = {{17, ui::kFilterNothing}, {0, ui::kFilterNothing}, {29, ui::kFilterNothing}, {2, ui::kFilterText},
               {16, ui::kFilterBar}};
  // The same cell goes through all the kinds in turn, so a bar left from an earlier kind would
  // show up: it may exist only while the display is a bar.
  for (const Case& c : cases) {
    filter_cell::SetFilter(guests.filter.get(), c.kind);
    EXPECT_EQ(guests.filter->display, c.display) << c.kind;
    EXPECT_EQ(guests.filter->bar != nullptr, c.display == ui::kFilterBar);
  }
}

TEST_F(GuiTableColumnTest, StaffHourButtonsShiftOnlyStaffAndRepeatWhileHeld) {
  RowObject* mechanic = Staff(object::kMechanic, u"M");
  // A shift across midnight. One hour later 23 to 7 becomes 0 to 8, so the start wraps; further
  // down 0 to 5 moved an hour back becomes 23 to 4.
  mechanic->start = 23;
  mechanic->end = 7;
  g_context[kContextStaffClass] = 6;
  auto t = Table("STAFF_LIST");
  Column(*t, "BUT_STAFF_HOUR_INC", 100, 150);
  Column(*t, "BUT_STAFF_HOUR_DEC", 150, 199);
  t->SetVisible(1);
  ASSERT_EQ(columns[0]->row_buttons.size(), 1u);
  EXPECT_TRUE(columns[0]->row_buttons[0]->auto_repeat);
  EXPECT_EQ(columns[0]->row_buttons[0]->tooltip, "OB_BUTTON_3");
  Click(*t, 105, 5);
  ASSERT_EQ(Shifts().size(), 1u);
  EXPECT_EQ(Shifts()[0], (command::SetStaffShift{mechanic->id, 0, 8}));
  // The button stays held for most of a second, and repeating has to add further commands to the
  // one from the click.
  for (float now = 0.1f; now < 1.0f; now += 0.05f) Frame(*t, now, 2, 105, 5);
  EXPECT_GT(Shifts().size(), 2u);
  // Letting go outside the table ends the repeat before the commands are cleared for the second
  // button.
  Frame(*t, 1.0f, 0, 300, 300);
  g_commands.clear();
  mechanic->start = 0;
  mechanic->end = 5;
  Click(*t, 155, 5);
  ASSERT_EQ(Shifts().size(), 1u);
  EXPECT_EQ(Shifts()[0], (command::SetStaffShift{mechanic->id, 23, 4}));
}

TEST_F(GuiTableColumnTest, StaffButtonsOnGuestRowsDoNothingGoToSelects) {
  RowObject* guest = Guest();
  // The home is looked up by its id, so an object of another kind serves as well, as long as it
  // records its selections.
  RowObject* home = static_cast<RowObject*>(world.Create("hut", object::kShark));
  guest->home = static_cast<std::int32_t>(home->id);
  auto t = Table("GUESTS");
  Column(*t, "BUT_STAFF_HOUR_INC", 100, 130);
  Column(*t, "BUT_GOTO_HOME", 130, 160);
  Column(*t, "BUT_GOTO", 160, 199);
  t->SetVisible(1);
  Click(*t, 105, 5);
  Frame(*t, 0.2f, 0, 300, 300);
  Click(*t, 135, 5);
  Frame(*t, 0.2f, 0, 300, 300);
  // The guest has a home, yet neither staff button acts on a guest's row. The plain go-to button
  // selects the guest itself.
  EXPECT_TRUE(Shifts().empty());
  EXPECT_TRUE(home->selections.empty());
  Click(*t, 165, 5);
  EXPECT_EQ(guest->selections, std::vector<unsigned>{11});

  RowObject* lifeguard = Staff(object::kLifeguard);
  lifeguard->home = static_cast<std::int32_t>(home->id);
  g_context[kContextStaffClass] = 4;
  auto staff = Table("STAFF_LIST");
  Column(*staff, "BUT_GOTO_HOME", 130, 160);
  staff->SetVisible(1);
  Click(*staff, 135, 5);
  // The same button on a staff row selects the home, not the lifeguard.
  EXPECT_EQ(home->selections, std::vector<unsigned>{11});
}

TEST_F(GuiTableColumnTest, SelectedRowIsFilledInEveryColumnAndButtonsDrawnAgain) {
  UseSurface(800, 600);
  Guest();
  Guest();
  auto t = Table("GUESTS", 1);
  Column(*t, "VAR_NAME", 0, 99);
  Column(*t, "BUT_GOTO", 150, 199);
  t->SetVisible(1);
  t->Draw();
  ASSERT_EQ(t->selected_row, 0);
  // The full drawing above is kept out of the record: the list is emptied and the observer is set
  // around the overlay alone.
  g_fills.clear();
  ui::SetFillObserver(&kRecordFills);
  const std::uint64_t drawn = Calls("ui.gui-controls");
  t->DrawOverlay();
  ui::SetFillObserver(nullptr);
  EXPECT_EQ(Calls("ui.gui-controls"), drawn + 1);  // the selected row's button, drawn again
  const std::uint16_t band = ui::renderer::PackColor(renderer, 26, 219, 123);
  // One fill per column, as wide as the column and covering row 0, which is 20 high and so runs
  // from 0 to 19.
  ASSERT_EQ(g_fills.size(), 2u);
  EXPECT_EQ(g_fills[0].rect, (std::vector<int>{0, 0, 99, 19}));
  EXPECT_EQ(g_fills[1].rect, (std::vector<int>{150, 0, 199, 19}));
  EXPECT_EQ(g_fills[0].colour, band);
  EXPECT_EQ(g_fills[1].colour, band);
}

TEST_F(GuiTableColumnTest, IndexedTextColumnsDrawEachEntryOfTheBuilding) {
  object::Building* bar = world.Build("BAR");
  object::BuildingAddThought(bar, u"first", 1);
  object::BuildingAddThought(bar, u"second", 2);
  manager.provider = bar;
  auto t = Table("BUILDING_THOUGHTS");
  Column(*t, "VAR_BUILDING_THOUGHTS", 0, 199, 1);
  t->SetVisible(1);
  t->DrawOverlay();
  // One column draws a line for each thought, and the one added last comes first.
  EXPECT_EQ(g_drawn, (std::vector<std::u16string>{u"second", u"first"}));
  // The manager holds a plain pointer to the building, so it is taken back before the fixture is
  // torn down.
  manager.provider = nullptr;
}

}  // namespace
}  // namespace vux::gui::testing
