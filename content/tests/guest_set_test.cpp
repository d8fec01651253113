/*
 * Checks how a guest set, one JSON file under guests in a pack, is loaded into the world
 * parameters. A load replaces the guest types and the three name pools and leaves the catalog data
 * in the same record alone. The pools share one array of 64-byte slots with fixed starts: male
 * names at 0, female names at 140 and surnames at 280, up to slot 879. A failed load must leave
 * the record as the last good load made it.
 */
#include "content/guest_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "content/catalog.h"
#include "content_testsupport/fixture_catalog.h"
#include "testsupport/temp_dir.h"

namespace {

using nlohmann::ordered_json;
using vux::tables::WorldParams;
using namespace vux::testsupport;

// Holds one pack, one parameter record and one error text for a test, so successive loads in a
// test act on the same record.
class GuestSet : public ::testing::Test {
 protected:
  bool Load(const char* set = "beach") { return vux::guest_set::LoadPack(pack_.dir(), set, *params_, error_); }
  std::string Path(const char* set = "beach") const { return (pack_.dir() / "guests" / (std::string(set) + ".json")).string(); }

  // Must stay ahead of the pack, which is built from its path; members are initialised in the
  // order of declaration.
  TempDir tmp_;
  FixturePack pack_{tmp_.path()};
  std::unique_ptr<WorldParams> params_ = std::make_unique<WorldParams>();
  std::string error_;
};

TEST_F(GuestSet, TypesAndPoolsReplaceOnlyTheirFields) {
  WriteCatalog(pack_);
  ASSERT_TRUE(vux::catalog::LoadPack(pack_.dir(), *params_, error_)) << error_;
  // The numbers are guest types, male names, female names and surnames. Three of them sit exactly
  // at their limits, while three female names leave most of that pool unused.
  WriteGuestSet(pack_, "beach", {20, 140, 3, 600});
  pack_.EditJson("guests/beach.json", [](ordered_json& d) {
    // Preferences and drunk type may be left out, and the checks below expect zeros for them.
    d["types"][1].erase("preferences");
    d["types"][1].erase("drunk_type");
    d["types"][2]["drunk_type"] = "vandalise";
    // The longest name accepted; the failure cases below show that 128 bytes are refused.
    d["types"][0]["name"] = std::string(127, 'n');
  });
  ASSERT_TRUE(Load()) << error_;
  EXPECT_TRUE(error_.empty());
  const WorldParams& p = *params_;
  EXPECT_EQ(p.guest_type_count, 20u);
  ASSERT_EQ(p.guest_types.size(), 20u);
  const auto& t = p.guest_types[3];
  EXPECT_EQ(t.id, 3);
  EXPECT_EQ(t.key, "guest_3");
  EXPECT_EQ(t.sprite, "guest_sprite_3");
  EXPECT_EQ(t.gender, 1);
  EXPECT_EQ(t.colour, 200);
  EXPECT_EQ(t.drunk_type, 2);
  EXPECT_FLOAT_EQ(t.money, 150.5f);
  EXPECT_EQ(t.nights_min, 2);
  EXPECT_EQ(t.nights_max, 7);
  EXPECT_FLOAT_EQ(t.wake_time.high, 9.0f);
  EXPECT_FLOAT_EQ(t.preferences[0].high, 0.2f);
  EXPECT_FLOAT_EQ(t.preferences[12].low, 0.8f);  // "sleep" is the thirteenth
  EXPECT_FLOAT_EQ(t.preferences[1].low, 0.0f);
  EXPECT_FLOAT_EQ(t.tolerances[6].low, 0.5f);
  EXPECT_FLOAT_EQ(t.opinion_effects[3].high, 0.4f);
  EXPECT_FLOAT_EQ(t.opinion_start[1].low, 0.6f);
  EXPECT_FLOAT_EQ(t.start_bladder, 0.5f);
  EXPECT_FLOAT_EQ(t.start_vandalise, 0.125f);
  EXPECT_FLOAT_EQ(t.decay_illness, 0.75f);
  EXPECT_EQ(t.maxima[0], 1);
  EXPECT_EQ(t.maxima[25], 26);
  EXPECT_EQ(t.maxima[5], 0);
  for (const auto& r : p.guest_types[1].preferences) EXPECT_EQ(r.low + r.high, 0.0f);
  EXPECT_EQ(p.guest_types[1].drunk_type, 0);
  EXPECT_EQ(p.guest_types[2].drunk_type, 4);
  EXPECT_EQ(p.guest_types[0].name.size(), 127u);

  EXPECT_EQ(p.male_name_count, 140u);
  EXPECT_EQ(p.female_name_count, 3u);
  EXPECT_EQ(p.surname_count, 600u);
  EXPECT_STREQ(p.name_pool[0].data(), "Male0");
  EXPECT_STREQ(p.name_pool[139].data(), "Male139");
  EXPECT_STREQ(p.name_pool[140].data(), "Female0");
  EXPECT_STREQ(p.name_pool[142].data(), "Female2");
  // The three female names end at slot 142, so 143 to 279 are unused. All 64 bytes are compared,
  // not just the first, so leftovers behind a terminator would be noticed.
  for (std::size_t i = 143; i < 280; ++i) {
    ASSERT_EQ(std::memcmp(p.name_pool[i].data(), std::string(64, '\0').data(), 64), 0) << i;
  }
  EXPECT_STREQ(p.name_pool[280].data(), "Surname0");
  // The surnames start at 280, so the last of 600 lands in 280 + 599 = 879.
  EXPECT_STREQ(p.name_pool[879].data(), "Surname599");

  // The catalog is as it was.
  EXPECT_EQ(p.building_count, 2u);
  EXPECT_EQ(p.buildings[1].name, "Building 1");
}

// The second set is smaller in every part, so the test fails if old types or names outlive the
// load. Slot 1 held a male name of the first set and slot 140 a female one; both must be blank
// again.
TEST_F(GuestSet, AnotherSetReplacesTheTypesAndPools) {
  WriteGuestSet(pack_, "beach", {3, 4, 4, 6});
  WriteGuestSet(pack_, "town", {1, 1, 0, 1});
  ASSERT_TRUE(Load("beach")) << error_;
  ASSERT_TRUE(Load("town")) << error_;
  EXPECT_EQ(params_->guest_type_count, 1u);
  EXPECT_EQ(params_->guest_types.size(), 1u);
  EXPECT_EQ(params_->female_name_count, 0u);
  EXPECT_EQ(params_->name_pool[1][0], '\0');   // "Male1" of the first set is gone
  EXPECT_EQ(params_->name_pool[140][0], '\0');
}

TEST_F(GuestSet, FailuresLeaveTheRecordUnchanged) {
  struct Case {
    const char* name;
    GuestSetFixture set;
    std::function<void(ordered_json&)> edit;
    const char* message;  // after "<set path>: "
  };
  // The edits below reach type 2 and surname 5, so the default set needs at least three types and
  // six surnames. With [] on a shorter array the library would pad it with nulls and a different
  // error would appear.
  const GuestSetFixture base;
  // Each capacity case is one past its limit. The surname of 64 bytes would fill its slot and
  // leave no room for the terminating zero.
  const Case cases[] = {
      {"21 types", {21, 4, 4, 6}, nullptr, "more than 20 guest types"},
      {"141 male names", {3, 141, 4, 6}, nullptr, "male names: engine name pool capacity exceeded"},
      {"141 female names", {3, 4, 141, 6}, nullptr, "female names: engine name pool capacity exceeded"},
      {"601 surnames", {3, 4, 4, 601}, nullptr, "surnames: engine name pool capacity exceeded"},
      {"repeated key", base, [](ordered_json& d) { d["types"][2]["key"] = "guest_0"; }, "guest key appears twice"},
      {"name of 128 bytes", base, [](ordered_json& d) { d["types"][1]["name"] = std::string(128, 'n'); },
       "guest name: engine string capacity exceeded"},
      {"key of 64 bytes", base, [](ordered_json& d) { d["types"][1]["key"] = std::string(64, 'k'); },
       "guest key: engine string capacity exceeded"},
      {"surname of 64 bytes", base, [](ordered_json& d) { d["names"]["surnames"][5] = std::string(64, 'S'); },
       "surnames: engine string capacity exceeded"},
  };
  // Counts of two differ from those of every failing set, so a partial write would show in the
  // checks after each case.
  WriteGuestSet(pack_, "good", {2, 2, 2, 2});
  ASSERT_TRUE(Load("good")) << error_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteGuestSet(pack_, "beach", c.set);
    if (c.edit) pack_.EditJson("guests/beach.json", c.edit);
    // The old text must be replaced, not added to, for the exact comparison below to hold.
    error_ = "stale";
    ASSERT_FALSE(Load());
    EXPECT_EQ(error_, Path() + ": " + c.message);
    EXPECT_EQ(params_->guest_type_count, 2u);
    EXPECT_EQ(params_->guest_types.size(), 2u);
    EXPECT_EQ(params_->male_name_count, 2u);
    EXPECT_STREQ(params_->name_pool[140].data(), "Female0");
  }
}

TEST_F(GuestSet, FileErrors) {
  ASSERT_FALSE(Load("missing"));
  EXPECT_EQ(error_, Path("missing") + ": cannot open (No such file or directory)");

  pack_.Write("guests/broken.json", "{\"types\": [");
  ASSERT_FALSE(Load("broken"));
  // The text is 11 characters long, so the end is reported at column 12, one past the last
  // character.
  EXPECT_EQ(error_, Path("broken") + ": invalid JSON (line 1, column 12: unexpected end of text)");

  WriteGuestSet(pack_, "old");
  pack_.EditJson("guests/old.json", [](ordered_json& d) { d["version"] = 1; });
  ASSERT_FALSE(Load("old"));
  EXPECT_EQ(error_, Path("old") + ": /version: expected 2, got 1");

  // A mod layer copy wins.
  WriteGuestSet(pack_, "beach", {3, 4, 4, 6});
  // Five types against three in the pack tell which of the two files was read.
  ordered_json mod = GuestSetDocument({5, 1, 1, 1});
  pack_.WriteMod("guests/beach.json", mod.dump());
  ASSERT_TRUE(Load()) << error_;
  EXPECT_EQ(params_->guest_type_count, 5u);
}

}  // namespace
