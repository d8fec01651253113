/*
 * Runs a scrolling table whose rows are either game objects or numbered lines that all belong to
 * one object, rows[0]. Update, Draw, DrawOverlay and left clicks first drop rows whose object is
 * gone, using row_ids, which runs parallel to rows. The first three then walk the shown range once
 * per column. Update also refills the rows and takes the scroll position from the bar, so drawing
 * uses what the last Update left. The GuiTable methods forward to these functions and pass moves,
 * visibility and invalidation on to the columns and the scroll bar.
 */
#include <algorithm>
#include <cstring>
#include <new>

#include "gui/table.h"
#include "gui/value_controls.h"
#include "objects/manager.h"
#include "table_common.h"

namespace vux::gui::table {
namespace {

using tables::counter;

// With rows_are_objects set, displayed row i is rows[i]. Otherwise rows[0] serves every line and
// row_count tells how many lines there are.
struct KindName {
  const char* name;
  std::int32_t kind;
  std::int32_t rows_are_objects;
};
constexpr KindName kKinds[] = {
    {"GUESTS", ui::kTableGuests, 1},
    {"BUILDINGS", ui::kTableBuildings, 1},
    {"COMMODITIES", ui::kTableCommodities, 0},
    {"DEBUG_INFO", ui::kTableDebugInfo, 0},
    {"SENT_INFO", ui::kTableSentInfo, 0},
    {"BUILDING_THOUGHTS", ui::kTableThoughts, 0},
    {"POWER_GENERATORS", ui::kTablePowerGenerators, 1},
    {"BUILDINGS_CLOSED_POWER", ui::kTableClosedForPower, 1},
    {"STAFF_LIST", ui::kTableStaff, 1},
};

// The object of displayed row i: row i, or the one object of indexed rows.
object::Base* RowObject(const Table& t, std::uint32_t i) {
  if (t.rows.empty()) return nullptr;
  if (t.rows_are_objects == 0) return t.rows[0];
  return i < t.rows.size() ? t.rows[i] : nullptr;
}

// Rows first visible .. first visible + displayed, within the rows there are.
std::uint32_t FirstShown(const Table& t) { return t.first_visible_row > 0 ? static_cast<std::uint32_t>(t.first_visible_row) : 0u; }
// One past the last shown row. The sum is made in 64 bits so it cannot wrap, and for object rows
// the limit is rows.size(), which keeps rows[i] in bounds. With first row 8, 10 displayed and 12
// objects the end is min(18, 12) = 12, so rows 8 to 11 are shown.
std::uint32_t EndShown(const Table& t) {
  const std::uint64_t end = static_cast<std::uint64_t>(FirstShown(t)) + t.displayed_rows;
  const std::uint64_t limit = t.rows_are_objects != 0 ? t.rows.size() : (t.rows.empty() ? 0 : t.row_count);
  return static_cast<std::uint32_t>(std::min(end, limit));
}

// Has to run before each walk down a column: it fits the row widgets to the displayed rows and
// puts the column's running offset and row back to the top.
void StartPass(Table& t, ui::GuiTableColumn* column) {
  table_column::ResizeRowWidgets(column, t.displayed_rows);
  column->row_offset = 0;
  column->current_row = 0;
}

// All four edges count as inside.
bool Inside(const std::int32_t* r, int x, int y) { return r[0] <= x && x <= r[2] && r[1] <= y && y <= r[3]; }

}  // namespace

// Builds the table in storage the caller supplies, which must be large enough and aligned for a
// GuiTable.
void Construct(ui::GuiTable* at, int left, int top, int right, int bottom, int sb_left, int sb_top, int sb_right,
               int sb_bottom, const char* kind_name, int row_height, unsigned visible_rows, int selectable) {
  new (at) ui::GuiTable(left, top, right, bottom, sb_left, sb_top, sb_right, sb_bottom, kind_name, row_height,
                        visible_rows, selectable);
}

// The scroll bar exists only while there are more rows than fit: with 10 visible rows, 25 rows
// create one, and a drop to 10 removes it and returns to row 0. Where a bar remains or is created,
// displayed_rows is left for the caller to set.
void SyncScrollAndSelection(Table* t) {
  counter.Count();
  if (t->visible_rows < t->row_count) {
    if (t->scroll_bar) {
      // The count is set first and top_row read afterwards, so the table follows the position the
      // bar holds for the new count.
      scrollbar_facade::SetItemCount(t->scroll_bar.get(), t->row_count);
      t->first_visible_row = static_cast<std::int32_t>(t->scroll_bar->top_row);
    } else {
      t->first_visible_row = 0;
      const std::int32_t* r = t->scroll_rect;
      t->scroll_bar = std::make_unique<ui::GuiScrollBar>(r[0], r[1], r[2], r[3], 0u, t->row_count, t->visible_rows, 3u);
    }
  } else if (t->scroll_bar) {
    t->scroll_bar.reset();
    t->first_visible_row = 0;
    t->displayed_rows = std::min(t->visible_rows, t->row_count);
  }
  // A selectable table without a selection takes row 0, then the clamp below applies. Selected row
  // 7 of 5 rows becomes 4, and an empty table always ends at -1, even if this line has just chosen
  // row 0.
  if (t->selectable != 0 && t->selected_row == -1) t->selected_row = 0;
  const std::int64_t last = static_cast<std::int64_t>(t->row_count) - 1;
  if (t->row_count == 0 || t->selected_row > last) t->selected_row = static_cast<std::int32_t>(last);
}

namespace {

// Ids are never handed out twice, so an id that still maps to the row's
// pointer names the same live object.
bool RowLive(const Table& t, std::size_t i) {
  return i < t.rows.size() && i < t.row_ids.size() && tables::ObjectById(t.row_ids[i]) == t.rows[i];
}

// Compacts rows and row_ids in step and keeps their order: A, B, C with B gone becomes A, C in
// both lists.
void DropRows(Table* t) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < t->rows.size(); ++i) {
    if (!RowLive(*t, i)) continue;
    t->rows[kept] = t->rows[i];
    t->row_ids[kept] = t->row_ids[i];
    ++kept;
  }
  // Nothing was dropped, so the count, selection and scroll position stay as they are.
  if (kept == t->rows.size()) return;
  t->rows.resize(kept);
  t->row_ids.resize(kept);
  // In an indexed table row_count counts lines, not objects, so it changes only when the one
  // object is gone, and then to 0.
  if (t->rows_are_objects != 0 || t->rows.empty()) t->row_count = static_cast<std::uint32_t>(kept);
  if (t->table_kind != ui::kTableThoughts) SyncScrollAndSelection(t);
  // Set here for every case, because SyncScrollAndSelection sets it only when it removes a bar,
  // and one table kind skips that call.
  t->displayed_rows = std::min(t->visible_rows, t->row_count);
}

// The rows a pass touches, checked one by one: a World rebuilt in place of
// the old one can look unchanged from outside.
bool ShownRowsLive(const Table& t) {
  if (t.rows.empty()) return true;
  // Every line of an indexed table reads rows[0], so one check covers them all.
  if (t.rows_are_objects == 0) return RowLive(t, 0);
  for (std::uint32_t i = FirstShown(t); i < EndShown(t); ++i)
    if (!RowLive(t, i)) return false;
  return true;
}

// Before every use: all rows when the object manager changed, else the shown ones.
void CheckRows(Table* t) {
  DropRemovedRows(t);
  if (!ShownRowsLive(*t)) DropRows(t);
}

}  // namespace

// Avoids a full scan while the manager pointer, its next id and its object count are all as last
// seen. A removal alone changes the count; a removal matched by a creation leaves the count equal
// but moves next_id.
void DropRemovedRows(Table* t) {
  counter.Count();
  const object::Manager* manager = tables::ObjectManager();
  if (manager == nullptr) {
    // Without a World no object is left.
    t->seen_manager = nullptr;
    if (t->rows.empty()) return;
    t->rows.clear();
    t->row_ids.clear();
    t->row_count = 0;
    t->displayed_rows = 0;
    if (t->table_kind != ui::kTableThoughts) SyncScrollAndSelection(t);
    return;
  }
  const std::size_t objects = manager->by_id.size();
  if (manager == t->seen_manager && manager->next_id == t->seen_next_id && objects == t->seen_objects) return;
  t->seen_manager = manager;
  t->seen_next_id = manager->next_id;
  t->seen_objects = objects;
  DropRows(t);
}

// The order matters: UpdateRows may change row_count, so displayed_rows is worked out after it,
// and the bar is updated and its top row copied before the shown range is computed. Otherwise the
// columns would work on the previous position.
void Update(Table* t, float seconds) {
  counter.Count();
  CheckRows(t);
  UpdateRows(t, seconds);
  t->displayed_rows = std::min(t->visible_rows, t->row_count);
  if (t->scroll_bar) {
    t->scroll_bar->Update(seconds);
    t->first_visible_row = static_cast<std::int32_t>(t->scroll_bar->top_row);
  }
  const std::uint32_t first = FirstShown(*t);
  const std::uint32_t end = EndShown(*t);
  for (ui::GuiTableColumn* column : t->columns) {
    StartPass(*t, column);
    for (std::uint32_t i = first; i < end; ++i) {
      if (t->rows_are_objects != 0) table_column::UpdateObjectRow(column, t->rows[i], seconds);
      else table_column::UpdateIndexedRow(column, t->rows[0], static_cast<int>(i), seconds);
    }
  }
}

void Draw(Table* t) {
  counter.Count();
  CheckRows(t);
  // With no rows the scroll bar is not drawn either.
  if (t->rows.empty()) return;
  if (t->scroll_bar) t->scroll_bar->Draw();
  const std::uint32_t first = FirstShown(*t);
  const std::uint32_t end = EndShown(*t);
  for (ui::GuiTableColumn* column : t->columns) {
    StartPass(*t, column);
    for (std::uint32_t i = first; i < end; ++i) {
      const bool selected = t->selectable != 0 && static_cast<std::int64_t>(i) == t->selected_row;
      table_column::DrawRow(column, RowObject(*t, i), selected);
    }
  }
}

void DrawOverlay(Table* t) {
  counter.Count();
  CheckRows(t);
  if (t->rows.empty()) return;
  if (t->scroll_bar) t->scroll_bar->DrawOverlay();
  const std::uint32_t first = FirstShown(*t);
  const std::uint32_t end = EndShown(*t);
  for (ui::GuiTableColumn* column : t->columns) {
    StartPass(*t, column);
    for (std::uint32_t i = first; i < end; ++i) {
      // An indexed row is passed by number, since all such rows share one object and could not be
      // told apart by it. It gets no selected flag.
      if (t->rows_are_objects != 0) {
        const bool selected = t->selectable != 0 && static_cast<std::int64_t>(i) == t->selected_row;
        table_column::DrawObjectRowOverlay(column, t->rows[i], selected);
      } else {
        table_column::DrawIndexedRowOverlay(column, t->rows[0], static_cast<int>(i));
      }
    }
  }
}

// The scroll bar is offered the click first, then the columns in order, and the first to use it
// ends the search. Selecting a row still returns false, so to the caller such a click counts as
// unused.
bool OnMouseLeft(Table* t, int x, int y, int state) {
  counter.Count();
  CheckRows(t);
  bool used = t->scroll_bar && t->scroll_bar->MouseLeft(x, y, state);
  for (ui::GuiTableColumn* column : t->columns) {
    if (used) break;
    used = column->MouseLeft(x, y, state);
  }
  if (used) return true;
  if (t->selectable == 0 || state != 1 || t->row_count == 0 || !Inside(t->rect, x, y)) return false;
  // A row height of 0 (or below) hits the first visible row.
  const unsigned offset =
      t->row_height > 0 ? static_cast<unsigned>(y - t->rect[1]) / static_cast<unsigned>(t->row_height) : 0u;
  const std::int64_t row = std::min<std::int64_t>(static_cast<std::int64_t>(t->first_visible_row) + offset,
                                                  static_cast<std::int64_t>(t->row_count) - 1);
  const std::size_t object_row = t->rows_are_objects != 0 ? static_cast<std::size_t>(row) : 0;
  // Checked again because the scroll bar and columns have handled the click since CheckRows ran.
  // If the object is gone the click is dropped, rather than selecting whichever row moves into its
  // place.
  if (!RowLive(*t, object_row)) {
    DropRows(t);
    return false;
  }
  t->selected_row = static_cast<std::int32_t>(row);
  const object::Base* object = RowObject(*t, static_cast<std::uint32_t>(row));
  // In an indexed table this is the id of the shared object, whichever line was clicked; -1 stands
  // for no object.
  tables::SetContext(kContextSelectedObject, object != nullptr ? static_cast<std::int32_t>(object->id) : -1);
  return false;
}

// Needs a scroll bar, and accepts the wheel over the table as well as over the bar, which has a
// rectangle of its own.
bool OnMouseWheel(Table* t, int x, int y, int delta) {
  counter.Count();
  if (!t->scroll_bar) return false;
  if (!t->HitTestBase(x, y) && !Inside(t->scroll_bar->rect, x, y)) return false;
  return t->scroll_bar->MouseWheel(x, y, delta);
}

}  // namespace vux::gui::table

namespace vux::ui {

namespace table = gui::table;
using gui::tables::counter;

GuiTableData::~GuiTableData() = default;

// base_scroll_rect keeps the rectangle as given, for SetOrigin to compute from, while scroll_rect
// is the current one. A null or unknown kind_name matches no entry, so table_kind and
// rows_are_objects keep their defaults.
GuiTable::GuiTable(int left, int top, int right, int bottom, int sb_left, int sb_top, int sb_right, int sb_bottom,
                   const char* kind_name, int height, unsigned visible, int can_select)
    : GuiLeaf<GuiTableData>(left, top, right, bottom) {
  counter.Count();
  const std::int32_t sb[4] = {sb_left, sb_top, sb_right, sb_bottom};
  std::copy(sb, sb + 4, scroll_rect);
  std::copy(sb, sb + 4, base_scroll_rect);
  for (const table::KindName& k : table::kKinds) {
    if (kind_name == nullptr || std::strcmp(kind_name, k.name) != 0) continue;
    table_kind = k.kind;
    rows_are_objects = k.rows_are_objects;
    break;
  }
  row_height = height;
  visible_rows = visible;
  selectable = can_select != 0 ? 1 : 0;
  kind = kGuiTable;
}

// The columns are held as plain pointers, so clearing the list deletes none of them.
GuiTable::~GuiTable() {
  counter.Count();
  columns.clear();
  scroll_bar.reset();
  rows.clear();
}

void GuiTable::Draw() { table::Draw(this); }
void GuiTable::DrawOverlay() { table::DrawOverlay(this); }

// Hiding empties the rows, so no object pointers are kept while the table is hidden. Showing fills
// them again at once through Refresh instead of waiting for the next Update.
void GuiTable::SetVisible(unsigned v) {
  counter.Count();
  const unsigned shown = v != 0 ? 1u : 0u;
  SetVisibleBase(shown);
  if (scroll_bar) scroll_bar->SetVisible(shown);
  for (GuiTableColumn* column : columns) column->SetVisible(shown);
  if (shown != 0) {
    Refresh();
    Invalidate();
  } else {
    displayed_rows = 0;
    row_count = 0;
    rows.clear();
    row_ids.clear();
  }
}

bool GuiTable::MouseLeft(int x, int y, int state) { return table::OnMouseLeft(this, x, y, state); }
bool GuiTable::MouseWheel(int x, int y, int delta) { return table::OnMouseWheel(this, x, y, delta); }
void GuiTable::Update(float dt) { table::Update(this, dt); }

void GuiTable::SetOrigin(int x, int y) {
  counter.Count();
  SetOriginBase(x, y);
  for (GuiTableColumn* column : columns) column->SetOrigin(x, y);
  // An existing scroll bar keeps its place; it follows Translate only.
  if (scroll_bar) return;
  // Computed from the base rectangle, so repeated calls do not add up: a base left of 10 with x =
  // 5 gives 15 each time. Translate, in contrast, adds to the current place.
  scroll_rect[0] = base_scroll_rect[0] + x;
  scroll_rect[1] = base_scroll_rect[1] + y;
  scroll_rect[2] = base_scroll_rect[2] + x;
  scroll_rect[3] = base_scroll_rect[3] + y;
}

void GuiTable::Translate(int dx, int dy) {
  counter.Count();
  TranslateBase(dx, dy);
  // Moved along with any existing bar, so that a bar created later by SyncScrollAndSelection
  // appears at the shifted place.
  scroll_rect[0] += dx;
  scroll_rect[1] += dy;
  scroll_rect[2] += dx;
  scroll_rect[3] += dy;
  for (GuiTableColumn* column : columns) column->Translate(dx, dy);
  if (scroll_bar) scroll_bar->Translate(dx, dy);
}

void GuiTable::Invalidate() {
  counter.Count();
  dirty = 1;
  if (scroll_bar) scroll_bar->Invalidate();
  for (GuiTableColumn* column : columns) column->Invalidate();
}

// Takes only columns and ignores null or other widgets; the kind test is what makes the cast below
// valid. The pointer is stored, so the column must stay alive while the table uses it.
void GuiTable::AddChild(GuiWidget* child) {
  counter.Count();
  if (child == nullptr || child->kind != kGuiTableColumn) return;
  auto* column = static_cast<GuiTableColumn*>(child);
  columns.push_back(column);
  column->row_height = row_height;
}

// Does the row part of Update immediately: drops removed rows, refills the list and fits each
// column's widgets to the new displayed_rows. The scroll bar is not advanced and the columns' rows
// are not updated here.
void GuiTable::Refresh() {
  counter.Count();
  table::DropRemovedRows(this);
  table::UpdateRows(this, 8.0f);
  displayed_rows = std::min(visible_rows, row_count);
  for (GuiTableColumn* column : columns) gui::table_column::ResizeRowWidgets(column, displayed_rows);
  Invalidate();
}

}  // namespace vux::ui
