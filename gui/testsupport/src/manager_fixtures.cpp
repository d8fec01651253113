/*
 * Swaps the layout parser's table widgets, font loading and fatal reports for simple substitutes,
 * and supplies a temporary text table. The hooks are global, so each bind or throw call needs its
 * matching release before other code relies on the defaults.
 */
#include "gui_testsupport/manager_fixtures.h"

#include "base/fatal.h"
#include "content_testsupport/fixture_catalog.h"
#include "content_testsupport/fixture_pack.h"
#include "game/fatal_error.h"
#include "gui_testsupport/gui_fixtures.h"
#include "render/fonts.h"
#include "render/text_table.h"

namespace vux::gui::testing {
namespace {

// The second rectangle and the last three arguments are dropped.
ui::GuiWidget* MakeTable(const gui_script::Bounds& r, const gui_script::Bounds&, const char* kind, int, int, bool) {
  return new StandInTable(r, kind);
}

ui::GuiWidget* MakeColumn(const gui_script::Bounds& r, const char* key, int, unsigned, int style, int indent) {
  return new StandInColumn(r, key, style, indent);
}

// Ignores the requested name. The font is built on first use and then copied into each target, so
// changes to one copy do not reach the others.
void FixedFontLoader(ui::BitmapFont& font, const char*) {
  static const std::unique_ptr<ui::BitmapFont> fixed = FixedFont(6);
  font = *fixed;
}

// Throwing leaves the reporting code at once, so nothing after the report runs.
void ThrowUnhandled(const char* place, const char* value) { throw ScriptFault{place, value}; }
void ThrowFatal(const char* message) { throw ScriptFault{"FatalError", message}; }

}  // namespace

StandInTable::StandInTable(const gui_script::Bounds& r, const char* kind_name)
    : ui::GuiLeaf<ui::GuiWidget>(r.left, r.top, r.right, r.bottom), name(kind_name) {
  kind = ui::kGuiTable;
}

// Children draw in the order they were added.
void StandInTable::Draw() {
  for (ui::GuiWidget* child : children) child->Draw();
}

StandInColumn::StandInColumn(const gui_script::Bounds& r, const char* column_key, int column_style, int column_indent)
    : ui::GuiLeaf<ui::GuiWidget>(r.left, r.top, r.right, r.bottom),
      key(column_key),
      style(column_style),
      indent(column_indent) {
  kind = ui::kGuiTableColumn;
}

void BindStandIns() {
  gui_script::SetTableFactory({MakeTable, MakeColumn});
  gui_script::SetFontLoader(FixedFontLoader);
}

void UnbindStandIns() {
  gui_script::SetTableFactory({});
  gui_script::SetFontLoader(nullptr);
}

void ThrowScriptFaults() {
  fatal::SetReportHandlers({nullptr, ThrowUnhandled});
  game::SetFatalErrorTrap(ThrowFatal);
}

void ReleaseScriptFaults() {
  fatal::SetReportHandlers({});
  game::SetFatalErrorTrap(nullptr);
}

// Each key is paired with itself, and the file must be written before Create reads it from the
// pack directory.
ScratchTexts::ScratchTexts(const std::vector<std::string>& keys) {
  testsupport::FixturePack pack(dir_.path());
  testsupport::TextPairs pairs;
  for (const std::string& key : keys) pairs.emplace_back(key, key);
  testsupport::WriteTextTable(pack, "en", pairs);
  table_ = ui::text_table::Create("en", pack.dir());
}

// The table goes first, since `dir_` is destroyed only after this body.
ScratchTexts::~ScratchTexts() { ui::text_table::Destroy(table_); }

}  // namespace vux::gui::testing
