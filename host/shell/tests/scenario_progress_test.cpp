/*
 * Checks how campaign progress is stored and advanced: twelve words, one per scenario, are written
 * to and parsed from JSON, read from a fixed-size binary layout, seeded from campaign rules and
 * changed on completion. Ws and Doc fill in whatever a case leaves out, so each case shows only
 * what it varies. A parser that refuses its input must leave the caller's words as they were, and
 * an index outside the table must read as 0 and write nothing.
 */
#include "host/scenario_progress.h"

#include <gtest/gtest.h>

#include <string>

#include "content/scenario_load.h"

namespace {

using namespace vux::game::scenario_progress;

// Gives twelve words that start with the listed values and hold 1 in the rest, so Ws({4, 2}) is 4,
// 2 and ten 1s. More than twelve values would write past the table.
Words Ws(std::initializer_list<int> first) {
  Words words;
  words.fill(1);
  std::size_t i = 0;
  for (const int value : first) words[i++] = value;
  return words;
}

// The format is spliced in with its own quotes, so a case can pass a bare 7 to make it a number.
std::string Doc(const std::string& scenarios, const std::string& version = "1",
                const std::string& format = "\"vux.progress\"") {
  return "{\"format\": " + format + ", \"scenarios\": " + scenarios + ", \"version\": " + version + "}";
}

// Ends in 15, the highest value accepted; the table of refusals uses 16 as the first one beyond
// it.
const std::string kTwelve = "[2,4,8,1,1,1,1,1,1,1,1,15]";

TEST(ScenarioProgress, JsonIsWrittenByteExact) {
  const std::string text = ProgressJson(Ws({4, 2, 8}));
  std::string expected = "{\n  \"format\": \"vux.progress\",\n  \"scenarios\": [\n    4,\n    2,\n    8";
  for (int i = 3; i < 12; ++i) expected += ",\n    1";
  expected += "\n  ],\n  \"version\": 1\n}\n";
  EXPECT_EQ(text, expected);
  Words back{};
  ASSERT_TRUE(ParseProgressJson(text, back));
  EXPECT_EQ(back, Ws({4, 2, 8}));
}

TEST(ScenarioProgress, ForeignOrBrokenFilesAreRefused) {
  const struct {
    const char* why;
    std::string bytes;
  } cases[] = {
      {"version 2", Doc(kTwelve, "2")},
      {"version missing", "{\"format\": \"vux.progress\", \"scenarios\": " + kTwelve + "}"},
      {"version 1.0", Doc(kTwelve, "1.0")},
      {"eleven values", Doc("[2,4,8,1,1,1,1,1,1,1,1]")},
      {"thirteen values", Doc("[2,4,8,1,1,1,1,1,1,1,1,1,1]")},
      {"value 16", Doc("[2,4,8,1,1,1,1,1,1,1,1,16]")},
      {"value -1", Doc("[2,4,8,1,1,1,1,1,1,1,1,-1]")},
      {"value 2.0", Doc("[2.0,4,8,1,1,1,1,1,1,1,1,1]")},
      {"huge value", Doc("[18446744073709551615,4,8,1,1,1,1,1,1,1,1,1]")},
      {"string value", Doc("[\"2\",4,8,1,1,1,1,1,1,1,1,1]")},
      {"other format", Doc(kTwelve, "1", "\"vux.other\"")},
      {"format not text", Doc(kTwelve, "1", "7")},
      {"not an object", "[1,2,3]"},
      {"truncated", Doc(kTwelve).substr(0, 30)},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    // Filled beforehand so that a parser storing even a few values before it refuses would fail
    // the comparison.
    Words words = Ws({9});
    EXPECT_FALSE(ParseProgressJson(c.bytes, words)) << c.why;
    EXPECT_EQ(words, Ws({9})) << c.why;
  }
  Words words{};
  EXPECT_TRUE(ParseProgressJson(Doc(kTwelve), words));
  EXPECT_EQ(words, Ws({2, 4, 8, 1, 1, 1, 1, 1, 1, 1, 1, 15}));
}

TEST(ScenarioProgress, OldBinaryFileIsReadWithoutJson) {
  // Twelve 4-byte words, low byte first: only byte i * 4 is set, so the words read 8, 2, 8, 2 and
  // so on.
  std::string bytes(48, '\0');
  for (int i = 0; i < 12; ++i) bytes[static_cast<std::size_t>(i * 4)] = static_cast<char>(i % 2 == 0 ? 8 : 2);
  Words words{};
  ASSERT_TRUE(ParseSpBin(bytes, words));
  EXPECT_EQ(words[0], 8);
  EXPECT_EQ(words[1], 2);
  const Words before = words;
  EXPECT_FALSE(ParseSpBin(bytes.substr(0, 47), words));
  EXPECT_FALSE(ParseSpBin(bytes + '\0', words));
  std::string high = bytes;
  high[5 * 4 + 3] = 1;  // a high byte set: far above 15
  EXPECT_FALSE(ParseSpBin(high, words));
  high = bytes;
  high[0] = 16;
  EXPECT_FALSE(ParseSpBin(high, words));
  EXPECT_EQ(words, before);
}

TEST(ScenarioProgress, RulesPutAlwaysAvailableOverInitial) {
  vux::scenario_load::Campaign campaign;
  campaign.initially_available = {0};
  campaign.always_available = {0, 3, 12, -1};  // outside the table: skipped
  // Scenario 0 stands in both lists and takes the always-available 4, as scenario 3 does; those in
  // neither list stay at 1.
  EXPECT_EQ(FromRules(campaign), Ws({4, 1, 1, 4}));
}

TEST(ScenarioProgress, SelectionFollowsTheLastCompleted) {
  // The choice is the entry after the last 8, held at the last campaign entry: 8, 8, 2 gives index
  // 2, and so does 8, 8, 8.
  EXPECT_EQ(SelectionAfterLoad(Ws({8, 8, 2}), 3, false), 2);
  EXPECT_EQ(SelectionAfterLoad(Ws({8, 8, 8}), 3, false), 2);
  EXPECT_EQ(SelectionAfterLoad(Ws({2, 1, 1}), 3, false), 0);
  EXPECT_EQ(SelectionAfterLoad(Ws({8, 1, 8}), 3, true), 0);
  EXPECT_EQ(SelectionAfterLoad(Ws({8, 1, 8, 8}), 3, false), 2);  // only campaign entries count
  EXPECT_EQ(SelectionAfterLoad(Ws({8}), 0, false), 0);
}

TEST(ScenarioProgress, CompletingOpensTheNextAndNeverWritesOutside) {
  Words words = Ws({2, 1, 4});
  Complete(words, 0, 3);
  // Completing adds 8 to the word, so 2 becomes 10, and a following 1 is opened as 2.
  EXPECT_EQ(words, Ws({10, 2, 4}));
  Complete(words, 1, 3);  // the next is always available: kept
  EXPECT_EQ(words, Ws({10, 10, 4}));
  Complete(words, 2, 3);  // the last opens nothing further
  EXPECT_EQ(words, Ws({10, 10, 12, 1}));
  for (const int selected : {-1, 12, 1000, -2147483647 - 1, 2147483647}) {
    // The largest int is included because working out the next index before the range check would
    // overflow.
    Words same = words;
    Complete(same, selected, 12);
    EXPECT_EQ(same, words) << selected;
  }
  EXPECT_EQ(Word(words, 12), 0);
  EXPECT_EQ(Word(words, -1), 0);
  SetWord(words, 12, 5);
  EXPECT_EQ(words, Ws({10, 10, 12, 1}));
}

TEST(ScenarioProgress, ChordUnlocksEverything) {
  // The last of several campaign entries gets 2 and those before it 4, while a single entry gets
  // 4. Words past the count stay 1.
  EXPECT_EQ(UnlockAll(3, false), Ws({4, 4, 2}));
  EXPECT_EQ(UnlockAll(1, false), Ws({4}));
  EXPECT_EQ(UnlockAll(3, true), Ws({8, 8, 8}));
}

TEST(ScenarioProgress, KeysSortByBytes) {
  const auto keys = ScenarioKeys(10, 2);
  ASSERT_EQ(keys.size(), 12u);
  // Byte order, not number order: the 'a' of Sand sorts before the 'c' of Scenario, and Scenario10
  // before Scenario2.
  EXPECT_EQ(keys[0], u"SandScenario1");
  EXPECT_EQ(keys[1], u"SandScenario2");
  EXPECT_EQ(keys[2], u"Scenario1");
  EXPECT_EQ(keys[3], u"Scenario10");
  EXPECT_EQ(keys[4], u"Scenario2");
}

}  // namespace
