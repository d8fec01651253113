/*
 * Feeds a small layout script to the parser and checks the table widgets it yields. The fixture
 * binds the game's table factory before a test calls Load, because Load is what builds the tables.
 * One script serves the tests: its first table is well formed, its second has an unknown kind and
 * a negative row count. TableAt fetches either from the parsed dialog, and the last test takes the
 * dialog from showing to its release.
 */
#include <string>

#include "gui/table.h"
#include "manager_fixture.h"

namespace vux::gui::testing {
namespace {

// The layout parser with the game's own table widgets bound, as the shell
// binds them at start-up.
class TableScriptTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    gui_script::SetTableFactory(gui_script::GameTableFactory());
  }
};

constexpr const char* kLayout =
    "Font(small)\r\n"
    "DialogItem Staff(100,100,500,400,none,3,0) {\r\n"
    " Table(0,30,300,200,300,30,310,200,STAFF_LIST,20,5,1) {\r\n"
    "  <COL(0,0,VAR_NAME,5,100,3,1)>\r\n"
    "  <COL(0,0,BTN_GOTO_HOME,100,200,0,2, TIP_B)>\r\n"
    " }\r\n"
    " Table(0,210,300,290,300,210,310,290,NOT_A_KIND,10,-4,0) {\r\n"
    "  <COL(0,0,X,0,50,0,0)>\r\n"
    " }\r\n"
    "}\r\n";

// Returns null for a missing dialog, an index past the children or a child of another kind, so the
// cast is reached only for a table.
ui::GuiTable* TableAt(ui::GuiDialog* dialog, std::size_t index) {
  if (dialog == nullptr || index >= dialog->children.size()) return nullptr;
  ui::GuiWidget* widget = dialog->children[index];
  return widget->kind == ui::kGuiTable ? static_cast<ui::GuiTable*>(widget) : nullptr;
}

TEST_F(TableScriptTest, ALayoutTableBuildsTheRealTableWithItsColumns) {
  Load(kLayout);
  ui::GuiDialog* staff = Dialog("Staff");
  ASSERT_NE(staff, nullptr);
  ui::GuiTable* table = TableAt(staff, 0);
  ASSERT_NE(table, nullptr);
  EXPECT_STREQ(table->ClassName(), "GuiTable");
  EXPECT_EQ(table->table_kind, ui::kTableStaff);
  EXPECT_EQ(table->rows_are_objects, 1);
  EXPECT_EQ(table->row_height, 20);
  EXPECT_EQ(table->visible_rows, 5u);
  EXPECT_EQ(table->selectable, 1);
  EXPECT_EQ(table->Left(), 100);  // relative to the dialog
  EXPECT_EQ(table->Top(), 130);
  ASSERT_EQ(table->columns.size(), 2u);
  const ui::GuiTableColumn* name = table->columns[0];
  EXPECT_EQ(name->column_kind, ui::kColumnText);
  // The prefix chooses the column kind and is cut from the key: VAR_NAME gives a text column NAME,
  // BTN_GOTO_HOME a button column GOTO_HOME.
  EXPECT_EQ(name->key, "NAME");
  EXPECT_EQ(name->row_height, 20);  // the table hands its row height on
  // Column positions count from the table's left edge at 100, so 5 becomes 105 and 100 becomes
  // 200.
  EXPECT_EQ(name->Left(), 105);
  EXPECT_EQ(name->Right(), 200);
  EXPECT_EQ(name->indent, 3);
  const ui::GuiTableColumn* home = table->columns[1];
  EXPECT_EQ(home->column_kind, ui::kColumnButton);
  EXPECT_EQ(home->key, "GOTO_HOME");
  EXPECT_EQ(home->tooltip, std::optional<std::string>("TIP_B"));
}

TEST_F(TableScriptTest, UnknownKindsAndNegativeRowCountsStayHarmless) {
  Load(kLayout);
  ui::GuiTable* table = TableAt(Dialog("Staff"), 1);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->table_kind, 0);
  EXPECT_EQ(table->rows_are_objects, 0);
  EXPECT_EQ(table->visible_rows, 0u);  // -4 rows shows none
  EXPECT_EQ(table->selectable, 0);
  ASSERT_EQ(table->columns.size(), 1u);
}

TEST_F(TableScriptTest, AnOpenTableDialogUpdatesDrawsAndIsFreedByTheNextLayout) {
  Load(kLayout);
  ASSERT_TRUE(gui->ShowDialog("Staff", nullptr, false));
  for (int frame = 0; frame < 3; ++frame) {
    gui->Update(0.5f);
    gui->DrawSurfaces();
  }
  ASSERT_EQ(gui->Ring().size(), 1u);
  EXPECT_EQ(gui->Ring()[0].state, 1);
  // The dialog is still in the ring here, so the empty layout must close it as well as drop its
  // definition.
  Load("");
  EXPECT_EQ(gui->GetDialogCount(), 0);
  EXPECT_TRUE(gui->DialogDefinitions().empty());
}

}  // namespace
}  // namespace vux::gui::testing
