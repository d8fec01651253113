#pragma once
// The GUI manager's tests: a real manager on the 800 x 600 test renderer,
// fatal errors and unhandled input as exceptions, stand-in tables (kind 7
// keeping its children) and columns (kind 15), and fixed-advance fonts
// (gui_testsupport/manager_fixtures.h).
#include <string>
#include <vector>

#include "base/fatal.h"
#include "gui/containers.h"
#include "gui/dialog.h"
#include "gui/gui_script.h"
#include "gui/manager.h"
#include "gui_fixture.h"
#include "gui_testsupport/manager_fixtures.h"

namespace vux::gui::testing {

struct Unhandled {
  std::string place;
  std::string value;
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
