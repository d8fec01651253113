#pragma once
// Tables: the object browser's and staff browser's lists and a building's
// indexed entries (commodities, thoughts). A `GuiTable` (kind 7) keeps the
// rows, the scroll position and the selection; its children are
// `GuiTableColumn` widgets (kind 15) that draw one cell per displayed row from
// that row's object: a variable text, a variable image, a row button, a filter
// cell or a number adjuster.
//
// Rows are rebuilt (collected from the object manager of the game context,
// filtered and sorted by the GUI context values) on the first update, then
// every 4 s of frame time, and at once when the table is shown or refreshed;
// thought rows every frame. Between rebuilds a row whose object the World has
// removed is dropped before the table draws, updates or clicks it, whether or
// not its dialog was refreshed.
//
// Table kinds by name (exact): "GUESTS" 0, "BUILDINGS" 1, "COMMODITIES" 2,
// "BUILDING_THOUGHTS" 3, "POWER_GENERATORS" 4, "BUILDINGS_CLOSED_POWER" 5,
// "STAFF_LIST" 6, "DEBUG_INFO" 7 and "SENT_INFO" 8 (never rows). Another name
// gives kind 0 with indexed rows. COMMODITIES and BUILDING_THOUGHTS rows come
// only from a building provider (type 2); otherwise the table is empty.
//
// Column kinds by the key token's prefix: "VAR_" text, "VARIMG_" image,
// "FILTER_" filter, "NUMADJ_" number; any other token is a button column whose
// key is the token without its first four characters (empty, and so without
// row buttons, when the token is shorter). Button keys: "GOTO",
// "GOTO_THOUGHT", "GOTO_HOME", "STAFF_HOUR_DEC", "STAFF_HOUR_INC"; the last
// three act only on staff rows (types 7 to 12).
//
// Guest and staff fields are read through `TableObjects`, which the guest
// and staff modules fill; every pointer may stay null (a guest is then not
// female with all values 0; a staff member is not sacked, has no home and
// works 0 to 0). Context values and shift commands go through the drop-down
// list sources and the control hooks. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/widget.h"

namespace vux::object {
class Base;
}

namespace vux::ui {

class GuiScrollBar;
class GuiButton;
class GuiNumberAdjust;
class GuiBar;
class GuiVariableImage;
class GuiTableColumn;

enum GuiTableKind : std::int32_t {
  kTableGuests = 0, kTableBuildings = 1, kTableCommodities = 2, kTableThoughts = 3, kTablePowerGenerators = 4,
  kTableClosedForPower = 5, kTableStaff = 6, kTableDebugInfo = 7, kTableSentInfo = 8,
};

class GuiTableData : public GuiWidget {
 public:
  using GuiWidget::GuiWidget;
  ~GuiTableData() override;
  std::int32_t row_height = 0;
  std::int32_t first_visible_row = 0;
  std::int32_t table_kind = 0;
  std::int32_t rows_are_objects = 0;
  std::uint32_t row_count = 0;
  std::unique_ptr<GuiScrollBar> scroll_bar;  // only while row count > visible rows
  std::uint32_t visible_rows = 0;
  std::vector<object::Base*> rows;       // not owned
  std::vector<std::uint32_t> row_ids;    // the id of each row when it was collected
  std::vector<GuiTableColumn*> columns;  // owned by the manager's widget list
  std::int32_t scroll_rect[4] = {0, 0, 0, 0};
  std::int32_t base_scroll_rect[4] = {0, 0, 0, 0};
  std::uint32_t displayed_rows = 0;
  std::uint8_t descending = 1;
  float refresh_timer = 4.0f;
  std::uint8_t selectable = 0;
  std::int32_t selected_row = -1;
  // The object manager as the rows last saw it; a change checks every row.
  const void* seen_manager = nullptr;
  std::uint32_t seen_next_id = 0;
  std::size_t seen_objects = 0;
};

class GuiTable final : public GuiLeaf<GuiTableData> {
 public:
  GuiTable(int left, int top, int right, int bottom, int sb_left, int sb_top, int sb_right, int sb_bottom,
           const char* kind_name, int row_height, unsigned visible_rows, int selectable);
  ~GuiTable() override;
  void Draw() override;
  void DrawOverlay() override;
  void SetVisible(unsigned v) override;
  bool MouseLeft(int x, int y, int state) override;
  bool MouseWheel(int x, int y, int delta) override;
  void Update(float dt) override;
  void SetOrigin(int x, int y) override;
  void Translate(int dx, int dy) override;
  void Invalidate() override;
  // Only columns join a table; they get its row height.
  void AddChild(GuiWidget* child) override;
  void Refresh() override;
  const char* ClassName() const override { return "GuiTable"; }
};

enum GuiTableColumnKind : std::int32_t {
  kColumnText = 0, kColumnImage = 1, kColumnButton = 2, kColumnFilter = 3, kColumnNumber = 4,
};
enum GuiFilterDisplay : std::int32_t { kFilterBar = 0, kFilterText = 1, kFilterNothing = 2 };

struct GuiTableFilterCell {
  GuiTableFilterCell();
  ~GuiTableFilterCell();
  std::unique_ptr<GuiBar> bar;
  std::int32_t rect[4] = {0, 0, 0, 0};
  std::int32_t base[4] = {0, 0, 0, 0};
  std::int32_t display = kFilterBar;
  const char* key = nullptr;  // static text of the filter display table
};

class GuiTableColumnData : public GuiWidget {
 public:
  using GuiWidget::GuiWidget;
  ~GuiTableColumnData() override;
  std::string key;
  std::int32_t row_height = 0;
  std::uint32_t colour = 0;
  std::int32_t font = 0;
  std::int32_t row_offset = 0;
  std::int32_t column_kind = kColumnText;
  std::unique_ptr<GuiVariableImage> image;
  std::vector<std::unique_ptr<GuiButton>> row_buttons;
  std::vector<std::unique_ptr<GuiNumberAdjust>> row_adjusters;
  std::int32_t row_widget_count = 0;
  std::int32_t current_row = 0;
  std::unique_ptr<GuiTableFilterCell> filter;
  std::int32_t style = 0;
  std::int32_t indent = 0;
};

class GuiTableColumn final : public GuiLeaf<GuiTableColumnData> {
 public:
  GuiTableColumn(int left, int top, int right, int bottom, const char* key, int font, std::uint32_t colour,
                 int style, int indent);
  ~GuiTableColumn() override;
  void SetVisible(unsigned v) override;
  bool MouseLeft(int x, int y, int state) override;
  void SetOrigin(int x, int y) override;
  void Translate(int dx, int dy) override;
  void Invalidate() override;
  const char* ClassName() const override { return "GuiTableColumn"; }
};

}  // namespace vux::ui

namespace vux::gui {

// GUI context values the tables read and write.
inline constexpr int kContextGuestFilter = 1;
inline constexpr int kContextBuildingFilter = 2;
inline constexpr int kContextBrowserRows = 6;
inline constexpr int kContextStaffClass = 10;
inline constexpr int kContextSelectedObject = 12;

// The guest values the guest sort and filters read.
enum class GuestField : int {
  kHappiness, kCash, kSunburnSeverity, kDrunkenness, kIllness, kHeadache, kBladder, kOpinionPrice,
  kOpinionSafety, kOpinionCrowding, kOpinionBeauty, kOpinionCleanliness, kOpinionAttractiveness, kOpinionVariety,
};

struct TableObjects {
  // Guests (type 3): whether the guest's type is female, and its values.
  bool (*guest_is_female)(const object::Base* guest) = nullptr;
  float (*guest_value)(const object::Base* guest, GuestField field) = nullptr;
  // Staff (types 7 to 12): dismissed, the home building's id, shift hours.
  bool (*staff_sacked)(const object::Base* staff) = nullptr;
  std::int32_t (*staff_home)(const object::Base* staff) = nullptr;
  void (*staff_shift)(const object::Base* staff, std::int32_t* start, std::int32_t* end) = nullptr;
};

void SetTableObjects(const TableObjects& objects);
const TableObjects& GetTableObjects();

}  // namespace vux::gui

namespace vux::gui::table {

using Table = ui::GuiTableData;

void Construct(ui::GuiTable* at, int left, int top, int right, int bottom, int sb_left, int sb_top, int sb_right,
               int sb_bottom, const char* kind_name, int row_height, unsigned visible_rows, int selectable);
void Update(Table* table, float seconds);
void Draw(Table* table);
void DrawOverlay(Table* table);
bool OnMouseLeft(Table* table, int x, int y, int state);
bool OnMouseWheel(Table* table, int x, int y, int delta);

// Rebuilds by kind (4-second timer, thought rows every call).
void UpdateRows(Table* table, float seconds);
void UpdateGuests(Table* table, float seconds);
void UpdateBuildings(Table* table, float seconds);
void UpdateBuildingCommodities(Table* table, float seconds);
void UpdatePowerGenerators(Table* table, float seconds);
void UpdateBuildingsClosedPower(Table* table, float seconds);
void UpdateStaff(Table* table, float seconds);
// The scroll bar made, resized or removed for the row count; the selection
// clamped (row 0 chosen first for a selectable table).
void SyncScrollAndSelection(Table* table);
// Drops the rows whose objects the World has removed since they were
// collected (every row without a World); cheap while the object manager is
// unchanged. Every pass also checks the rows it touches.
void DropRemovedRows(Table* table);

}  // namespace vux::gui::table

namespace vux::gui::table_column {

using Column = ui::GuiTableColumnData;

void SetVisible(Column* column, unsigned v);
bool OnMouseLeft(Column* column, int x, int y, int state);
void Invalidate(Column* column);
void Translate(Column* column, int dx, int dy);
void SetOrigin(Column* column, int x, int y);
// Row widgets (buttons, adjusters) for `rows` displayed rows.
void ResizeRowWidgets(Column* column, std::uint32_t rows);
// Each of these works on the current row and then moves to the next.
void UpdateObjectRow(Column* column, object::Base* row, float seconds);
void UpdateIndexedRow(Column* column, object::Base* object, int index, float seconds);
void DrawRow(Column* column, object::Base* row, bool selected);
void DrawObjectRowOverlay(Column* column, object::Base* row, bool selected);
void DrawIndexedRowOverlay(Column* column, object::Base* object, int index);
// Filter columns keyed "GUEST" or "BUILDING" show the context's filter kind.
void RefreshFilter(Column* column);

}  // namespace vux::gui::table_column

namespace vux::gui::filter_cell {

using Cell = ui::GuiTableFilterCell;

// The filter kind the filter cells show, shared by every cell.
std::int32_t CurrentFilterKind();
void SetCurrentFilterKind(std::int32_t kind);
// A kind other than the current one rebuilds the cell's bar or text.
void SetFilter(Cell* cell, std::int32_t kind);
void Draw(Cell* cell, int y, object::Base* row);
void DrawOverlay(Cell* cell, int y, object::Base* row, int font);

}  // namespace vux::gui::filter_cell
