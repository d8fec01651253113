#pragma once
// The list box: a scrollable multi-column list whose rows game code fills
// (the music panel's play list, the message ticker, the save panel's lists).
// A row is a set of cells at the row's height: texts, images and row buttons,
// each an ordinary widget the list box owns. It keeps a selection (single, or
// with Ctrl when multi-select is on), makes a scroll bar only while the rows
// exceed the page, highlights selected rows and reports double clicks (two
// presses on the rows within 0.25 s).
//
// Rows exist only while the list box is shown; hiding empties it. Row texts
// are cut at 511 units. Row heights of 0 hit row 0.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/value_controls.h"
#include "gui/widget.h"

namespace vux::ui {

struct GuiListBoxCell {
  std::unique_ptr<GuiWidget> widget;
  std::int32_t row = 0;
  bool live = false;  // row buttons: in use since the last clear
  std::int32_t value = 0;
  std::int32_t x = 0;  // offset from the list box's left
};

class GuiListBoxData : public GuiWidget {
 public:
  using GuiWidget::GuiWidget;
  ~GuiListBoxData() override;
  std::int32_t scroll_rect[4] = {0, 0, 0, 0};
  std::string name;
  bool multi_select = false;
  bool selectable = true;
  std::int32_t row_height = 0;
  std::int32_t page_rows = 0;
  std::int32_t top_row = 0;
  std::int32_t visible_rows = 0;
  std::vector<GuiListBoxCell> cells;
  std::vector<std::int32_t> selection;
  std::int32_t selection_cursor = 0;
  std::int32_t row_count = 0;
  std::unique_ptr<GuiScrollBar> scroll_bar;
  float double_click_timer = 0.0f;
  bool click_pending = false;
  bool double_clicked = false;
  bool cells_dirty = false;  // every cell dirty since the last draw
};

class GuiListBox : public GuiLeaf<GuiListBoxData> {
 public:
  GuiListBox(int left, int top, int right, int bottom, int sb_left, int sb_top, int sb_right, int sb_bottom,
             const char* name, int row_height, int page_rows);
  ~GuiListBox() override;
  void Draw() override;
  void DrawOverlay() override;
  void SetVisible(unsigned v) override;
  bool MouseLeft(int x, int y, int state) override;
  bool MouseWheel(int x, int y, int delta) override;
  void Update(float dt) override;
  void Translate(int dx, int dy) override;
  void Invalidate() override;
  const char* ClassName() const override { return "GuiListBox"; }
};

}  // namespace vux::ui

namespace vux::gui::listbox {

using Box = ui::GuiListBoxData;

void Construct(ui::GuiListBox* at, int left, int top, int right, int bottom, int sb_left, int sb_top, int sb_right,
               int sb_bottom, const char* name, int row_height, int page_rows);
// A text cell, shortened with an ellipsis to `width` in the slot's renderer;
// `counts` non-zero counts a row.
void AddText(Box* box, int row, int x, int width, unsigned unused, unsigned flags, int text_slot, unsigned colour,
             const char16_t* text, unsigned counts);
// As AddText with 8-bit text (each byte one unit).
void AddTextA(Box* box, int row, int x, int width, unsigned unused, unsigned flags, int text_slot, unsigned colour,
              const char* text, unsigned counts);
void AddImage(Box* box, int row, int x, const char* sprite);
// Reuses the row's button cell (live again, new value) or adds one.
void SetRowButton(Box* box, int row, int x, const char* sprite, int value);
// A click of the row's button: its value, once.
bool PollRowButton(Box* box, int row, int* value);
// Nothing without cells; a row past the last counted one selects the last;
// a row below 0 selects nothing.
void SelectRow(Box* box, unsigned row, int single);
void ClearSelection(Box* box);
// The selected row after the cursor, the cursor advanced; -1 past the end.
int NextSelectedRow(Box* box);
void SetScrollTop(Box* box, int row);
void EnsureRowVisible(Box* box, unsigned row);
// Texts and images go, row buttons stay (not live); the selection stays.
void ClearRows(Box* box);
void UpdateScrollBar(Box* box);
bool IsSelected(const Box* box, int row);

}  // namespace vux::gui::listbox
