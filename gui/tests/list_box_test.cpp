/*
 * Exercises the list box through its free functions and its mouse, wheel and update handlers. Rows
 * are added as cells, and only cells flagged as counted raise the row count, which in turn decides
 * when a scroll bar exists, how far the window moves and which rows can be selected. Clicks are
 * mapped to rows by their distance from the box's top, and timed effects such as double clicks and
 * button presses depend on Update being called between mouse reports.
 */
#include "gui/list_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls_fixture.h"
#include "gui/leaves.h"

namespace {

using vux::gui::testing::ControlsTest;
using vux::ui::GuiListBox;
namespace lb = vux::gui::listbox;

class ListBoxTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    LoadOpaqueBank({{"UI3_scrollbar_up", 14, 14, 1}, {"UI3_scrollbar_down", 14, 14, 1}, {"rowbtn", 10, 10, 4},
                    {"icon", 10, 10, 1}});
  }
  // 10-pixel rows from (100, 100), 5 page rows, the bar to the right.
  static std::unique_ptr<GuiListBox> MakeBox(int page_rows = 5, int row_height = 10) {
    // The box's bottom follows from its rows, 100 + 5 * 10 = 150 by default, while the bar's
    // rectangle is fixed and does not follow other arguments.
    auto box = std::make_unique<GuiListBox>(100, 100, 300, 100 + page_rows * row_height, 301, 100, 315, 150, "PlayList",
                                            row_height, page_rows);
    box->SetVisible(1);
    return box;
  }
  static void AddRows(GuiListBox& box, int rows) {
    // The final argument 1 makes the cell count as a row; 0 adds a cell without raising row_count.
    for (int r = 0; r < rows; ++r) lb::AddText(&box, r, 0, 100, 0, 0, 0, 0, u"row", 1);
  }
};

TEST_F(ListBoxTest, ScrollBarComesWithTheRowPastThePageAndGoesWithClearRows) {
  auto box = MakeBox();
  AddRows(*box, 5);
  EXPECT_EQ(box->scroll_bar, nullptr);
  EXPECT_EQ(box->visible_rows, 5);
  // Five rows fill the page exactly, so the bar is created only when the count reaches 6.
  lb::AddText(box.get(), 5, 0, 100, 0, 0, 0, 0, u"sixth", 1);
  ASSERT_NE(box->scroll_bar, nullptr);
  EXPECT_EQ(box->scroll_bar->row_count, 6u);
  EXPECT_EQ(box->scroll_bar->Left(), 301);
  lb::AddText(box.get(), 5, 120, 50, 0, 0, 0, 0, u"second column", 0);  // not counted
  EXPECT_EQ(box->row_count, 6);
  box->selection = {2};
  lb::ClearRows(box.get());
  EXPECT_EQ(box->scroll_bar, nullptr);
  EXPECT_TRUE(box->cells.empty());
  EXPECT_EQ(box->row_count, 0);
  EXPECT_EQ(box->selection, std::vector<std::int32_t>{2});  // the selection outlives the rows
}

// A selection needs at least one counted row; having cells is not enough. With four rows, 99 is
// clamped to the last index, 3.
TEST_F(ListBoxTest, SelectionStaysWithinTheCountedRows) {
  auto box = MakeBox();
  lb::SelectRow(box.get(), 3, 1);  // no cells
  EXPECT_TRUE(box->selection.empty());
  lb::AddText(box.get(), 0, 0, 100, 0, 0, 0, 0, u"uncounted", 0);
  lb::SelectRow(box.get(), 3, 1);  // cells but no counted row
  EXPECT_TRUE(box->selection.empty());
  AddRows(*box, 4);
  lb::SelectRow(box.get(), 99, 1);
  EXPECT_EQ(box->selection, std::vector<std::int32_t>{3});
  lb::SelectRow(box.get(), 0xFFFFFFFFu, 1);  // a wrapped row is no row
  EXPECT_EQ(box->selection, std::vector<std::int32_t>{3});
  // NextSelectedRow moves the cursor on before reading, so from 0 it skips the first entry. With a
  // single selected row there is nothing left, and further calls keep returning -1.
  box->selection_cursor = 0;
  EXPECT_EQ(lb::NextSelectedRow(box.get()), -1);
  EXPECT_EQ(lb::NextSelectedRow(box.get()), -1);
}

TEST_F(ListBoxTest, CtrlClicksToggleRowsInAscendingOrderButKeepTheLastOne) {
  auto box = MakeBox();
  box->multi_select = true;
  AddRows(*box, 5);
  // (135 - 100) / 10 gives row 3.
  box->MouseLeft(150, 135, 1);  // row 3
  EXPECT_EQ(box->selection, std::vector<std::int32_t>{3});
  vux::gui::testing::g_ctrl = true;
  // Row 3 is the whole selection, so the toggle is refused, but the click is still consumed.
  EXPECT_TRUE(box->MouseLeft(150, 135, 1));
  EXPECT_EQ(box->selection, std::vector<std::int32_t>{3});
  box->MouseLeft(150, 145, 1);
  box->MouseLeft(150, 105, 1);
  // Rows 4 and 0 were clicked in that order; insertion keeps the list sorted.
  EXPECT_EQ(box->selection, (std::vector<std::int32_t>{0, 3, 4}));
  box->MouseLeft(150, 135, 1);
  EXPECT_EQ(box->selection, (std::vector<std::int32_t>{0, 4}));
  box->selection_cursor = 0;
  EXPECT_EQ(lb::NextSelectedRow(box.get()), 4);
  EXPECT_EQ(lb::NextSelectedRow(box.get()), -1);
}

TEST_F(ListBoxTest, TwoPressesWithinAQuarterSecondMakeOneDoubleClick) {
  auto box = MakeBox();
  AddRows(*box, 3);
  box->MouseLeft(150, 105, 1);
  EXPECT_FALSE(box->double_clicked);
  // The time between presses is what Update adds up: 0.1 is inside the quarter second, 0.3 below
  // is not.
  box->Update(0.1f);
  box->MouseLeft(150, 105, 1);
  EXPECT_TRUE(box->double_clicked);
  box->MouseLeft(150, 105, 0);
  EXPECT_FALSE(box->double_clicked);  // for one report only
  box->MouseLeft(150, 105, 1);
  box->Update(0.3f);
  // The late press is not lost: it starts a new wait, so the press 0.1 seconds after it completes
  // a double click.
  box->MouseLeft(150, 105, 1);  // too late: a new pending click
  EXPECT_FALSE(box->double_clicked);
  box->Update(0.1f);
  box->MouseLeft(150, 105, 1);
  EXPECT_TRUE(box->double_clicked);
}

TEST_F(ListBoxTest, RowButtonsTakeTheirClicksAndAreReusedAfterClearRows) {
  auto box = MakeBox();
  AddRows(*box, 5);
  // The button sits at x 100 + 180 = 280 and is 10 wide, so the clicks at 285 land on it; row 3
  // puts its top at 100 + 3 * 10 = 130.
  lb::SetRowButton(box.get(), 3, 180, "rowbtn", 77);
  ASSERT_EQ(box->cells.back().widget->kind, vux::ui::kGuiButton);
  auto* button = box->cells.back().widget.get();
  EXPECT_EQ(button->Top(), 130);
  box->MouseLeft(285, 135, 0);  // hover
  EXPECT_TRUE(box->MouseLeft(285, 135, 1));
  EXPECT_TRUE(box->selection.empty());
  vux::gui::testing::g_now = 0.05f;
  // The click is polled after the clock and the box have both advanced. Polling takes it, so the
  // second poll finds nothing.
  box->Update(0.05f);
  int value = 0;
  EXPECT_TRUE(lb::PollRowButton(box.get(), 3, &value));
  EXPECT_EQ(value, 77);
  EXPECT_FALSE(lb::PollRowButton(box.get(), 3, &value));
  lb::ClearRows(box.get());
  // The text cells are gone, but the button cell stays, marked as not live. It must ignore clicks
  // until SetRowButton revives it.
  ASSERT_EQ(box->cells.size(), 1u);
  EXPECT_FALSE(box->cells[0].live);
  AddRows(*box, 5);
  vux::gui::testing::g_now = 1.0f;
  box->Update(0.1f);
  box->MouseLeft(285, 135, 0);
  box->MouseLeft(285, 135, 1);  // the button is not live: the row is selected
  EXPECT_EQ(box->selection, std::vector<std::int32_t>{3});
  lb::SetRowButton(box.get(), 3, 180, "rowbtn", 78);
  // Five new texts plus the kept cell make 6; a second button would have made 7.
  EXPECT_EQ(box->cells.size(), 6u);  // reused
  EXPECT_TRUE(box->cells[0].live);
  EXPECT_EQ(box->cells[0].value, 78);
}

TEST_F(ListBoxTest, EnsureRowVisibleAndTheWheelMoveTheWindow) {
  auto box = MakeBox();
  AddRows(*box, 20);
  // Row 12 lies below the window, so it becomes the last visible row: 12 - 5 + 1 = 8. A row above
  // the window becomes the first one instead, and row 40 is held to the last full page, 20 - 5 =
  // 15.
  lb::EnsureRowVisible(box.get(), 12);
  EXPECT_EQ(box->top_row, 8);
  EXPECT_EQ(box->cells[12].widget->Top(), 140);  // last row of the window
  lb::EnsureRowVisible(box.get(), 2);
  EXPECT_EQ(box->top_row, 2);
  lb::EnsureRowVisible(box.get(), 40);
  EXPECT_EQ(box->top_row, 15);
  EXPECT_FALSE(box->MouseWheel(10, 10, 1));  // off the box
  EXPECT_TRUE(box->MouseWheel(150, 120, 120));
  // The wheel only takes effect on top_row here, at the next Update.
  box->Update(0.01f);
  EXPECT_EQ(box->top_row, 14);
  auto small = MakeBox();
  AddRows(*small, 2);
  // Two rows fit the page, so there is nothing to scroll and the wheel is not consumed.
  EXPECT_FALSE(small->MouseWheel(150, 105, -1));
}

TEST_F(ListBoxTest, LayoutFaultsStayHarmless) {
  // Dividing by this height would fail, so the hit test must not do it. The box is also flat,
  // which is why the click is exactly at y 100.
  auto flat = MakeBox(5, 0);  // a row height of 0 hits row 0
  AddRows(*flat, 3);
  EXPECT_TRUE(flat->MouseLeft(150, 100, 1));
  EXPECT_EQ(flat->selection, std::vector<std::int32_t>{0});
  auto no_page = MakeBox(0, 10);  // the bar pages by at least one row
  AddRows(*no_page, 3);
  ASSERT_NE(no_page->scroll_bar, nullptr);
  EXPECT_EQ(no_page->scroll_bar->page_rows, 1u);
  std::u16string long_text(600, u'x');
  lb::AddText(no_page.get(), 0, 0, 100, 0, 0, 0, 0, long_text.c_str(), 0);
  const auto* text = static_cast<const vux::ui::GuiText*>(no_page->cells.back().widget.get());
  ASSERT_TRUE(text->literal.has_value());
  // Literal texts are cut to 511 characters.
  EXPECT_EQ(text->literal->size(), 511u);
  // A narrow text is widened byte by byte here: 0xE9 becomes U+00E9.
  lb::AddTextA(no_page.get(), 0, 0, 100, 0, 0, 0, 0, "caf\xe9", 0);
  EXPECT_EQ(*static_cast<const vux::ui::GuiText*>(no_page->cells.back().widget.get())->literal, u"caf\u00e9");
  lb::AddImage(no_page.get(), 1, 5, "icon");
  no_page->selection = {1};
  no_page->DrawOverlay();
  // Hiding the box drops its cells, images included.
  no_page->SetVisible(0);
  EXPECT_TRUE(no_page->cells.empty());
}

}  // namespace
