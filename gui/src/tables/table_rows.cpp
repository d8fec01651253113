/*
 * Rebuilds the rows that a table shows from the game's live objects. UpdateRows picks a builder by
 * table kind; most builders wait for a shared refresh timer, then clear the rows, collect and
 * filter objects, sort where the table has an order, and finish by noting ids and syncing scroll
 * and selection. Object tables hold one entry per row, while commodity and thought tables hold a
 * single building and use row_count for the number of its parts. Filters and the staff class come
 * from GUI context values, and some results are written back there.
 */
#include <algorithm>

#include "content/world_params.h"
#include "gui/services.h"
#include "gui/table.h"
#include "gui/table_sort.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "table_common.h"

namespace vux::gui::table {
namespace {

using object::Base;
using object::Building;
using tables::counter;

constexpr double kRefreshSeconds = 4.0;
constexpr int kPowerGeneratorBehaviour = 27;
// One past the last position in kStaffClassTypes, so it cannot be mistaken for a single class.
constexpr int kAllStaffClasses = 6;

// Time beyond the 4 seconds is not carried over. A frame time that is not a
// number rebuilds too, so that the timer cannot stay NaN and stop rebuilds.
bool RefreshDue(Table& t, float seconds) {
  const double sum = static_cast<double>(seconds) + static_cast<double>(t.refresh_timer);
  if (!(sum < kRefreshSeconds)) {
    t.refresh_timer = 0.0f;
    return true;
  }
  t.refresh_timer = static_cast<float>(sum);
  return false;
}

void Clear(Table& t) {
  t.rows.clear();
  t.row_ids.clear();
}

// row_ids[i] belongs to rows[i], so this must run after the rows are sorted, not before.
void NoteIds(Table& t) {
  t.row_ids.resize(t.rows.size());
  for (std::size_t i = 0; i < t.rows.size(); ++i) t.row_ids[i] = t.rows[i]->id;
}

void FinishObjectRows(Table& t) {
  NoteIds(t);
  t.row_count = static_cast<std::uint32_t>(t.rows.size());
}

// Objects already waiting for death are left out even though they are still in the manager's
// lists.
bool Live(const Base* object) { return object != nullptr && object->waiting_for_death == 0; }

// Leaves the table empty when there is no manager. `keep` is called only with live, non-null
// objects, in the order of the active list, which is also the final order if no sort follows.
template <class Keep>
void CollectBuildings(Table& t, Keep keep) {
  Clear(t);
  object::Manager* manager = tables::ObjectManager();
  if (manager == nullptr) return;
  for (Base* object : manager->active_buildings)
    if (Live(object) && keep(object)) t.rows.push_back(object);
}

const vux::tables::BuildingDef* DefOf(const Base* object) {
  const Building* b = tables::AsBuilding(object);
  return b != nullptr ? b->def : nullptr;
}

int CommodityCount(const vux::tables::BuildingDef* def) {
  if (def == nullptr) return 0;
  const int slots = static_cast<int>(def->slot_commodities.size());
  // Limits the stated count to the slots that exist: a count of 6 with 4 stored slots gives 4, and
  // a negative count gives 0.
  return std::clamp(def->commodity_slot_count, 0, slots);
}

bool KeepBuilding(const Base* object, int kind) {
  switch (kind) {
    // These kinds list only buildings with at least one commodity slot; three of the value sorts
    // in table_sort.cpp use the same numbers.
    case 19: case 21: case 22: return CommodityCount(DefOf(object)) > 0;
    case 23: {
      const vux::tables::BuildingDef* def = DefOf(object);
      // A building without a definition stays in the list, and so does one with power 0; a power
      // of -5 is dropped.
      return def == nullptr || def->power >= 0;  // power producers are left out
    }
    case 24:
    case 25: {
      const Building* b = tables::AsBuilding(object);
      // An object that is not a building counts as not open, so it is absent under kind 24 and
      // listed under kind 25.
      const bool open = b != nullptr && object::building_api::IsOpen(b);
      return kind == 24 ? open : !open;
    }
    default: return true;
  }
}

// The one building the dialog shows, null when the dialog shows anything else.
Building* ProviderBuilding() {
  Manager* manager = CurrentManager();
  Base* provider = manager != nullptr ? manager->VariableProvider() : nullptr;
  if (provider == nullptr || provider->type != object::kBuilding) return nullptr;
  return tables::AsBuilding(provider);
}

// Stores the building once, however many rows are shown: three thoughts give rows.size() 1 and
// row_count 3. Code that walks row_count must therefore not use the row number as an index into
// rows.
void SetIndexedRows(Table& t, Building* building, std::uint32_t count) {
  Clear(t);
  t.row_count = 0;
  if (building == nullptr) return;
  t.rows.push_back(building);
  NoteIds(t);
  t.row_count = count;
}

// Does not use the refresh timer, so the rows follow the shown building and its thoughts on every
// call. The count is capped at kMaxThoughts.
void UpdateThoughts(Table& t) {
  Building* b = ProviderBuilding();
  SetIndexedRows(t, b, b != nullptr ? static_cast<std::uint32_t>(std::min<std::size_t>(b->thoughts.size(), object::kMaxThoughts)) : 0u);
}

// Object type kept by staff class positions 0 to 5.
constexpr std::uint8_t kStaffClassTypes[] = {object::kCleaner, object::kBuilder, object::kMechanic,
                                             object::kRep, object::kLifeguard, object::kSecurityGuard};

}  // namespace

// The builders share the table's one refresh_timer. A table kind not listed here keeps its rows as
// they are.
void UpdateRows(Table* t, float seconds) {
  counter.Count();
  switch (t->table_kind) {
    case ui::kTableGuests: UpdateGuests(t, seconds); break;
    case ui::kTableBuildings: UpdateBuildings(t, seconds); break;
    case ui::kTableCommodities: UpdateBuildingCommodities(t, seconds); break;
    case ui::kTableThoughts: UpdateThoughts(*t); break;
    case ui::kTablePowerGenerators: UpdatePowerGenerators(t, seconds); break;
    case ui::kTableClosedForPower: UpdateBuildingsClosedPower(t, seconds); break;
    case ui::kTableStaff: UpdateStaff(t, seconds); break;
    default: break;
  }
}

void UpdateGuests(Table* t, float seconds) {
  counter.Count();
  if (!RefreshDue(*t, seconds)) return;
  const int kind = tables::GetContext(kContextGuestFilter);
  Clear(*t);
  if (object::Manager* manager = tables::ObjectManager()) {
    for (Base* guest : manager->active_guests) {
      if (!Live(guest)) continue;
      // Kinds 3 and 4 choose guests by sex; the others keep all live guests and only change the
      // order.
      if (kind == 3 && tables::GuestIsFemale(guest)) continue;
      if (kind == 4 && !tables::GuestIsFemale(guest)) continue;
      t->rows.push_back(guest);
    }
  }
  // Kind 0 keeps the manager's order. Kinds 3 and 4 have no sort field of their own, so GuestKey
  // orders them by happiness.
  if (kind != 0) gui_table_sort::Guests(t->rows.data(), t->rows.data() + t->rows.size(), kind, t->descending != 0);
  FinishObjectRows(*t);
  // Follows FinishObjectRows because the row count and ids must already describe the new rows.
  SyncScrollAndSelection(t);
  tables::SetContext(kContextBrowserRows, static_cast<int>(t->row_count));
}

void UpdateBuildings(Table* t, float seconds) {
  counter.Count();
  if (!RefreshDue(*t, seconds)) return;
  const int kind = tables::GetContext(kContextBuildingFilter);
  CollectBuildings(*t, [kind](const Base* b) { return KeepBuilding(b, kind); });
  if (kind != 0) gui_table_sort::Buildings(t->rows.data(), t->rows.data() + t->rows.size(), kind, t->descending != 0);
  FinishObjectRows(*t);
  SyncScrollAndSelection(t);
  tables::SetContext(kContextBrowserRows, static_cast<int>(t->row_count));
}

void UpdatePowerGenerators(Table* t, float seconds) {
  counter.Count();
  if (!RefreshDue(*t, seconds)) return;
  CollectBuildings(*t, [](const Base* b) {
    const vux::tables::BuildingDef* def = DefOf(b);
    return def != nullptr && def->behavior == kPowerGeneratorBehaviour;
  });
  FinishObjectRows(*t);
  SyncScrollAndSelection(t);
}

void UpdateBuildingsClosedPower(Table* t, float seconds) {
  counter.Count();
  if (!RefreshDue(*t, seconds)) return;
  CollectBuildings(*t, [](const Base* b) {
    const Building* building = tables::AsBuilding(b);
    return building != nullptr && building->closed_for_power;
  });
  FinishObjectRows(*t);
  SyncScrollAndSelection(t);
}

void UpdateBuildingCommodities(Table* t, float seconds) {
  counter.Count();
  if (!RefreshDue(*t, seconds)) return;
  Building* b = ProviderBuilding();
  // A null building gives a count of 0, and SetIndexedRows then leaves the table empty.
  SetIndexedRows(*t, b, static_cast<std::uint32_t>(CommodityCount(b != nullptr ? b->def : nullptr)));
  SyncScrollAndSelection(t);
}

void UpdateStaff(Table* t, float seconds) {
  counter.Count();
  if (!RefreshDue(*t, seconds)) return;
  Clear(*t);
  const int position = tables::GetContext(kContextStaffClass);
  if (object::Manager* manager = tables::ObjectManager()) {
    for (Base* member : object::object_manager::GetNonServiceStaffList(manager)) {
      if (!Live(member) || tables::StaffSacked(member)) continue;
      const bool all = position == kAllStaffClasses;
      // The range test must come before the array access. Position 2 keeps mechanics, and a
      // position outside 0 to 6 matches nobody and empties the table.
      const bool of_class = position >= 0 && position < kAllStaffClasses && member->type == kStaffClassTypes[position];
      if (all || of_class) t->rows.push_back(member);
    }
  }
  Base** first = t->rows.data();
  Base** last = first + t->rows.size();
  // The mixed list is grouped by job title; a single class is ordered by id.
  if (position == kAllStaffClasses) gui_table_sort::StaffByTitle(first, last);
  else gui_table_sort::StaffById(first, last);
  FinishObjectRows(*t);
  SyncScrollAndSelection(t);
  const Base* selected = nullptr;
  if (t->selected_row >= 0 && !t->rows.empty())
    selected = t->rows_are_objects != 0 ? t->rows[static_cast<std::size_t>(t->selected_row)] : t->rows[0];
  // Published after each rebuild; -1 means that no staff member is selected.
  tables::SetContext(kContextSelectedObject, selected != nullptr ? static_cast<int>(selected->id) : -1);
}

}  // namespace vux::gui::table
