#pragma once
// GUI manager fixtures for tests, fuzz targets and benchmarks: stand-ins for
// the table widget (kind 7, keeping its children) and its columns (kind 15)
// bound through the layout parser's table factory, a font loader that gives
// every Font item a fixed-advance font, and fatal hooks that throw.
#include <memory>
#include <string>
#include <vector>

#include "gui/gui_script.h"
#include "gui/widget.h"
#include "testsupport/temp_dir.h"

namespace vux::text {
struct Table;
}

namespace vux::gui::testing {

class StandInTable : public ui::GuiLeaf<ui::GuiWidget> {
 public:
  StandInTable(const gui_script::Bounds& r, const char* kind_name);
  void AddChild(ui::GuiWidget* child) override { children.push_back(child); }
  void Draw() override;
  std::string name;
  std::vector<ui::GuiWidget*> children;
};

class StandInColumn : public ui::GuiLeaf<ui::GuiWidget> {
 public:
  StandInColumn(const gui_script::Bounds& r, const char* column_key, int column_style, int column_indent);
  std::string key;
  int style, indent;
};

// Binds the stand-ins and the fixed font (FixedFont(6)); Unbind restores the
// game's.
void BindStandIns();
void UnbindStandIns();

// What a script fault threw: the category (or "FatalError") and the text.
struct ScriptFault {
  std::string place;
  std::string value;
};
// vux::fatal::UnhandledInput and vux::game::FatalError throw ScriptFault
// until ReleaseScriptFaults.
void ThrowScriptFaults();
void ReleaseScriptFaults();

// An "en" text table whose every key reads as itself, in a scratch pack, the
// current table while alive.
class ScratchTexts {
 public:
  explicit ScratchTexts(const std::vector<std::string>& keys);
  ~ScratchTexts();
  ScratchTexts(const ScratchTexts&) = delete;
  ScratchTexts& operator=(const ScratchTexts&) = delete;

 private:
  testsupport::TempDir dir_;
  text::Table* table_ = nullptr;
};

}  // namespace vux::gui::testing
