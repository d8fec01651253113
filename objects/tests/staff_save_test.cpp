/*
 * Round-trip and rejection tests for the staff save code. One member is filled with values that
 * are hard to store, written to JSON, read into a second member and written again, and the two
 * documents must match. Malformed documents must fail with the section and field named in the
 * error. Per-class totals go through a separate pair of calls and live outside the members, so the
 * last test changes and restores them itself.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "objects/staff.h"
#include "objects/staff_save.h"
#include "objects_testsupport/staff_fixtures.h"

namespace vux::object_test {
namespace {

using nlohmann::json;

class StaffSaveTest : public ::testing::Test {
 protected:
  StaffWorld world;
};

TEST_F(StaffSaveTest, EveryProfessionReadsBackWhatItWrote) {
  struct Kind {
    unsigned char type;
    const char* name;
    const char* section;
  } kinds[] = {{object::kBuilder, "builder", "builder"},       {object::kCleaner, "cleaner", "cleaner"},
               {object::kLifeguard, "lifeguard", "lifeguard"}, {object::kMechanic, "mechanic", "mechanic"},
               {object::kRep, "rep", "rep"},                   {object::kSecurityGuard, "security", "security"}};
  for (const Kind& k : kinds) {
    auto* a = static_cast<object::Staff*>(world.Create(k.name, k.type));
    a->wage = 17;
    a->happiness = 0.25f;
    a->direct_pos[1] = -3.5f;
    // NaN is unequal to itself, so the copy is checked further down with isnan and through the
    // dumped text, not with a plain comparison.
    a->target_happiness = std::numeric_limits<float>::quiet_NaN();
    object::StaffCopyThought(a->thoughts[1], u"tired \u00e9");
    // Cell [6][4] is the last corner of the rep's table: staff_test.cpp shows category 7 and value
    // 5 refused. A loop that stops one short would lose this 9.
    if (auto* r = dynamic_cast<object::Rep*>(a)) r->counters[6][4] = 9, std::strcpy(r->return_animation, "wave");
    if (auto* m = dynamic_cast<object::Mechanic*>(a)) m->switches = 5;
    if (auto* g = dynamic_cast<object::SecurityGuard*>(a)) g->cautioned = 4, g->tolerance_level = 2;
    // The value has its top bit set, so a path through a signed 32-bit number would change or
    // refuse it.
    if (auto* p = dynamic_cast<object::Profession*>(a)) p->feedback_status = 0x80000001u;
    json saved = json::object();
    object::StaffSaveJson(*a, saved);
    ASSERT_TRUE(saved.contains(k.section)) << k.name;

    auto* b = static_cast<object::Staff*>(world.Create(k.name, k.type));
    std::string error;
    ASSERT_TRUE(object::StaffLoadJson(*b, saved, error)) << error;
    json again = json::object();
    object::StaffSaveJson(*b, again);
    // Comparing whole dumps also covers fields that have no check of their own below.
    EXPECT_EQ(saved.dump(), again.dump()) << k.name;
    EXPECT_EQ(b->wage, 17);
    EXPECT_TRUE(std::isnan(b->target_happiness));
    EXPECT_EQ(std::u16string(b->thoughts[1]), u"tired \u00e9");
    EXPECT_EQ(static_cast<object::Profession*>(b)->feedback_status, 0x80000001u);
    world.manager->DeleteObject(a->id);
    world.manager->DeleteObject(b->id);
  }
}

TEST_F(StaffSaveTest, BadFieldsFailWithTheFirstProblemAndMissingOnesKeepTheirValues) {
  auto* c = world.Hire<object::Cleaner>(object::kCleaner, "cleaner");
  std::string error;
  // An empty document is valid: the load succeeds and fields it does not mention keep their
  // constructed values.
  ASSERT_TRUE(object::StaffLoadJson(*c, json::object(), error));
  EXPECT_EQ(c->wage, 10);  // the constructor's
  EXPECT_TRUE(c->clean_bins);
  // The expected text pins which check fires. 2147483648 is one above the largest signed 32-bit
  // integer, and the last row has two bad fields, of which the one in the staff section is
  // reported.
  struct Case {
    const char* document;
    const char* error;
  } cases[] = {
      {R"({"staff":{"wage":"ten"}})", "staff.wage: not an integer"},
      {R"({"staff":{"wage":2147483648}})", "staff.wage: out of range"},
      {R"({"staff":{"hours_in_row":-1}})", "staff.hours_in_row: out of range"},
      {R"({"staff":{"happiness":"f32:zz"}})", "staff.happiness: not a float"},
      {R"({"staff":{"directed":1}})", "staff.directed: not a boolean"},
      {R"({"staff":{"thoughts":["a","b","c","d"]}})", "staff.thoughts: not a list"},
      {R"({"staff":{"thoughts":[7]}})", "staff.thoughts: not a text"},
      {R"({"staff":{"wander_pos":[1,2]}})", "staff.wander_pos: not an object"},
      {R"({"cleaner":{"bins_today":1.5}})", "cleaner.bins_today: not an integer"},
      {R"({"cleaner":[]})", "cleaner: not an object"},
      {R"({"staff":{"wage":1,"sacked":"yes"},"cleaner":{"bins_today":"x"}})", "staff.sacked: not a boolean"},
  };
  for (const Case& k : cases) {
    EXPECT_FALSE(object::StaffLoadJson(*c, json::parse(k.document), error)) << k.document;
    EXPECT_EQ(error, k.error);
  }
  // A long thought is cut to its slot.
  json long_thought = {{"staff", {{"thoughts", {std::string(1000, 'x')}}}}};
  ASSERT_TRUE(object::StaffLoadJson(*c, long_thought, error));
  // 1000 characters are cut to one less than the slot, leaving room for the terminator.
  EXPECT_EQ(std::u16string(c->thoughts[0]).size(), object::kThoughtUnits - 1);
  auto* r = world.Hire<object::Rep>(object::kRep, "rep");
  EXPECT_FALSE(object::StaffLoadJson(*r, json::parse(R"({"rep":{"counters":[[1,2,3]]}})"), error));
  EXPECT_EQ(error, "rep.counters: not a list");
  ASSERT_TRUE(object::StaffLoadJson(*r, json{{"rep", {{"current_animation", std::string(90, 'a')}}}}, error));
  EXPECT_EQ(std::string(r->current_animation).size(), object::kStaffAnimationName - 1);
}

TEST_F(StaffSaveTest, ClassCountsAndWhistlingTravelTogether) {
  world.Hire<object::Cleaner>(object::kCleaner, "cleaner");
  object::BuildersWhistling() = 3;
  json saved = json::object();
  object::StaffSaveGlobals(saved);
  EXPECT_EQ(saved["cleaner"]["class_count"], 1);
  EXPECT_EQ(saved["builder"]["whistling"], 3);
  EXPECT_FALSE(saved.contains("lifeguard"));
  std::string error;
  // A wrong type fails here as well, with the same section.field form of error.
  EXPECT_FALSE(object::StaffLoadGlobals(json::parse(R"({"rep":{"class_count":"many"}})"), error));
  EXPECT_EQ(error, "rep.class_count: not an integer");
  // Zeroing the total first proves that the 3 comes from the load.
  object::BuildersWhistling() = 0;
  ASSERT_TRUE(object::StaffLoadGlobals(saved, error)) << error;
  EXPECT_EQ(object::BuildersWhistling(), 3);
  // One cleaner is alive and one was saved; the result is 1, so loading sets the count and does
  // not add to it.
  EXPECT_EQ(object::StaffClassCount(object::kCleaner), 1);
  // The total outlives the test's world, so it is put back by hand for later tests.
  object::BuildersWhistling() = 0;
}

}  // namespace
}  // namespace vux::object_test
