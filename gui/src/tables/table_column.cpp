/*
 * Builds and runs one column of a table: text, an image, buttons, number adjusters or a filter
 * cell, as decided by the token that ParseKey splits at construction. ResizeRowWidgets creates one
 * widget per visible row for button and number columns. Each pass over the rows (update, draw,
 * overlay) then makes one call per row, and NextRow moves a shared row cursor on, so passes must
 * go top to bottom and start with the cursor at the first row. Clicks are collected by the mouse
 * handler but acted on in the update pass, as a selection or a submitted command.
 */
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "../controls/control_common.h"
#include "commands/command.h"
#include "game/context.h"
#include "gui/control_values.h"
#include "gui/gui_content.h"
#include "gui/services.h"
#include "gui/table.h"
#include "gui/value_controls.h"
#include "gui/variable_widgets.h"
#include "objects/building.h"
#include "render/font_text.h"
#include "render/renderer.h"
#include "table_common.h"

namespace vux::gui::table_column {
namespace {

using object::Base;
using tables::counter;

// A row button's parts: its label and action names stay empty.
constexpr const char* kButtonNoText = "none";
constexpr const char* kButtonNoAction = "none";

enum class ButtonAction { kGoTo, kGoToThought, kGoToHome, kHourEarlier, kHourLater };

// sprite_label and tooltip_label are passed to gui_content::ButtonResource when the widget is
// built, and repeats becomes the widget's auto_repeat.
struct ButtonEntry {
  std::string_view key;
  int sprite_label;
  int tooltip_label;
  bool repeats;
  ButtonAction action;
};
// A new button needs an entry here and a branch in RunObjectAction or RunIndexedAction. The entry
// alone gives a visible button whose clicks do nothing or, on staff rows, fall through to the
// shift change.
constexpr ButtonEntry kButtons[] = {
    {"GOTO", 0, 1, false, ButtonAction::kGoTo},
    {"GOTO_THOUGHT", 0, 5, false, ButtonAction::kGoToThought},
    {"GOTO_HOME", 0, 4, false, ButtonAction::kGoToHome},
    {"STAFF_HOUR_DEC", 7, 2, true, ButtonAction::kHourEarlier},
    {"STAFF_HOUR_INC", 6, 3, true, ButtonAction::kHourLater},
};

// Null for other column kinds and for keys not in kButtons. Callers take null as "no button":
// ResizeRowWidgets builds no widgets and the update functions only advance the row.
const ButtonEntry* ButtonOf(const Column& column) {
  if (column.column_kind != ui::kColumnButton) return nullptr;
  for (const ButtonEntry& entry : kButtons)
    if (entry.key == column.key) return &entry;
  return nullptr;
}

struct Prefix {
  std::string_view text;
  std::int32_t kind;
};
constexpr Prefix kPrefixes[] = {
    {"VAR_", ui::kColumnText}, {"VARIMG_", ui::kColumnImage}, {"FILTER_", ui::kColumnFilter},
    {"NUMADJ_", ui::kColumnNumber},
};
// Any other token is a button key after four characters, whatever they are.
constexpr std::size_t kButtonPrefixLength = 4;

void ParseKey(Column& column, const char* token) {
  const std::string_view text = token != nullptr ? token : "";
  // Underscores are part of the match, so the order of the prefixes does not matter: "VARIMG_X"
  // starts with "VARI", not "VAR_", and reaches the image entry with key "X".
  for (const Prefix& p : kPrefixes) {
    if (text.substr(0, p.text.size()) != p.text) continue;
    column.column_kind = p.kind;
    column.key = std::string(text.substr(p.text.size()));
    return;
  }
  column.column_kind = ui::kColumnButton;
  // A token such as "ABC_GOTO" leaves "GOTO". A token under four characters, or a null one, leaves
  // an empty key, which matches no button; the length test also keeps substr from throwing on a
  // short token.
  column.key = text.size() >= kButtonPrefixLength ? std::string(text.substr(kButtonPrefixLength)) : std::string();
}

// Every per-row function must end here, even for a null object or a row without a widget. A
// skipped call would leave the rows below one position too high and paired with the wrong widgets.
void NextRow(Column* column) {
  column->row_offset += column->row_height;
  ++column->current_row;
}

int RowY(const Column& column) { return column.rect[1] + column.row_offset; }

template <class W>
W* CurrentWidget(std::vector<std::unique_ptr<W>>& widgets, std::int32_t row) {
  // The cursor can run past the widgets, for instance before ResizeRowWidgets has run or after
  // SetVisible cleared them. Null then means that the row has nothing to update or draw. The
  // column keeps ownership of the returned widget.
  if (row < 0 || static_cast<std::size_t>(row) >= widgets.size()) return nullptr;
  return widgets[static_cast<std::size_t>(row)].get();
}

void Select(Base* object) {
  if (object != nullptr) object->OnSelect(1, 1);
}

// Moves both ends of the shift by one hour and hands the result over as a command; the staff
// object is not changed here. Without a submit hook the click has no effect.
void SubmitShift(Base* staff, int step) {
  std::int32_t start = 0;
  std::int32_t end = 0;
  if (const auto shift = GetTableObjects().staff_shift) shift(staff, &start, &end);
  // Wraps around midnight. For hours 0 to 23 and a step of 1 or -1 the only values outside the
  // range are -1 and 24, so a shift of 16 to 23 moved later becomes 17 to 0, and 0 moved earlier
  // becomes 23.
  auto move = [step](std::int32_t hour) {
    hour += step;
    if (hour < 0) return 23;
    if (hour == 24) return 0;
    return hour;
  };
  const auto submit = GetControlHooks().submit_command;
  if (submit == nullptr) return;
  submit(command::Command{command::SetStaffShift{staff->id, move(start), move(end)}});
}

// The staff buttons act only on staff rows; the go-to buttons on any object.
void RunObjectAction(const ButtonEntry& entry, Base* row) {
  switch (entry.action) {
    case ButtonAction::kGoTo: Select(row); return;
    // This action needs a thought index, which an object row does not have; RunIndexedAction
    // handles it.
    case ButtonAction::kGoToThought: return;
    default: break;
  }
  // Past the switch only the home and hour actions remain, and their hooks expect a staff member.
  if (!tables::IsStaffType(row->type)) return;
  if (entry.action == ButtonAction::kGoToHome) {
    const auto home = GetTableObjects().staff_home;
    // The hook gives an id, not a pointer. An id that the manager does not know resolves to null,
    // and Select then does nothing.
    if (home != nullptr) Select(tables::ObjectById(static_cast<std::uint32_t>(home(row))));
    return;
  }
  SubmitShift(row, entry.action == ButtonAction::kHourLater ? 1 : -1);
}

// In an indexed table every row shows the same object, so the row index is what tells ObjectById
// which thought's object to select.
void RunIndexedAction(const ButtonEntry& entry, Base* object, int index) {
  if (entry.action != ButtonAction::kGoToThought) return;
  const object::Building* b = tables::AsBuilding(object);
  if (b == nullptr) return;
  Select(tables::ObjectById(static_cast<std::uint32_t>(object::building_api::GetThoughtObjectId(b, index))));
}

// The button of the current row, updated; its click once, or null.
ui::GuiButton* UpdateButton(Column* column, float seconds) {
  ui::GuiButton* button = CurrentWidget(column->row_buttons, column->current_row);
  if (button == nullptr) return nullptr;
  button->Update(seconds);
  if (!button->WasClicked()) return nullptr;
  // Clearing the flag spends the click. Otherwise the action would run again on the next update if
  // the flag were still set.
  button->clicked = 0;
  return button;
}

void UpdateAdjuster(Column* column, Base* object, float seconds) {
  ui::GuiNumberAdjust* adjuster = CurrentWidget(column->row_adjusters, column->current_row);
  if (adjuster == nullptr) return;
  // The provider is set anew on each update because scrolling or sorting can put another object in
  // the same row's widget.
  adjuster->provider = object;
  adjuster->Update(seconds);
}

// The object's text of `key` into `out` (kVariableTextUnits units).
void ReadText(Base* object, const char* key, char16_t* out) {
  // Starting with an empty string makes a null object draw as a blank cell, and ending the last
  // unit with zero below keeps later readers inside the buffer.
  out[0] = u'\0';
  if (object == nullptr) return;
  object->GetVariableText(key, out);
  out[kVariableTextUnits - 1] = u'\0';
}

// May shorten `text` in place, so the caller must pass a writable buffer of kVariableTextUnits
// units. `dx` shifts the text inside the slot. Nothing is drawn when there is no current manager
// or no renderer for the font.
void DrawCellText(const Column& column, int y, char16_t* text, bool shorten, int dx) {
  const int width = column.rect[2] - column.rect[0];
  Manager* manager = CurrentManager();
  ui::FontText* renderer = manager != nullptr ? manager->TextRenderer(column.font) : nullptr;
  if (renderer == nullptr) return;
  if (shorten) ui::font_text::TruncateWithEllipsis(*renderer, text, kVariableTextUnits, width);
  controls::DrawSlotText(column.font, 0, column.colour, column.rect[0], y, width, column.row_height, dx, 0, text);
}

void FillSelection(const Column& column, int y) {
  ui::Renderer* renderer = game::GetContext().renderer;
  if (renderer == nullptr) return;
  // The band stops one pixel before the next row's top: y 100 with a row height of 13 gives 100 to
  // 112, while the next row starts at 113.
  const std::int32_t band[4] = {column.rect[0], y, column.rect[2], y + column.row_height - 1};
  ui::renderer::FillRect(*renderer, band, ui::renderer::PackColor(*renderer, 26, 219, 123));
}

}  // namespace

// Hiding destroys the row widgets instead of just hiding them, so showing the column again has to
// be followed by ResizeRowWidgets. The destructor uses the same path to release them.
void SetVisible(Column* column, unsigned v) {
  counter.Count();
  const unsigned shown = v != 0 ? 1u : 0u;
  column->SetVisibleBase(shown);
  if (shown != 0) {
    if (column->column_kind == ui::kColumnFilter) RefreshFilter(column);
    return;
  }
  column->row_buttons.clear();
  for (auto& adjuster : column->row_adjusters) adjuster->SetVisible(0);
  column->row_adjusters.clear();
  // Must go back to 0 together with the widgets. ResizeRowWidgets returns early when the count is
  // unchanged, so a stale 5 would leave a column of 5 rows without widgets after it is shown
  // again.
  column->row_widget_count = 0;
}

// Only passes the mouse state on, to every row widget. The result is always false, so a click is
// never reported as used up; its effect comes later from UpdateButton.
bool OnMouseLeft(Column* column, int x, int y, int state) {
  counter.Count();
  column->TrackTooltip(x, y, state);
  for (auto& button : column->row_buttons) button->MouseLeft(x, y, state);
  for (auto& adjuster : column->row_adjusters) adjuster->MouseLeft(x, y, state);
  return false;
}

void Invalidate(Column* column) {
  counter.Count();
  column->dirty = 1;
  for (auto& button : column->row_buttons) button->Invalidate();
  for (auto& adjuster : column->row_adjusters) adjuster->Invalidate();
}

// Shifts the filter cell's rect but not its base, so the shift lasts only until the next
// SetOrigin.
void Translate(Column* column, int dx, int dy) {
  counter.Count();
  column->TranslateBase(dx, dy);
  for (auto& button : column->row_buttons) button->Translate(dx, dy);
  for (auto& adjuster : column->row_adjusters) adjuster->Translate(dx, dy);
  if (ui::GuiTableFilterCell* cell = column->filter.get()) {
    cell->rect[0] += dx;
    cell->rect[1] += dy;
    cell->rect[2] += dx;
    cell->rect[3] += dy;
    if (cell->bar) cell->bar->Translate(dx, dy);
  }
}

void SetOrigin(Column* column, int x, int y) {
  counter.Count();
  column->SetOriginBase(x, y);
  for (auto& button : column->row_buttons) button->SetOrigin(x, y);
  for (auto& adjuster : column->row_adjusters) adjuster->SetOrigin(x, y);
  if (ui::GuiTableFilterCell* cell = column->filter.get()) {
    // The position is computed from base rather than from the current rect, so repeated calls do
    // not add up: base left 10 with origin 100 gives 110 each time, even after a Translate by 5
    // had made it 115.
    cell->rect[0] = cell->base[0] + x;
    cell->rect[1] = cell->base[1] + y;
    cell->rect[2] = cell->base[2] + x;
    cell->rect[3] = cell->base[3] + y;
  }
}

// Grows or shrinks the widget list at its end, so the widgets of rows that remain keep their
// state. New ones are placed from the column's current rect. Text, image and filter columns only
// record the count, since they draw without per-row widgets.
void ResizeRowWidgets(Column* column, std::uint32_t rows) {
  counter.Count();
  // The cap keeps the cast from turning a huge unsigned count negative, which would become an
  // enormous `wanted` below.
  const auto n = static_cast<std::int32_t>(std::min<std::uint32_t>(rows, 0x7FFFFFFF));
  if (n == column->row_widget_count) return;
  column->row_widget_count = n;
  const auto wanted = static_cast<std::size_t>(n);
  const int left = column->rect[0];
  const int top = column->rect[1];
  const int height = column->row_height;
  if (column->column_kind == ui::kColumnNumber) {
    while (column->row_adjusters.size() < wanted) {
      const auto p = static_cast<std::uint32_t>(column->row_adjusters.size());
      // Widget p sits p row heights below the top: top 100, height 13 and p 2 give 126, the same
      // place RowY reaches after two NextRow calls from offset 0.
      const int row_top = top + height * static_cast<int>(p);
      // Gives each adjuster its own name, such as "PRICE_2" for key "PRICE" and the third row.
      // DrawIndexedRowOverlay builds its text keys in the same form.
      const std::string name = column->key + "_" + std::to_string(p);
      auto adjuster = std::make_unique<ui::GuiNumberAdjust>(left, row_top, column->rect[2], row_top + height,
                                                            column->style == 0 ? 1 : 0, column->font, name.c_str(),
                                                            0, 0);
      adjuster->SetVisible(1);
      column->row_adjusters.push_back(std::move(adjuster));
    }
    while (column->row_adjusters.size() > wanted) column->row_adjusters.pop_back();
    return;
  }
  const ButtonEntry* entry = ButtonOf(*column);
  if (entry == nullptr) return;
  while (column->row_buttons.size() < wanted) {
    const auto p = static_cast<int>(column->row_buttons.size());
    const int row_top = top + height * p;
    auto button = std::make_unique<ui::GuiButton>(left + column->indent, row_top, column->rect[2], row_top + height,
                                                  gui_content::ButtonResource(entry->sprite_label), kButtonNoText,
                                                  kButtonNoAction, kButtonNoAction);
    button->auto_repeat = entry->repeats;
    button->SetTooltip(gui_content::ButtonResource(entry->tooltip_label));
    button->SetVisible(1);
    column->row_buttons.push_back(std::move(button));
  }
  while (column->row_buttons.size() > wanted) column->row_buttons.pop_back();
}

void UpdateObjectRow(Column* column, Base* row, float seconds) {
  counter.Count();
  switch (column->column_kind) {
    case ui::kColumnNumber: UpdateAdjuster(column, row, seconds); break;
    case ui::kColumnFilter: RefreshFilter(column); break;
    case ui::kColumnButton:
      if (const ButtonEntry* entry = ButtonOf(*column)) {
        // UpdateButton stands first in the condition so that the widget is updated and its click
        // spent even when the row is null; swapping the tests would leave the click pending for a
        // later object.
        if (UpdateButton(column, seconds) != nullptr && row != nullptr) RunObjectAction(*entry, row);
      }
      break;
    default: break;
  }
  NextRow(column);
}

// The counterpart of UpdateObjectRow for tables whose rows are numbered parts of one object.
// `object` stays the same from row to row and only `index` changes.
void UpdateIndexedRow(Column* column, Base* object, int index, float seconds) {
  counter.Count();
  switch (column->column_kind) {
    case ui::kColumnNumber: UpdateAdjuster(column, object, seconds); break;
    case ui::kColumnButton:
      if (const ButtonEntry* entry = ButtonOf(*column)) {
        if (UpdateButton(column, seconds) != nullptr && object != nullptr) RunIndexedAction(*entry, object, index);
      }
      break;
    default: break;
  }
  NextRow(column);
}

// The base pass: it draws the widgets, and text and image columns draw nothing until the overlay
// pass. It advances the cursor too, so the cursor must be set back before that second pass.
void DrawRow(Column* column, Base* row, bool selected) {
  counter.Count();
  switch (column->column_kind) {
    case ui::kColumnNumber:
      if (ui::GuiNumberAdjust* adjuster = CurrentWidget(column->row_adjusters, column->current_row)) {
        if (selected) adjuster->Invalidate();
        adjuster->Draw();
      }
      break;
    case ui::kColumnFilter:
      RefreshFilter(column);
      filter_cell::Draw(column->filter.get(), RowY(*column), row);
      break;
    case ui::kColumnButton:
      if (ui::GuiButton* button = CurrentWidget(column->row_buttons, column->current_row)) button->Draw();
      break;
    default: break;
  }
  NextRow(column);
}

void DrawObjectRowOverlay(Column* column, Base* row, bool selected) {
  counter.Count();
  const int y = RowY(*column);
  // Filled before the cell's content, which would otherwise be covered by the band.
  if (selected) FillSelection(*column, y);
  switch (column->column_kind) {
    case ui::kColumnText: {
      char16_t text[kVariableTextUnits];
      ReadText(row, column->key.c_str(), text);
      DrawCellText(*column, y, text, true, column->indent);
      break;
    }
    case ui::kColumnImage:
      if (column->image) {
        // One image widget serves all rows, so it must be given the row's object and position
        // immediately before it is drawn.
        column->image->object = row;
        column->image->SetPosition(column->rect[0] + column->indent, y);
        column->image->DrawOverlay();
      }
      break;
    case ui::kColumnButton:
      if (ui::GuiButton* button = CurrentWidget(column->row_buttons, column->current_row); button && selected) {
        // The selection band has just been painted over the button from the base pass, so it is
        // marked dirty and drawn a second time. Unselected buttons need no overlay work.
        button->Invalidate();
        button->Draw();
      }
      break;
    case ui::kColumnFilter:
      RefreshFilter(column);
      filter_cell::DrawOverlay(column->filter.get(), y, row, column->font);
      break;
    case ui::kColumnNumber:
      if (ui::GuiNumberAdjust* adjuster = CurrentWidget(column->row_adjusters, column->current_row)) {
        adjuster->provider = row;
        if (selected) {
          adjuster->Invalidate();
          adjuster->Draw();
        }
        adjuster->DrawOverlay();
      }
      break;
    default: break;
  }
  NextRow(column);
}

void DrawIndexedRowOverlay(Column* column, Base* object, int index) {
  counter.Count();
  if (column->column_kind == ui::kColumnText) {
    // The row's index becomes part of the variable name, so key "NAME" at index 2 asks the object
    // for "NAME_2".
    const std::string key = column->key + "_" + std::to_string(index);
    char16_t text[kVariableTextUnits];
    ReadText(object, key.c_str(), text);
    DrawCellText(*column, RowY(*column), text, column->style == 0, 0);
  } else if (column->column_kind == ui::kColumnNumber) {
    // Unlike the object-row overlay this sets no provider; the adjuster keeps the one that
    // UpdateAdjuster gave it.
    if (ui::GuiNumberAdjust* adjuster = CurrentWidget(column->row_adjusters, column->current_row))
      adjuster->DrawOverlay();
  }
  NextRow(column);
}

// Copies the chosen filter from the GUI context into the cell. UpdateGuests and UpdateBuildings
// read the same two values, so the cell shows the filter that the rows are sorted by. Other keys
// leave the cell's filter as it is.
void RefreshFilter(Column* column) {
  counter.Count();
  if (column->column_kind != ui::kColumnFilter || !column->filter) return;
  if (column->key == "GUEST") filter_cell::SetFilter(column->filter.get(), tables::GetContext(kContextGuestFilter));
  else if (column->key == "BUILDING")
    filter_cell::SetFilter(column->filter.get(), tables::GetContext(kContextBuildingFilter));
}

}  // namespace vux::gui::table_column

namespace vux::ui {

using gui::tables::counter;
namespace column_ops = gui::table_column;

GuiTableColumnData::~GuiTableColumnData() = default;

GuiTableColumn::GuiTableColumn(int left, int top, int right, int bottom, const char* token, int text_font,
                               std::uint32_t text_colour, int column_style, int column_indent)
    : GuiLeaf<GuiTableColumnData>(left, top, right, bottom) {
  counter.Count();
  kind = kGuiTableColumn;
  // Has to come before the tests below, because it sets both column_kind and the key that the
  // image is built with.
  column_ops::ParseKey(*this, token);
  font = text_font;
  colour = text_colour;
  style = column_style;
  indent = column_indent;
  if (column_kind == kColumnImage) {
    image = std::make_unique<GuiVariableImage>(left + indent, top, right, bottom, key.c_str());
  } else if (column_kind == kColumnFilter) {
    filter = std::make_unique<GuiTableFilterCell>();
    const std::int32_t cell[4] = {left + indent, top, right, top + 13};
    std::copy(cell, cell + 4, filter->rect);
    // base keeps the position at origin 0 for SetOrigin, while rect is the one that moves.
    std::copy(cell, cell + 4, filter->base);
    gui::filter_cell::SetCurrentFilterKind(0);
  }
}

GuiTableColumn::~GuiTableColumn() {
  counter.Count();
  column_ops::SetVisible(this, 0);
  image.reset();
  filter.reset();
}

void GuiTableColumn::SetVisible(unsigned v) { column_ops::SetVisible(this, v); }
bool GuiTableColumn::MouseLeft(int x, int y, int state) { return column_ops::OnMouseLeft(this, x, y, state); }
void GuiTableColumn::SetOrigin(int x, int y) { column_ops::SetOrigin(this, x, y); }
void GuiTableColumn::Translate(int dx, int dy) { column_ops::Translate(this, dx, dy); }
void GuiTableColumn::Invalidate() { column_ops::Invalidate(this); }

}  // namespace vux::ui
