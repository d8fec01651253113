// The tables' row sorts on arbitrary keys: the fixed merge order on row
// numbers under the four float comparisons, and the guest, building and staff
// sorts over pools of rows whose keys (NaN included) and titles come from the
// input.
// Checks: every sort gives a permutation of its rows; with ordered keys it
// equals a standard stable sort; with a NaN it equals the plain transcription
// of the fixed merge order.
//
// Input: a mode byte (low two bits: 0 row numbers, 1 guests, 2 buildings,
// 3 staff titles), a kind byte (the comparison, or the filter kind), a
// descending byte (bit 0), then one record per row: 4 bytes of float key
// (row numbers, guests, buildings) or 2 bytes of title (staff: two code
// units from a small alphabet).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <vector>

#include "gui/table.h"
#include "gui/table_sort.h"
#include "gui_testsupport/sort_transcription.h"
#include "gui_testsupport/table_objects.h"
#include "objects_testsupport/building_fixtures.h"
#include "testsupport/fuzz_input.h"

namespace {

namespace gt = vux::gui::testing;
namespace sort = vux::gui::gui_table_sort;
using vux::object::Base;
using Rows = gt::transcription::Rows;
using Before = gt::transcription::BeforeFn;

constexpr std::size_t kPool = 64;

struct World {
  vux::object_test::BuildingWorld world;
  gt::TableStandIns stand_ins;
  std::vector<std::unique_ptr<gt::RowObject>> people;
  std::vector<vux::object::Building*> buildings;
  World() {
    for (std::size_t i = 0; i < kPool; ++i) {
      people.push_back(std::make_unique<gt::RowObject>("row"));
      buildings.push_back(world.Build("BAR"));
    }
  }
};

World& TheWorld() {
  static World world;
  return world;
}

// a before b under comparison 0..3: group A or B, descending or not.
bool FloatBefore(float a, float b, int comparison) {
  switch (comparison & 3) {
    case 0: return !(a <= b);
    case 1: return !(b <= a);
    case 2: return b < a;
    default: return a < b;
  }
}

// The expected order of rows 0..n-1 under `before`: a stable sort, or the
// transcription when a key is NaN.
Rows Expected(std::size_t n, const Before& before, bool has_nan) {
  Rows rows(n);
  std::iota(rows.begin(), rows.end(), 0);
  if (has_nan) return gt::transcription::PlainSort(rows, before);
  std::stable_sort(rows.begin(), rows.end(), before);
  return rows;
}

void Require(bool ok) {
  if (!ok) std::abort();
}

// `sorted` must hold the pool rows in the order `expected` names them.
template <class T>
void RequireOrder(const std::vector<T*>& sorted, const std::vector<T*>& listed, const Rows& expected) {
  Require(sorted.size() == expected.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) Require(sorted[i] == listed[static_cast<std::size_t>(expected[i])]);
}

int GuestComparison(int kind, bool descending, vux::gui::GuestField& field) {
  struct Entry {
    int kind;
    vux::gui::GuestField field;
    bool group_a;
  };
  using F = vux::gui::GuestField;
  static constexpr Entry kEntries[] = {
      {2, F::kCash, true},          {5, F::kSunburnSeverity, true}, {7, F::kDrunkenness, true},
      {9, F::kIllness, true},       {6, F::kHeadache, false},       {8, F::kBladder, false},
      {10, F::kOpinionPrice, false}, {11, F::kOpinionSafety, false}, {12, F::kOpinionCrowding, false},
      {13, F::kOpinionBeauty, false}, {14, F::kOpinionCleanliness, false},
      {15, F::kOpinionAttractiveness, false}, {16, F::kOpinionVariety, false},
  };
  field = F::kHappiness;
  bool group_a = true;
  for (const Entry& e : kEntries) {
    if (e.kind != kind) continue;
    field = e.field;
    group_a = e.group_a;
  }
  return (group_a ? 0 : 2) + (descending ? 0 : 1);
}

void SortNumbers(vux::testsupport::FuzzInput& in, int comparison) {
  std::vector<float> keys;
  while (in.More() && keys.size() < 400) keys.push_back(in.Take<float>());
  const Before before = [&keys, comparison](int a, int b) {
    return FloatBefore(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)], comparison);
  };
  const bool has_nan = std::any_of(keys.begin(), keys.end(), [](float k) { return std::isnan(k); });
  Rows rows(keys.size()), buffer(keys.size());
  std::iota(rows.begin(), rows.end(), 0);
  sort::UnorderedRowSort(rows.data(), rows.size(), before, buffer.data());
  Require(rows == Expected(keys.size(), before, has_nan));
}

void SortGuests(vux::testsupport::FuzzInput& in, int kind, bool descending) {
  World& w = TheWorld();
  vux::gui::GuestField field;
  const int comparison = GuestComparison(kind, descending, field);
  std::vector<Base*> listed;
  std::vector<float> keys;
  while (in.More() && listed.size() < kPool) {
    gt::RowObject* g = w.people[listed.size()].get();
    g->values.fill(0.0f);
    g->values[static_cast<std::size_t>(field)] = in.Take<float>();
    keys.push_back(g->values[static_cast<std::size_t>(field)]);
    listed.push_back(g);
  }
  const Before before = [&keys, comparison](int a, int b) {
    return FloatBefore(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)], comparison);
  };
  const bool has_nan = std::any_of(keys.begin(), keys.end(), [](float k) { return std::isnan(k); });
  std::vector<Base*> rows = listed;
  sort::Guests(rows.data(), rows.data() + rows.size(), kind, descending);
  RequireOrder(rows, listed, Expected(listed.size(), before, has_nan));
}

void SortBuildings(vux::testsupport::FuzzInput& in, int kind, bool descending) {
  World& w = TheWorld();
  kind = 19 + (kind & 3);  // the float keys, where NaN can appear
  std::vector<Base*> listed;
  std::vector<float> keys;
  while (in.More() && listed.size() < kPool) {
    vux::object::Building* b = w.buildings[listed.size()];
    const float key = in.Take<float>();
    b->income_today = b->cost_today = b->profit_today = b->average_profit = key;
    keys.push_back(key);
    listed.push_back(b);
  }
  const int comparison = descending ? 0 : 1;
  const Before before = [&keys, comparison](int a, int b) {
    return FloatBefore(keys[static_cast<std::size_t>(a)], keys[static_cast<std::size_t>(b)], comparison);
  };
  const bool has_nan = std::any_of(keys.begin(), keys.end(), [](float k) { return std::isnan(k); });
  std::vector<Base*> rows = listed;
  sort::Buildings(rows.data(), rows.data() + rows.size(), kind, descending);
  RequireOrder(rows, listed, Expected(listed.size(), before, has_nan));
}

void SortStaff(vux::testsupport::FuzzInput& in) {
  World& w = TheWorld();
  static constexpr char16_t kAlphabet[] = u"aAbB z";
  std::vector<Base*> listed;
  std::vector<std::u16string> titles;
  while (in.More() && listed.size() < kPool) {
    const auto a = in.Take<std::uint8_t>();
    const auto b = in.Take<std::uint8_t>();
    std::u16string title;
    if (a % 7 != 6) title += kAlphabet[a % 6];
    if (b % 7 != 6) title += kAlphabet[b % 6];
    gt::RowObject* s = w.people[listed.size()].get();
    s->texts["STAFF_JOB_TITLE"] = title;
    titles.push_back(title);
    listed.push_back(s);
  }
  const Before before = [&titles](int a, int b) {
    return titles[static_cast<std::size_t>(a)] < titles[static_cast<std::size_t>(b)];
  };
  std::vector<Base*> rows = listed;
  sort::StaffByTitle(rows.data(), rows.data() + rows.size());
  RequireOrder(rows, listed, Expected(listed.size(), before, false));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vux::testsupport::FuzzInput in(data, size);
  const auto mode = in.Take<std::uint8_t>();
  const auto kind = in.Take<std::uint8_t>();
  const bool descending = (in.Take<std::uint8_t>() & 1) != 0;
  switch (mode & 3) {
    case 0: SortNumbers(in, kind); break;
    case 1: SortGuests(in, kind % 32, descending); break;
    case 2: SortBuildings(in, kind, descending); break;
    default: SortStaff(in); break;
  }
  return 0;
}
