/*
 * Checks the texts a building writes for variable keys read by scripts, and the thought list that
 * some of those keys show. The text tests set building fields or Day() values, then pass a key to
 * GetVariableText with a buffer pre-filled with '#', so written, cut and untouched output can be
 * told apart. Keys answered from outside the building go through the services record:
 * LinkedServices swaps in lambdas that answer from the one static Linked object, and puts the
 * earlier record back when it is destroyed. An unrecognized key ends in a fatal error, while a
 * known key without data leaves the buffer alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "objects_testsupport/building_fixtures.h"

namespace vux::object_test {
namespace {

using namespace vux::object;

// Returns the text a key produces. The first unit is set to zero before the call, so a key that
// writes nothing reads as an empty string here; use WritesNothing where that difference matters.
std::u16string Read(Building* b, const char* key) {
  char16_t out[kBuildingTextCapacity + 8];
  std::fill(std::begin(out), std::end(out), u'#');
  out[0] = 0;
  b->GetVariableText(key, out);
  return out;
}

// Looks at the first unit alone. A key that writes an empty text replaces the '#' with a
// terminator and therefore counts as having written.
bool WritesNothing(Building* b, const char* key) {
  char16_t out[16];
  std::fill(std::begin(out), std::end(out), u'#');
  b->GetVariableText(key, out);
  return out[0] == u'#';
}

// Thoughts are stored newest first. The first building receives the letters a, b, c in that order,
// so index 0 holds c with object 102 and index 2 holds a with object 100. The second building
// starts one letter later, and the first thought added carries the exclamation mark in both.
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

// Objects go in as 70, 1, 2, 70, 4, 5, 70, 7, 8. The ninth add pushes out the first 70, which
// leaves 1 at the back. Removing 70 then takes the two that remain and gives 8, 7, 5, 4, 2, 1.
TEST(BuildingThoughts, NinthDropsTheOldestAndRemovalKeepsOrder) {
  BuildingWorld w;
  Building* b = w.Build("SHOP");
  for (int i = 0; i < 9; ++i) BuildingAddThought(b, u"t", i % 3 == 0 ? 70 : i);
  ASSERT_EQ(b->thoughts.size(), 8u);
  EXPECT_EQ(b->thoughts.back().object, 1);
  BuildingRemoveThoughtsOf(b, 70);
  ASSERT_EQ(b->thoughts.size(), 6u);
  EXPECT_EQ(b->thoughts.front().object, 8);
  // The limit of eight belongs to adding, not to loading: ten saved thoughts all stay in the list.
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
  // The clamp is the largest 32-bit integer taken as cents, 2147483647, which prints as
  // 21474836.47. The minus sign goes before the dollar sign, and 0.994 rounds down to 0.99.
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
  // 14.6 hours is 14:36 exactly, but the text shows 14:30, so the minutes are coarser than the
  // stored time. The day is stored from zero, so 2 prints as day 3. A negative time means there
  // was no fault and selects the other text.
  b->last_fault_day_time = 14.6f;
  b->last_fault_day = 2;
  EXPECT_EQ(Read(b, "BUILDING_LAST_FAULT"), u"14:30 day 3");
  b->last_fault_day_time = -1.0f;
  EXPECT_EQ(Read(b, "BUILDING_LAST_FAULT"), u"none");
  // One number is supplied for three placeholders. The first %d takes the 7, while %s and the
  // second %d stay in the text as they are and no missing argument is read.
  b->age = 7;
  EXPECT_EQ(Read(b, "BUILDING_AGE"), u"%s is 7 days %d");
}

TEST(BuildingTexts, OpenStatusFollowsHoursAcrossMidnight) {
  BuildingWorld w;
  Building* b = w.Build("SHOP");  // hours 20 to 4
  // The closing hour still counts as open: 4.0 gives 1 and 5.0 gives 0. The key ending in 3 gives
  // 1 at all three hours.
  const std::pair<float, const char16_t*> cases[] = {{22.0f, u"1"}, {4.0f, u"1"}, {5.0f, u"0"}};
  for (const auto& [hour, text] : cases) {
    Day().day_time = hour;
    EXPECT_EQ(Read(b, "BI_BUILDING_OPEN_STATUS_0"), text) << hour;
    EXPECT_EQ(Read(b, "BI_BUILDING_OPEN_STATUS_3"), u"1");
  }
  // 22.0 lies within the hours, so the 0 here comes from the repair state alone.
  b->repair_state = 3;
  Day().day_time = 22.0f;
  EXPECT_EQ(Read(b, "BI_BUILDING_OPEN_STATUS_0"), u"0");
}

TEST(BuildingTexts, KeysOutsideTheirRecordsWriteNothing) {
  BuildingWorld w;
  Building* shop = w.Build("SHOP");
  Building* bar = w.Build("BAR");
  BuildingAddThought(bar, u"too dear", 4444);  // a guest that has left
  // These keys are well formed but point at a commodity slot, event or beer record that this shop
  // does not have. They must leave the buffer alone instead of reading past a record or raising
  // the fatal error.
  for (const char* key : {"COMMOD_PRICE_7", "COMMOD_PRICE_-1", "COMMOD_NAME_5", "EVENT0_PRICE", "BUILDING_BEERCOST",
                          "BUILDING_BEERPRICE"})
    EXPECT_TRUE(WritesNothing(shop, key)) << key;
  Building* stage = w.Build("STAGE");
  stage->events = CreateBuildingEvents(new BuildingEvents(), static_cast<int>(stage->id));
  EXPECT_TRUE(WritesNothing(stage, "EVENT3_PRICE"));
  // An unknown field on an event that exists is also ignored quietly, unlike an unknown building
  // variable, which ends the game.
  EXPECT_TRUE(WritesNothing(stage, "EVENT1_COLOUR"));
  EXPECT_EQ(Read(stage, "EVENT1_PRICE"), u"5.000000");
  // The thought is in the list, but no object has the id 4444, so there is no name to write. Key 9
  // fails earlier, because the list has one entry. The thought's own text does not need the guest
  // and can still be read.
  EXPECT_TRUE(WritesNothing(bar, "THOUGHTS_NAME_0"));
  EXPECT_TRUE(WritesNothing(bar, "THOUGHTS_NAME_9"));
  EXPECT_EQ(Read(bar, "BUILDING_THOUGHTS_0"), u"too dear");
  EXPECT_EQ(Read(bar, "BUILDING_THOUGHTS_1"), u"");
  EXPECT_EQ(Read(bar, "BUILDING_BEERPRICE"), u"2.50");
  bar->commodity_cost[0] = 3.9995f;
  EXPECT_EQ(Read(bar, "COMMOD_PROFIT$_0"), u"$0.00");
}

// The capacity includes the terminator: the last letter sits at capacity - 2 and the zero at
// capacity - 1. The '#' after it shows that nothing was written beyond the limit. The raw buffer
// is needed because Read returns a string that ends at the zero.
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

// Stand-ins for the World's counters and its construction, repair and
// cleaning services; the services record is put back after each test.
struct Linked {
  std::int32_t repair = 0, cleaning = 0;
  std::int32_t asked_object = -1;
  bool asked_demolish = false;
  float progress = 0.0f;
  bool world = true;
};
// The service lambdas capture nothing, so they share their state with the tests through this one
// static object.
Linked& Stand() {
  static Linked l;
  return l;
}

class LinkedServices {
 public:
  // The current services are copied before anything is replaced. With install false the object
  // just saves and restores, for a test that sets its own record. Declare it after the
  // BuildingWorld, so that it is destroyed first and the services are back before the world goes
  // away.
  explicit LinkedServices(bool install) : saved_(Services()) {
    Stand() = Linked();
    if (!install) return;
    ObjectServices s = Services();
    // Counter n answers 10n + 1 and 10n + 2, so a key that reads the wrong counter shows up in the
    // numbers. Counter 3, for example, gives 31 and 32.
    s.guest_counts = [](std::int32_t counter, std::int32_t out[2]) {
      out[0] = 10 * counter + 1;
      out[1] = 10 * counter + 2;
      return Stand().world;
    };
    // The comma operator records the object first and then returns the status, so a test can check
    // which building was asked about.
    s.repair_job_status = [](std::int32_t object) { return Stand().asked_object = object, Stand().repair; };
    s.cleaning_job_status = [](std::int32_t object) { return Stand().asked_object = object, Stand().cleaning; };
    s.job_progress = [](std::int32_t building, bool demolish) {
      Stand().asked_object = building;
      Stand().asked_demolish = demolish;
      return Stand().progress;
    };
    SetObjectServices(s);
  }
  ~LinkedServices() { SetObjectServices(saved_); }

 private:
  ObjectServices saved_;
};

constexpr const char* kLinkedKeys[] = {
    "BUILDING_GUESTARRTOTAL", "BUILDING_GUESTARRTODAY",  "BUILDING_GUESTDEPTOTAL", "BUILDING_GUESTDEPTODAY",
    "BUILDING_GUESTUNTOTAL",  "BUILDING_GUESTUNTODAY",   "BUILDING_REPAIRSTATUS",  "BUILDING_CLEANINGSTATUS",
    "CONSTRUCT_AMOUNT%",      "CONSTRUCT_AMOUNT",        "DEMOLISH_AMOUNT%",       "DEMOLISH_AMOUNT"};

TEST(BuildingTexts, GuestCountsReadTheirOwnCounterPair) {
  BuildingWorld w;
  Building* b = w.Build("SHOP");
  Day().texts["FP_GUEST_FORMAT"] = u"%d = %d + %d";
  LinkedServices linked(true);
  // The keys map to counters 0 to 5 in this order. The format receives the sum first and then the
  // two parts: counter 1 gives 23 = 11 + 12.
  const std::pair<const char*, const char16_t*> cases[] = {
      {"BUILDING_GUESTARRTOTAL", u"3 = 1 + 2"},    {"BUILDING_GUESTARRTODAY", u"23 = 11 + 12"},
      {"BUILDING_GUESTDEPTOTAL", u"43 = 21 + 22"}, {"BUILDING_GUESTDEPTODAY", u"63 = 31 + 32"},
      {"BUILDING_GUESTUNTOTAL", u"83 = 41 + 42"},  {"BUILDING_GUESTUNTODAY", u"103 = 51 + 52"}};
  for (const auto& [key, text] : cases) EXPECT_EQ(Read(b, key), text) << key;
  Stand().world = false;
  EXPECT_TRUE(WritesNothing(b, "BUILDING_GUESTARRTODAY"));
}

TEST(BuildingTexts, RepairAndCleaningStatusPickTheirTexts) {
  BuildingWorld w;
  Building* b = w.Build("SHOP");
  for (const char* key :
       {"BI_REPAIR_NO_MECHANICS", "BI_REPAIR_CANT_REACH", "BI_REPAIR_WAITING", "BI_REPAIR_NOT_NEEDED",
        "BI_REPAIR_REQUESTED", "BI_REPAIR_REQUIRED", "BI_INSPECT_REQUIRED", "BI_REPAIR_MECHANIC_COMING",
        "BI_REPAIR_REPAIRING", "BI_CLEAN_NO_CLEANERS", "BI_CLEAN_NOT_NEEDED", "BI_CLEAN_REQUIRED", "BI_CLEAN_ONROUTE",
        "BI_CLEAN_CLEANING"})
    Day().texts[key] = std::u16string(key, key + std::strlen(key));
  LinkedServices linked(true);
  struct Case {
    std::int32_t status;
    bool called, urgent;
    const char16_t* text;  // null: nothing written
  };
  // Status 2 depends on called_repairing and status 3 on urgent_repairing. The values -1 and 7 lie
  // just outside the known range and write nothing.
  const Case repairs[] = {{0, false, false, u"BI_REPAIR_NO_MECHANICS"}, {1, false, false, u"BI_REPAIR_CANT_REACH"},
                          {2, false, false, u"BI_REPAIR_NOT_NEEDED"},   {2, true, false, u"BI_REPAIR_WAITING"},
                          {3, false, false, u"BI_REPAIR_REQUIRED"},     {3, false, true, u"BI_REPAIR_REQUESTED"},
                          {4, true, true, u"BI_INSPECT_REQUIRED"},      {5, false, false, u"BI_REPAIR_MECHANIC_COMING"},
                          {6, false, false, u"BI_REPAIR_REPAIRING"},    {7, false, false, nullptr},
                          {-1, true, true, nullptr}};
  for (const Case& c : repairs) {
    Stand().repair = c.status;
    b->called_repairing = c.called ? 1 : 0;
    b->urgent_repairing = c.urgent ? 1 : 0;
    if (c.text == nullptr) EXPECT_TRUE(WritesNothing(b, "BUILDING_REPAIRSTATUS")) << c.status;
    else EXPECT_EQ(Read(b, "BUILDING_REPAIRSTATUS"), c.text) << c.status;
    EXPECT_EQ(Stand().asked_object, static_cast<std::int32_t>(b->id));
  }
  // Unlike the repair status, 0 has no text here; the cleaning texts run from 1 to 5.
  const Case cleanings[] = {{0, false, false, nullptr},
                            {1, false, false, u"BI_CLEAN_NO_CLEANERS"},
                            {2, false, false, u"BI_CLEAN_NOT_NEEDED"},
                            {3, false, false, u"BI_CLEAN_REQUIRED"},
                            {4, false, false, u"BI_CLEAN_ONROUTE"},
                            {5, false, false, u"BI_CLEAN_CLEANING"},
                            {6, false, false, nullptr}};
  for (const Case& c : cleanings) {
    Stand().cleaning = c.status;
    if (c.text == nullptr) EXPECT_TRUE(WritesNothing(b, "BUILDING_CLEANINGSTATUS")) << c.status;
    else EXPECT_EQ(Read(b, "BUILDING_CLEANINGSTATUS"), c.text) << c.status;
  }
}

TEST(BuildingTexts, JobProgressAsPercentAndFraction) {
  BuildingWorld w;
  Building* b = w.Build("SHOP");
  LinkedServices linked(true);
  struct Case {
    const char* key;
    float progress;
    bool demolish;
    const char16_t* text;
  };
  // Percentages are cut, not rounded: 0.257 gives 25% and 0.999 gives 99%. Without the percent
  // sign the fraction is printed with six decimals.
  const Case cases[] = {{"CONSTRUCT_AMOUNT%", 0.257f, false, u"25%"}, {"CONSTRUCT_AMOUNT%", 1.0f, false, u"100%"},
                        {"CONSTRUCT_AMOUNT", 0.5f, false, u"0.500000"}, {"DEMOLISH_AMOUNT%", 0.999f, true, u"99%"},
                        {"DEMOLISH_AMOUNT", 0.25f, true, u"0.250000"}};
  for (const Case& c : cases) {
    Stand().progress = c.progress;
    // Set to the opposite of the expected value, so the later check fails if the service is not
    // called or gets the wrong flag.
    Stand().asked_demolish = !c.demolish;
    EXPECT_EQ(Read(b, c.key), c.text) << c.key;
    EXPECT_EQ(Stand().asked_demolish, c.demolish) << c.key;
    EXPECT_EQ(Stand().asked_object, static_cast<std::int32_t>(b->id));
  }
}

TEST(BuildingTexts, LinkedKeysWriteNothingWithoutTheirServices) {
  BuildingWorld w;
  Building* b = w.Build("SHOP");
  LinkedServices none(false);
  // Starts from the current record, so the services these keys do not use stay in place. Each
  // linked key must test its own service for null before calling it.
  ObjectServices s = Services();
  s.guest_counts = nullptr;
  s.repair_job_status = s.cleaning_job_status = nullptr;
  s.job_progress = nullptr;
  SetObjectServices(s);
  for (const char* key : kLinkedKeys) EXPECT_TRUE(WritesNothing(b, key)) << key;
}

TEST(BuildingTexts, UnknownKeyEndsTheGame) {
  BuildingWorld w;
  Building* b = w.Build("SHOP");
  // The fatal error arrives as an exception. If Read returns normally, FAIL is reached and the
  // test ends there.
  try {
    Read(b, "BUILDING_COLOUR");
    FAIL();
  } catch (const FatalErrorSeen& e) {
    EXPECT_STREQ(e.what(), "A script read unrecognized building variable \"BUILDING_COLOUR\"");
  }
}

}  // namespace
}  // namespace vux::object_test
