/*
 * Checks the text, colour, indent and flags that Evaluate writes into an Output for a key, against
 * an environment whose fields the tests set by hand. The fixtures own a TextVariableEnv; a test
 * changes it, calls Eval with a key and compares the result, and changes stay in force until the
 * test overwrites them. Subclass fixtures preload staff or building data. Much of the input is
 * deliberately out of range (wrapping integers, NaN, stale ids, mismatched format texts), because
 * figures and texts can come from saved games and packs. The last tests cover keys outside the
 * table, which go to a provider, and the table's size and order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "gui/gui_variable.h"
#include "gui_testsupport/variable_envs.h"

namespace {

using vux::gui_test::TextVariableEnv;
using vux::gui_variable::Evaluate;
using vux::gui_variable::Output;

// Differs from kRed, so a colour left as the caller passed it can be told from one the evaluation
// replaced.
constexpr uint32_t kCallerColour = 0x123456;
constexpr uint32_t kRed = 0xFF0000;

// Builds a string from the buffer up to its terminating zero, so the expectations compare contents
// and not addresses.
std::u16string Text(const Output& out) { return out.text; }

class GuiVariableTest : public ::testing::Test {
 protected:
  // For keys that must be answered: a false return from Evaluate fails the test but still hands
  // back the Output. EXPECT is needed here, as gtest's ASSERT macros work only in functions
  // returning void.
  Output Eval(const char* key) {
    Output out;
    // The text starts as "?", so a test expecting an empty text passes only if the evaluation
    // really wrote one.
    out.text[0] = u'?';
    out.text[1] = 0;
    EXPECT_TRUE(Evaluate(key, env, kCallerColour, out)) << key;
    return out;
  }
  // gtest builds a new fixture object for each test, so no setting leaks from one test to the
  // next.
  TextVariableEnv env;
};

// Cash is rounded to the nearest dollar (99.6 gives 100), while the colour follows the unrounded
// value: -0.4 prints as "-0" and is still red. Zero itself keeps the caller's colour.
TEST_F(GuiVariableTest, CashIsWholeDollarsAndRedBelowZero) {
  struct Case {
    const char* key;
    float cash;
    const char16_t* text;
    uint32_t colour;
  } cases[] = {
      {"PlayerMoney$", -1250.4f, u"$-1250", kRed},
      {"PlayerMoney$", 0.0f, u"$0", kCallerColour},
      {"PlayerMoney", 99.6f, u"100", kCallerColour},
      {"PlayerMoney", -0.4f, u"-0", kRed},
  };
  for (const Case& c : cases) {
    env.cash = c.cash;
    const Output out = Eval(c.key);
    EXPECT_EQ(Text(out), c.text) << c.key << " " << c.cash;
    EXPECT_EQ(out.colour, c.colour) << c.key << " " << c.cash;
    EXPECT_FALSE(out.from_provider);
  }
}

// Minutes are cut down to the quarter, not rounded: 13.8 h is 13:48 and shows 13:45, 0.2 h is 0:12
// and shows 0:00. The 9.25 case lies exactly on a quarter and must stay there.
TEST_F(GuiVariableTest, ClockShowsWholeHourAndQuarterMinutes) {
  struct Case {
    float hours;
    const char16_t* text;
  } cases[] = {{13.8f, u"13:45"}, {0.2f, u"0:00"}, {9.25f, u"9:15"}};
  for (const Case& c : cases) {
    env.day_time = c.hours;
    EXPECT_EQ(Text(Eval("Time")), c.text) << c.hours;
  }
  // Days are stored from 0 and shown from 1.
  env.day = 0;
  EXPECT_EQ(Text(Eval("GameDay")), u"1");
  env.day = std::numeric_limits<int32_t>::max();  // a saved day wraps, never overflows
  EXPECT_EQ(Text(Eval("GameDay")), u"-2147483648");
}

// Boat times are hours with a fraction, so 14.5 reads 14:30, and a negative time means there is no
// boat. NextFerryTool looks only at today and shows "-" without one. NextFerry goes on to the next
// boat on any day and adds that day, stored as 4 and shown as 5; with no boat at all it is empty.
TEST_F(GuiVariableTest, FerryTimes) {
  env.boats_today = {9.0, 14.5};
  EXPECT_EQ(Text(Eval("FerrySchedule")), u"9:00, 14:30");
  env.boats_today.clear();
  EXPECT_EQ(Text(Eval("FerrySchedule")), u"");

  env.SetText("FP_ARRIVE_FORMAT", u"%d:%02d on day %d");
  env.next_boat_today = -1;
  env.next_boat_any = 8.5;
  env.next_boat_day = 4;
  EXPECT_EQ(Text(Eval("NextFerryTool")), u"-");
  EXPECT_EQ(Text(Eval("NextFerry")), u"8:30 on day 5");
  env.next_boat_any = -1;
  EXPECT_EQ(Text(Eval("NextFerry")), u"");
  env.next_boat_today = 16.75;
  EXPECT_EQ(Text(Eval("NextFerryTool")), u"16:45");
}

TEST_F(GuiVariableTest, LongScheduleIsCutAt1025Units) {
  // 400 entries of "10:00" joined by ", " would need 400 * 7 - 2 = 2798 units, well past the
  // limit. The start is compared too, so the cut must drop the tail and not the head.
  env.boats_today.assign(400, 10.0);
  const Output out = Eval("FerrySchedule");
  EXPECT_EQ(Text(out).size(), 1025u);
  EXPECT_EQ(Text(out).substr(0, 12), u"10:00, 10:00");
}

TEST_F(GuiVariableTest, UnhappyShareInPercent) {
  env.SetText("FP_UNHAPPY_FORMAT", u"%d (%d/%d) %d%%");
  // The second index separates two counters that are added for the total and also shown one by
  // one: 2 + 1 = 3 unhappy, printed as "3 (2/1)".
  env.flow[5][0] = 2;  // unhappy today
  env.flow[5][1] = 1;
  env.flow[3][0] = 5;  // departed today
  env.flow[3][1] = 3;
  // 3 unhappy of 5 + 3 = 8 departed is 37.5 %, and the fraction is dropped.
  EXPECT_EQ(Text(Eval("UN_DEPART_TODAY")), u"3 (2/1) 37%");
  // With no departures the share must read 0 instead of dividing by zero.
  env.flow[3][0] = env.flow[3][1] = 0;
  EXPECT_EQ(Text(Eval("UN_DEPART_TODAY")), u"3 (2/1) 0%");
  // Saved counters may claim more unhappy leavers than departures: the share
  // (2.1e11 %) wraps to 32 bits rather than overflowing the conversion.
  env.flow[4][0] = std::numeric_limits<int32_t>::max();
  // An exact 2147483647 * 100 would wrap to -100. The expected 4700 therefore also pins the
  // rounding in the calculation: rewriting how the percentage is scaled can change this result
  // while ordinary shares stay the same.
  env.flow[1][0] = 1;
  EXPECT_EQ(Text(Eval("UN_DEPART_TOTAL")), u"2147483647 (2147483647/0) 4700%");
}

// The objective's index is read from the end of the key. A missing number and " +0" both count as
// 0. An index outside the list gives an empty text and no indent, so the caller does not shift
// anything for a line that is not there.
TEST_F(GuiVariableTest, ObjectiveFamily) {
  env.SetText("OBJ_SCENARIO_PROGRESS", u"Progress:");  // 9 units wide
  env.SetText("OBJ_A", u"Build a bar");
  env.SetText("OBJ_B", u"Earn $%d");  // a pack text with a conversion and no argument
  // Two objectives exist, so indices 0 and 1 are valid and 2 is the first one past the end.
  env.objective_keys = {"OBJ_A", "OBJ_B"};
  env.objective_count = 2;
  struct Case {
    const char* key;
    const char16_t* text;
    int32_t indent;
  } cases[] = {
      {"SCENARIO_OBJ_0", u"Build a bar", 44},
      {"SCENARIO_OBJ_", u"Build a bar", 44},
      {"SCENARIO_OBJ_ +0", u"Build a bar", 44},
      {"SCENARIO_OBJ_1", u"Earn $%d", 44},
      {"SCENARIO_OBJ_2", u"", 0},
      {"SCENARIO_OBJ_-1", u"", 0},
      {"SCENARIO_OBJ_4294967296", u"", 0},
      {"SCENARIO_OBJ_-4294967296", u"", 0},
  };
  // The keys with 4294967296 (2 to the 32nd) and its negative would become index 0 if the number
  // were cut to 32 bits. They have to be empty, not a second name for the first objective.
  for (const Case& c : cases) {
    const Output out = Eval(c.key);
    EXPECT_EQ(Text(out), c.text) << c.key;
    EXPECT_EQ(out.indent, c.indent) << c.key;
  }
}

TEST_F(GuiVariableTest, ObjectivesBeyondTheFourKeptAreNotDone) {
  env.objective_count = 5;
  // Three of the four stored states are set. The fifth objective has no stored state and must not
  // be counted, nor looked up past the end of the list.
  env.objective_status = {1, 0, 1, 1};
  EXPECT_EQ(Text(Eval("OBJECTIVES_DONE")), u"3");
  // With a huge count the answer stays 3, so the count alone must not decide how far the states
  // are read.
  env.objective_count = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(Text(Eval("OBJECTIVES_DONE")), u"3");
}

class StaffAmountsTest : public GuiVariableTest {
 protected:
  // Filter 4 selects lifeguards, whose active number is active_staff[7]. The maximum comes from
  // their home building: 3 finished "BAYWATCH" times a capacity of 2 gives 6. That building sits
  // at index 1 so that it has to be found by key and not by position.
  void SetUp() override {
    env.SetText("STAFFB_HIRED_MAXIMUM", u"%d %s hired of %d");
    env.SetText("STAFFB_TITLE_LIFEGUARD", u"Lifeguard");
    env.SetText("STAFFB_FILTER_LIFEGUARD", u"Lifeguards");
    env.SetText("STAFFB_STAFF_ALL", u"%d staff");
    env.buildings.resize(2);
    env.buildings[1].key = "BAYWATCH";
    env.buildings[1].staff_capacity = 2;
    env.finished["BAYWATCH"] = 3;
    env.active_staff[7] = 2;
    env.staff_filter = 4;
  }
};

TEST_F(StaffAmountsTest, HiredOfMaximum) {
  EXPECT_EQ(Text(Eval("STAFF_AMOUNTS")), u"2 Lifeguards hired of 6");
  // One hired person takes the singular STAFFB_TITLE_ text; the two above took the plural
  // STAFFB_FILTER_ text.
  env.active_staff[7] = 1;
  EXPECT_EQ(Text(Eval("STAFF_AMOUNTS")), u"1 Lifeguard hired of 6");
  // Filter 6 covers the whole staff: it shows staff_count alone and has no maximum.
  env.staff_filter = 6;
  env.staff_count = 11;
  EXPECT_EQ(Text(Eval("STAFF_AMOUNTS")), u"11 staff");
}

// A home building that cannot be found costs only the maximum, which becomes 0; the hired number
// still shows. A filter outside the known range has nothing to show and sets the blank flag along
// with an empty text.
TEST_F(StaffAmountsTest, MissingHomeBuildingGivesNoCapacityAndBadFilterIsBlank) {
  env.buildings[1].key = "OTHER";  // a pack without "BAYWATCH"
  EXPECT_EQ(Text(Eval("STAFF_AMOUNTS")), u"2 Lifeguards hired of 0");
  // 7 is the first value past the filter for all staff. The minimum integer catches range checks
  // that negate or subtract before they compare.
  for (int32_t filter : {7, -1, std::numeric_limits<int32_t>::min()}) {
    env.staff_filter = filter;
    const Output out = Eval("STAFF_AMOUNTS");
    EXPECT_TRUE(out.blank) << filter;
    EXPECT_EQ(Text(out), u"") << filter;
  }
}

// A pack's format is used only if its conversions fit the arguments in number and kind; otherwise
// the raw text is shown. Flags and small widths such as %-3d and %03d are accepted, whereas %n, a
// * width, length prefixes and a huge width are refused. "%%" takes no argument, so "100%% %d %d
// %d" still fits and prints one percent sign. A lone % at the end makes the text unfit.
TEST_F(GuiVariableTest, PackTextsWhoseConversionsDoNotMatchAreShownAsTheyStand) {
  struct Case {
    const char16_t* format;
    const char16_t* text;
  } cases[] = {
      {u"%d+%d=%d", u"7+3=4"},
      {u"%3d|%-3d|%03d", u"  7|3  |004"},
      {u"%d %d %d %d", u"%d %d %d %d"},  // one more than passed
      {u"%d %d", u"%d %d"},              // one fewer
      {u"%s %d %d", u"%s %d %d"},        // wrong kind
      {u"%d %f %d", u"%d %f %d"},
      {u"%n%d%d", u"%n%d%d"},
      {u"%*d%d", u"%*d%d"},
      {u"%I64d %d %d", u"%I64d %d %d"},
      {u"%p %d %d", u"%p %d %d"},
      {u"%99999d %d %d", u"%99999d %d %d"},
      {u"100%% %d %d %d", u"100% 7 3 4"},
      {u"%d %d %", u"%d %d %"},
      {u"", u""},
  };
  env.SetText("FP_GUEST_FORMAT", u"");
  // The three arguments are the sum and its two parts: 7, 3 and 4.
  env.flow[0][0] = 3;
  env.flow[0][1] = 4;
  for (const Case& c : cases) {
    env.SetText("FP_GUEST_FORMAT", c.format);
    // The format is narrowed unit by unit for the failure message, which works because these
    // formats are plain ASCII.
    EXPECT_EQ(Text(Eval("ARRIVALS_TOTAL")), c.text) << std::string(c.format, c.format + std::char_traits<char16_t>::length(c.format)).c_str();
  }
}

// The three keys reach the output by different ways: a count with a format, a message looked up by
// its key, and a building's opening hours. The limit has to hold on each of them.
TEST_F(GuiVariableTest, LongTextsAreCutAt1025Units) {
  env.SetText("IS_LITTER_ITEMS", std::u16string(3000, u'x') + u"%d");
  env.SetText("MSG", std::u16string(3000, u'y'));
  env.message_key = "MSG";
  env.SetText("BI_HOURS_DAY", std::u16string(3000, u'z'));
  // The selection is left at its default, which has to mean building 0 here.
  env.buildings.resize(1);
  env.buildings[0].hours = "day";
  for (const char* key : {"LITTER_COUNT", "MessageText", "BUILD_BUILDING_HOURS"}) {
    const Output out = Eval(key);
    EXPECT_EQ(Text(out).size(), 1025u) << key;
  }
}

// A text that is shown rather than used as a format must pass through unchanged, even where it
// contains conversions.
TEST_F(GuiVariableTest, ShownTextsKeepTheirPercentSigns) {
  env.SetText("SCRIPT_KEY", u"50% off %s %d");
  env.script_key = "SCRIPT_KEY";
  EXPECT_EQ(Text(Eval("ScriptText")), u"50% off %s %d");
}

// These figures drop the fraction toward zero (250.9 gives 250, -3.9 gives -3), unlike cash, which
// rounds. NaN and values far out of range give 0. 4294968320 is exactly representable as a float
// and keeps its low 32 bits, 1024.
TEST_F(GuiVariableTest, NumbersConvertWithoutOverflow) {
  struct Case {
    const char* key;
    float value;
    const char16_t* text;
  } cases[] = {
      {"WORLD_POWER_OUTPUT", 250.9f, u"250"},
      {"WORLD_POWER_OUTPUT", -3.9f, u"-3"},
      {"WORLD_POWER_OUTPUT", std::numeric_limits<float>::quiet_NaN(), u"0"},
      {"WORLD_POWER_OUTPUT", 1e30f, u"0"},
      {"WORLD_POWER_OUTPUT", 4294967296.0f + 1024.0f, u"1024"},  // wraps to 32 bits
      {"FINE_INCOME_$", -1e30f, u"$0"},
      {"FINE_INCOME_$", 12.7f, u"$12"},
  };
  for (const Case& c : cases) {
    // Both sources get the value, so a single loop serves the power and the fine keys.
    env.power_output = c.value;
    env.money[14] = c.value;
    EXPECT_EQ(Text(Eval(c.key)), c.text) << c.key << " " << c.value;
  }
}

// Profit is computed from the unrounded amounts, 10 - 25.5 = -15.5, and then shown as -16. Only
// profit turns red below zero: the demolition figure is just as negative but keeps the caller's
// colour.
TEST_F(GuiVariableTest, MoneyFiguresAndTheirColours) {
  env.money[0] = 10.0f;
  env.money[6] = 25.5f;
  env.money[1] = -5.0f;
  struct Case {
    const char* key;
    const char16_t* text;
    uint32_t colour;
  } cases[] = {
      {"WORLD_INCOME_$", u"$10", kCallerColour},
      {"WORLD_COST_$", u"$26", kCallerColour},
      {"WORLD_PROFIT_$", u"$-16", kRed},
      {"WORLD_INCOME_DEMOLISH_$", u"$-5", kCallerColour},
  };
  for (const Case& c : cases) {
    const Output out = Eval(c.key);
    EXPECT_EQ(Text(out), c.text) << c.key;
    EXPECT_EQ(out.colour, c.colour) << c.key;
  }
}

class BuildPanelTest : public GuiVariableTest {
 protected:
  // Building 0 has no prerequisite and building 1 needs building 0. Tests that leave the selection
  // alone work on building 0.
  void SetUp() override {
    env.buildings.resize(2);
    env.buildings[0].key = "BAR";
    env.buildings[0].prerequisite = "none";
    env.buildings[0].cost = 500;
    env.buildings[0].power = -40;
    env.buildings[1].key = "CLUB";
    env.buildings[1].prerequisite = "BAR";
    env.SetText("BUILD_SNAME_BAR", u"Bar");
    env.SetText("BUILDMENU_APPEAL", u"Appeals");
  }
};

// The text names the required building, and its colour tells whether one has been finished: the
// caller's colour if so, red if not.
TEST_F(BuildPanelTest, PrerequisiteTree) {
  env.selected_building = 1;
  env.finished["BAR"] = 1;
  Output out = Eval("BUILD_BUILDING_TREE");
  EXPECT_EQ(Text(out), u"Bar");
  EXPECT_EQ(out.colour, kCallerColour);
  env.finished.clear();
  EXPECT_EQ(Eval("BUILD_BUILDING_TREE").colour, kRed);
  // No prerequisite, or one no definition has: an empty text, never the end of the game.
  for (const char* prerequisite : {"none", "NOSUCHKEY", ""}) {
    env.buildings[1].prerequisite = prerequisite;
    out = Eval("BUILD_BUILDING_TREE");
    EXPECT_EQ(Text(out), u"") << prerequisite;
    EXPECT_EQ(out.colour, kCallerColour) << prerequisite;
  }
}

// The selection may point past the list, here to 2 with two buildings, or be negative. The panel
// then acts as if there were no building: cost 0, no appeal, blank hours, and a description looked
// up under the bare "BUILD_DESC_" key.
TEST_F(BuildPanelTest, StaleSelectionAnswersAbsent) {
  env.SetText("BUILD_DESC_", u"nothing");
  env.cash = 100;
  for (int32_t id : {2, -1, std::numeric_limits<int32_t>::max()}) {
    env.selected_building = id;
    EXPECT_EQ(Text(Eval("BUILD_COST_AMOUNT")), u"0") << id;
    EXPECT_EQ(Text(Eval("BUILDMENU_MALE")), u"") << id;
    EXPECT_EQ(Text(Eval("BUILD_BUILDING_DESC")), u"nothing") << id;
    EXPECT_TRUE(Eval("BUILD_BUILDING_HOURS").blank) << id;
  }
}

TEST_F(BuildPanelTest, CostPowerAndAppeal) {
  // Red means the cash does not cover the cost: 499 against 500 is red, exactly 500 is not.
  env.cash = 499;
  Output out = Eval("BUILD_COST_AMOUNT");
  EXPECT_EQ(Text(out), u"500");
  EXPECT_EQ(out.colour, kRed);
  env.cash = 500;
  EXPECT_EQ(Eval("BUILD_COST_AMOUNT").colour, kCallerColour);
  // Power use is stored as -40 and shown without its sign.
  EXPECT_EQ(Text(Eval("BUILD_POWER_AMOUNT")), u"40");
  // The first number of a pair belongs to the male guests, the second to the female. The male
  // value sits in the second pair, so the search must not stop at the first.
  env.buildings[0].commodities = {{0.0f, 0.5f}, {0.2f, 0.0f}};
  EXPECT_EQ(Text(Eval("BUILDMENU_MALE")), u"Appeals");
  env.buildings[0].commodities = {{0.0f, 0.5f}};
  EXPECT_EQ(Text(Eval("BUILDMENU_MALE")), u"");
  EXPECT_EQ(Text(Eval("BUILDMENU_FEMALE")), u"Appeals");
}

// Case is ignored but the whole name has to match: neither a longer word nor a mere beginning may
// find the evening text.
TEST_F(BuildPanelTest, OpeningHoursMatchWholeNamesInAnyCase) {
  env.SetText("BI_HOURS_EVENING", u"Evenings");
  for (const char* hours : {"EVENING", "evening", "Evening"}) {
    env.buildings[0].hours = hours;
    EXPECT_EQ(Text(Eval("BUILD_BUILDING_HOURS")), u"Evenings") << hours;
  }
  for (const char* hours : {"EVENINGS", "EVEN", ""}) {
    env.buildings[0].hours = hours;
    const Output out = Eval("BUILD_BUILDING_HOURS");
    EXPECT_TRUE(out.blank) << hours;
    EXPECT_EQ(Text(out), u"") << hours;
  }
}

// The scenario is counted from 0 but named from 1 in the text keys, so scenario 2 reads
// MAINSS_SCENARIO3_DESC. In sandbox mode the title comes from a numbered key instead of title_key,
// and the status is empty.
TEST_F(GuiVariableTest, ScenarioTexts) {
  env.SetText("MAINSS_SANDBOX3_TITLE", u"Sandbox three");
  env.SetText("MAINSS_SCENARIO3_DESC", u"Third");
  env.SetText("MAINSS_SCENARIO_ALWAYS", u"Always");
  env.SetText("MY_TITLE", u"Title");
  env.title_key = "MY_TITLE";
  env.current_scenario = 2;
  env.always_available = {false, false, true};
  EXPECT_EQ(Text(Eval("SCENARIO_TITLE")), u"Title");
  EXPECT_EQ(Text(Eval("SS_CUR_SCENARIO_DESC")), u"Third");
  EXPECT_EQ(Text(Eval("SS_CUR_SCENARIO_STATUS")), u"Always");
  env.sandbox = true;
  EXPECT_EQ(Text(Eval("SCENARIO_TITLE")), u"Sandbox three");
  EXPECT_EQ(Text(Eval("SS_CUR_SCENARIO_STATUS")), u"");
}

TEST_F(GuiVariableTest, CountsAndWeather) {
  // Type 6 holds 100 objects just below the staff types, so including it by mistake would be
  // obvious. The staff total is 1 + 2 + 4 = 7.
  env.objects_of_type = {{6, 100}, {7, 1}, {8, 2}, {12, 4}, {2, 9}};
  // The bytes from high to low are red 0x10 = 16, green 0x20 = 32 and blue 0x30 = 48.
  env.weather_colour = 0x102030;
  EXPECT_EQ(Text(Eval("STAFF_COUNT")), u"7");
  EXPECT_EQ(Text(Eval("MECHANIC_COUNT")), u"2");
  EXPECT_EQ(Text(Eval("BUILDING_COUNT")), u"9");
  EXPECT_EQ(Text(Eval("WEATHER_RED")), u"16");
  EXPECT_EQ(Text(Eval("WEATHER_GREEN")), u"32");
  EXPECT_EQ(Text(Eval("WEATHER_BLUE")), u"48");
  // The title depends on whether a "WHARF" exists: the ferry text with one, the bus text without.
  env.existing_objects = {"WHARF"};
  env.SetText("FP_SUMMARY_FERRY", u"Ferry");
  env.SetText("FP_SUMMARY_BUS", u"Bus");
  EXPECT_EQ(Text(Eval("FP_TITLE")), u"Ferry");
  env.existing_objects.clear();
  EXPECT_EQ(Text(Eval("FP_TITLE")), u"Bus");
}

// A key outside the table is marked from_provider whether or not a provider exists. Without one,
// Evaluate returns false and leaves the text alone. With one it returns true, and a key the
// provider lacks gives an empty text and sets undefined.
TEST_F(GuiVariableTest, OtherKeysGoToTheProvider) {
  Output out;
  out.text[0] = u'k';
  out.text[1] = 0;
  // Letter case counts in the table: this one is the provider's.
  EXPECT_FALSE(Evaluate("playermoney", env, kCallerColour, out));
  EXPECT_TRUE(out.from_provider);
  EXPECT_EQ(Text(out), u"k");  // untouched without a provider

  env.has_provider = true;
  env.provider_texts["GUEST_NAME"] = u"Gail";
  EXPECT_TRUE(Evaluate("GUEST_NAME", env, kCallerColour, out));
  EXPECT_EQ(Text(out), u"Gail");
  EXPECT_FALSE(env.undefined);
  EXPECT_TRUE(Evaluate("playermoney", env, kCallerColour, out));
  EXPECT_EQ(Text(out), u"");
  EXPECT_TRUE(env.undefined);
}

TEST(GuiVariable, EveryHandledKeyIsAnsweredWithoutTheProvider) {
  // ASSERT ends the test if the size differs, before fixed positions up to 99 are read. Adding or
  // moving a key means updating these expectations.
  ASSERT_EQ(vux::gui_variable::HandledKeyCount(), 100);
  EXPECT_STREQ(vux::gui_variable::HandledKey(0), "PlayerMoney");
  EXPECT_STREQ(vux::gui_variable::HandledKey(91), "NUM_APARTMENTS");
  EXPECT_STREQ(vux::gui_variable::HandledKey(99), "SCENARIO_OBJ_");
  TextVariableEnv env;
  // Infinity and NaN are fed in so that the sweep over the table also runs the money and cash
  // conversions on values no integer can hold.
  env.money[0] = std::numeric_limits<float>::infinity();
  env.cash = std::numeric_limits<float>::quiet_NaN();
  for (int i = 0; i < vux::gui_variable::HandledKeyCount(); ++i) {
    Output out;
    const char* key = vux::gui_variable::HandledKey(i);
    EXPECT_TRUE(Evaluate(key, env, kCallerColour, out)) << key;
    EXPECT_FALSE(out.from_provider) << key;
  }
}

}  // namespace
