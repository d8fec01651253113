/*
 * Checks the table row sorts in two layers. The template UnorderedRowSort is run on plain indices
 * against a transcription of the sort and against std::stable_sort, with inputs from a seeded
 * generator. The Guests, Buildings and StaffByTitle sorts then run on real row objects from the
 * fixture's world, for order, ties and the path taken. That path shows in call counters that keep
 * running, so the tests compare a count read before with one read after.
 */
#include "gui/table_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <vector>

#include "objects/building.h"
#include "gui_testsupport/sort_transcription.h"
#include "table_fixture.h"

namespace vux::gui::testing {
namespace {

namespace sort = gui_table_sort;
using object::Base;
using transcription::BeforeFn;
using transcription::PlainSort;
using transcription::Rows;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A generator of our own, so that inputs are the same on every library.
struct Lcg {
  std::uint64_t state;
  std::uint32_t Next() {
    // The multiplication wraps modulo 2^64 on purpose; unsigned overflow is well defined.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // Takes the top 31 bits, since the low bits of such a generator repeat after short periods.
    return static_cast<std::uint32_t>(state >> 33);
  }
};

// The four comparisons of the float keys: groups A and B, each direction.
BeforeFn FloatBefore(const std::vector<float>& keys, int comparison) {
  // On ordered keys 0 and 2 both mean largest first, 1 and 3 smallest first. They part on NaN: the
  // negated forms 0 and 1 answer true for both (a, b) and (b, a), while 2 and 3 answer false for
  // both. The lambda holds the keys by reference, so the vector must outlive it.
  return [&keys, comparison](int a, int b) {
    const float ka = keys[static_cast<std::size_t>(a)], kb = keys[static_cast<std::size_t>(b)];
    switch (comparison) {
      case 0: return !(ka <= kb);
      case 1: return !(kb <= ka);
      case 2: return kb < ka;
      default: return ka < kb;
    }
  };
}

std::uint64_t Fnv(std::uint64_t h, int v) {
  // Hashes the value byte by byte, lowest byte first, so the digest does not depend on the
  // machine's byte order.
  for (int i = 0; i < 4; ++i) {
    h ^= static_cast<std::uint8_t>(static_cast<unsigned>(v) >> (8 * i));
    h *= 1099511628211ull;
  }
  return h;
}

// 100,000 inputs with NaN keys: the template equals the transcription; the
// digest of all orders is fixed across runs and builds.
std::uint64_t CompareWithTranscription(int inputs) {
  Lcg rng{12345};
  std::uint64_t digest = 1469598103934665603ull;
  std::vector<float> keys;
  for (int input = 0; input < inputs; ++input) {
    // Every 50th input has up to 299 rows and the others up to 39; zero rows can occur in both.
    const std::size_t n = (input % 50 == 0) ? rng.Next() % 300 : rng.Next() % 40;
    keys.resize(n);
    for (float& k : keys) {
      const std::uint32_t r = rng.Next() % 10;
      // About one key in ten is NaN. The rest fall on the five values 0 to 4, so ties are frequent
      // and their order is tested too.
      k = r == 0 ? kNaN : static_cast<float>(r % 5);
    }
    const int comparison = static_cast<int>(rng.Next() % 4);
    const BeforeFn before = FloatBefore(keys, comparison);
    Rows rows(n);
    std::iota(rows.begin(), rows.end(), 0);
    const Rows expected = PlainSort(rows, before);
    Rows buffer(n);
    // The sort works in place and needs a scratch buffer of as many rows as the input.
    sort::UnorderedRowSort(rows.data(), n, before, buffer.data());
    if (rows != expected) {
      ADD_FAILURE() << "input " << input << " of " << n << " rows differs";
      return 0;
    }
    // The digest carries on from input to input and depends on row order, so a single swapped pair
    // anywhere changes the final value.
    for (int v : rows) digest = Fnv(digest, v);
  }
  return digest;
}

TEST(GuiTableSort, UnorderedSortEqualsTheTranscriptionOnRandomInputsWithNaN) {
  const std::uint64_t first = CompareWithTranscription(100000);
  // A second run from the same seed must agree, which rules out state left over from the first.
  EXPECT_EQ(first, CompareWithTranscription(100000));
  // The same orders in every build (Debug, Release, sanitizers).
  EXPECT_EQ(first, 17705359811090930458ull);
}

TEST(GuiTableSort, UnorderedSortIsAStableSortOnOrderedKeys) {
  Lcg rng{99};
  for (int input = 0; input < 2000; ++input) {
    const std::size_t n = rng.Next() % 200;
    std::vector<float> keys(n);
    // There is no NaN here, because std::stable_sort needs a strict weak ordering and its behavior
    // is undefined without one. Six values over up to 199 rows give plenty of ties.
    for (float& k : keys) k = static_cast<float>(rng.Next() % 6);
    for (int comparison = 0; comparison < 4; ++comparison) {
      const BeforeFn before = FloatBefore(keys, comparison);
      Rows rows(n), buffer(n);
      std::iota(rows.begin(), rows.end(), 0);
      Rows stable = rows;
      std::stable_sort(stable.begin(), stable.end(), before);
      sort::UnorderedRowSort(rows.data(), n, before, buffer.data());
      ASSERT_EQ(rows, stable) << input;
    }
  }
}

class GuiTableSortTest : public TableTest {
 protected:
  // Creates one guest per value in the order given, so an index into the result is also the
  // guest's place in the list.
  std::vector<Base*> Guests(std::initializer_list<float> values, GuestField field) {
    std::vector<Base*> rows;
    for (float v : values) {
      RowObject* g = Guest();
      g->values[static_cast<std::size_t>(field)] = v;
      rows.push_back(g);
    }
    return rows;
  }
  static void SortGuests(std::vector<Base*>& rows, int kind, bool descending) {
    sort::Guests(rows.data(), rows.data() + rows.size(), kind, descending);
  }
  static void SortBuildings(std::vector<Base*>& rows, int kind, bool descending) {
    sort::Buildings(rows.data(), rows.data() + rows.size(), kind, descending);
  }
};

TEST_F(GuiTableSortTest, GuestCashLargestFirstWithTheTablesFlag) {
  std::vector<Base*> rows = Guests({10.0f, 30.0f, 20.0f}, GuestField::kCash);
  const std::vector<Base*> listed = rows;
  // Kind 2 sorts by cash; with the flag set, 10, 30, 20 becomes 30, 20, 10.
  SortGuests(rows, 2, true);
  EXPECT_EQ(rows, (std::vector<Base*>{listed[1], listed[2], listed[0]}));
  SortGuests(rows, 2, false);
  EXPECT_EQ(rows, (std::vector<Base*>{listed[0], listed[2], listed[1]}));
}

TEST_F(GuiTableSortTest, EqualKeysKeepListOrder) {
  std::vector<Base*> rows = Guests({0.5f, 0.7f, 0.5f, 0.5f}, GuestField::kHappiness);
  const std::vector<Base*> listed = rows;
  SortGuests(rows, 1, true);
  // Only the 0.7 guest moves to the front; the three at 0.5 stay in the order they were listed.
  EXPECT_EQ(rows, (std::vector<Base*>{listed[1], listed[0], listed[2], listed[3]}));
}

TEST_F(GuiTableSortTest, NaNKeysTakeTheUnorderedPath) {
  struct Case {
    int kind;
    GuestField field;
  } cases[] = {{7, GuestField::kDrunkenness}, {6, GuestField::kHeadache}};
  // The two kinds treat NaN in opposite ways: kind 7 uses the negated comparison, true whenever a
  // key is NaN, and kind 6 the plain one, false in that case. Swapping the two forms would change
  // the order only when NaN is present.
  for (const Case& c : cases) {
    std::vector<Base*> rows = Guests({0.1f, kNaN, 0.9f, 0.4f, kNaN, 0.3f}, c.field);
    std::vector<Base*> expected = rows;
    std::vector<Base*> buffer(rows.size());
    const auto before = [&c](Base* a, Base* b) {
      const float ka = AsRow(a)->values[static_cast<std::size_t>(c.field)];
      const float kb = AsRow(b)->values[static_cast<std::size_t>(c.field)];
      return c.kind == 7 ? !(ka <= kb) : kb < ka;
    };
    sort::UnorderedRowSort(expected.data(), expected.size(), before, buffer.data());
    // Read after the direct call above, so that whatever it may count does not enter the
    // difference.
    const std::uint64_t unordered = Calls("GuiSortUnordered");
    const std::uint64_t standard = Calls("GuiSortStandard");
    SortGuests(rows, c.kind, true);
    EXPECT_EQ(rows, expected) << c.kind;
    EXPECT_EQ(Calls("GuiSortUnordered"), unordered + 1);
    EXPECT_EQ(Calls("GuiSortStandard"), standard);
  }
}

TEST_F(GuiTableSortTest, EmptyAndSingleRowsCountTheirPaths) {
  const std::uint64_t own = Calls("GuiSortRealGuests"), all = Calls("ui.gui-sort");
  const std::uint64_t standard = Calls("GuiSortStandard"), unordered = Calls("GuiSortUnordered");
  // An empty vector's data() may be null, so the sorts must accept an empty range of null
  // pointers.
  std::vector<Base*> none;
  SortGuests(none, 1, true);
  EXPECT_EQ(Calls("GuiSortRealGuests"), own + 1);
  EXPECT_EQ(Calls("ui.gui-sort"), all + 1);
  // An empty list counts as a call of the sort, but not as a run of the standard path.
  EXPECT_EQ(Calls("GuiSortStandard"), standard);
  std::vector<Base*> one = Guests({0.5f}, GuestField::kHappiness);
  const Base* only = one[0];
  SortGuests(one, 1, true);
  EXPECT_EQ(Calls("GuiSortStandard"), standard + 1);
  AsRow(one[0])->values[0] = kNaN;
  // Even a single row has its key examined: 0.5 took the standard path, NaN takes the unordered
  // one.
  SortGuests(one, 1, true);
  EXPECT_EQ(Calls("GuiSortUnordered"), unordered + 1);
  EXPECT_EQ(one[0], only);
  const std::uint64_t staff = Calls("GuiSortRealStaff");
  sort::StaffByTitle(none.data(), none.data());
  EXPECT_EQ(Calls("GuiSortRealStaff"), staff + 1);
  // Still the one count from the single guest; the empty staff list added none.
  EXPECT_EQ(Calls("GuiSortStandard"), standard + 1);
}

TEST_F(GuiTableSortTest, BuildingNamesUpperCaseFirstAndAgeZeroLast) {
  object_test::Day().texts = {{"BUILDING_NAME_BAR", u"bar"},
                              {"BUILDING_NAME_STAGE", u"Stage"},
                              {"BUILDING_NAME_HIREHUT", u"hut"},
                              {"BUILDING_NAME_SHOP", u"Zed"}};
  object::Building* bar = world.Build("BAR");
  object::Building* stage = world.Build("STAGE");
  object::Building* hut = world.Build("HIREHUT");
  object::Building* shop = world.Build("SHOP");
  std::vector<Base*> rows = {bar, stage, hut, shop};
  // For names the set flag means ascending, unlike cash or age. Characters compare by code, so
  // capital S and Z come before small b and h.
  SortBuildings(rows, 17, true);
  EXPECT_EQ(rows, (std::vector<Base*>{stage, shop, bar, hut}));
  SortBuildings(rows, 17, false);
  EXPECT_EQ(rows, (std::vector<Base*>{hut, bar, shop, stage}));
  bar->age = 0;
  stage->age = 4;
  hut->age = 2;
  shop->age = 9;
  // The set flag puts the largest age first: 9, 4, 2, 0.
  SortBuildings(rows, 26, true);
  EXPECT_EQ(rows, (std::vector<Base*>{shop, stage, hut, bar}));
  const std::uint64_t unordered = Calls("GuiSortUnordered");
  // One NaN among four keys is enough to send the whole sort down the unordered path.
  hut->profit_today = kNaN;
  SortBuildings(rows, 21, true);
  EXPECT_EQ(Calls("GuiSortUnordered"), unordered + 1);
}

TEST_F(GuiTableSortTest, StaffTitlesAscendingWithTiesInListOrder) {
  RowObject* c1 = Staff(object::kCleaner, u"Cleaner");
  RowObject* b = Staff(object::kBuilder, u"Builder");
  RowObject* c2 = Staff(object::kCleaner, u"Cleaner");
  std::vector<Base*> rows = {c1, b, c2};
  sort::StaffByTitle(rows.data(), rows.data() + rows.size());
  // The builder moves ahead, and the two cleaners with equal titles keep their list order.
  EXPECT_EQ(rows, (std::vector<Base*>{b, c1, c2}));
}

}  // namespace
}  // namespace vux::gui::testing
