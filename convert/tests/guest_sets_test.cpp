/*
 * Covers the conversion of guest scripts, which are runs of quoted items, into guest set JSON. The
 * parse tests call ParseGuestSet through a small helper and check the fields written, the byte
 * position in item errors, the integer reading and the checks made on whole types after the items.
 * The install tests write a fixture installation to disk, convert it with ConvertGuestSets and
 * load the resulting pack back with guest_set::LoadPack. Sets are written one after another, so a
 * failure keeps the earlier ones and the count tells how many were written.
 */
#include "convert/guest_sets.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "content/guest_set.h"
#include "content/world_params.h"
#include "content_testsupport/save_schemas.h"
#include "convert/byte_source.h"
#include "convert/pack_sink.h"
#include "convert_testsupport/fixture_texts.h"
#include "testsupport/temp_dir.h"

namespace vux::convert {
namespace {

using nlohmann::ordered_json;

// The items of a type that passes every check.
std::string Type(const std::string& key, const std::string& sprite = "s") {
  // For the key A and the default sprite this is exactly 40 bytes, newline included, and each
  // further key character adds three. The byte positions expected in the error tables depend on
  // this layout.
  return "\"GUEST_" + key + "\" \"" + key + "_GENDER\" \"M\" \"" + key + "_SPRITE\" \"" + sprite + "\"\n";
}

// Returns the parsed document, or null with the error set. It also checks for every caller that a
// failed parse leaves no half-built document behind.
ordered_json Parse(const std::string& text, std::string& error) {
  ordered_json document;
  if (!ParseGuestSet(text, document, error)) {
    EXPECT_TRUE(document.is_null());
  }
  return document;
}

// Single fields are written even when they are zero, while the grouped ones, from preferences to
// max, hold just the entries that are not zero. Here that leaves the alcohol pair and six empty
// groups. Key, gender and sprite are put into lower case.
TEST(GuestSetParse, WritesATypeWithOnlyItsNonZeroGroups) {
  std::string error;
  const ordered_json document = Parse(
      "\"GUEST_SURFER\" \"SURFER_GENDER\" \"M\" \"SURFER_SPRITE\" \"Surfer_A\" \"SURFER_MONEY\" \"12.5\" "
      "\"SURFER_ALCOHOLPREF\" \"0.2\" \"0.8\"",
      error);
  ASSERT_FALSE(document.is_null()) << error;
  EXPECT_EQ(document.dump(), R"({"format":"vux.guest_set","version":2,"types":[{"key":"surfer","name":"",)"
                             R"("gender":"m","sprite":"surfer_a","default_sprite":0,"colour":0,"drunk_type":"none",)"
                             R"("money":12.5,"litter":0.0,"attractive":0.0,"attractive_pref":0.0,"swim_energy":0.0,)"
                             R"("swim_dist":0.0,"sunburn_time":0.0,"nights":[0,0],"sleep_time":[0.0,0.0],)"
                             R"("wake_time":[0.0,0.0],"preferences":{"alcohol":[0.2,0.8]},"tolerances":{},)"
                             R"("opinion_effects":{},"opinion_start":{},"start":{},"decay":{},"max":{}}],)"
                             R"("names":{"surnames":[],"male":[],"female":[]}})");
}

// Later items override earlier ones, so GENDER F replaces the M that the helper wrote. The key
// itself contains an underscore, so fields must be matched against the declared key and not split
// at the first underscore.
TEST(GuestSetParse, SetsEveryKindOfField) {
  std::string error;
  const ordered_json document = Parse(
      Type("SECURITY_GUARD") +
          "\"SECURITY_GUARD_MONEY\" \"10\" \"SECURITY_GUARD_NAME\" \"Guard \xC3\xA9\" "
          "\"SECURITY_GUARD_GENDER\" \"F\" \"SECURITY_GUARD_DEF_SPRITE\" \"7\" \"SECURITY_GUARD_COLOUR\" \"255\" "
          "\"SECURITY_GUARD_DRUNKTYPE\" \"4\" \"SECURITY_GUARD_DRUNK_TYPE\" \"HORNY\" "
          "\"SECURITY_GUARD_NIGHTS_MIN\" \" +2x\" \"SECURITY_GUARD_NIGHTS_MAX\" \"255\" "
          "\"SECURITY_GUARD_NAMESET\" \"whatever\" \"SECURITY_GUARD_SLEEPTIME\" \"22\" \"23.5\" "
          "\"SECURITY_GUARD_TOTTYTOL\" \"0\" \"-0\" \"SECURITY_GUARD_PRICE_EFFECT\" \"12abc\" \"-1\" "
          "\"SECURITY_GUARD_SAFETY_START\" \"0.5\" \"0\" \"SECURITY_GUARD_START_ILL\" \"-0\" "
          "\"SECURITY_GUARD_ILL_DECAY\" \"0.25\" \"SECURITY_GUARD_MAX_HARDSEX\" \"-2147483648\" "
          "\"SECURITY_GUARD_MAX_ACCOMODATION\" \"0\" \"SECURITY_GUARD_SWIM_DIST\" \"1e3\" "
          "\"MALENAME\" \"Bob\" \"FEMALENAME\" \"Ann-Marie\" \"SURNAME\" \"St. John\" \"SURNAME\" \"St. John\"",
      error);
  ASSERT_FALSE(document.is_null()) << error;
  const ordered_json& type = document["types"][0];
  EXPECT_EQ(type["key"], "security_guard");
  EXPECT_EQ(type["name"], "Guard \xC3\xA9");
  EXPECT_EQ(type["gender"], "f");
  EXPECT_EQ(type["default_sprite"], 7);
  EXPECT_EQ(type["colour"], 255);
  EXPECT_EQ(type["drunk_type"], "flirt");  // the later of DRUNKTYPE and DRUNK_TYPE
  EXPECT_EQ(type["money"], 10.0);
  EXPECT_EQ(type["swim_dist"], 1000.0);
  // The text " +2x" reads as 2: leading space and a plus sign are accepted, and reading stops at
  // the first character that is not a digit.
  EXPECT_EQ(type["nights"].dump(), "[2,255]");
  EXPECT_EQ(type["sleep_time"].dump(), "[22.0,23.5]");
  EXPECT_EQ(type["tolerances"].dump(), R"({"attractiveness":[0.0,-0.0]})");  // negative zero counts
  // Decimal fields also read a leading number, so "12abc" gives 12.0.
  EXPECT_EQ(type["opinion_effects"].dump(), R"({"price":[12.0,-1.0]})");
  EXPECT_EQ(type["opinion_start"].dump(), R"({"safety":[0.5,0.0]})");
  EXPECT_EQ(type["start"].dump(), R"({"ill":-0.0})");
  EXPECT_EQ(type["decay"].dump(), R"({"ill":0.25})");
  // MAX_ACCOMODATION is 0 and is therefore left out, while the lowest 32-bit integer passes
  // unchanged.
  EXPECT_EQ(type["max"].dump(), R"({"intimacy":-2147483648})");
  // Repeated names stay in the pool, unlike repeated guest keys, which are an error.
  EXPECT_EQ(document["names"].dump(), R"({"surnames":["St. John","St. John"],"male":["Bob"],"female":["Ann-Marie"]})");
}

// Positions count from 0 and point at the opening quote of an item. A missing value or a bad
// keyword is reported at the keyword, a bad value at the value, and an unrecognized guest field
// also at its value. After the 40-byte type, "A_HAT" and a space take 8 bytes, so its error says
// byte 48.
TEST(GuestSetParse, ItemErrorsNameTheirPosition) {
  const std::string a = Type("A");  // 40 bytes
  // Fills the pool to its limit of 140 names. Each pair takes 17 bytes, so they end at 2380, and
  // the refused name starts 11 bytes later at 2391.
  const std::string many_names = [] {
    std::string text;
    for (int i = 0; i < 140; ++i) text += "\"MALENAME\" \"Bob\" ";
    return text;
  }();
  // In the BEACH_BUM_MONEY row no declared key matches, so the name is split at its first
  // underscore and the message speaks of BEACH and BUM_MONEY.
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"\"A\" \"B\" \"C", "byte 8: odd number of quotes"},
      {"\"MALENAME\"", "byte 0: keyword MALENAME has no value"},
      {"\"MALE\" \"Bob\"", "byte 0: unrecognized keyword MALE"},
      {"\"GUEST\" \"Bob\"", "byte 0: unrecognized keyword GUEST"},
      {"\"MALENAME\" \"Bob!\"", "byte 11: MALENAME value Bob! is not a text key"},
      {"\"SURNAME\" \"\"", "byte 10: SURNAME value  is not a text key"},
      {"\"SURNAME\" \"" + std::string(64, 'x') + "\"", "byte 10: SURNAME value " + std::string(64, 'x') + " is not a text key"},
      {many_names + "\"MALENAME\" \"Tom\"", "byte 2391: MALENAME pool is full (140 names)"},
      {a + "\"GUEST_A\"", "byte 40: guest A appears twice"},
      {"\"GUEST_" + std::string(64, 'K') + "\"", "byte 0: guest key " + std::string(64, 'K') + " is longer than 63 characters"},
      {a + "\"BEACH_BUM_MONEY\" \"10\"", "byte 40: field BUM_MONEY of BEACH, which has no GUEST_ line before it"},
      {a + "\"A_ALCOHOLPREF\" \"1\"", "byte 40: field ALCOHOLPREF needs two values"},
      {a + "\"A_MONEY\"", "byte 40: field MONEY has no value"},
      {a + "\"A_HAT\" \"1\"", "byte 48: unrecognized guest field HAT"},
      {a + "\"A_MAX_BEER\" \"1\"", "byte 53: unrecognized guest field MAX_BEER"},
      {a + "\"A_NAME\" \"" + std::string(128, 'n') + "\"", "byte 49: NAME is longer than the engine's 127 characters"},
      {a + "\"A_NAME\" \"caf\xE9\"", "byte 49: NAME of guest A is not valid UTF-8"},
      {a + "\"A_GENDER\" \"m\"", "byte 51: GENDER is not M or F"},
      {a + "\"A_SPRITE\" \"" + std::string(256, 's') + "\"", "byte 51: SPRITE is longer than the engine's 255 characters"},
      {a + "\"A_DRUNK_TYPE\" \"horny\"", "byte 55: DRUNK_TYPE is not TIRED, HORNY, FIGHT or VANDALISE"},
      {a + "\"A_MONEY\" \"1e39\"", "byte 50: value \"1e39\" is not a finite number"},
      {a + "\"A_MONEY\" \"nan\"", "byte 50: value \"nan\" is not a finite number"},
      {a + "\"A_SLEEPTIME\" \"1\" \"-1e39\"", "byte 58: value \"-1e39\" is not a finite number"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_TRUE(Parse(c.text, error).is_null()) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

// Integers are read as the game read them (atoi, then the low 8 bits for
// byte fields), so no script the game accepted fails to convert; only a
// number beyond 32 bits, where atoi's reading was undefined, is refused.
TEST(GuestSetParse, IntegersReadAsTheGameReadThem) {
  // Worked values: 300 keeps its low 8 bits and gives 44, -1 gives 255, and 259 gives 3, which is
  // fight. The drunk type is checked after this cut, so 261 becomes 5 and is refused. DEF_SPRITE
  // and MAX_TOILET keep all 32 bits.
  struct Case {
    std::string field;
    std::string value;
    // Left empty in rows that must fail; the loop chooses its branch by this.
    std::string member;    // JSON pointer into the type, when the item passes
    std::string expected;  // the member's dump, or the error
  } cases[] = {
      {"DRUNKTYPE", "256", "/drunk_type", R"("none")"},
      {"DRUNKTYPE", "259", "/drunk_type", R"("fight")"},
      {"DRUNKTYPE", "4x", "/drunk_type", R"("vandalise")"},
      {"DRUNKTYPE", "-1", "", "byte 54: DRUNKTYPE is not a drunk type 0..4"},
      {"DRUNKTYPE", "261", "", "byte 54: DRUNKTYPE is not a drunk type 0..4"},
      {"DRUNKTYPE", "4294967296", "", "byte 54: DRUNKTYPE is not a 32-bit integer"},
      {"COLOUR", "300", "/colour", "44"},
      {"COLOUR", "-1", "/colour", "255"},
      {"COLOUR", "12abc", "/colour", "12"},
      {"COLOUR", "-2147483648", "/colour", "0"},
      {"COLOUR", "99999999999", "", "byte 51: COLOUR is not a 32-bit integer"},
      {"COLOUR", "-2147483649", "", "byte 51: COLOUR is not a 32-bit integer"},
      {"NIGHTS_MIN", "300", "/nights", "[44,0]"},
      {"NIGHTS_MAX", "300", "/nights", "[0,44]"},
      {"NIGHTS_MAX", "2147483647", "/nights", "[0,255]"},
      {"NIGHTS_MAX", "99999999999999999999", "", "byte 55: NIGHTS_MAX is not a 32-bit integer"},
      {"DEF_SPRITE", "2147483647", "/default_sprite", "2147483647"},
      {"DEF_SPRITE", "2147483648", "", "byte 55: DEF_SPRITE is not a 32-bit integer"},
      {"MAX_TOILET", "-2147483648", "/max/toilet", "-2147483648"},
      {"MAX_TOILET", "-2147483649", "", "byte 55: MAX_TOILET is not a 32-bit integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field + " " + c.value);
    std::string error;
    // The field follows a complete type A, so the reading of this one value decides whether the
    // row passes.
    const ordered_json document = Parse(Type("A") + "\"A_" + c.field + "\" \"" + c.value + "\"", error);
    if (c.member.empty()) {
      EXPECT_TRUE(document.is_null());
      EXPECT_EQ(error, c.expected);
    } else {
      ASSERT_FALSE(document.is_null()) << error;
      // Comparing the dump as text also tells an integer 44 from a decimal 44.0.
      EXPECT_EQ(document["types"][0].at(ordered_json::json_pointer(c.member)).dump(), c.expected);
    }
  }
}

// These errors carry no byte position, because they concern a finished type or the whole set and
// not a single item.
TEST(GuestSetParse, TypeChecksFollowTheItems) {
  std::string twenty_one;
  // The types lack both gender and sprite, yet the expected error is the count, so the limit must
  // be tested before the missing fields.
  for (int i = 0; i < 21; ++i) twenty_one += "\"GUEST_T" + std::to_string(i) + "\" ";
  // The x and X row differs from the repeated GUEST_A among the item errors: the two spellings are
  // distinct as items and clash once both are put into lower case.
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {twenty_one, "more than 20 guest types"},
      {"\"GUEST_A\" \"A_SPRITE\" \"s\"", "guest A has no GENDER"},
      {Type("A-B"), "guest key A-B is not a content key"},
      {Type(""), "guest key  is not a content key"},
      {Type("x") + Type("X"), "guest key X appears twice"},
      {"\"GUEST_A\" \"A_GENDER\" \"F\"", "guest A has the sprite \"\" which is not a content key"},
      {Type("A", "Surfer A"), "guest A has the sprite \"Surfer A\" which is not a content key"},
      {Type("A") + "\"A_DEF_SPRITE\" \"-3\"", "guest A has a negative DEF_SPRITE"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_TRUE(Parse(c.text, error).is_null()) << c.text;
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  std::string twenty;
  // Exactly 20 complete types must still pass, which fixes the limit from the other side.
  for (int i = 0; i < 20; ++i) twenty += Type("T" + std::to_string(i));
  EXPECT_EQ(Parse(twenty, error)["types"].size(), 20u) << error;
}

// Converts a real directory tree into a real pack directory, since the loader used to check the
// result reads from a path.
class GuestSetInstall : public ::testing::Test {
 protected:
  bool Convert() {
    // Each call writes the current fixture files over the installation and reopens both ends, so a
    // test can change install_ and convert again. Files dropped from install_ after an earlier
    // call stay on disk.
    install_.Write(install_dir_.path());
    source_ = OpenDirectorySource(install_dir_.path());
    sink_ = OpenDirectorySink(pack_.path());
    return ConvertGuestSets(*source_, *sink_, testsupport::EmbeddedSchemas(), count_, error_);
  }

  testsupport::TempDir install_dir_;
  testsupport::TempDir pack_;
  testsupport::FixtureInstall install_ = testsupport::DefaultFixtureInstall();
  std::unique_ptr<ByteSource> source_;
  std::unique_ptr<PackSink> sink_;
  // Starts at -1 so that a count of 0 after a failure shows that the converter set it.
  int count_ = -1;
  std::string error_;
};

TEST_F(GuestSetInstall, ConvertsTheFifteenSetsTheGameLoads) {
  // The lower-case entry has to go first, or the tree could hold two files whose names differ just
  // in case.
  install_.files.erase("Data/Script/guests07.mvx");
  install_.Set("Data/Script/GUESTS07.MVX", testsupport::ComplementedScript(testsupport::GuestSetScript("BUM")));
  ASSERT_TRUE(Convert()) << error_;
  EXPECT_EQ(count_, 15);
  for (const char* set : {"campaign_01", "campaign_07", "campaign_12", "sandbox_easy", "sandbox_hard"}) {
    // A fresh object for each set, so no values from the set loaded before can satisfy the checks.
    auto params = std::make_unique<tables::WorldParams>();
    std::string error;
    // Reading back through the content loader shows that the converter's output is accepted by the
    // code that consumes it.
    ASSERT_TRUE(guest_set::LoadPack(pack_.path(), set, *params, error)) << error;
    ASSERT_EQ(params->guest_types.size(), 2u);
    EXPECT_EQ(params->guest_types[1].key, "lady");
    EXPECT_EQ(params->guest_types[1].gender, 1);
    EXPECT_EQ(params->guest_types[1].drunk_type, 2);
    EXPECT_EQ(params->guest_types[0].nights_max, 7);
    EXPECT_FLOAT_EQ(params->guest_types[0].preferences[0].high, 0.8f);
    EXPECT_EQ(params->surname_count, 2u);
  }
  auto params = std::make_unique<tables::WorldParams>();
  std::string error;
  ASSERT_TRUE(guest_set::LoadPack(pack_.path(), "campaign_07", *params, error)) << error;
  // The key bum comes from the replaced script, so the upper-case file was found and became
  // campaign_07.
  EXPECT_EQ(params->guest_types[0].key, "bum");
}

TEST_F(GuestSetInstall, FailuresNameTheScript) {
  std::string twenty_one;
  for (int i = 0; i < 21; ++i) twenty_one += "\"GUEST_T" + std::to_string(i) + "\"\r\n";
  install_.Set("Data/Script/guests01.mvx", testsupport::ComplementedScript(twenty_one));
  EXPECT_FALSE(Convert());
  EXPECT_EQ(error_, "guests01.mvx: more than 20 guest types");
  EXPECT_EQ(count_, 0);

  // Repairing the first script moves the failure on to the second, after one set has been written.
  install_.Set("Data/Script/guests01.mvx", testsupport::ComplementedScript(testsupport::GuestSetScript("A")));
  install_.Set("Data/Script/guests02.mvx", testsupport::ComplementedScript(twenty_one));
  EXPECT_FALSE(Convert());
  EXPECT_EQ(error_, "guests02.mvx: more than 20 guest types");
  EXPECT_EQ(count_, 1);  // campaign_01 stays written
  EXPECT_TRUE(std::filesystem::exists(pack_ / "guests/campaign_01.json"));

  // Names without a single guest type get through the parser; it is the schema check that refuses
  // the document.
  install_.Set("Data/Script/guests02.mvx", testsupport::ComplementedScript("\"MALENAME\" \"Bob\""));
  EXPECT_FALSE(Convert());
  EXPECT_NE(error_.find("vux.guest_set schema:"), std::string::npos) << error_;

  // Erasing the map entry alone would leave the script from the earlier calls on disk, so the tree
  // is removed and Convert writes it anew without guests02.mvx.
  std::filesystem::remove_all(install_dir_ / "Data");
  install_.files.erase("Data/Script/guests02.mvx");
  EXPECT_FALSE(Convert());
  EXPECT_EQ(error_, "missing installation Data/Script/guests02.mvx");
}

}  // namespace
}  // namespace vux::convert
