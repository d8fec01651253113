// The world-state family's argument readings, its clock and its gate, without a world:
// whole tokens only, no exception, and every recognised command outside
// settled gameplay answered with one failure line.
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "automation/families.h"
#include "fixtures/fixture_arguments.h"
#include "fixtures/world_state_internal.h"
#include "harness_fixture.h"

namespace vux::test {
namespace {

using fixtures::ReadInteger;
using fixtures::ReadNumber;
using fixtures::ReadSetvarValue;

// An accepted token is one optional minus and base-10 digits that fit the type; plus signs, blanks
// and trailing characters are refused.
TEST(WorldStateArguments, IntegersAreWholeBase10TokensWithinInt32) {
  struct Case {
    const char* token;
    bool ok;
    std::int32_t value;
  };
  // The lowest value is spelled -2147483647 - 1 because 2147483648 alone does not fit an int, so
  // negating that literal would not give an int constant.
  const Case cases[] = {{"0", true, 0},         {"-12", true, -12},       {"2147483647", true, 2147483647},
                        {"-2147483648", true, -2147483647 - 1},          {"2147483648", false, 0},
                        {"+1", false, 0},       {"1x", false, 0},         {" 1", false, 0},
                        {"", false, 0},         {"-", false, 0},          {"1.0", false, 0}};
  for (const Case& c : cases) {
    // 77 is no expected result, so finding it afterwards proves that a refused token leaves the
    // output untouched.
    std::int32_t value = 77;
    EXPECT_EQ(ReadInteger(c.token, value), c.ok) << c.token;
    EXPECT_EQ(value, c.ok ? c.value : 77) << c.token;
  }
}

TEST(WorldStateArguments, NumbersReadAsStrtofWithoutLocaleOrNonFiniteValues) {
  struct Case {
    const char* token;
    bool ok;
    float value;
  };
  // A leading blank and a plus sign pass here, unlike with integers, but a trailing blank does
  // not. Hex floats scale by a power of two: "0x1p3" is 1 * 2^3 = 8. "1e40" is refused because it
  // exceeds the largest float, about 3.4e38.
  const Case cases[] = {{"1.5", true, 1.5f},   {"-2", true, -2.0f},      {"+3e2", true, 300.0f},
                        {" 4", true, 4.0f},    {"5.", true, 5.0f},       {"0x1p3", true, 8.0f},
                        {"-0x10", true, -16.0f}, {"inf", false, 0},      {"nan", false, 0},
                        {"1e40", false, 0},    {"1,5", false, 0},        {"", false, 0},
                        {"+-1", false, 0},     {"1.5 ", false, 0},       {"0x", false, 0}};
  for (const Case& c : cases) {
    float value = 77.0f;
    EXPECT_EQ(ReadNumber(c.token, value), c.ok) << c.token;
    EXPECT_EQ(value, c.ok ? c.value : 77.0f) << c.token;
  }
}

TEST(WorldStateArguments, SetvarValuesPassFloatBitsOrIntegers) {
  std::uint32_t bits = 0;
  ASSERT_TRUE(ReadSetvarValue("1.5", bits));
  EXPECT_EQ(bits, std::bit_cast<std::uint32_t>(1.5f));
  // The point alone makes the token a float: "3." must give the bits of 3.0f, not the integer 3.
  ASSERT_TRUE(ReadSetvarValue("3.", bits));
  EXPECT_EQ(bits, std::bit_cast<std::uint32_t>(3.0f));
  ASSERT_TRUE(ReadSetvarValue("-7", bits));
  EXPECT_EQ(bits, std::bit_cast<std::uint32_t>(-7));
  EXPECT_FALSE(ReadSetvarValue("abc", bits));
  EXPECT_FALSE(ReadSetvarValue("1.2.3", bits));
}

TEST(WorldStateClock, HourZeroAfterTheFirstDayLiesJustPastTheBoundary) {
  // Two days of 600 give 1200, and the result is the next float above it. Day 0 has no earlier day
  // to be confused with, so it stays exactly 0.
  EXPECT_EQ(world_state::HourGameTime(0.0f, 2, 600), std::nextafterf(1200.0f, INFINITY));
  EXPECT_EQ(world_state::HourGameTime(0.0f, 0, 600), 0.0f);
  // One day of 600 plus 12/24 of another is 900; below, 6.5/24 of 2400 is 650.
  EXPECT_EQ(world_state::HourGameTime(12.0f, 1, 600), 900.0f);
  EXPECT_EQ(world_state::HourGameTime(6.5f, 0, 2400), 650.0f);
}

class WorldStateTest : public HarnessTest {};

TEST_F(WorldStateTest, RecognisedCommandsOutsideGameplayFailOnceAndOthersPassOn) {
  // Command names are matched with case, so this spelling counts as unknown: false, and nothing
  // logged.
  EXPECT_FALSE(ExecuteWorldStateCommand("Spawn-Building", {"BAR2", "1", "1"}));
  EXPECT_FALSE(ExecuteWorldStateCommand("no-such", {}));
  EXPECT_TRUE(Lines().empty());
  for (const char* name : {"spawn-building", "set-hour", "spawn-guests", "staff-list", "camera"}) {
    // True means the command was recognised, not that it worked. The gate answers before the bad
    // argument "x" can draw a complaint, which the total of five lines confirms.
    EXPECT_TRUE(ExecuteWorldStateCommand(name, {"x"})) << name;
    EXPECT_TRUE(Logged(std::string("autotest: FAILED ") + name + " requires settled gameplay (await gameplay)"));
  }
  EXPECT_EQ(Lines().size(), 5u);
}

TEST_F(WorldStateTest, StaffProbesNeedAClassAndAWholeStateNumber) {
  double value = -1;
  // In turn: an empty class, a signed number, trailing text, another class, no number, a wrong
  // prefix and a class in the wrong case.
  for (const char* name : {"staff--1", "staff-Cleaner-+1", "staff-Cleaner-1x", "staff-Chef-0", "staff-Cleaner",
                           "stuff-Cleaner-0", "staff-cleaner-0"}) {
    EXPECT_FALSE(ReadWorldStateProbe(name, value)) << name;  // without an object manager too
  }
  EXPECT_EQ(value, -1);
}

TEST_F(WorldStateTest, PlatformFamiliesPassEveryCommandOn) {
  for (const char* name : {"crash", "cursor", "profile", "display", "expect-exit"}) {
    EXPECT_FALSE(ExecuteCrashCommand(name));
    EXPECT_FALSE(ExecuteCursorCommand(name));
    EXPECT_FALSE(ExecuteProfileCommand(name, {}));
    EXPECT_FALSE(ExecuteDisplayCommand(name, {"1"}));
    EXPECT_FALSE(ExecuteExpectedExitCommand(name, {}));
  }
  // A beat has to be harmless here as well and leave no line behind.
  WatchdogBeat();
  EXPECT_TRUE(Lines().empty());
}

}  // namespace
}  // namespace vux::test
