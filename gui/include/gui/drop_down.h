#pragma once
// The drop-down list (the layout's combo box): one chosen item in a text
// field with a drop button; a press opens a box of items below (or above)
// with a scroll bar when they do not fit, and choosing an item closes it and
// acts on the choice by the list's kind (GUI context values, a resolution
// request, beer and show commands for the shown building).
//
// The items come from the game's data through one sources record the game
// fills (tests give small tables). A layout style outside 0..2, a text slot
// outside 0..9 or a slot without a font stops the game with
// UnhandledInput("GUI script ComboBox", ...). The choice stays inside the
// items after every refill; only items are drawn.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/containers.h"
#include "gui/controls.h"
#include "gui/value_controls.h"

namespace vux::object {
class Base;
}

namespace vux::ui {

enum GuiListKind : std::int32_t {
  kGuestFilterList = 0, kResolutionList = 1, kCellPaintList = 2, kScenarioList = 3, kBeerList = 4, kTestList = 5,
  kBuildingFilterList = 6, kStaffFilterList = 7, kStaffHireList = 8, kEventTypeList0 = 9, kEventTypeList1 = 10,
  kEventTypeList2 = 11, kCocktailList = 12,
};

struct GuiListItem {
  std::optional<std::u16string> text;  // none for a separator
  std::int32_t value = 0;              // -1: a separator
};

class GuiListData : public GuiWidget {
 public:
  using GuiWidget::GuiWidget;
  ~GuiListData() override;
  std::int32_t open = 0;
  std::int32_t list_kind = 0;
  std::int32_t style = 0;
  std::int32_t text_slot = 0;
  std::uint32_t colour = 0;
  std::int32_t selected = 0;
  std::int32_t hover_row = 0;
  std::unique_ptr<GuiScrollBar> scroll_bar;
  std::unique_ptr<GuiMainItem> box;
  std::unique_ptr<GuiMainItem> text_field;
  std::int32_t first_shown = 0;
  std::int32_t row_height = 0;
  std::int32_t page_rows = 0;
  std::vector<GuiListItem> items;
  std::unique_ptr<GuiButton> drop_button;
  bool needs_refill = true;
  std::int32_t opens_upward = 0;
};

class GuiList : public GuiLeaf<GuiListData> {
 public:
  GuiList(int left, int top, int right, int bottom, const char* name, unsigned colour, int text_slot, int page_rows,
          int style, int opens_upward);
  ~GuiList() override;
  void Draw() override;
  void DrawOverlay() override;
  void SetVisible(unsigned v) override;
  bool MouseLeft(int x, int y, int state) override;
  bool MouseWheel(int x, int y, int delta) override;
  void Update(float dt) override;
  void SetOrigin(int x, int y) override;
  void Translate(int dx, int dy) override;
  void Invalidate() override;
  const char* ClassName() const override { return "GuiList"; }

  void Close();
};

}  // namespace vux::ui

namespace vux::gui {

// One row of a list source: a text key and its value. The key is the
// source's own characters, not a copy: the text lookup knows a resolution's
// key by its address.
struct ListRow {
  const char* key = nullptr;
  std::int32_t value = 0;
};

// Where drop-down items come from and where choices go. Every pointer may
// stay null: a missing source gives no items, a missing sink does nothing.
struct ListSources {
  // Rows of GUI content list 0 to 5 (guest, building, cell, staff, hire, event).
  std::vector<ListRow> (*content_rows)(int list) = nullptr;
  // The resolution entries the renderer offers (value: the height) and the current height.
  std::vector<ListRow> (*resolutions)() = nullptr;
  int (*current_height)() = nullptr;
  // The width of an extended resolution keyed by `height`, or 0 for none.
  int (*extended_resolution_width)(int height) = nullptr;
  int (*scenario_count)() = nullptr;
  std::u16string (*scenario_name)(int index) = nullptr;
  // Beer definitions: how many, which are available, their name keys
  // (cocktail or beer) and the provider building's current beer index.
  int (*beer_count)() = nullptr;
  bool (*beer_available)(int index) = nullptr;
  std::string (*beer_name_key)(int index, bool cocktail) = nullptr;
  std::string (*beer_key)(int index) = nullptr;
  int (*current_beer)(object::Base* building) = nullptr;
  // Event definitions: enabled (false for an index naming none) and key.
  bool (*event_enabled)(int index) = nullptr;
  std::string (*event_key)(int index) = nullptr;
  bool (*event_slot_active)(object::Base* building, int slot) = nullptr;
  int (*slot_event)(object::Base* building, int slot) = nullptr;
  int (*get_context)(int index) = nullptr;
  void (*set_context)(int index, int value) = nullptr;
  void (*request_resolution)(int width, int height) = nullptr;
};

void SetListSources(const ListSources& sources);
const ListSources& GetListSources();

// The kind of a list name, ASCII case ignored; 0 for any other name.
int ListKindOf(const char* name);

void GuiListConstruct(ui::GuiList* at, int left, int top, int right, int bottom, const char* name, unsigned colour,
                      int text_slot, int page_rows, int style, int opens_upward);
// The text table's entry for the key (the empty text when missing); value -1
// appends a separator.
void GuiListAddItem(ui::GuiListData* list, const char* key, int value);
void GuiListAddText(ui::GuiListData* list, const char16_t* text, int value);
void GuiListClearItems(ui::GuiListData* list);
void GuiListOnItemSelected(ui::GuiListData* list, const ui::GuiListItem& item);
// The choice of an item by list kind (context values, resolution, commands).
void ApplyListSelection(ui::GuiListData* list, const ui::GuiListItem& item);

}  // namespace vux::gui
