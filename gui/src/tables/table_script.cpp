// The layout parser's table kinds built as the game's table widgets.
#include "gui/gui_script.h"
#include "gui/table.h"

namespace vux::gui_script {
namespace {

ui::GuiWidget* MakeTable(const Bounds& r, const Bounds& bar, const char* kind, int row_height, int visible_rows,
                         bool selectable) {
  // A negative row count from a script shows no rows rather than billions.
  const unsigned rows = visible_rows > 0 ? static_cast<unsigned>(visible_rows) : 0u;
  return new ui::GuiTable(r.left, r.top, r.right, r.bottom, bar.left, bar.top, bar.right, bar.bottom,
                          kind != nullptr ? kind : "", row_height, rows, selectable ? 1 : 0);
}

ui::GuiWidget* MakeColumn(const Bounds& r, const char* key, int text_slot, unsigned colour, int style, int indent) {
  return new ui::GuiTableColumn(r.left, r.top, r.right, r.bottom, key != nullptr ? key : "", text_slot, colour, style,
                                indent);
}

}  // namespace

TableFactory GameTableFactory() { return TableFactory{MakeTable, MakeColumn}; }

}  // namespace vux::gui_script
