/*
 * Shows one value per table row, chosen by the current filter kind. SetFilter looks the kind up in
 * a fixed table and sets the cell to a bar, a text or nothing. Draw then paints bars, while
 * DrawOverlay writes texts and the overlay part of bars. One cell, with its one bar, serves the
 * rows in turn, so the bar is moved and pointed at the row before each use.
 */
#include "../controls/control_common.h"
#include "gui/control_values.h"
#include "gui/leaves.h"
#include "gui/table.h"
#include "objects/object.h"
#include "table_common.h"

namespace vux::gui::filter_cell {
namespace {

using tables::counter;

// Found by its kind value, not by its position in the table. The bar_style is read only for bars,
// and key is null where nothing is shown.
struct Display {
  std::int32_t kind;
  std::int32_t display;
  const char* key;
  std::int32_t bar_style;
};
constexpr Display kDisplays[] = {
    {1, ui::kFilterBar, "GUEST_HAPPY_VALUE", ui::kBarRedToGreen},
    {2, ui::kFilterText, "GUEST_CASH", 0},
    {3, ui::kFilterBar, "GUEST_HAPPY_VALUE", ui::kBarRedToGreen},
    {4, ui::kFilterBar, "GUEST_HAPPY_VALUE", ui::kBarRedToGreen},
    {5, ui::kFilterBar, "GUEST_SUNBURNT_LEVEL", ui::kBarGreenToRed},
    {6, ui::kFilterBar, "GUEST_DESIRE_HEADACHE", ui::kBarGreenToRed},
    {7, ui::kFilterBar, "GUEST_DRUNK", ui::kBarGreenToRed},
    {8, ui::kFilterBar, "GUEST_DESIRE_RELEIF", ui::kBarGreenToRed},
    {9, ui::kFilterBar, "GUEST_ILL", ui::kBarGreenToRed},
    {10, ui::kFilterBar, "GUEST_OPINION_PRICE", ui::kBarRedToGreen},
    {11, ui::kFilterBar, "GUEST_OPINION_SAFETY", ui::kBarRedToGreen},
    {12, ui::kFilterBar, "GUEST_OPINION_CROWDING", ui::kBarRedToGreen},
    {13, ui::kFilterBar, "GUEST_OPINION_BEAUTY", ui::kBarRedToGreen},
    {14, ui::kFilterBar, "GUEST_OPINION_CLEANLINESS", ui::kBarRedToGreen},
    {15, ui::kFilterBar, "GUEST_OPINION_TOTTY", ui::kBarRedToGreen},
    {16, ui::kFilterBar, "GUEST_OPINION_VARIETY", ui::kBarRedToGreen},
    {17, ui::kFilterNothing, nullptr, 0},
    {18, ui::kFilterText, "BUILDING_REPAIRSTATE", 0},
    {19, ui::kFilterText, "BUILDING_INCOMETODAY$", 0},
    {20, ui::kFilterText, "BUILDING_COSTTODAY$", 0},
    {21, ui::kFilterText, "BUILDING_PROFITTODAY$", 0},
    {22, ui::kFilterText, "BUILDING_AVERAGEPROFIT$", 0},
    {23, ui::kFilterText, "BUILDING_POWER", 0},
    {24, ui::kFilterText, "BUILDING_OPENHOURS", 0},
    {25, ui::kFilterText, "BUILDING_OPENHOURS", 0},
    {26, ui::kFilterText, "BUILDING_AGE", 0},
    {27, ui::kFilterText, "BUILDING_NUMVISITS", 0},
    {28, ui::kFilterText, "BUILDING_NUMFAULTS", 0},
};

// Shared by all cells rather than kept per cell. Its starting value 0 has no entry in kDisplays.
std::int32_t g_current_kind = 0;

// Keeps the bar's left edge and changes only its y. The bar is invalidated each time because it
// has just been given another row as its provider.
void PlaceBar(ui::GuiBar& bar, int y, object::Base* row) {
  bar.SetPosition(bar.rect[0], y);
  bar.provider = row;
  bar.Invalidate();
}

}  // namespace

std::int32_t CurrentFilterKind() { return g_current_kind; }
void SetCurrentFilterKind(std::int32_t kind) { g_current_kind = kind; }

// The old bar and display are cleared before the search, so a kind without an entry leaves an
// empty cell. Kind 6, for example, gives a green-to-red bar on GUEST_DESIRE_HEADACHE that fills
// the cell's rectangle.
void SetFilter(Cell* cell, std::int32_t kind) {
  counter.Count();
  if (cell == nullptr || kind == g_current_kind) return;
  g_current_kind = kind;
  cell->bar.reset();
  cell->display = ui::kFilterNothing;
  for (const Display& d : kDisplays) {
    if (d.kind != kind) continue;
    cell->display = d.display;
    cell->key = d.key;
    if (d.display == ui::kFilterBar)
      cell->bar = std::make_unique<ui::GuiBar>(cell->rect[0], cell->rect[1], cell->rect[2], cell->rect[3], 0.0f, 1.0f,
                                               d.key, d.bar_style);
    break;
  }
}

void Draw(Cell* cell, int y, object::Base* row) {
  counter.Count();
  if (cell == nullptr || cell->display != ui::kFilterBar || !cell->bar) return;
  PlaceBar(*cell->bar, y, row);
  cell->bar->Draw();
}

void DrawOverlay(Cell* cell, int y, object::Base* row, int font) {
  counter.Count();
  if (cell == nullptr) return;
  if (cell->display == ui::kFilterText && cell->key != nullptr && row != nullptr) {
    char16_t text[kVariableTextUnits];
    // Ended before the call so that a key which writes nothing gives empty text, and again at the
    // last unit afterwards so that a full buffer is still terminated.
    text[0] = u'\0';
    row->GetVariableText(cell->key, text);
    text[kVariableTextUnits - 1] = u'\0';
    controls::DrawSlotText(font, 0, 0, cell->rect[0], y, cell->rect[2] - cell->rect[0], 15, 0, 0, text);
  } else if (cell->display == ui::kFilterBar && cell->bar) {
    // Placed again because drawing and overlay are separate steps, and the bar may since have been
    // moved to another row.
    PlaceBar(*cell->bar, y, row);
    cell->bar->DrawOverlay();
  }
}

}  // namespace vux::gui::filter_cell

namespace vux::ui {

// Defined here, where GuiBar is a complete type, which deleting the owned bar requires.
GuiTableFilterCell::GuiTableFilterCell() = default;
GuiTableFilterCell::~GuiTableFilterCell() = default;

}  // namespace vux::ui
