/*
 * Keeps a scrolling table whose cells are separate text, image and button widgets, each tagged
 * with a row number. A row counts for scrolling when AddText is told so, and that count decides
 * whether a scroll bar exists and how many rows the window shows. While there is a bar it holds
 * the scroll position: mouse input moves the bar, and Update copies its top row to the box and
 * shifts the widgets. Painting happens in DrawOverlay, for the rows inside the window. Hiding the
 * box deletes its cells, so they must be added again afterwards.
 */
#include "gui/list_box.h"

#include <algorithm>
#include <new>

#include "control_common.h"
#include "game/context.h"
#include "gui/control_values.h"
#include "gui/leaves.h"
#include "gui/live_canvas.h"
#include "gui/services.h"
#include "render/font_text.h"
#include "render/renderer.h"

namespace vux::gui::listbox {
namespace {

using controls::list_counter;

constexpr float kDoubleClickSeconds = 0.25f;
constexpr int kLeftCtrl = 29;
constexpr int kRightCtrl = 157;

// Here row is a line of the window, not a table row, once the box is scrolled; callers subtract
// top_row first, as MoveWindowRows does.
int RowTop(const Box& box, int row) { return box.rect[1] + row * box.row_height; }

// Rows inside the window [top row, top row + visible rows) move to their
// place in the window; the others keep theirs.
void MoveWindowRows(Box& box) {
  for (ui::GuiListBoxCell& cell : box.cells) {
    const int shown = cell.row - box.top_row;
    if (shown < 0 || shown >= box.visible_rows) continue;
    cell.widget->SetPosition(cell.widget->rect[0], RowTop(box, shown));
  }
}

void UpdateVisibleRows(Box& box) { box.visible_rows = std::max(0, std::min(box.page_rows, box.row_count)); }

bool CtrlHeld() {
  const auto key_held = GetControlHooks().key_held;
  return key_held != nullptr && (key_held(kLeftCtrl) || key_held(kRightCtrl));
}

bool IsButton(const ui::GuiListBoxCell& cell) { return cell.widget->kind == ui::kGuiButton; }

// Drops the buttons as well, unlike ClearRows. The selection and the scroll bar are left alone.
void DeleteAllCells(Box& box) {
  box.cells.clear();
  box.top_row = 0;
  box.visible_rows = 0;
  box.row_count = 0;
}

}  // namespace

void Construct(ui::GuiListBox* at, int left, int top, int right, int bottom, int sb_left, int sb_top, int sb_right,
               int sb_bottom, const char* name, int row_height, int page_rows) {
  list_counter.Count();
  new (at) ui::GuiListBox(left, top, right, bottom, sb_left, sb_top, sb_right, sb_bottom, name, row_height, page_rows);
}

void AddText(Box* box, int row, int x, int width, unsigned, unsigned flags, int text_slot, unsigned colour,
             const char16_t* text, unsigned counts) {
  list_counter.Count();
  // The text is copied so that it can be shortened in place. One unit is kept for the terminator,
  // longer text is cut, and a null pointer gives an empty cell.
  char16_t fitted[kVariableTextUnits] = {};
  std::size_t n = 0;
  for (; text != nullptr && text[n] != 0 && n + 1 < kVariableTextUnits; ++n) fitted[n] = text[n];
  fitted[n] = 0;
  if (const ui::FontText* renderer = TextRendererSlot(text_slot))
    ui::font_text::TruncateWithEllipsis(*renderer, fitted, kVariableTextUnits, width);
  const int top = RowTop(*box, row);
  auto cell_text = std::make_unique<ui::GuiText>(box->rect[0] + x, top, box->rect[0] + x + width,
                                                 top + box->row_height, fitted, text_slot, colour, flags);
  cell_text->surface_text = 0;
  // The last field keeps x relative to the box, while the widget itself has absolute coordinates.
  box->cells.push_back({std::move(cell_text), row, false, 0, x});
  // A row made of several cells should pass counts for one of them; otherwise it would be counted
  // once per cell and the scroll range would grow too long. The count has to change before the two
  // updates below, which are computed from it.
  if (counts != 0) ++box->row_count;
  UpdateScrollBar(box);
  UpdateVisibleRows(*box);
  box->Invalidate();
}

void AddTextA(Box* box, int row, int x, int width, unsigned unused, unsigned flags, int text_slot, unsigned colour,
              const char* text, unsigned counts) {
  list_counter.Count();
  std::u16string wide;
  // Going through unsigned char keeps bytes above 127 from being sign-extended: 0xE9 becomes
  // U+00E9, not U+FFE9.
  for (std::size_t i = 0; text != nullptr && text[i] != 0 && i + 1 < kVariableTextUnits; ++i)
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
  AddText(box, row, x, width, unused, flags, text_slot, colour, wide.c_str(), counts);
}

// Does not touch row_count, so an image adds no row to the scroll range by itself.
void AddImage(Box* box, int row, int x, const char* sprite) {
  list_counter.Count();
  const int top = RowTop(*box, row);
  auto image = std::make_unique<ui::GuiImage>(box->rect[0] + x, top, box->rect[0] + x, top, sprite);
  box->cells.push_back({std::move(image), row, false, 0, x});
}

void SetRowButton(Box* box, int row, int x, const char* sprite, int value) {
  list_counter.Count();
  // ClearRows leaves buttons behind as not live, and a refill takes them up again here. A reused
  // button keeps its old sprite and position; x and sprite matter just for a new one.
  for (ui::GuiListBoxCell& cell : box->cells) {
    if (cell.row != row || !IsButton(cell)) continue;
    cell.live = true;
    cell.value = value;
    return;
  }
  const int top = RowTop(*box, row);
  auto button = std::make_unique<ui::GuiButton>(box->rect[0] + x, top, box->rect[0] + x, top, sprite, "None", "NONE",
                                                "NONE");
  button->auto_repeat = false;
  button->SetVisible(1);
  box->cells.push_back({std::move(button), row, true, value, x});
}

bool PollRowButton(Box* box, int row, int* value) {
  list_counter.Count();
  for (ui::GuiListBoxCell& cell : box->cells) {
    if (cell.row != row || !IsButton(cell) || cell.widget->clicked == 0) continue;
    if (value != nullptr) *value = cell.value;
    // Clearing the flag makes each click report once. With several buttons clicked in a row, one
    // call returns the first of them.
    cell.widget->clicked = 0;
    return true;
  }
  return false;
}

void SelectRow(Box* box, unsigned row_in, int single) {
  list_counter.Count();
  if (box->cells.empty()) return;
  int row = static_cast<int>(row_in);
  // A row past the end falls back to the last one, so a click in the blank space under 10 rows
  // selects row 9.
  if (row > box->row_count - 1) row = box->row_count - 1;
  if (row < 0) return;  // no counted rows: nothing to select
  std::vector<std::int32_t>& selection = box->selection;
  if (single != 0 || !box->multi_select) {
    // Replaces the whole selection, also for a Ctrl click when the box does not allow several
    // rows.
    selection.assign(1, row);
    return;
  }
  const auto at = std::find(selection.begin(), selection.end(), row);
  if (at == selection.end()) {
    selection.push_back(row);
  } else if (selection.size() > 1) {
    selection.erase(at);
  }
  // Ascending order lets NextSelectedRow walk the rows from top to bottom, whatever order they
  // were clicked in.
  std::sort(selection.begin(), selection.end());
}

void ClearSelection(Box* box) {
  list_counter.Count();
  box->selection.clear();
}

int NextSelectedRow(Box* box) {
  list_counter.Count();
  if (box->selection_cursor < 0) box->selection_cursor = 0;
  // The cursor moves before the read, so with selection {2, 5, 9} and a cursor of 0 the calls give
  // 5, 9 and then -1. The first row, 2, is not returned; a caller takes it from selection
  // directly. After the end, further calls keep giving -1 until the cursor is reset.
  const std::size_t next = static_cast<std::size_t>(box->selection_cursor) + 1;
  if (next >= box->selection.size()) {
    box->selection_cursor = static_cast<std::int32_t>(box->selection.size());
    return -1;
  }
  box->selection_cursor = static_cast<std::int32_t>(next);
  return box->selection[next];
}

void SetScrollTop(Box* box, int row) {
  list_counter.Count();
  box->top_row = std::max(0, row);
  if (box->scroll_bar) {
    scrollbar_facade::SetTopRow(box->scroll_bar.get(), static_cast<unsigned>(box->top_row));
    // The bar limits the row to its last full page, so its value is read back; otherwise box and
    // bar would disagree and the next Update would move the rows again.
    box->top_row = static_cast<std::int32_t>(box->scroll_bar->top_row);
  }
  MoveWindowRows(*box);
}

void EnsureRowVisible(Box* box, unsigned row) {
  list_counter.Count();
  if (row < static_cast<unsigned>(box->top_row)) SetScrollTop(box, static_cast<int>(row));
  // Computed after the possible scroll up, so a row that was above the window now counts as
  // visible and the function ends.
  const unsigned window_end = static_cast<unsigned>(box->top_row) + static_cast<unsigned>(box->visible_rows);
  if (row < window_end) return;
  if (row + 1 > static_cast<unsigned>(box->row_count))
    SetScrollTop(box, box->row_count - box->page_rows);
  else
    SetScrollTop(box, static_cast<int>(row + 1 - static_cast<unsigned>(box->visible_rows)));
}

void ClearRows(Box* box) {
  list_counter.Count();
  // Buttons survive a refill so that SetRowButton can reuse them; until then they are neither
  // drawn nor offered clicks. The selection is not cleared.
  std::erase_if(box->cells, [](const ui::GuiListBoxCell& cell) { return !IsButton(cell); });
  for (ui::GuiListBoxCell& cell : box->cells) cell.live = false;
  box->top_row = 0;
  box->visible_rows = 0;
  box->row_count = 0;
  box->scroll_bar.reset();
  box->Invalidate();
}

void UpdateScrollBar(Box* box) {
  list_counter.Count();
  // A bar exists exactly while there are more rows than fit on a page. It is made at the current
  // top row, so it can appear in the middle of filling.
  if (static_cast<unsigned>(box->page_rows) < static_cast<unsigned>(box->row_count)) {
    if (box->scroll_bar) {
      scrollbar_facade::SetItemCount(box->scroll_bar.get(), static_cast<unsigned>(box->row_count));
    } else {
      const std::int32_t* r = box->scroll_rect;
      box->scroll_bar = std::make_unique<ui::GuiScrollBar>(r[0], r[1], r[2], r[3], static_cast<unsigned>(box->top_row),
                                                           static_cast<unsigned>(box->row_count),
                                                           static_cast<unsigned>(box->page_rows), 3);
    }
  } else {
    box->scroll_bar.reset();
  }
}

bool IsSelected(const Box* box, int row) {
  return std::find(box->selection.begin(), box->selection.end(), row) != box->selection.end();
}

}  // namespace vux::gui::listbox

namespace vux::ui {

using gui::controls::list_counter;
namespace lb = gui::listbox;

GuiListBoxData::~GuiListBoxData() = default;

GuiListBox::GuiListBox(int left, int top, int right, int bottom, int sb_left, int sb_top, int sb_right,
                       int sb_bottom, const char* box_name, int height, int page)
    : GuiLeaf<GuiListBoxData>(left, top, right, bottom) {
  list_counter.Count();
  scroll_rect[0] = sb_left;
  scroll_rect[1] = sb_top;
  scroll_rect[2] = sb_right;
  scroll_rect[3] = sb_bottom;
  name = box_name != nullptr ? box_name : "";
  row_height = height;
  page_rows = page;
  kind = kGuiListBox;
}

GuiListBox::~GuiListBox() {
  list_counter.Count();
  lb::DeleteAllCells(*this);
  scroll_bar.reset();
  SetVisibleBase(0);
}

void GuiListBox::Draw() { list_counter.Count(); }

void GuiListBox::DrawOverlay() {
  list_counter.Count();
  if (scroll_bar) scroll_bar->DrawOverlay();
  // Once the cells may have been drawn clean, the next Invalidate has to walk them again.
  cells_dirty = false;
  const Renderer* renderer = game::GetContext().renderer;
  const std::uint16_t band = renderer != nullptr ? renderer::PackColor(*renderer, 26, 219, 123) : 0;
  for (int shown = 0; shown < visible_rows; ++shown) {
    const int row = top_row + shown;
    const bool selected = lb::IsSelected(this, row);
    // The band is painted before the row's cells so that they stay on top of it.
    if (selected) {
      gui::LiveCanvas canvas;
      const int top = rect[1] + shown * row_height;
      canvas.FillRect(rect[0], top, rect[2], top + row_height, band);
    }
    for (GuiListBoxCell& cell : cells) {
      if (cell.row != row) continue;
      GuiWidget& widget = *cell.widget;
      if (widget.kind == kGuiImage) {
        // Image cells show selection through their sprite: frame 1 when selected, frame 0
        // otherwise.
        gui::GuiImageSetFrame(static_cast<GuiImage*>(&widget), selected ? 1 : 0);
        widget.Invalidate();
        widget.Draw();
      } else if (widget.kind == kGuiButton) {
        if (!cell.live) continue;
        widget.Invalidate();
        widget.Draw();
      } else {
        widget.DrawOverlay();
      }
    }
  }
}

void GuiListBox::SetVisible(unsigned v) {
  list_counter.Count();
  SetVisibleBase(v);
  if (scroll_bar) scroll_bar->SetVisible(v);
  if (static_cast<std::uint8_t>(v) == 0) lb::DeleteAllCells(*this);
}

bool GuiListBox::MouseLeft(int x, int y, int state) {
  list_counter.Count();
  // Reset at every mouse call, so the owner has to read a double click before the next one
  // arrives.
  double_clicked = false;
  // The bar and the row buttons come before row selection, so using them leaves the selection
  // unchanged, and they work in a box that is not selectable.
  if (scroll_bar && scroll_bar->MouseLeft(x, y, state)) return true;
  for (GuiListBoxCell& cell : cells)
    if (cell.live && cell.widget->kind == kGuiButton && cell.widget->MouseLeft(x, y, state)) return true;
  if (!selectable) return false;
  if (state != 1 || !(rect[0] <= x && x <= rect[2] && rect[1] <= y && y <= rect[3])) return false;
  // A row height of 0 hits the first row of the window.
  const unsigned offset = row_height > 0 ? static_cast<unsigned>(y - rect[1]) / static_cast<unsigned>(row_height) : 0u;
  // With the box top at 100, rows 20 high and top row 3, a click at y = 145 gives offset 2 and row
  // 5. SelectRow limits rows past the end.
  const unsigned row = static_cast<unsigned>(top_row) + offset;
  if (lb::CtrlHeld()) {
    lb::SelectRow(this, row, 0);
    // A Ctrl click does not serve as the first half of a double click.
    click_pending = false;
    return true;
  }
  lb::SelectRow(this, row, 1);
  if (click_pending && double_click_timer < lb::kDoubleClickSeconds) {
    click_pending = false;
    double_clicked = true;
  } else {
    // An old pending click gives way to this one.
    click_pending = true;
    double_click_timer = 0.0f;
  }
  return true;
}

bool GuiListBox::MouseWheel(int x, int y, int delta) {
  list_counter.Count();
  if (!scroll_bar) return false;
  const bool on_box = rect[0] <= x && x <= rect[2] && rect[1] <= y && y <= rect[3];
  const bool on_bar = scroll_bar->rect[0] <= x && x <= scroll_bar->rect[2] && scroll_bar->rect[1] <= y &&
                      y <= scroll_bar->rect[3];
  if (!on_box && !on_bar) return false;
  // This moves the bar alone; the rows follow in the next Update.
  return scroll_bar->MouseWheel(x, y, delta);
}

void GuiListBox::Update(float dt) {
  list_counter.Count();
  if (scroll_bar) {
    scroll_bar->Update(dt);
    // Wheel, arrows, paging and dragging change the bar's row without telling the box, so the
    // difference is picked up here.
    if (static_cast<std::int32_t>(scroll_bar->top_row) != top_row) {
      top_row = static_cast<std::int32_t>(scroll_bar->top_row);
      lb::MoveWindowRows(*this);
    }
  }
  for (GuiListBoxCell& cell : cells) cell.widget->Update(dt);
  if (click_pending) double_click_timer += dt;
}

void GuiListBox::Translate(int dx, int dy) {
  list_counter.Count();
  TranslateBase(dx, dy);
  // The stored rectangle moves even when no bar exists, because UpdateScrollBar may create one
  // from it later.
  scroll_rect[0] += dx;
  scroll_rect[1] += dy;
  scroll_rect[2] += dx;
  scroll_rect[3] += dy;
  if (scroll_bar) scroll_bar->Translate(dx, dy);
  for (GuiListBoxCell& cell : cells) cell.widget->Translate(dx, dy);
}

void GuiListBox::Invalidate() {
  list_counter.Count();
  InvalidateBase();
  // Refills invalidate once per added row; new cells are born dirty and only
  // drawing cleans one, so the walk is needed only after a draw.
  if (cells_dirty) return;
  for (GuiListBoxCell& cell : cells) cell.widget->Invalidate();
  cells_dirty = true;
}

}  // namespace vux::ui
