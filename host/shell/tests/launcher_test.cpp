/*
 * Checks the way from a command line to game options and on to environment variables. ParseAll
 * feeds arguments one by one to ParseGameOption, which fills a GameOptions and moves the index
 * past any value it uses up. SetGameEnvironment then turns such options into VUX_ variables, which
 * belong to the whole process and so are cleared between cases. Quoting is tested both alone and
 * through the arguments that follow "--".
 */
#include "host/launcher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using vux::launcher::GameOptions;

// Runs ParseGameOption over every argument; the index of the first one it declines, or -1.
int ParseAll(std::vector<std::string> arguments, GameOptions& options) {
  // The program name takes index 0, so a declined index counts the arguments from 1. The other
  // pointers lead into the `arguments` copy, which lives until the return.
  std::vector<char*> argv = {const_cast<char*>("Zandrovia")};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  const int argc = static_cast<int>(argv.size());
  for (int index = 1; index < argc; ++index) {
    if (!vux::launcher::ParseGameOption(argc, argv.data(), index, options)) return index;
  }
  return -1;
}

TEST(ParseGameOption, AppliesWholeOptionsOnly) {
  GameOptions options;
  // "--max-fps" keeps its text unchecked, and "--movie" takes no value, so the "--game-dir" after
  // it is still read as an option.
  EXPECT_EQ(ParseAll({"--game-dir", "g", "--no-wait", "--hidden", "--keep-saves", "--max-fps", "abc", "--movie",
                      "--game-dir", "h"},
                     options),
            -1);
  EXPECT_EQ(options.game_directory, "h");  // a repeated option overwrites
  EXPECT_FALSE(options.wait);
  EXPECT_TRUE(options.hidden);
  EXPECT_TRUE(options.keep_saves);
  EXPECT_EQ(options.max_fps, "abc");
  EXPECT_EQ(options.play_movie, "1");

  // An option without its value, the "=" form and a shortened name are all declined. In the last
  // row "--hidden" is accepted at 1, so the refusal is at 2.
  const struct {
    std::vector<std::string> arguments;
    int declined;
  } refused[] = {
      {{"--game-dir"}, 1}, {{"--max-fps"}, 1}, {{"--script"}, 1}, {{"--game-dir=x"}, 1},
      {{"--hid"}, 1},      {{"--no-entry"}, 1}, {{"--hidden", "-x"}, 2},
  };
  for (const auto& test : refused) {
    GameOptions untouched;
    EXPECT_EQ(ParseAll(test.arguments, untouched), test.declined) << test.arguments[0];
    EXPECT_TRUE(untouched.game_directory.empty());
  }
}

TEST(ParseGameOption, ScriptPathsBecomeAbsoluteAndArgumentsAfterDashesAreQuoted) {
  GameOptions options;
  // Everything after "--" is taken, even the empty argument. Each one gets a space in front, hence
  // the leading space in the expected text.
  EXPECT_EQ(ParseAll({"--script", "run/a.txt", "--", "plain", "two words", "say \"hi\"", ""}, options), -1);
  EXPECT_EQ(options.script, (std::filesystem::current_path() / "run/a.txt").string());
  EXPECT_EQ(options.game_arguments, " plain \"two words\" \"say \\\"hi\\\"\" \"\"");
}

// Quotes are added only where needed, so a\b stays bare. Backslashes double only in front of a
// quote, the closing one included.
TEST(QuoteArgument, EscapesBackslashesTheWindowsWay) {
  const struct {
    const char* text;
    const char* quoted;
  } cases[] = {
      {"plain", "plain"},
      {"a\\b", "a\\b"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"tab\there", "\"tab\there\""},
      {"x\\\"y", "\"x\\\\\\\"y\""},   // one backslash before a quote: three, then the quote
      {"dir\\ ", "\"dir\\ \""},       // a backslash before another character stays
      {"end \\\\", "\"end \\\\\\\\\""}, // two at the end: four
  };
  for (const auto& test : cases) EXPECT_EQ(vux::launcher::QuoteArgument(test.text), test.quoted) << test.text;
}

TEST(SetGameEnvironment, HeadlessScriptAlsoSetsTheScriptButAReplayDoesNot) {
  const struct {
    const char* headless;
    bool replay;
  } cases[] = {{"/runs/a.replay", true}, {"/runs/A.REPLAY", true}, {"/runs/a.bot", true},
               {"/runs/a.Chaos", true},  {"/runs/a.txt", false},   {"/runs/replay", false}};
  // The extension decides, whatever its case; "/runs/replay" has none and counts as a script.
  // Clearing both variables first keeps one row's values out of the next.
  for (const auto& test : cases) {
    unsetenv("VUX_SCRIPT");
    unsetenv("VUX_HEADLESS");
    GameOptions options;
    options.headless = test.headless;
    vux::launcher::SetGameEnvironment(options);
    EXPECT_EQ(vux::launcher::IsReplayFile(test.headless), test.replay) << test.headless;
    EXPECT_STREQ(std::getenv("VUX_HEADLESS"), test.headless);
    EXPECT_EQ(std::getenv("VUX_SCRIPT") != nullptr, !test.replay) << test.headless;
  }
  unsetenv("VUX_SCRIPT");
  unsetenv("VUX_HEADLESS");
  unsetenv("VUX_MAXFPS");
  // Options left at their defaults must not create variables.
  GameOptions nothing;
  vux::launcher::SetGameEnvironment(nothing);
  EXPECT_EQ(std::getenv("VUX_HIDDEN"), nullptr);
  EXPECT_EQ(std::getenv("VUX_MAXFPS"), nullptr);
}

}  // namespace
