/*
 * Sorts table rows in place by a field that depends on the filter kind and direction. Guests and
 * Buildings turn the kind into a Key, look for NaN values, and pass a comparison object to
 * SortRows. That function uses std::stable_sort when the values can be ordered consistently and
 * UnorderedRowSort when a NaN makes that impossible. Staff rows have fixed orders, by job title or
 * by id. The stable sorts leave equal rows in the order in which they arrived.
 */
#include "gui/table_sort.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "base/call_counter.h"
#include "gui/control_values.h"
#include "objects/building.h"
#include "table_common.h"
#include "content/world_params.h"

namespace vux::gui::gui_table_sort {
namespace {

test::CallCounter sort_counter("ui.gui-sort");
test::CallCounter standard_counter("GuiSortStandard");
test::CallCounter unordered_counter("GuiSortUnordered");
test::CallCounter guests_counter("GuiSortRealGuests");
test::CallCounter buildings_counter("GuiSortRealBuildings");
test::CallCounter staff_counter("GuiSortRealStaff");

using object::Base;
using Rows = Base**;

// Group A: a NaN on either side makes `before` true; group B: never.
enum class Compare { kFloatA, kFloatB, kInt, kUnsigned, kName };

// What to compare and how. Guest sorts read `guest`, building sorts read `building`, and both use
// the other two fields.
struct Key {
  Compare compare = Compare::kFloatA;
  GuestField guest = GuestField::kHappiness;
  int building = 0;  // the building filter kind
  bool descending = true;
};

Key GuestKey(int kind, bool descending) {
  struct Entry {
    int kind;
    GuestField field;
    Compare compare;
  };
  static constexpr Entry kEntries[] = {
      {2, GuestField::kCash, Compare::kFloatA},
      {5, GuestField::kSunburnSeverity, Compare::kFloatA},
      {7, GuestField::kDrunkenness, Compare::kFloatA},
      {9, GuestField::kIllness, Compare::kFloatA},
      {6, GuestField::kHeadache, Compare::kFloatB},
      {8, GuestField::kBladder, Compare::kFloatB},
      {10, GuestField::kOpinionPrice, Compare::kFloatB},
      {11, GuestField::kOpinionSafety, Compare::kFloatB},
      {12, GuestField::kOpinionCrowding, Compare::kFloatB},
      {13, GuestField::kOpinionBeauty, Compare::kFloatB},
      {14, GuestField::kOpinionCleanliness, Compare::kFloatB},
      {15, GuestField::kOpinionAttractiveness, Compare::kFloatB},
      {16, GuestField::kOpinionVariety, Compare::kFloatB},
  };
  // Kinds without an entry keep the defaults: happiness, compared as group A.
  Key key;
  key.descending = descending;
  for (const Entry& e : kEntries) {
    if (e.kind != kind) continue;
    key.guest = e.field;
    key.compare = e.compare;
  }
  return key;
}

Key BuildingKey(int kind, bool descending) {
  Key key;
  key.building = kind;
  key.descending = descending;
  switch (kind) {
    case 18: case 23: case 27: key.compare = Compare::kInt; break;
    case 19: case 20: case 21: case 22: key.compare = Compare::kFloatA; break;
    case 26: case 28: key.compare = Compare::kUnsigned; break;
    // Kinds without a number of their own, such as the open and closed filters 24 and 25, sort by
    // building name.
    default: key.compare = Compare::kName; break;
  }
  return key;
}

float BuildingFloat(const Base* row, int kind) {
  const object::Building* b = tables::AsBuilding(row);
  // A row that is not a building counts as 0, so it takes its place among the others instead of
  // stopping the sort.
  if (b == nullptr) return 0.0f;
  switch (kind) {
    case 19: return b->income_today;
    case 20: return b->cost_today;
    case 21: return b->profit_today;
    default: return b->average_profit;
  }
}

// The 64-bit result holds both signed and unsigned 32-bit values without loss, so one comparison
// serves both kinds.
std::int64_t BuildingInteger(const Base* row, int kind) {
  const object::Building* b = tables::AsBuilding(row);
  if (b == nullptr) return 0;
  switch (kind) {
    case 18: return b->repair_state;
    case 23: return b->def != nullptr ? b->def->power : 0;
    // Going through unsigned means that a negative age would sort as a very large one: -1 counts
    // as 4294967295.
    case 26: return static_cast<std::uint32_t>(b->age);
    case 27: return b->visits_today;
    default: return static_cast<std::uint32_t>(b->faults);
  }
}

// The variable text of a row; empty for a row that cannot answer the key.
const char16_t* RowText(Base* row, const char* variable, char16_t* out, bool building) {
  out[0] = u'\0';
  // Rows that are not buildings are never asked for a building variable; their empty text compares
  // as the smallest name.
  if (building && tables::AsBuilding(row) == nullptr) return out;
  row->GetVariableText(variable, out);
  out[kVariableTextUnits - 1] = u'\0';
  return out;
}

bool FloatBefore(float a, float b, Compare compare, bool descending) {
  // For ordinary numbers the negated test equals a plain one: descending 5 against 3 gives !(5 <=
  // 3), true, so 5 comes first. With a NaN each comparison is false and the negation true, so both
  // rows claim to come before the other.
  if (compare == Compare::kFloatA) return descending ? !(a <= b) : !(b <= a);
  // Here a NaN comes before nothing and nothing before it. It looks equal to both 1 and 2 although
  // those differ, which is also no valid order for a standard sort.
  return descending ? b < a : a < b;
}

template <class V>
bool NumberBefore(V a, V b, bool descending) {
  return descending ? b < a : a < b;
}

// Code units compared as unsigned numbers up to the first difference; a
// prefix is the smaller.
bool TextLess(const char16_t* a, const char16_t* b) {
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  // Plain code unit order depends on case: "Zoo" comes before "apple" because 90 is less than 97.
  return *a < *b;
}

bool NameBefore(Base* a, Base* b, bool descending) {
  char16_t left[kVariableTextUnits];
  char16_t right[kVariableTextUnits];
  const char16_t* na = RowText(a, "BUILDING_NAME", left, true);
  const char16_t* nb = RowText(b, "BUILDING_NAME", right, true);
  // Names run the opposite way to numbers: descending gives A to Z, and ascending gives Z to A.
  return descending ? TextLess(na, nb) : TextLess(nb, na);
}

struct GuestBefore {
  Key key;
  bool operator()(Base* a, Base* b) const {
    return FloatBefore(tables::GuestValue(a, key.guest), tables::GuestValue(b, key.guest), key.compare,
                       key.descending);
  }
};

struct BuildingBefore {
  Key key;
  bool operator()(Base* a, Base* b) const {
    switch (key.compare) {
      case Compare::kFloatA:
        return FloatBefore(BuildingFloat(a, key.building), BuildingFloat(b, key.building), key.compare,
                           key.descending);
      case Compare::kInt:
      case Compare::kUnsigned:
        return NumberBefore(BuildingInteger(a, key.building), BuildingInteger(b, key.building), key.descending);
      default:
        return NameBefore(a, b, key.descending);
    }
  }
};

template <class Before>
void SortRows(Rows first, Rows last, Before before, bool has_nan) {
  if (!has_nan) {
    // Valid only because the comparison is a strict weak ordering once no NaN is present;
    // std::stable_sort has undefined behaviour otherwise.
    std::stable_sort(first, last, before);
    standard_counter.Count();
    return;
  }
  const auto n = static_cast<std::size_t>(last - first);
  if (n > 1) {
    // Scratch space for n row pointers, freed on leaving the block. The objects themselves are not
    // owned or copied.
    std::unique_ptr<Base*[]> buffer(new Base*[n]);
    UnorderedRowSort(first, n, before, buffer.get());
  }
  unordered_counter.Count();
}

}  // namespace

void Guests(Rows first, Rows last, int filter_kind, bool descending) {
  guests_counter.Count();
  sort_counter.Count();
  if (first == last) return;
  const Key key = GuestKey(filter_kind, descending);
  bool has_nan = false;
  // The scan stops at the first NaN, since one is enough to rule out the standard sort.
  for (Rows row = first; row != last && !has_nan; ++row) has_nan = std::isnan(tables::GuestValue(*row, key.guest));
  SortRows(first, last, GuestBefore{key}, has_nan);
}

void Buildings(Rows first, Rows last, int filter_kind, bool descending) {
  buildings_counter.Count();
  sort_counter.Count();
  if (first == last) return;
  const Key key = BuildingKey(filter_kind, descending);
  bool has_nan = false;
  // Integer and name keys cannot be NaN, so they skip the scan and always take the stable sort.
  if (key.compare == Compare::kFloatA) {
    for (Rows row = first; row != last && !has_nan; ++row) has_nan = std::isnan(BuildingFloat(*row, filter_kind));
  }
  SortRows(first, last, BuildingBefore{key}, has_nan);
}

void StaffByTitle(Rows first, Rows last) {
  staff_counter.Count();
  sort_counter.Count();
  if (first == last) return;
  // Each comparison fetches both titles afresh. They need separate buffers because RowText returns
  // a pointer into the one it is given.
  std::stable_sort(first, last, [](Base* a, Base* b) {
    char16_t left[kVariableTextUnits];
    char16_t right[kVariableTextUnits];
    return TextLess(RowText(a, "STAFF_JOB_TITLE", left, false), RowText(b, "STAFF_JOB_TITLE", right, false));
  });
  standard_counter.Count();
}

// Takes no part in the sort counters, and an empty range needs no special case.
void StaffById(Rows first, Rows last) {
  std::stable_sort(first, last, [](const Base* a, const Base* b) { return a->id < b->id; });
}

}  // namespace vux::gui::gui_table_sort
