#include "host/bootstrap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/log.h"
#include "testsupport/temp_dir.h"

namespace {

using vux::testsupport::ReadFile;
using vux::testsupport::TempDir;

int g_calls = 0;
std::u16string g_seen;
bool Refuse(const std::u16string& directory) {
  ++g_calls;
  g_seen = directory;
  return false;
}

TEST(Bootstrap, StepsAreInstalledByNameOnly) {
  EXPECT_FALSE(vux::SetInitStep("vux::feedback::NoSuchStep", Refuse));
  EXPECT_FALSE(vux::SetInitStep("vux::config::Load", Refuse));  // the bootstrap's own
  EXPECT_TRUE(vux::SetInitStep("vux::feedback::LoadFeedbackVocabulary", nullptr));
}

TEST(Bootstrap, StoppingStepFailsTheStartUpButOthersDoNot) {
  TempDir dir;
  unsetenv("VUX_PACK");
  const std::u16string game = vux::code_page::Utf8ToUtf16(dir.path().string() + "/");
  vux::log::Open(dir / "zandrovia.log");

  ASSERT_TRUE(vux::SetInitStep("vux::audio::ConfigureSamples", Refuse));  // result not used
  g_calls = 0;
  EXPECT_EQ(vux::InitGame(game), 0);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(g_seen, game);

  ASSERT_TRUE(vux::SetInitStep("vux::feedback::LoadFeedbackVocabulary", Refuse));
  g_calls = 0;
  EXPECT_EQ(vux::InitGame(game), 4);
  EXPECT_EQ(g_calls, 2);  // ConfigureSamples, then the vocabulary that stops
  vux::SetInitStep("vux::feedback::LoadFeedbackVocabulary", nullptr);

  // A failing pack check ends the start-up before any later step.
  setenv("VUX_PACK", "absent", 1);
  g_calls = 0;
  EXPECT_EQ(vux::InitGame(game), 8);
  EXPECT_EQ(g_calls, 0);
  unsetenv("VUX_PACK");
  vux::SetInitStep("vux::audio::ConfigureSamples", nullptr);
  vux::log::Close();

  const std::string log = ReadFile(dir / "zandrovia.log");
  const std::size_t first_done = log.find("init done");
  ASSERT_NE(first_done, std::string::npos);
  EXPECT_EQ(log.find("init done", first_done + 1), std::string::npos);
  EXPECT_NE(log.find("FatalError: pack: no pack.json in "), std::string::npos);
}

std::vector<std::string> g_echoed;
void Echo(const char* line) { g_echoed.emplace_back(line); }

bool Echoed(const std::string& text) {
  for (const std::string& line : g_echoed) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// What the debug sink saw of one start-up: 1 for the configuration's final
// line, 2 for "init done". A headless start-up builds the process-wide
// resolution table, so it runs in a child process.
int EchoedOfOneStartUp(const std::u16string& game) {
  g_echoed.clear();
  vux::log::SetDebugSink(Echo);
  if (vux::InitGame(game) != 0) return 8;
  return (Echoed("config: Windowed=") ? 1 : 0) | (Echoed("init done") ? 2 : 0);
}

// A headless run echoes no log line through the debug sink once the
// configuration says headless; an interactive one echoes them all.
TEST(Bootstrap, AHeadlessRunSilencesTheDebugSink) {
  TempDir dir;
  unsetenv("VUX_PACK");
  unsetenv("VUX_SCRIPT");
  const std::u16string game = vux::code_page::Utf8ToUtf16(dir.path().string() + "/");
  GTEST_FLAG_SET(death_test_style, "fast");  // the child writes into this test's directory
  for (const bool headless : {false, true}) {
    SCOPED_TRACE(headless ? "headless" : "interactive");
    EXPECT_EXIT(
        {
          if (headless) setenv("VUX_HEADLESS", "run.replay", 1);
          vux::log::Open(dir / (headless ? "headless.log" : "interactive.log"));
          std::exit(EchoedOfOneStartUp(game));
        },
        testing::ExitedWithCode(headless ? 1 : 3), "");
  }
  // The file still gets every line.
  EXPECT_NE(ReadFile(dir / "headless.log").find("init done"), std::string::npos);
}

}  // namespace
