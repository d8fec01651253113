/*
 * Pins down the two text formats that configure a bot run, and the mapping between outcomes, their
 * names and dialogs. ReadBotRun and BotPlan::Parse take whole texts and return either a result or
 * an error with the exact message. The run file is strict about keys, values and duplicates, while
 * the plan accepts any well-formed entry and leaves the meaning of its words to Ints, Rows and
 * Wants, which fall back to defaults.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/bot.h"

namespace vux::bot {
namespace {

constexpr const char* kBase = "VUX-bot 1\nbot wait\nstart scenario s1\nmax-ticks 100\n";

struct RunErrorCase {
  std::string text;
  const char* message;
};

TEST(BotRunFile, RefusesWithTheLineAndMessage) {
  // The rows sit at the edges of each rule. The seed 4294967296 is one more than 32 bits can hold,
  // and a second seed is refused as a duplicate before its bad value "x" is looked at. A scenario
  // number may not start with a zero.
  const RunErrorCase cases[] = {
      {"VUX-bot 2\n", "line 1: unsupported bot format version 2"},
      {"VUX-bot -1\n", "line 1: unsupported bot format version -1"},
      {"VUX-bot\n", "line 1: expected 'VUX-bot <version>'"},
      {"VUX-bot 1x\n", "line 1: expected 'VUX-bot <version>'"},
      {"vux-bot 1\n", "line 1: expected 'VUX-bot <version>'"},
      {"# note\n\nVUX-bot 3\n", "line 3: unsupported bot format version 3"},
      {"# only\n  \n\t# comments\n", "empty bot run file"},
      {"", "empty bot run file"},
      {"VUX-bot 1\nbot wait\nstart scenario s1\n", "bot, start and max-ticks are required"},
      {"VUX-bot 1\nbot Wait\n", "line 2: no bot named 'Wait'"},
      {std::string(kBase) + "seed -1\n", "line 5: bad seed '-1'"},
      {std::string(kBase) + "seed 0x10\n", "line 5: bad seed '0x10'"},
      {std::string(kBase) + "seed 4294967296\n", "line 5: bad seed '4294967296'"},
      {std::string(kBase) + "seed\n", "line 5: bad seed ''"},
      {std::string(kBase) + "seed 5\nseed x\n", "line 6: duplicate 'seed'"},
      {"VUX-bot 1\nstart scenario s01\n", "line 2: expected 'start scenario s<n>|sandbox<n>'"},
      {"VUX-bot 1\nstart s1\n", "line 2: expected 'start scenario s<n>|sandbox<n>'"},
      {"VUX-bot 1\nstart scenario s1 x\n", "line 2: expected 'start scenario s<n>|sandbox<n>'"},
      {"VUX-bot 1\nstart scenarios1\n", "line 2: expected 'start scenario s<n>|sandbox<n>'"},
      {"VUX-bot 1\nexpect running\n", "line 2: expect needs won or lost"},
      {"VUX-bot 1\nmax-ticks 0\n", "line 2: max-ticks needs a positive count"},
      {"VUX-bot 1\nfixed-dt 0\n", "line 2: fixed-dt needs a positive number of seconds, at most 1"},
      {"VUX-bot 1\nfixed-dt -1\n", "line 2: fixed-dt needs a positive number of seconds, at most 1"},
      {"VUX-bot 1\nfixed-dt inf\n", "line 2: fixed-dt needs a positive number of seconds, at most 1"},
      {"VUX-bot 1\nfixed-dt nan\n", "line 2: fixed-dt needs a positive number of seconds, at most 1"},
      {"VUX-bot 1\nfixed-dt 1e30\n", "line 2: fixed-dt needs a positive number of seconds, at most 1"},
      {"VUX-bot 1\nfixed-dt 1.5\n", "line 2: fixed-dt needs a positive number of seconds, at most 1"},
      {"VUX-bot 1\nspeed 2\n", "line 2: unrecognized key 'speed'"},
  };
  for (const RunErrorCase& c : cases) {
    std::string error;
    EXPECT_FALSE(ReadBotRun(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
    // The error pointer is optional: a refusal without one must still just return empty.
    EXPECT_FALSE(ReadBotRun(c.text, nullptr));
  }
}

TEST(BotRunFile, ReadsValuesAndDefaults) {
  std::string error;
  const auto plain = ReadBotRun(kBase, &error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(plain->bot, "wait");
  EXPECT_EQ(plain->start, "s1");
  // The base text names no seed, step or expected outcome, so these are the defaults: seed 1, a
  // step of 0.02 seconds and a win.
  EXPECT_EQ(plain->seed, 1u);
  EXPECT_EQ(plain->fixed_dt, 0.02f);
  EXPECT_EQ(plain->max_ticks, 100u);
  EXPECT_EQ(plain->expect, Outcome::kWon);

  // Mixes carriage returns, tabs, leading and trailing blanks and a version written "01", none of
  // which may change a value. The seed is the largest that is accepted.
  const auto full = ReadBotRun(
      "# a run\r\n  VUX-bot 01\r\nbot\tbuild-tree-s1\r\nstart scenario \t sandbox3\r\nseed 4294967295  \r\n"
      "fixed-dt 0.05\r\nmax-ticks 20000\r\nexpect lost\r\n",
      &error);
  ASSERT_TRUE(full) << error;
  EXPECT_EQ(full->bot, "build-tree-s1");
  EXPECT_EQ(full->start, "sandbox3");
  EXPECT_EQ(full->seed, 4294967295u);
  EXPECT_EQ(full->fixed_dt, 0.05f);
  EXPECT_EQ(full->max_ticks, 20000u);
  EXPECT_EQ(full->expect, Outcome::kLost);
}

// A hash sign cuts the rest of the line before the colon is looked for, so "name #: y" has no
// colon left and fails, while "#: x" above it is only a comment.
TEST(BotPlanFile, ParsesEntriesAndRefusesBadLines) {
  std::string error;
  const auto plan = BotPlan::Parse("goals:   a b \t c\nnone:\n# note\n  \nkeep: x y # z\ngoals: d\r\n", &error);
  ASSERT_TRUE(plan) << error;
  // The repeated goals line becomes an entry of its own, but Words returns the first one; the
  // second is reached by index.
  ASSERT_EQ(plan->entries.size(), 4u);
  EXPECT_EQ(plan->Words("goals"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(plan->Words("none").empty());
  EXPECT_EQ(plan->Words("keep"), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(plan->entries[3].words, (std::vector<std::string>{"d"}));
  // An unknown name gives the same empty list as an entry without words, so only entries tells
  // them apart.
  EXPECT_TRUE(plan->Words("missing").empty());
  EXPECT_TRUE(BotPlan::Parse("", &error));

  const std::pair<const char*, const char*> bad[] = {
      {":x\n", "line 1: expected '<name>: <words>'"},
      {"ok: 1\na b: c\n", "line 2: expected '<name>: <words>'"},
      {"\n\nwords only\n", "line 3: expected '<name>: <words>'"},
      {"#: x\nname #: y\n", "line 2: expected '<name>: <words>'"},
  };
  for (const auto& [text, message] : bad) {
    EXPECT_FALSE(BotPlan::Parse(text, &error)) << text;
    EXPECT_EQ(error, message) << text;
  }
}

// These lookups replace bad input instead of refusing it. Ints keeps the leading digits of "12x"
// and gives 0 for "x", for a lone minus sign and for a number too large for 32 bits, so the list
// stays as long as the entry.
TEST(BotPlanFile, LookupsReadIntsRowsAndWants) {
  const auto plan = BotPlan::Parse("n: 12x -3 x - 99999999999\nr: a:b a: a::b\nw: -:3:save hut bar:2x:no:extra\n", nullptr);
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->Ints("n"), (std::vector<std::int32_t>{12, -3, 0, 0, 0}));
  // Empty fields are kept, at the end as well as in the middle: "a:" gives two columns and "a::b"
  // three, so column positions stay put.
  EXPECT_EQ(plan->Rows("r"), (std::vector<std::vector<std::string>>{{"a", "b"}, {"a", ""}, {"a", "", "b"}}));
  const std::vector<Want> wants = plan->Wants("w");
  ASSERT_EQ(wants.size(), 3u);
  // A want reads as key, count and save flag. The key "-" stands for an empty one, a missing count
  // is 0, "2x" counts as 2, a third field other than "save" leaves the flag off, and further
  // fields are ignored.
  EXPECT_EQ(wants[0].key, "");
  EXPECT_EQ(wants[0].count, 3);
  EXPECT_TRUE(wants[0].save);
  EXPECT_EQ(wants[1].key, "hut");
  EXPECT_EQ(wants[1].count, 0);
  EXPECT_FALSE(wants[1].save);
  EXPECT_EQ(wants[2].key, "bar");
  EXPECT_EQ(wants[2].count, 2);
  EXPECT_FALSE(wants[2].save);
}

TEST(BotOutcome, NamesParsesAndMapsDialogs) {
  // A value outside the enum falls back to "running", as does a dialog that decides nothing.
  // Parsing is strict instead: "Won" with a capital is refused.
  EXPECT_EQ(OutcomeName(static_cast<Outcome>(7)), "running");
  EXPECT_EQ(OutcomeName(Outcome::kLost), "lost");
  EXPECT_FALSE(ParseOutcome("Won"));
  EXPECT_EQ(ParseOutcome("won"), Outcome::kWon);
  EXPECT_EQ(OutcomeOfDialog("GameWon"), Outcome::kWon);
  EXPECT_EQ(OutcomeOfDialog("ScenarioWon"), Outcome::kWon);
  EXPECT_EQ(OutcomeOfDialog("ScenarioLost"), Outcome::kLost);
  EXPECT_EQ(OutcomeOfDialog("PauseBox"), Outcome::kRunning);
}

}  // namespace
}  // namespace vux::bot
