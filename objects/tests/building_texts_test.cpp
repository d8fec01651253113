#include <gtest/gtest.h>

#include <string>

#include "objects_testsupport/building_fixtures.h"

namespace vux::object_test {
namespace {

using namespace vux::object;

std::u16string Read(Building* b, const char* key) {
  char16_t out[kBuildingTextCapacity + 8];
  std::fill(std::begin(out), std::end(out), u'#');
  out[0] = 0;
  b->GetVariableText(key, out);
  return out;
}

bool WritesNothing(Building* b, const char* key) {
  char16_t out[16];
  std::fill(std::begin(out), std::end(out), u'#');
  b->GetVariableText(key, out);
  return out[0] == u'#';
}

TEST(BuildingThoughts, DriverFillsEachBuildingWithShiftedLetters) {
  BuildingWorld w;
  Building* a = w.Build("SHOP");
  Building* b = w.Build("SHOP");
  RunBuildingThoughtDriver(3);
  const std::u16string first[] = {u"fixture thoughtc", u"fixture thoughtb", u"fixture thoughta!"};
  const std::u16string second[] = {u"fixture thoughtd", u"fixture thoughtc", u"fixture thoughtb!"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(a->thoughts[i].text, first[i]);
    EXPECT_EQ(b->thoughts[i].text, second[i]);
    EXPECT_EQ(a->thoughts[i].object, 102 - i);
  }
}

TEST(BuildingThoughts, NinthDropsTheOldestAndRemovalKeepsOrder) {
  BuildingWorld w;
  Building* b = w.Build("SHOP");
  for (int i = 0; i < 9; ++i) BuildingAddThought(b, u"t", i % 3 == 0 ? 70 : i);
  ASSERT_EQ(b->thoughts.size(), 8u);
  EXPECT_EQ(b->thoughts.back().object, 1);
  BuildingRemoveThoughtsOf(b, 70);
  ASSERT_EQ(b->thoughts.size(), 6u);
  EXPECT_EQ(b->thoughts.front().object, 8);
  std::vector<world_save::BuildingThoughtJson> saved(10, {5, u"x"});
  BuildingLoadThoughtsJson(*b, saved);
  EXPECT_EQ(b->thoughts.size(), 10u);
}

TEST(BuildingTexts, MoneyRoundsToCentsAndClampsHugeAmounts) {
  BuildingWorld w;
  Building* b = w.Build("SHOP");
  struct Case {
    float amount;
    const char16_t* text;
  };
  const Case cases[] = {{12.5f, u"$12.50"}, {-3.25f, u"-$3.25"}, {0.994f, u"$0.99"},
                        {0.0f, u"$0.00"},   {1e12f, u"$21474836.47"}, {-1e12f, u"-$21474836.47"}};
  for (const Case& c : cases) {
    b->income_today = c.amount;
    EXPECT_EQ(Read(b, "BUILDING_INCOMETODAY$"), c.text) << c.amount;
  }
}

TEST(BuildingTexts, PackTextsTakeOnlyTheSuppliedNumbers) {
  BuildingWorld w;
  Building* b = w.Build("SHOP");
  Day().texts["BI_LAST_FAULT_FORMAT"] = u"%d:%02d day %d";
  Day().texts["BI_LAST_FAULT_NONE"] = u"none";
  Day().texts["BI_BUILD_AGE_N"] = u"%s is %d days %d";
  b->last_fault_day_time = 14.6f;
  b->last_fault_day = 2;
  EXPECT_EQ(Read(b, "BUILDING_LAST_FAULT"), u"14:30 day 3");
  b->last_fault_day_time = -1.0f;
  EXPECT_EQ(Read(b, "BUILDING_LAST_FAULT"), u"none");
  b->age = 7;
  EXPECT_EQ(Read(b, "BUILDING_AGE"), u"%s is 7 days %d");
}

TEST(BuildingTexts, OpenStatusFollowsHoursAcrossMidnight) {
  BuildingWorld w;
  Building* b = w.Build("SHOP");  // hours 20 to 4
  const std::pair<float, const char16_t*> cases[] = {{22.0f, u"1"}, {4.0f, u"1"}, {5.0f, u"0"}};
  for (const auto& [hour, text] : cases) {
    Day().day_time = hour;
    EXPECT_EQ(Read(b, "BI_BUILDING_OPEN_STATUS_0"), text) << hour;
    EXPECT_EQ(Read(b, "BI_BUILDING_OPEN_STATUS_3"), u"1");
  }
  b->repair_state = 3;
  Day().day_time = 22.0f;
  EXPECT_EQ(Read(b, "BI_BUILDING_OPEN_STATUS_0"), u"0");
}

TEST(BuildingTexts, KeysOutsideTheirRecordsWriteNothing) {
  BuildingWorld w;
  Building* shop = w.Build("SHOP");
  Building* bar = w.Build("BAR");
  BuildingAddThought(bar, u"too dear", 4444);  // a guest that has left
  for (const char* key : {"COMMOD_PRICE_7", "COMMOD_PRICE_-1", "COMMOD_NAME_5", "EVENT0_PRICE", "BUILDING_BEERCOST",
                          "BUILDING_BEERPRICE"})
    EXPECT_TRUE(WritesNothing(shop, key)) << key;
  Building* stage = w.Build("STAGE");
  stage->events = CreateBuildingEvents(new BuildingEvents(), static_cast<int>(stage->id));
  EXPECT_TRUE(WritesNothing(stage, "EVENT3_PRICE"));
  EXPECT_TRUE(WritesNothing(stage, "EVENT1_COLOUR"));
  EXPECT_EQ(Read(stage, "EVENT1_PRICE"), u"5.000000");
  EXPECT_TRUE(WritesNothing(bar, "THOUGHTS_NAME_0"));
  EXPECT_TRUE(WritesNothing(bar, "THOUGHTS_NAME_9"));
  EXPECT_EQ(Read(bar, "BUILDING_THOUGHTS_0"), u"too dear");
  EXPECT_EQ(Read(bar, "BUILDING_THOUGHTS_1"), u"");
  EXPECT_EQ(Read(bar, "BUILDING_BEERPRICE"), u"2.50");
  bar->commodity_cost[0] = 3.9995f;
  EXPECT_EQ(Read(bar, "COMMOD_PROFIT$_0"), u"$0.00");
}

TEST(BuildingTexts, LongSavedThoughtIsCutToTheBuffer) {
  BuildingWorld w;
  Building* b = w.Build("SHOP");
  const std::u16string huge(5000, u'z');
  BuildingLoadThoughtsJson(*b, {{1, huge}});
  char16_t out[kBuildingTextCapacity + 8];
  std::fill(std::begin(out), std::end(out), u'#');
  b->GetVariableText("BUILDING_THOUGHTS_0", out);
  EXPECT_EQ(out[kBuildingTextCapacity - 2], u'z');
  EXPECT_EQ(out[kBuildingTextCapacity - 1], 0);
  EXPECT_EQ(out[kBuildingTextCapacity], u'#');
}

TEST(BuildingTexts, UnknownKeyEndsTheGame) {
  BuildingWorld w;
  Building* b = w.Build("SHOP");
  try {
    Read(b, "BUILDING_COLOUR");
    FAIL();
  } catch (const FatalErrorSeen& e) {
    EXPECT_STREQ(e.what(), "A script read unrecognized building variable \"BUILDING_COLOUR\"");
  }
}

}  // namespace
}  // namespace vux::object_test
