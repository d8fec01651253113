#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/call_counter.h"
#include "base/log.h"
#include "testsupport/call_counts.h"
#include "game/context.h"
#include "world/map.h"
#include "world/world.h"

#include "objects_testsupport/building_fixtures.h"
#include "objects/providers.h"

namespace vux::object_test {
namespace {

using namespace vux::object;

constexpr int kMeals = 5, kWaterFun = 15, kSouvenir = 10;

struct Search {
  ProviderResult result;
  int closed = 0, beach_closed = 0;
};

Search Find(commodity::Providers& p, int slot, int skip = -1) {
  const std::int32_t tile[2] = {1, 1};
  Search s;
  s.result = FindProvider(p, {0, slot, tile, skip, 900}, s.closed, s.beach_closed, nullptr, nullptr);
  return s;
}

TEST(CommodityProviders, ReferencePriceAppliesTheFactor) {
  BuildingWorld w;
  Building* hut = w.Build("HIREHUT");
  hut->commodity_price_factor[0] = 1.5f;
  EXPECT_DOUBLE_EQ(SlotReferencePrice(*hut, 0), 3.0);
  Building* bar = w.Build("BAR");
  EXPECT_DOUBLE_EQ(SlotReferencePrice(*bar, 1), 2.5);  // the beer's price
}

TEST(CommodityProviders, EmptyDesireSlotCountsAFailureButNotForAForbiddenShop) {
  BuildingWorld w;
  commodity::Providers p;
  Rebuild(p);
  Search s = Find(p, kMeals);
  EXPECT_EQ(s.result.building_id, 0);
  EXPECT_FALSE(s.result.found);
  EXPECT_EQ(p.failed_searches[kMeals], 1);
  Find(p, kSouvenir);
  EXPECT_EQ(p.failed_searches[kSouvenir], 0);  // no "SOUVSHOP" in this world
}

TEST(CommodityProviders, PlayerClosedBarIsTheFallbackAndHearsAThought) {
  BuildingWorld w;
  Day().texts["GUEST_THOUGHT_CLOSED_BAR1"] = u"closed";
  Day().texts["GUEST_THOUGHT_CLOSED_BAR2"] = u"closed";
  Day().texts["GUEST_THOUGHT_CLOSED_BAR3"] = u"closed";
  Building* bar = w.Build("BAR");
  bar->user_closed = true;
  commodity::Providers p;
  Rebuild(p);
  Search s = Find(p, kMeals);
  EXPECT_EQ(s.result.building_id, static_cast<std::int32_t>(bar->id));
  EXPECT_FALSE(s.result.found);
  EXPECT_EQ(s.closed, 1);
  ASSERT_EQ(bar->thoughts.size(), 1u);
  EXPECT_EQ(bar->thoughts[0].text, u"closed");
  EXPECT_EQ(bar->thoughts[0].object, 900);

  bar->user_closed = false;
  bar->open_status = 0;
  s = Find(p, kMeals);
  EXPECT_TRUE(s.result.found);
  EXPECT_EQ(s.result.slot, 0);
}

TEST(CommodityProviders, HireSlotWithoutBeachAreasIsUnusable) {
  BuildingWorld w;
  Building* hut = w.Build("HIREHUT");
  hut->open_status = 0;
  EXPECT_FALSE(IsSlotUsable(static_cast<std::int32_t>(hut->id), 0));
  commodity::Providers p;
  Rebuild(p);
  Search s = Find(p, kWaterFun);
  EXPECT_FALSE(s.result.found);
  EXPECT_EQ(s.result.building_id, static_cast<std::int32_t>(hut->id));
  EXPECT_EQ(s.beach_closed, 1);
}

TEST(CommodityProviders, HireSlotFollowsItsSeaArea) {
  BuildingWorld w;
  map::Area area;
  area.tiles = {{1, 1}};
  area.x0 = area.y0 = 0;
  area.x1 = area.y1 = 127;
  w.grid->AddBeachArea(area);
  w.grid->AddSeaArea(area);
  Building* hut = w.Build("HIREHUT");
  const auto id = static_cast<std::int32_t>(hut->id);
  EXPECT_TRUE(IsSlotUsable(id, 0));
  w.grid->SetAreaClosed(1, 0);
  EXPECT_FALSE(IsSlotUsable(id, 0));
}

TEST(CommodityProviders, SwapInOneTickChangesTheHashAndRebuilds) {
  BuildingWorld w;
  Building* a = w.Build("BAR");
  commodity::Providers p;
  Rebuild(p);
  ASSERT_EQ(p.lists[kMeals].size(), 1u);
  const std::int32_t old_id = p.lists[kMeals][0].building;
  w.manager->DeleteObject(a->id);
  Building* b = w.Build("BAR");
  Rebuild(p);
  ASSERT_EQ(p.lists[kMeals].size(), 1u);
  EXPECT_NE(p.lists[kMeals][0].building, old_id);
  EXPECT_EQ(p.lists[kMeals][0].building, static_cast<std::int32_t>(b->id));
}

// A converted pack stores its family keys in lower case ("meals"): the desire
// slots still find their families.
TEST(CommodityProviders, FamilyKeysMatchWhateverTheirLetterCase) {
  BuildingWorld w;
  for (auto& family : Day().params->commodity_families) {
    for (char& c : family.key) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  w.Build("BAR");
  commodity::Providers p;
  Rebuild(p);
  EXPECT_EQ(p.lists[kMeals].size(), 1u);
}

// Buildings removed or moved in the list after the last rebuild: the search
// must neither read the removed one nor lose the others.
TEST(CommodityProviders, SearchAfterListChangesWithoutRebuildSkipsRemovedBuildings) {
  BuildingWorld w;
  Building* gone = w.Build("BAR", 8.0f, 8.0f);
  Building* kept = w.Build("BAR", 72.0f, 8.0f);
  gone->open_status = kept->open_status = 0;
  const auto gone_id = static_cast<std::int32_t>(gone->id), kept_id = static_cast<std::int32_t>(kept->id);
  commodity::Providers p;
  Rebuild(p);
  ASSERT_EQ(p.lists[kMeals].size(), 2u);
  w.manager->DeleteObject(gone->id);  // the kept bar moves to the front of the list
  Search s = Find(p, kMeals);
  EXPECT_TRUE(s.result.found);
  EXPECT_EQ(s.result.building_id, kept_id);
  EXPECT_NE(s.result.building_id, gone_id);
}

// The drivers run on the World's providers table; a stand-in World holds it.
class ProviderDriversTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterCommodityProviderDrivers(); }
  void TearDown() override { game::GetContext().world = nullptr; }
  // The lines of one "call-drive".
  std::vector<std::string> Drive(const char* driver, const char* count) { return testsupport::DriveLines(driver, count); }
  // Every field a driver edits: the definitions' slots and counts, the
  // buildings' events, beer, prices and intensities, the areas' flags.
  std::string Edited() {
    std::string out;
    for (const tables::BuildingDef& d : Params()->buildings) {
      for (std::int32_t c : d.slot_commodities) out += std::to_string(c) + ",";
      out += std::to_string(d.commodity_slot_count) + ";";
    }
    for (Building* b : built) {
      out += std::to_string(reinterpret_cast<std::uintptr_t>(b->events)) + "," + std::to_string(b->beer);
      for (int s = 0; s < kCommoditySlots; ++s)
        out += "," + std::to_string(b->commodity_price[s]) + "," + std::to_string(b->commodity_intensity[s][0]) + "," +
               std::to_string(b->commodity_intensity[s][1]);
      out += ";";
    }
    for (const auto* areas : {&w.grid->beach_areas, &w.grid->sea_areas})
      for (const map::Area& a : *areas) out += std::to_string(a.closed);
    return out;
  }
  static tables::WorldParams* Params() { return Day().params.get(); }
  // A bar, a hire hut on a beach area whose sea is closed, a stage with a show.
  void Resort() {
    world.providers = &providers;
    game::GetContext().world = &world;
    built = {w.Build("BAR"), w.Build("HIREHUT", 300.0f, 100.0f), w.Build("STAGE", 500.0f, 100.0f)};
    built[2]->events = CreateBuildingEvents(new BuildingEvents(), static_cast<int>(built[2]->id));  // the stage owns it
    built[0]->beer = 1;
    built[0]->commodity_price[1] = 2.75f;
    for (auto* areas : {&w.grid->beach_areas, &w.grid->sea_areas}) {
      areas->resize(2);
      (*areas)[1].x1 = (*areas)[1].y1 = 127;  // the last area holding a point wins: every point is in area 1
    }
    w.grid->sea_areas[1].closed = 1;
  }
  BuildingWorld w;
  world::World world;
  commodity::Providers providers;
  std::vector<Building*> built;
};

TEST_F(ProviderDriversTest, WithoutAWorldOrABuildingEachDriverSaysSo) {
  const std::pair<const char*, const char*> cases[] = {
      {"objects.providers-rebuild", "autotest: FAILED call-drive commodity-providers-rebuild: no world"},
      {"objects.providers-is-slot-usable", "autotest: FAILED call-drive commodity-providers-is-slot-usable: no world"},
      {"objects.building-get-slot-price", "autotest: FAILED call-drive building-get-slot-price: no world"},
  };
  for (const auto& [driver, line] : cases) EXPECT_EQ(Drive(driver, "1").front(), line);
  // A World with its table but no building: the rebuild driver runs alone.
  world.providers = &providers;
  game::GetContext().world = &world;
  EXPECT_EQ(Drive("objects.providers-rebuild", "1").size(), 1u);
  for (std::size_t i = 1; i < 3; ++i) EXPECT_EQ(Drive(cases[i].first, "1").front(), cases[i].second);
}

// Calls per pass with 3 buildings (slot counts 2, 1, 1), 4 commodities and
// 2 beers; afterwards every edited field is as before.
TEST_F(ProviderDriversTest, EachDriverAddsItsCallsAndPutsEverythingBack) {
  Resort();
  const std::string before = Edited();
  const struct {
    const char* driver;
    std::uint64_t per_pass;
  } cases[] = {
      {"objects.providers-rebuild", 1 + 3 * 4 + 1},
      {"objects.providers-is-slot-usable", (2 + 1 + 1) + 3 * 4 * 3},
      {"objects.building-get-slot-price", (2 + 1 + 1) + 3 * 4 * 5 * 3},
  };
  for (const auto& c : cases) {
    for (const char* count : {"0", "2"}) {
      EXPECT_EQ(Drive(c.driver, count),
                std::vector<std::string>{std::string("autotest: call-drive ") + c.driver + " " + count +
                                         " calls-delta=" + std::to_string(count[0] == '0' ? 0 : 2 * c.per_pass)});
      EXPECT_EQ(Edited(), before) << c.driver;
    }
  }
  // The rebuild driver leaves the table built from the restored definitions.
  commodity::Providers fresh;
  Rebuild(fresh);
  for (int d = 0; d < commodity::kDesireSlots; ++d) EXPECT_EQ(providers.lists[d].size(), fresh.lists[d].size()) << d;
}

// A catalog without events: the show slots get no event, the draws are still
// taken, and nothing divides by zero.
TEST_F(ProviderDriversTest, ThePriceDriverRunsWithoutEventDefinitions) {
  Resort();
  Params()->events.clear();
  const std::string before = Edited();
  EXPECT_EQ(Drive("objects.building-get-slot-price", "1").size(), 1u);
  EXPECT_EQ(Edited(), before);
}

std::uint64_t RunSearches() {
  BuildingWorld w;
  game::SeedGameRand(1234);
  for (int i = 0; i < 20; ++i) {
    Building* b = w.Build("BAR", 64.0f * (i % 10) + 8.0f, 64.0f * (i / 10) + 8.0f);
    b->open_status = i % 7 == 3 ? 1 : 0;
  }
  commodity::Providers p;
  Rebuild(p);
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (int i = 0; i < 10000; ++i) {
    const std::int32_t tile[2] = {i % 13, i % 5};
    int closed = 0, beach = 0;
    const ProviderResult r = FindProvider(p, {i % 2, i % 3 == 0 ? 1 : kMeals, tile, i % 11 == 0 ? 3 : -1, i}, closed, beach, nullptr, nullptr);
    h = (h ^ static_cast<std::uint32_t>(r.building_id * 8 + r.slot)) * 0x100000001b3ull;
  }
  return h;
}

TEST(CommodityProviders, SearchesRepeatWithAFixedSeed) {
  const std::uint64_t first = RunSearches();
  EXPECT_EQ(first, RunSearches());
  // The same choices in every build type and on every machine.
  EXPECT_EQ(first, 0xc4f401081bf29f5bull) << std::hex << first;
}

}  // namespace
}  // namespace vux::object_test
