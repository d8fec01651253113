/*
 * Checks how the startup configuration is built from defaults, an ini file and environment
 * variables that win over the file. A test sets variables, loads a scratch directory through the
 * fixture, then judges the resulting record and the log lines caught in a global list. Environment
 * and record belong to the whole process, so the fixture resets both around each test.
 */
#include "host/config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/log.h"
#include "host/start_settings.h"
#include "testsupport/temp_dir.h"

namespace {

using vux::testsupport::ReadFile;
using vux::testsupport::TempDir;

constexpr const char* kVariables[] = {"VUX_SCRIPT", "VUX_HEADLESS", "VUX_SCALE",    "VUX_WINDOWED",
                                      "VUX_MAXFPS", "VUX_PLAYMOVIE", "VUX_CONFINEMOUSE"};

// Global because the log tap is a plain function, which has no way to reach the fixture.
std::vector<std::string> g_lines;
void Tap(const char* message) { g_lines.push_back(message); }

// Loads the configuration of a scratch game directory with the given file
// text (none: no file) and variables, collecting the log lines.
class ConfigTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) unsetenv(name);
    vux::log::SetTap(Tap);
  }
  void TearDown() override {
    // The variables go before the final load, or the last test's overrides would end up in the
    // record again.
    for (const char* name : kVariables) unsetenv(name);
    vux::log::SetTap(nullptr);
    vux::config::Load(u"/nonexistent-dir/");  // leave the record and the fatal mode at their defaults
  }
  const vux::config::StartupConfig& Load(const char* file_text = nullptr) {
    // Null leaves the file of an earlier call in place, so a second Load() in one test reads the
    // same text.
    if (file_text != nullptr) dir_.Write("zandrovia.ini", file_text);
    // Lines of an earlier load would otherwise satisfy Logged for this one.
    g_lines.clear();
    vux::config::Load(vux::code_page::Utf8ToUtf16(dir_.path().string() + "/"));
    return *vux::config::Get();
  }
  bool Logged(const std::string& line) const {
    for (const std::string& seen : g_lines)
      if (seen == line) return true;
    return false;
  }
  TempDir dir_;
};

TEST_F(ConfigTest, MissingFileIsCreatedAndTheDefaultsApply) {
  const auto& config = Load();
  EXPECT_EQ(ReadFile(dir_ / "zandrovia.ini"), vux::game::start_settings::DefaultText());
  EXPECT_TRUE(Logged("config: created default zandrovia.ini"));
  EXPECT_TRUE(Logged("config: Windowed=1 ConfineMouse=1 Scale=1 MaxFps=60 PlayMovie=1"));
  EXPECT_TRUE(config.windowed && config.confine_mouse && config.play_movie && !config.headless);
}

TEST_F(ConfigTest, ScaleComesFromTheFileOrTheVariableAndBadOnesGive1) {
  // A set variable hides the file even when it is bad: "" gives 1, not the file's 1.5. "2.5x" is
  // refused whole, 4 is accepted and 5 is not. "nan" compares false with any bound, so a plain
  // below-or-above check would miss it.
  const struct {
    const char* variable;  // null: unset
    double scale;
    bool invalid;
  } cases[] = {{nullptr, 1.5, false}, {"2.5", 2.5, false}, {"2.5x", 1, true}, {"0.5", 1, true},
               {"5", 1, true},        {"", 1, true},       {"4", 4, false},    {"nan", 1, true}};
  for (const auto& test : cases) {
    if (test.variable != nullptr) setenv("VUX_SCALE", test.variable, 1);
    else unsetenv("VUX_SCALE");
    EXPECT_EQ(Load("[Display]\nScale=1.5\n").scale, test.scale) << (test.variable ? test.variable : "unset");
    EXPECT_EQ(Logged("config: invalid Scale, using 1"), test.invalid);
  }
  setenv("VUX_SCALE", std::string(64, '2').c_str(), 1);
  EXPECT_EQ(Load("[Display]\nScale=3\n").scale, 1);
}

TEST_F(ConfigTest, VariablesOverrideTheFileAndEmptyReadsAsZero) {
  // Empty and "fast" both read as 0, and 7 counts as true; PlayMovie has no variable here, so the
  // file's 0 stands.
  setenv("VUX_WINDOWED", "", 1);
  setenv("VUX_MAXFPS", "fast", 1);
  setenv("VUX_CONFINEMOUSE", "7", 1);
  const auto& config = Load("[Display]\nWindowed=1\nConfineMouse=0\nMaxFps=30\n[Intro]\nPlayMovie=0\n");
  EXPECT_FALSE(config.windowed);
  EXPECT_EQ(config.max_fps, 0);
  EXPECT_TRUE(config.confine_mouse);
  EXPECT_FALSE(config.play_movie);
}

TEST_F(ConfigTest, RunModes) {
  setenv("VUX_HEADLESS", "/runs/a.replay", 1);
  const auto& replay = Load("[Display]\nMaxFps=30\n");
  EXPECT_TRUE(replay.headless);
  EXPECT_FALSE(replay.script_mode);
  EXPECT_EQ(replay.replay_path, u"/runs/a.replay");
  EXPECT_TRUE(Logged("config: headless mode (replay), MaxFps=0 PlayMovie=0"));
  EXPECT_TRUE(Logged("config: Windowed=1 ConfineMouse=1 Scale=1 MaxFps=0 PlayMovie=0"));

  // VUX_HEADLESS is still set: the script takes precedence and the replay path is empty. The frame
  // rate 25 comes from the variable, over both the mode's 0 and the file's 30.
  setenv("VUX_SCRIPT", "/runs/a.txt", 1);
  setenv("VUX_MAXFPS", "25", 1);
  const auto& script = Load();
  EXPECT_TRUE(script.script_mode);
  EXPECT_TRUE(script.replay_path.empty());
  EXPECT_EQ(script.max_fps, 25);
  EXPECT_TRUE(Logged("config: script mode, MaxFps=0 PlayMovie=0 unless overridden"));
  EXPECT_TRUE(Logged("config: headless mode (script), MaxFps=0 PlayMovie=0"));

  setenv("VUX_HEADLESS", "", 1);
  unsetenv("VUX_SCRIPT");
  EXPECT_FALSE(Load().headless);
}

TEST_F(ConfigTest, SetWindowedStoresTheChoiceUnlessScripted) {
  Load("[Display]\nWindowed=1\n");
  vux::config::SetWindowed(false);
  EXPECT_FALSE(vux::config::Get()->windowed);
  EXPECT_EQ(ReadFile(dir_ / "zandrovia.ini"), "[Display]\nWindowed=0\n");
  // Set after the load, so SetWindowed has to notice the variable at the call; even an empty value
  // counts as scripted.
  setenv("VUX_SCRIPT", "", 1);
  vux::config::SetWindowed(true);
  EXPECT_TRUE(vux::config::Get()->windowed);
  EXPECT_EQ(ReadFile(dir_ / "zandrovia.ini"), "[Display]\nWindowed=0\n");
}

}  // namespace
