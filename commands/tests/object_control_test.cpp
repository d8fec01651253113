/*
 * Checks how an object id, a keyword and a float become a setting command. MakeObjectControl
 * either returns a narrower control value or returns nothing and sets an error message; ToCommand
 * then turns the control into a full Command. Expected results are written as command text, so
 * these tests also depend on Format. Integer settings take only whole floats within their range,
 * while float settings accept infinities and NaNs.
 */
#include "commands/object_control.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "commands/command_text.h"

namespace vux::command {
namespace {

TEST(ObjectControl, KeywordsAndValues) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* keyword;
    float value;
    const char* made;  // the command's text, or null when refused
    const char* error;
  };
  // Wholeness is checked before range, so an infinity reports "whole number", while 3e9 is whole
  // and fails on int32. Floats just beyond 2^31 are 256 apart, which makes -2147483904 the first
  // one below the int32 minimum; -2147483648 itself is exact and fits. Keywords must match in full
  // and in case.
  const Case cases[] = {
      {"BUILDING_REPAIRINTERVAL", 30, "set-repair-interval object=77 value=30", nullptr},
      {"BEER_STRENGTH", 2.75f, "set-beer-strength object=77 value=2.75", nullptr},
      {"BUILDING_BEERPRICE", -1.5f, "set-beer-price object=77 value=-1.5", nullptr},
      {"BI_BUILDING_OPEN", -7, "set-building-open-policy object=77 value=-7", nullptr},
      {"BI_BUILDING_OPEN", -2147483648.0f, "set-building-open-policy object=77 value=-2147483648", nullptr},
      // The largest float below 2^31 still fits.
      {"BI_BUILDING_OPEN", 2147483520.0f, "set-building-open-policy object=77 value=2147483520", nullptr},
      {"STAFF_BEACH_OPEN", 1, "set-beach-open-policy object=77 value=1", nullptr},
      {"CLEANER_TOILETS", 0, "set-cleaner-toilets object=77 value=0", nullptr},
      {"CLEANER_BINS", 255, "set-cleaner-bins object=77 value=255", nullptr},
      {"CLEANER_LITTER", 3, "set-cleaner-litter object=77 value=3", nullptr},
      {"MECHANIC_REPAIR", 1, "set-mechanic-repair object=77 value=1", nullptr},
      {"MECHANIC_VANDALS", 0, "set-mechanic-vandals object=77 value=0", nullptr},
      {"MECHANIC_WATER", 1, "set-mechanic-water object=77 value=1", nullptr},
      {"REP_GUEST_TIME", kInf, "set-rep-guest-time object=77 value=inf", nullptr},
      {"SECURITY_HARSHNESS", 0.5f, "set-security-harshness object=77 value=0.5", nullptr},
      {"CLEANER_BINS", 256, nullptr, "keyword takes 0..255"},
      {"CLEANER_BINS", -1, nullptr, "keyword takes 0..255"},
      {"CLEANER_BINS", 2.5f, nullptr, "keyword takes a whole number"},
      {"MECHANIC_WATER", kNaN, nullptr, "keyword takes a whole number"},
      {"MECHANIC_WATER", kInf, nullptr, "keyword takes a whole number"},
      {"BI_BUILDING_OPEN", -kInf, nullptr, "keyword takes a whole number"},
      {"BI_BUILDING_OPEN", 3e9f, nullptr, "value outside int32"},
      // 2147483647 is not a float: the nearest float is 2^31, one past int32.
      {"BI_BUILDING_OPEN", 2147483647.0f, nullptr, "value outside int32"},
      {"BI_BUILDING_OPEN", 2147483648.0f, nullptr, "value outside int32"},
      {"BUILDING_REPAIRINTERVAL", -2147483904.0f, nullptr, "value outside int32"},
      {"cleaner_bins", 1, nullptr, "no such object control"},
      {"CLEANER_BIN", 1, nullptr, "no such object control"},
      {"", 1, nullptr, "no such object control"},
  };
  for (const Case& c : cases) {
    // to_string prints six decimals, so the trace may show a rounded value.
    SCOPED_TRACE(std::string(c.keyword) + " " + std::to_string(c.value));
    const char* error = "untouched";
    auto control = MakeObjectControl(77, c.keyword, c.value, &error);
    // Each row sets either made or error, and a null made marks a refusal.
    if (c.made) {
      ASSERT_TRUE(control) << error;
      EXPECT_EQ(Format(ToCommand(*control)), c.made);
      // Success must not touch the caller's error pointer.
      EXPECT_STREQ(error, "untouched");
    } else {
      EXPECT_FALSE(control);
      EXPECT_STREQ(error, c.error);
    }
  }
}

TEST(ObjectControl, TypeFollowsTheKeywordTableAndFloatsPassUnchanged) {
  // The index is taken after ToCommand, so it is the position in the full Command: 23 and 35 are
  // the first and last of the object settings.
  EXPECT_EQ(ToCommand(*MakeObjectControl(1, "BUILDING_REPAIRINTERVAL", 1, nullptr)).index(), 23u);
  EXPECT_EQ(ToCommand(*MakeObjectControl(1, "SECURITY_HARSHNESS", 1, nullptr)).index(), 35u);
  // The largest 32-bit id and a NaN with a payload show that neither is altered on the way
  // through.
  auto nan = MakeObjectControl(4294967295u, "BEER_STRENGTH", std::bit_cast<float>(0x7fc00005u), nullptr);
  ASSERT_TRUE(nan);
  EXPECT_EQ(std::get<SetBeerStrength>(*nan).object, 4294967295u);
  // Bits are compared because a NaN never equals itself.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(std::get<SetBeerStrength>(*nan).value), 0x7fc00005u);
  EXPECT_FALSE(MakeObjectControl(1, "CLEANER_BINS", 300, nullptr));  // no error pointer: nothing written
}

}  // namespace
}  // namespace vux::command
