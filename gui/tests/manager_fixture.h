#pragma once
// The GUI manager's tests: a real manager on the 800 x 600 test renderer,
// fatal errors and unhandled input as exceptions, stand-in tables (kind 7
// keeping its children) and columns (kind 15), and fixed-advance fonts.
#include <string>
#include <vector>

#include "base/fatal.h"
#include "gui/containers.h"
#include "gui/dialog.h"
#include "gui/gui_script.h"
#include "gui/manager.h"
#include "gui_fixture.h"

namespace vux::gui::testing {

struct Unhandled {
  std::string place;
  std::string value;
};

class StandInTable : public ui::GuiLeaf<ui::GuiWidget> {
 public:
  StandInTable(const gui_script::Bounds& r, const char* kind_name)
      : ui::GuiLeaf<ui::GuiWidget>(r.left, r.top, r.right, r.bottom), name(kind_name) {
    kind = ui::kGuiTable;
  }
  void AddChild(ui::GuiWidget* child) override { children.push_back(child); }
  std::string name;
  std::vector<ui::GuiWidget*> children;
};

class StandInColumn : public ui::GuiLeaf<ui::GuiWidget> {
 public:
  StandInColumn(const gui_script::Bounds& r, const char* column_key, int column_style, int column_indent)
      : ui::GuiLeaf<ui::GuiWidget>(r.left, r.top, r.right, r.bottom), key(column_key), style(column_style),
        indent(column_indent) {
    kind = ui::kGuiTableColumn;
  }
  std::string key;
  int style, indent;
};

class ManagerTest : public GuiTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Parses `text` into a fresh manager.
  void Load(const std::string& text);
  // The place (category) of the unhandled input `text` ends with; "" when
  // it parses or ends otherwise.
  std::string UnhandledOf(const std::string& text);
  // The fatal message `text` ends with; "" when none.
  std::string FatalOf(const std::string& text);
  ui::GuiDialog* Dialog(const char* name) const;

  std::unique_ptr<ui::GuiManager> gui;
};

}  // namespace vux::gui::testing
