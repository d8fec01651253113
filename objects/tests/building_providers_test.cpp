#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/call_counter.h"
#include "base/log.h"
#include "game/context.h"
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

std::vector<std::string>& Failures() {
  static std::vector<std::string> lines;
  return lines;
}

// The drivers run on the World's providers table; a stand-in World holds it.
class ProviderDriversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCommodityProviderDrivers();
    Failures().clear();
    log::SetTap([](const char* m) {
      if (std::strncmp(m, "autotest: FAILED", 16) == 0) Failures().push_back(m);
    });
  }
  void TearDown() override {
    log::SetTap(nullptr);
    game::GetContext().world = nullptr;
  }
  static void Drive(const char* counter) {
    EXPECT_TRUE(test::ExecuteCallCounterCommand("call-drive", {counter, "2"}));
  }
  BuildingWorld w;
  world::World world;
  commodity::Providers providers;
};

constexpr const char* kDrivers[] = {"objects.providers-rebuild", "objects.providers-is-slot-usable",
                                    "objects.building-get-slot-price"};

TEST_F(ProviderDriversTest, WithoutAWorldEachDriverSaysSo) {
  for (const char* counter : kDrivers) Drive(counter);
  ASSERT_EQ(Failures().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(Failures()[i], std::string("autotest: FAILED call-drive ") + kDrivers[i] + ": no world");
}

TEST_F(ProviderDriversTest, ChecksPassOnASoundResortAndCatchBrokenState) {
  world.providers = &providers;
  game::GetContext().world = &world;
  Building* bar = w.Build("BAR");
  w.Build("HIREHUT", 300.0f, 100.0f);  // no beach areas: its hire slot is unusable, which is allowed
  Building* stage = w.Build("STAGE", 500.0f, 100.0f);
  stage->events = CreateBuildingEvents(new BuildingEvents(), static_cast<int>(stage->id));
  for (const char* counter : kDrivers) Drive(counter);
  EXPECT_TRUE(Failures().empty()) << Failures().front();
  EXPECT_EQ(providers.lists[kMeals].size(), 1u);  // the rebuild driver built the lists

  // A stale entry the unchanged set would never rebuild away, and a price
  // factor that no longer gives a number.
  providers.lists[kMeals].push_back(providers.lists[kMeals][0]);
  bar->commodity_price_factor[1] = std::nanf("");
  Drive("objects.providers-rebuild");
  Drive("objects.building-get-slot-price");
  ASSERT_EQ(Failures().size(), 4u);
  EXPECT_NE(Failures()[0].find("desire 5 lists 2 of 1 slots"), std::string::npos) << Failures()[0];
  EXPECT_NE(Failures()[2].find("slot 1 price"), std::string::npos) << Failures()[2];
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
