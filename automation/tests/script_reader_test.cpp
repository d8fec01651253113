/*
 * Checks how script text becomes a list of commands, and how whole files and lists of scripts are
 * read. ParseScript sorts its result into three lists: commands to run, faults in badly written
 * lines, and refused lines that a headless run cannot carry out. Most tests work on plain strings,
 * while the last one goes through LoadScriptFile and needs the harness for its log and its stored
 * script.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/harness.h"
#include "harness_fixture.h"
#include "testsupport/temp_dir.h"

namespace vux::test {
namespace {

using Commands = std::vector<ScriptCommand>;

struct ReadCase {
  const char* text;
  Commands commands;
};

// A click line expands to five commands: move, wait, button down, wait, button up. The button is 0
// unless the line ends the pair with "right", which gives 1, and words after the button are
// dropped. A "#" starts a comment at the beginning of a line but is an ordinary argument after a
// command, and tab, vertical tab, form feed and carriage return all separate words.
TEST(ScriptReader, ReadsLinesMacrosAndComments) {
  const ReadCase cases[] = {
      {"click 10 20\n",
       {{"move", {"10", "20"}}, {"wait", {"50", "3"}}, {"down", {"0"}}, {"wait", {"100", "6"}}, {"up", {"0"}}}},
      {"click-client 10 20 right\n",
       {{"move-client", {"10", "20"}}, {"wait", {"50", "3"}}, {"down", {"1"}}, {"wait", {"100", "6"}}, {"up", {"1"}}}},
      {"click 1 2 left extra\n",
       {{"move", {"1", "2"}}, {"wait", {"50", "3"}}, {"down", {"0"}}, {"wait", {"100", "6"}}, {"up", {"0"}}}},
      {"gui-click main ok right\n",
       {{"gui-move", {"main", "ok"}}, {"wait", {"50", "3"}}, {"down", {"1"}}, {"wait", {"100", "6"}}, {"up", {"1"}}}},
      {"gui-click right\n",
       {{"gui-move", {}}, {"wait", {"50", "3"}}, {"down", {"1"}}, {"wait", {"100", "6"}}, {"up", {"1"}}}},
      {"  # note\n#x y\nlog # note\n", {{"log", {"#", "note"}}}},
      {"log a\r\n\r\n\t\vlog\fb\r", {{"log", {"a"}}, {"log", {"b"}}}},
      {"", {}},
  };
  for (const ReadCase& c : cases) {
    const ParsedScript parsed = ParseScript(c.text, false);
    EXPECT_EQ(parsed.commands, c.commands) << c.text;
    EXPECT_TRUE(parsed.refused.empty()) << c.text;
  }
}

// A faulty click adds nothing to the commands, and the lines around it are kept in order. Line
// numbers count from 1.
TEST(ScriptReader, AClickWithoutCoordinatesIsOneFaultWithItsLine) {
  const ParsedScript parsed = ParseScript("log a\nclick 10\nclick-client\nlog b\n", false);
  EXPECT_EQ(parsed.commands, (Commands{{"log", {"a"}}, {"log", {"b"}}}));
  EXPECT_EQ(parsed.faults, (std::vector<std::string>{"autotest: FAILED click needs x and y (line 2)",
                                                     "autotest: FAILED click-client needs x and y (line 3)"}));
}

TEST(ScriptReader, HeadlessRefusesWindowLinesAndRunsNothing) {
  const ParsedScript parsed = ParseScript(
      "log a\ngui-dump\n\nexpect map-hash-lo 1\nexpect map-blocks 3\nclick 1\nexpect frames 3\nmusic-play x\n", true);
  EXPECT_TRUE(parsed.commands.empty());
  EXPECT_EQ(parsed.refused,
            (std::vector<std::string>{"`gui-dump` (line 2)", "`expect map-hash-lo` (line 4)",
                                      "`expect map-blocks` (line 5)", "`click` (line 6)", "`music-play` (line 8)"}));
  // The refused probe names match as a whole, so "map-blocksX" passes although it begins with
  // "map-blocks".
  const ParsedScript allowed = ParseScript("expect frames 3\nexpect map-blocksX 1\n", true);
  EXPECT_EQ(allowed.commands.size(), 2u);
  EXPECT_TRUE(allowed.refused.empty());
  EXPECT_EQ(ParseScript("gui-dump\n", false).commands, (Commands{{"gui-dump", {}}}));
}

// Spaces inside a name survive and those around it go. A relative path is joined to the list's
// folder, an absolute one is left alone, and the last line counts without a line end.
TEST(ScriptReader, ListKeepsTrimmedPathsBesideTheList) {
  const auto paths = ParseScriptList("\n# skip\n  a b.txt \t\r\n\t/abs/c.txt\n   \n#\nsub/d.txt", "/lists");
  EXPECT_EQ(paths, (std::vector<std::filesystem::path>{"/lists/a b.txt", "/abs/c.txt", "/lists/sub/d.txt"}));
}

class ScriptFileTest : public HarnessTest {};

TEST_F(ScriptFileTest, LoadsCountsAndRefusesUnreadableOrHugeFiles) {
  testsupport::TempDir dir;
  const auto script = dir.Write("s.txt", "log a\nquit\n");
  // Loading replaces nothing by itself in the log check below: the count of 2 must show up both in
  // the stored script and in the logged line.
  ASSERT_TRUE(LoadScriptFile(script));
  EXPECT_EQ(Script().commands.size(), 2u);
  EXPECT_TRUE(Logged("autotest: 2 commands from " + script.string()));
  EXPECT_FALSE(LoadScriptFile(dir / "missing.txt"));
  EXPECT_TRUE(Logged("autotest: cannot open script " + (dir / "missing.txt").string()));
  // One byte over the limit: 16777216 + 1. The refusal names the limit, which sets it apart from
  // the message for a missing file.
  const auto huge = dir.Write("huge.txt", std::string(kMaxScriptBytes + 1, 'x'));
  EXPECT_FALSE(LoadScriptFile(huge));
  EXPECT_TRUE(Logged("autotest: cannot open script " + huge.string() + " (larger than 16777216 bytes)"));
}

}  // namespace
}  // namespace vux::test
