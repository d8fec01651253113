/*
 * Tests the assertion layer that turns log lines into verdict counts and published numbers, and
 * the commands and substitutions that read them. Most cases feed a line to the tap, directly or
 * through log::Write, then compare counters, stored values or the single line a command logs.
 * Counts and values are shared state, so the tap tables reset them before each row. The last test
 * reads map probes from a view placed in the game context.
 */
#include "automation/assertions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/probes.h"
#include "game/context.h"
#include "render/map_view.h"
#include "harness_fixture.h"

namespace vux::test {
namespace {

class AssertionsTest : public HarnessTest {};

// A verdict counts only as a whole word directly after "autotest: ". Hence PASSED and FAILEDX
// count as nothing, and neither does a FAILED at the end of a line.
TEST_F(AssertionsTest, TapCountsOnlyWholeVerdictWords) {
  struct Case {
    const char* line;
    int passes;
    int failures;
  };
  const Case cases[] = {
      {"autotest: PASS", 1, 0},    {"autotest: PASS x (1)", 1, 0},
      {"autotest: PASSING", 0, 0}, {"autotest: PASSED x", 0, 0},
      {"autotest: FAILED", 0, 1},  {"autotest: FAILED x (y)", 0, 1},
      {"autotest: FAILEDX", 0, 0}, {"autotest: shot s 1x1 FAILED", 0, 0},
      {"PASS autotest:", 0, 0},    {"autotest:PASS", 0, 0},
  };
  for (const Case& c : cases) {
    ResetAssertions();
    AssertionLogTap(c.line);
    EXPECT_EQ(PassCount(), c.passes) << c.line;
    EXPECT_EQ(FailureCount(), c.failures) << c.line;
  }
}

// A number is published only if it ends at a blank, a closing mark or the end of the line: "5b"
// and "12ab" are dropped whole, not cut to 5 and 12. For a repeated key the last value wins, and a
// line without the autotest prefix publishes nothing.
TEST_F(AssertionsTest, TapPublishesNumbersFollowedByAnEnd) {
  struct Case {
    const char* line;
    const char* key;
    bool published;
    double value;
  };
  const Case cases[] = {
      {"autotest: x=1 x=2", "x", true, 2},
      {"autotest: a=1e3,", "a", true, 1000},
      {"autotest: a=5b", "a", false, 0},
      {"autotest: a= 7", "a", true, 7},
      {"autotest: hash=12ab", "hash", false, 0},
      {"autotest: k.v_w-2=0.5)", "k.v_w-2", true, 0.5},
      {"autotest: p==3", "p", false, 0},
      {"autotest: (ms=1.5;", "ms", true, 1.5},
      {"noise: y=4", "y", false, 0},
  };
  for (const Case& c : cases) {
    ResetAssertions();
    AssertionLogTap(c.line);
    double value = -1;
    EXPECT_EQ(ReadTapValue(c.key, value), c.published) << c.line;
    // The value is compared only after a successful read, as a refused key has no expected number.
    if (c.published) {
      EXPECT_EQ(value, c.value) << c.line;
    }
  }
}

TEST_F(AssertionsTest, CommandsLogTheirVerdicts) {
  // These values and the three counted frames are the input for the whole table, so they must be
  // in place before the first command runs.
  log::Write("autotest: values a=2 b=2.5 c=2");
  for (int i = 0; i < 3; ++i) CountFrame();
  // The optional third argument of expect is a tolerance: with 3 frames, "4" fails but "4" with
  // "1" passes. In expect-same the second key supplies the expected number, so a = 2 against b =
  // 2.5 reports 2.5 as expected and 2 as found.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* line;
  };
  const Case cases[] = {
      {"expect", {"frames", "3"}, "autotest: PASS frames (3)"},
      {"expect", {"frames", "4"}, "autotest: FAILED frames (oczekiwano 4, jest 3)"},
      {"expect", {"frames", "4", "1"}, "autotest: PASS frames (3)"},
      {"expect", {"frames"}, "autotest: FAILED expect (missing arguments)"},
      {"expect", {"frames", "3x"}, "autotest: FAILED frames (invalid number)"},
      {"expect", {"nothing-here", "3"}, "autotest: FAILED nothing-here (missing value)"},
      {"expect-range", {"frames", "1"}, "autotest: FAILED frames (invalid number)"},
      {"expect-range", {"frames", "4", "9"}, "autotest: FAILED frames (oczekiwano [4, 9], jest 3)"},
      {"expect-last", {"b", "2.5"}, "autotest: PASS b (2.5)"},
      {"expect-last-range", {"b", "2", "3"}, "autotest: PASS b (2.5)"},
      {"expect-same", {"a", "c"}, "autotest: PASS a == c (2)"},
      {"expect-same", {"a", "b"}, "autotest: FAILED a == b (oczekiwano 2.5, jest 2)"},
      {"expect-same", {"a", "zz"}, "autotest: FAILED a == zz (missing value)"},
      {"expect-text",
       {"KEY", "word"},
       "autotest: FAILED expect-text (requires a key, a UTF-8 value and a loaded "
       "text table)"},
  };
  for (const Case& c : cases) {
    // The captured log is emptied for each row, so the size check proves that one command writes
    // exactly one line.
    Lines().clear();
    // True means the command was recognised, even when its verdict is FAILED; the longer name
    // "expectation" after the loop must not match.
    EXPECT_TRUE(ExecuteAssertionCommand(c.name, c.args)) << c.name;
    ASSERT_EQ(Lines().size(), 1u) << c.name;
    EXPECT_EQ(Lines()[0], c.line);
  }
  EXPECT_FALSE(ExecuteAssertionCommand("expectation", {"a", "1"}));
}

TEST_F(AssertionsTest, ResetForgetsValuesAndCounts) {
  // One line can both count as a pass and publish x, so the reset has to clear both kinds of
  // state.
  log::Write("autotest: PASS x=1");
  CountFrame();
  ResetAssertions();
  double value = 0;
  EXPECT_FALSE(ReadTapValue("x", value));
  EXPECT_EQ(PassCount(), 0);
  EXPECT_EQ(Frames(), 0u);
}

TEST_F(AssertionsTest, SubstitutesProbesAndPublishedValues) {
  for (int i = 0; i < 12; ++i) CountFrame();
  log::Write("autotest: x=0.1 y=3 big=1e19 neg=-2");
  // Where substitution fails, out holds the text built so far and missing the unresolved name.
  // "$nope!" ends its name at the exclamation mark and reports "nope", while a bare dollar sign
  // reports an empty name and leaves "a".
  struct Case {
    const char* text;
    bool ok;
    const char* out;
    const char* missing;
  };
  const Case cases[] = {
      {"$frames", true, "12", ""}, {"n=$frames,$y", true, "n=12,3", ""}, {"$x", true, "0.1", ""},
      {"$neg", true, "-2", ""},    {"$big", true, "1e+19", ""},          {"a$", false, "a", ""},
      {"a$ b", false, "a", ""},    {"$nope!", false, "", "nope"},        {"plain", true, "plain", ""},
  };
  for (const Case& c : cases) {
    std::string out;
    std::string missing;
    EXPECT_EQ(SubstituteValues(c.text, out, missing), c.ok) << c.text;
    EXPECT_EQ(out, c.out) << c.text;
    if (!c.ok) {
      EXPECT_EQ(missing, c.missing) << c.text;
    }
  }
  double state = 0;
  // With no game set up by this test, state still reads as -1, whereas hour has no value at all.
  ASSERT_TRUE(ReadValue("state", state));
  EXPECT_EQ(state, -1);
  EXPECT_FALSE(ReadValue("hour", state));
}

}  // namespace
}  // namespace vux::test

namespace vux::test {
namespace {

TEST_F(AssertionsTest, MapBlockProbesHashTheBakedBlocks) {
  double value = 0;
  EXPECT_FALSE(ReadValue("map-blocks", value));
  // Declared outside the inner scope so that the words outlive the view, whose block only points
  // at them. Four words fill one block of 2 x 2.
  std::vector<std::uint32_t> words(4, 7);
  {
    ui::MapView view;
    game::GetContext().map_view = &view;
    EXPECT_FALSE(ReadValue("map-blocks", value));  // nothing baked yet
    view.blocks_built = 1;
    view.block_size = 2;
    view.across = 2;
    view.down = 1;
    // The first block has no words and the second has them, so the probes must cope with a map
    // that is only partly baked.
    view.blocks = {ui::MapBlock{}, ui::MapBlock{1, 0, words.data()}};
    ASSERT_TRUE(ReadValue("map-blocks", value));
    EXPECT_EQ(value, 1);
    double hash = 0;
    double low = 0;
    double high = 0;
    ASSERT_TRUE(ReadValue("map-hash", hash));
    ASSERT_TRUE(ReadValue("map-hash-lo", low));
    ASSERT_TRUE(ReadValue("map-hash-hi", high));
    // The two probes split the 32-bit hash into 16-bit halves: low 2 and high 3 would stand for 3
    // * 65536 + 2 = 196610.
    EXPECT_EQ(low + high * 65536, hash);
    // Changing the last word must change the hash, so it has to cover the block to its end and be
    // worked out afresh on each read.
    words[3] = 8;
    ASSERT_TRUE(ReadValue("map-hash", value));
    EXPECT_NE(value, hash);
    view.camera_x = 12;
    ASSERT_TRUE(ReadValue("camera-x", value));
    EXPECT_EQ(value, 12);
    // The view is emptied before it is destroyed, because the block words belong to the vector.
    // After the scope ends, the context must no longer point to it.
    view.blocks_built = 0;
    view.blocks.clear();
  }
  EXPECT_EQ(ui::GetMapView(), nullptr);
}

}  // namespace
}  // namespace vux::test
