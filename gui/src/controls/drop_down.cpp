/*
 * Implements the drop-down list: a text field and button that are always there, plus a box of rows
 * and perhaps a scroll bar that exist only while it is open. Update fills the rows from the
 * ListSources callbacks whenever needs_refill is set. MouseLeft and MouseWheel turn input into a
 * row and hand its item to GuiListOnItemSelected, which changes a context slot, requests a
 * resolution or submits a command. Draw paints the closed control and DrawOverlay the open box.
 * Throughout, selected is an index into items, and an item value of -1 marks a separator that
 * cannot be chosen.
 */
#include "gui/drop_down.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "base/ascii.h"
#include "base/fatal.h"
#include "control_common.h"
#include "game/context.h"
#include "gui/control_values.h"
#include "gui/live_canvas.h"
#include "gui/services.h"
#include "objects/object.h"
#include "render/font_text.h"
#include "render/fonts.h"
#include "render/renderer.h"

namespace vux::gui {
namespace {

test::CallCounter combo_counter{"ui.gui-combo"};
// One set of callbacks serves all lists. They are tested for null before use, so a list without
// its source just comes up empty.
ListSources g_sources;

constexpr const char* kListSprites[] = {"UI3_combobox_button", "UI3_combobox_button_w", "UI3_combobox_button_b"};
constexpr const char* kEventInProgress = "BI_EVENT_INPROGRESS";
constexpr int kEventInProgressValue = 6;
constexpr int kGuestFilterShown = 7;

object::Base* Provider() {
  Manager* manager = CurrentManager();
  return manager != nullptr ? manager->VariableProvider() : nullptr;
}

void SetContext(int index, int value) {
  if (g_sources.set_context != nullptr) g_sources.set_context(index, value);
}
int GetContext(int index) { return g_sources.get_context != nullptr ? g_sources.get_context(index) : 0; }

std::vector<ListRow> ContentRows(int list) {
  return g_sources.content_rows != nullptr ? g_sources.content_rows(list) : std::vector<ListRow>{};
}

// Goes through GuiListAddItem, so a row with value -1 turns into a separator.
void AddRows(ui::GuiListData& list, const std::vector<ListRow>& rows) {
  for (const ListRow& row : rows) GuiListAddItem(&list, row.key, row.value);
}

// The position of the first item of that value, or the current choice.
void SelectValue(ui::GuiListData& list, int value) {
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    if (list.items[i].value != value) continue;
    list.selected = static_cast<std::int32_t>(i);
    return;
  }
}

void RefillEvents(ui::GuiListData& list) {
  object::Base* building = Provider();
  const int slot = list.list_kind - ui::kEventTypeList0;
  // Row 0 is the fallback when the slot's event is not among the rows added below.
  list.selected = 0;
  // While the slot's event is active, the list holds this single row. Its value is one that
  // ApplyListSelection ignores, so choosing it changes nothing.
  if (building != nullptr && g_sources.event_slot_active != nullptr && g_sources.event_slot_active(building, slot)) {
    GuiListAddItem(&list, kEventInProgress, kEventInProgressValue);
    return;
  }
  // Rows naming no event definition are left out with the disabled ones.
  for (const ListRow& row : ContentRows(5))
    if (g_sources.event_enabled != nullptr && g_sources.event_enabled(row.value))
      GuiListAddItem(&list, row.key, row.value);
  // Has to follow the filling, because SelectValue searches the rows already in the list.
  if (building != nullptr && g_sources.slot_event != nullptr) SelectValue(list, g_sources.slot_event(building, slot));
}

void RefillBeers(ui::GuiListData& list) {
  const bool cocktail = list.list_kind == ui::kCocktailList;
  const int count = g_sources.beer_count != nullptr ? g_sources.beer_count() : 0;
  for (int i = 0; i < count; ++i) {
    if (g_sources.beer_available == nullptr || !g_sources.beer_available(i) || g_sources.beer_name_key == nullptr)
      continue;
    // The item value is the beer's index, not its row. If beer 1 is unavailable, row 1 holds beer
    // 2, which is why the current beer is looked up by value below.
    GuiListAddItem(&list, g_sources.beer_name_key(i, cocktail).c_str(), i);
  }
  object::Base* building = Provider();
  if (building != nullptr && g_sources.current_beer != nullptr) SelectValue(list, g_sources.current_beer(building));
}

void Refill(ui::GuiListData& list) {
  // Clearing the items leaves selected alone, so kinds that do not look up a current value keep
  // the user's row.
  GuiListClearItems(&list);
  // Cleared before the switch so that a case can set it again. The test, staff and event lists do
  // so and are therefore rebuilt on every Update, which lets them follow changes made elsewhere.
  list.needs_refill = false;
  switch (list.list_kind) {
    case ui::kGuestFilterList:
    case ui::kBuildingFilterList:
      list.Invalidate();
      AddRows(list, ContentRows(list.list_kind == ui::kGuestFilterList ? 0 : 1));
      // Marks the guest filter as shown; SetVisible resets the same slot when a list is hidden.
      if (list.list_kind == ui::kGuestFilterList) SetContext(kGuestFilterShown, 1);
      break;
    case ui::kResolutionList:
      list.Invalidate();
      if (g_sources.resolutions != nullptr) AddRows(list, g_sources.resolutions());
      // Resolution rows carry the screen height as their value, so the current height finds the
      // current row.
      if (g_sources.current_height != nullptr) SelectValue(list, g_sources.current_height());
      break;
    case ui::kCellPaintList:
      list.Invalidate();
      AddRows(list, ContentRows(2));
      break;
    case ui::kScenarioList: {
      const int count = g_sources.scenario_count != nullptr ? g_sources.scenario_count() : 0;
      for (int i = 0; i < count && g_sources.scenario_name != nullptr; ++i)
        GuiListAddText(&list, g_sources.scenario_name(i).c_str(), i);
      break;
    }
    case ui::kBeerList:
    case ui::kCocktailList:
      list.Invalidate();
      RefillBeers(list);
      break;
    case ui::kTestList:
      for (int i = 0; i < 100; ++i) {
        const std::string digits = std::to_string(i);
        GuiListAddText(&list, std::u16string(digits.begin(), digits.end()).c_str(), i);
      }
      list.needs_refill = true;
      break;
    case ui::kStaffFilterList:
    case ui::kStaffHireList: {
      const bool filter = list.list_kind == ui::kStaffFilterList;
      list.Invalidate();
      AddRows(list, ContentRows(filter ? 3 : 4));
      // These are the slots ApplyListSelection writes. A staff filter choice may also write the
      // hire slot, and the hire list picks that up at its next refill.
      SelectValue(list, GetContext(filter ? 10 : 11));
      list.needs_refill = true;
      break;
    }
    default:  // the event types
      list.Invalidate();
      RefillEvents(list);
      list.needs_refill = true;
      break;
  }
  // Refills with fewer items keep the choice inside them.
  const int last = static_cast<int>(list.items.size()) - 1;
  // The inner max keeps the upper bound from falling below the lower one. An empty list ends with
  // selected at 0 and no item there, so readers must still check the size.
  list.selected = std::clamp(list.selected, 0, std::max(0, last));
}

// Converts a screen y into an item index. With the box top at 100, rows 20 high and first_shown 3,
// y 145 gives 45 / 20 = 2 and so item 5. Positions above the box count as its first row, but the
// result is not limited at the lower end; callers that index items must do that. The box has to
// exist.
int RowAt(const ui::GuiListData& list, int y) {
  const int offset = list.row_height > 0 ? (y - list.box->rect[1]) / list.row_height : 0;
  return list.first_shown + std::max(0, offset);
}

void Open(ui::GuiList& list) {
  list.Invalidate();
  list.open = 1;
  const int n = static_cast<int>(list.items.size());
  const int field_left = list.text_field->rect[0];
  const int field_right = list.text_field->rect[2];
  const int bottom = list.rect[3];
  int shown = n;
  // Only a list longer than a page gets a scroll bar; a shorter one shows all its rows and makes
  // the box just as tall as they need.
  if (n > list.page_rows) {
    const int span = list.page_rows * list.row_height;
    // Opening upward, the bar sits above the control's own row. With bottom 200, rows of 20 and a
    // page of 5, it runs from 80 to 180, which meets the control's top when the control is one row
    // high.
    const int box_top = list.opens_upward != 0 ? bottom - list.row_height - span : bottom;
    list.scroll_bar = std::make_unique<ui::GuiScrollBar>(field_right - 15, box_top, field_right, box_top + span,
                                                         static_cast<unsigned>(list.selected), static_cast<unsigned>(n),
                                                         static_cast<unsigned>(list.page_rows), 3);
    // The bar works out its top row from the selection, and reading it back keeps the drawn rows
    // in step with it.
    list.first_shown = static_cast<std::int32_t>(list.scroll_bar->top_row);
    shown = list.page_rows;
  } else {
    list.first_shown = 0;
  }
  if (list.opens_upward != 0) {
    list.box = std::make_unique<ui::GuiMainItem>(field_left, list.rect[1] - shown * list.row_height - 2, field_right,
                                                 list.rect[1], ui::kDropUpBox);
  } else {
    // The box is 2 pixels taller than its rows: three rows of 20 below a bottom of 200 end at 262.
    list.box = std::make_unique<ui::GuiMainItem>(field_left, bottom, field_right, bottom + shown * list.row_height + 2,
                                                 ui::kDropDownBox);
  }
  // The highlight starts on the current choice until the mouse moves over another row.
  list.hover_row = list.selected;
}

}  // namespace

void SetListSources(const ListSources& sources) { g_sources = sources; }
const ListSources& GetListSources() { return g_sources; }

// The position in the table is the list kind itself, so the order must match the ui list
// constants. The comparison ignores letter case, and an unknown or null name falls back to the
// guest filter.
int ListKindOf(const char* name) {
  static constexpr const char* kNames[] = {"GuestFilter", "ResolutionList", "CellPaint",   "Scenario",   "BeerList",
                                           "TestList",    "BuildingFilter", "StaffFilter", "StaffHire",  "EventType0",
                                           "EventType1",  "EventType2",     "CocktailList"};
  for (int kind = 0; kind < static_cast<int>(std::size(kNames)); ++kind)
    if (name != nullptr && ascii::EqualsNoCase(name, kNames[kind])) return kind;
  return ui::kGuestFilterList;
}

void GuiListConstruct(ui::GuiList* at, int left, int top, int right, int bottom, const char* name, unsigned colour,
                      int text_slot, int page_rows, int style, int opens_upward) {
  combo_counter.Count();
  // Builds the list in memory supplied by the caller, which must be large enough and aligned for a
  // GuiList.
  new (at) ui::GuiList(left, top, right, bottom, name, colour, text_slot, page_rows, style, opens_upward);
}

void GuiListAddItem(ui::GuiListData* list, const char* key, int value) {
  combo_counter.Count();
  // A separator is stored without text, so the key is not looked up at all.
  if (value == -1) {
    list->items.push_back({std::nullopt, -1});
    return;
  }
  list->items.push_back({std::u16string(controls::TextOf(key)), value});
}

// Same rules as GuiListAddItem, but the text is taken as given instead of through the text table;
// null becomes an empty text.
void GuiListAddText(ui::GuiListData* list, const char16_t* text, int value) {
  combo_counter.Count();
  if (value == -1) {
    list->items.push_back({std::nullopt, -1});
    return;
  }
  list->items.push_back({std::u16string(text != nullptr ? text : u""), value});
}

void GuiListClearItems(ui::GuiListData* list) {
  combo_counter.Count();
  list->items.clear();
}

// For the resolution list the item value is a height. If the extended source knows a positive
// width for it, that mode is requested and the fixed table in ApplyListSelection is bypassed;
// otherwise the choice goes there like any other.
void GuiListOnItemSelected(ui::GuiListData* list, const ui::GuiListItem& item) {
  combo_counter.Count();
  if (list->list_kind == ui::kResolutionList && g_sources.extended_resolution_width != nullptr) {
    const int width = g_sources.extended_resolution_width(item.value);
    if (width > 0) {
      if (g_sources.request_resolution != nullptr) g_sources.request_resolution(width, item.value);
      return;
    }
  }
  ApplyListSelection(list, item);
}

void ApplyListSelection(ui::GuiListData* list, const ui::GuiListItem& item) {
  const int value = item.value;
  switch (list->list_kind) {
    case ui::kGuestFilterList: SetContext(1, value); break;
    case ui::kResolutionList: {
      struct Mode {
        int height, width;
      };
      static constexpr Mode kModes[] = {{480, 640}, {600, 800}, {768, 1024}, {960, 1280}};
      // Looks up the width for the chosen height, so 768 requests 1024 by 768. A height outside
      // the table requests nothing.
      for (const Mode& m : kModes)
        if (m.height == value && g_sources.request_resolution != nullptr) g_sources.request_resolution(m.width, value);
      break;
    }
    case ui::kCellPaintList: SetContext(3, value); break;
    case ui::kScenarioList: SetContext(4, value); break;
    case ui::kBuildingFilterList: SetContext(2, value); break;
    case ui::kStaffFilterList:
      SetContext(10, value);
      // Every filter value but 6 is also copied to the hire slot; with 6 the hire list keeps its
      // earlier choice.
      if (value != 6) SetContext(11, value);
      break;
    case ui::kStaffHireList: SetContext(11, value); break;
    case ui::kBeerList:
    case ui::kCocktailList: {
      // Without a building or a beer of that index there is nothing to change.
      object::Base* building = Provider();
      const int count = g_sources.beer_count != nullptr ? g_sources.beer_count() : 0;
      if (building == nullptr || value < 0 || value >= count || g_sources.beer_key == nullptr) break;
      const auto submit = GetControlHooks().submit_command;
      // The command carries the beer's key, while the list itself works with indices.
      if (submit != nullptr) submit(command::SetBeer{building->id, g_sources.beer_key(value)});
      break;
    }
    case ui::kEventTypeList0:
    case ui::kEventTypeList1:
    case ui::kEventTypeList2: {
      object::Base* building = Provider();
      // Drops the in-progress row and asks again whether the event is enabled, so a row filled in
      // earlier cannot start an event that has since been disabled.
      if (value == kEventInProgressValue || building == nullptr || g_sources.event_enabled == nullptr ||
          !g_sources.event_enabled(value) || g_sources.event_key == nullptr)
        break;
      const auto submit = GetControlHooks().submit_command;
      if (submit != nullptr)
        submit(command::SetShow{building->id, list->list_kind - ui::kEventTypeList0, g_sources.event_key(value)});
      break;
    }
    default: break;
  }
}

}  // namespace vux::gui

namespace vux::ui {

using gui::combo_counter;

GuiListData::~GuiListData() = default;

GuiList::GuiList(int left, int top, int right, int bottom, const char* name, unsigned list_colour, int slot,
                 int page, int list_style, int upward)
    : GuiLeaf<GuiListData>(left, top, right, bottom) {
  combo_counter.Count();
  list_kind = gui::ListKindOf(name);
  style = list_style;
  text_slot = slot;
  colour = list_colour;
  // A page of zero or less becomes 1, so an opened list has room for at least one row.
  page_rows = std::max(1, page);
  opens_upward = upward;
  const std::string value = std::string(name != nullptr ? name : "") + " style " + std::to_string(list_style) +
                            " text slot " + std::to_string(slot);
  // Both numbers are used as indices further down, the style into kListSprites and the slot into
  // the text renderers, so they are checked first.
  if (style < 0 || style > 2 || slot < 0 || slot > 9) fatal::UnhandledInput("GUI script ComboBox", value.c_str());
  const FontText* renderer = gui::TextRendererSlot(slot);
  if (renderer == nullptr || renderer->font == nullptr) fatal::UnhandledInput("GUI script ComboBox", value.c_str());
  // A row is twice the font size: size 10 gives rows 20 pixels high, which the box, scroll bar and
  // hit test all build on.
  row_height = 2 * renderer->font->size;
  kind = kGuiList;
  const char* sprite = gui::kListSprites[style];
  // A temporary instance that serves only to measure the button frame and is released at once.
  // With right at 300 and a frame 16 wide, the button covers 284 to 300 and the text field ends at
  // 284.
  SpriteInstance* probe = gui::controls::Observe(sprite);
  const int w = gui::controls::FrameWidth(probe);
  const int h = gui::controls::FrameHeight(probe);
  gui::controls::Release(probe);
  drop_button = std::make_unique<GuiButton>(right - w, top, right, top + h, sprite, "None", "NONE", "NONE");
  text_field = std::make_unique<GuiMainItem>(left, top, right - w, bottom, kComboTextArea);
  text_field->sprite_style = style;
}

// Takes the same path as hiding, so the box, the rows and the guest filter's shown slot are
// cleaned up here too.
GuiList::~GuiList() {
  combo_counter.Count();
  SetVisible(0);
}

// Drops the open parts but keeps items and selected, unlike hiding, which empties the rows. The
// control is marked for redraw.
void GuiList::Close() {
  scroll_bar.reset();
  box.reset();
  Invalidate();
  open = 0;
}

void GuiList::Update(float dt) {
  combo_counter.Count();
  // Read both before the refill and after the bar's own Update, so first_shown follows the bar
  // whether mouse input or the update moved it.
  if (scroll_bar) first_shown = static_cast<std::int32_t>(scroll_bar->top_row);
  if (needs_refill) gui::Refill(*this);
  drop_button->Update(dt);
  if (scroll_bar) {
    scroll_bar->Update(dt);
    first_shown = static_cast<std::int32_t>(scroll_bar->top_row);
  }
}

// Order matters here. The button and box see the input first, so that their hovered and clicked
// flags are current; then the scroll bar may take it; then a press on the control closes the list;
// and only then is a click on a row evaluated. The result is true when the bar took the input, the
// list was closed from its own field, or a row was chosen.
bool GuiList::MouseLeft(int x, int y, int state) {
  combo_counter.Count();
  TrackTooltip(x, y, state);
  drop_button->MouseLeft(x, y, state);
  hovered = (rect[0] <= x && x <= rect[2] && rect[1] <= y && y <= rect[3]) ? 1 : 0;
  // While closed there is no box to ask, so this branch must return before the code below uses it.
  // Opening still reports false.
  if (open == 0) {
    if (state == 1 && hovered != 0) gui::Open(*this);
    return false;
  }
  box->MouseLeft(x, y, state);
  const bool on_bar = scroll_bar && scroll_bar->rect[0] <= x && x <= scroll_bar->rect[2] &&
                      scroll_bar->rect[1] <= y && y <= scroll_bar->rect[3];
  // The highlight stays put while the mouse is over the bar or dragging it, even if the pointer
  // strays across the rows.
  if (state == 0 && !on_bar && !(scroll_bar && scroll_bar->dragging) && box->hovered != 0)
    hover_row = gui::RowAt(*this, y);
  if (scroll_bar && scroll_bar->MouseLeft(x, y, state)) return true;
  if (state == 1 && hovered != 0) {
    Close();
    return true;
  }
  if (box->clicked != 0) {
    box->clicked = 0;
    if (items.empty()) return false;
    // The two extra pixels of the box can yield a row past the end: with three rows of 20, an
    // offset of 61 gives 3, which is brought back to 2.
    const int row = std::min(gui::RowAt(*this, y), static_cast<int>(items.size()) - 1);
    // A click on a separator leaves the list open and the choice unchanged.
    if (items[static_cast<std::size_t>(row)].value == -1) return false;  // a separator
    selected = row;
    gui::GuiListOnItemSelected(this, items[static_cast<std::size_t>(row)]);
    Close();
    return true;
  }
  // A press that hit none of the parts above closes the list, but is reported as not handled.
  if (state == 1) Close();
  return false;
}

bool GuiList::MouseWheel(int x, int y, int delta) {
  combo_counter.Count();
  // While open, the wheel only scrolls and never changes the choice, so a list without a bar
  // ignores it.
  if (open != 0) {
    if (!scroll_bar) return false;
    const auto inside = [&](const GuiWidget& w) {
      return w.rect[0] <= x && x <= w.rect[2] && w.rect[1] <= y && y <= w.rect[3];
    };
    if (!inside(*scroll_bar) && !inside(*box)) return false;
    return scroll_bar->MouseWheel(x, y, delta);
  }
  const GuiMainItem& field = *text_field;
  if (!(field.rect[0] <= x && x <= field.rect[2] && field.rect[1] <= y && y <= field.rect[3])) return false;
  if (items.empty()) return false;  // nothing to choose
  const int n = static_cast<int>(items.size());
  // A negative delta moves down the list, a positive one up.
  const int step = delta < 0 ? 1 : -1;
  int row = std::clamp(selected, 0, n - 1);
  // Steps over separators: from row 1 with a separator at 2, moving down lands on 3. If no item is
  // left in that direction, the row stays where it is.
  for (int next = row + step; next >= 0 && next < n; next += step) {
    if (items[static_cast<std::size_t>(next)].value == -1) continue;
    row = next;
    break;
  }
  selected = row;
  // The starting row can itself be a separator when nothing else was found, hence the check. At
  // either end of the list the unchanged item is handed on again.
  if (items[static_cast<std::size_t>(row)].value != -1)
    gui::GuiListOnItemSelected(this, items[static_cast<std::size_t>(row)]);
  Invalidate();
  return true;
}

void GuiList::Draw() {
  combo_counter.Count();
  // The field and its text are repainted only after an Invalidate, the field first because the
  // text lies on top of it. The button is drawn on every call.
  if (dirty != 0) {
    text_field->Invalidate();
    text_field->Draw();
    if (selected >= 0 && selected < static_cast<int>(items.size()) && items[static_cast<std::size_t>(selected)].text) {
      const GuiMainItem& f = *text_field;
      gui::controls::DrawSlotText(text_slot, 0, colour, f.rect[0] + 6, f.rect[1], f.rect[2] - f.rect[0],
                                  f.rect[3] - f.rect[1], 0, 1, items[static_cast<std::size_t>(selected)].text->c_str());
    }
    dirty = 0;
  }
  drop_button->Draw();
}

void GuiList::DrawOverlay() {
  combo_counter.Count();
  if (open == 0 || !box) return;
  // Marked dirty each time so that the box background is painted again beneath the rows drawn
  // below.
  box->Invalidate();
  box->Draw();
  const Renderer* renderer = game::GetContext().renderer;
  const auto pack = [&](unsigned r, unsigned g, unsigned b) {
    return renderer != nullptr ? renderer::PackColor(*renderer, r, g, b) : std::uint16_t{0};
  };
  const GuiMainItem& f = *text_field;
  const int field_width = f.rect[2] - f.rect[0];
  const int box_width = box->rect[2] - box->rect[0];
  const int n = static_cast<int>(items.size());
  gui::LiveCanvas canvas;
  canvas.SetTextAlign(text_slot, 0);
  // Only items are drawn, however many page rows the layout gives.
  for (int k = 0, i = first_shown; k < page_rows && i < n; ++k, ++i) {
    if (i < 0) continue;
    const int y = box->rect[1] + k * row_height;
    const GuiListItem& item = items[static_cast<std::size_t>(i)];
    if (item.value == -1) {
      // Leaves 4 pixels free on both sides. In a field 100 wide the line is 92 long, or 77 when
      // the 15-pixel scroll bar takes up the right edge.
      const int width = field_width - 23 + (scroll_bar ? 0 : 15);
      canvas.FillRectBySize(f.rect[0] + 4, y + row_height / 2, width, 2, pack(122, 152, 250));
      continue;
    }
    unsigned text_colour = colour;
    if (i == hover_row) {
      canvas.FillRect(f.rect[0] + 2, y, f.rect[2] - 2, y + row_height, pack(74, 97, 201));
      // The bitwise complement sets the text of the highlighted row apart from the others.
      text_colour = ~colour;
    }
    gui::controls::DrawSlotText(text_slot, 0, text_colour, f.rect[0], y, box_width, row_height, 4, 1,
                                item.text ? item.text->c_str() : u"");
  }
  // Drawn after the rows, whose highlight reaches under the bar.
  if (scroll_bar) scroll_bar->DrawOverlay();
  drop_button->DrawOverlay();
}

void GuiList::SetVisible(unsigned v) {
  combo_counter.Count();
  // Only the low byte decides between showing and hiding.
  if (static_cast<std::uint8_t>(v) != 0) {
    // The rows are not built here but at the next Update.
    needs_refill = true;
    Invalidate();
  } else {
    // Remembered before the parts go, because only a list that was open needs this redraw.
    const bool was_open = open != 0;
    scroll_bar.reset();
    box.reset();
    if (was_open) Invalidate();
    open = 0;
    // The rows go but selected stays, so the refill after showing the list again can return to the
    // same choice.
    items.clear();
    gui::SetContext(gui::kGuestFilterShown, 0);
  }
  SetVisibleBase(v);
  if (drop_button) drop_button->SetVisible(v);
}

void GuiList::SetOrigin(int x, int y) {
  combo_counter.Count();
  SetOriginBase(x, y);
  // The box and bar exist only while the list is open, and they have to move along with the field
  // and button.
  if (box) box->SetOrigin(x, y);
  if (scroll_bar) scroll_bar->SetOrigin(x, y);
  drop_button->SetOrigin(x, y);
  text_field->SetOrigin(x, y);
}

void GuiList::Translate(int dx, int dy) {
  combo_counter.Count();
  TranslateBase(dx, dy);
  if (box) box->Translate(dx, dy);
  if (scroll_bar) scroll_bar->Translate(dx, dy);
  drop_button->Translate(dx, dy);
  text_field->Translate(dx, dy);
}

// Does not mark the open box, since DrawOverlay does that itself on each call.
void GuiList::Invalidate() {
  combo_counter.Count();
  InvalidateBase();
  if (drop_button) drop_button->Invalidate();
  if (text_field) text_field->Invalidate();
}

}  // namespace vux::ui
