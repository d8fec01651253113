// The README's examples as a user pastes them: the bot and chaos run files
// read as written, and the harness script recorded and replayed headless on
// the demo resort.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "automation/bot.h"
#include "automation/chaos_run.h"
#include "harness_run_fixture.h"

namespace vux::game::testing {
namespace {

// The README's indented blocks (four spaces) whose first line is `first`,
// without the indentation.
std::vector<std::string> Blocks(const std::string& first) {
  const std::string readme = vux::testsupport::ReadFile(std::filesystem::path(VUX_SOURCE_TREE) / "README.md");
  std::vector<std::string> blocks;
  std::string block;
  std::size_t at = 0;
  while (at <= readme.size()) {
    std::size_t end = readme.find('\n', at);
    if (end == std::string::npos) end = readme.size();
    const std::string line = readme.substr(at, end - at);
    if (line.rfind("    ", 0) == 0) {
      block += line.substr(4) + "\n";
    } else {
      if (block.rfind(first + "\n", 0) == 0) blocks.push_back(block);
      block.clear();
    }
    at = end + 1;
  }
  return blocks;
}

TEST(ReadmeExamples, TheBotAndChaosRunFilesReadAsPasted) {
  const std::vector<std::string> bots = Blocks("VUX-bot 1");
  ASSERT_EQ(bots.size(), 1u);
  std::string error;
  const std::optional<vux::bot::BotRun> bot = vux::bot::ReadBotRun(bots[0], &error);
  ASSERT_TRUE(bot) << error << "\n" << bots[0];
  EXPECT_EQ(bot->bot, "build-tree-s1");
  EXPECT_EQ(bot->start, "s1");
  const std::vector<std::string> chaos = Blocks("VUX-chaos 1");
  ASSERT_EQ(chaos.size(), 1u);
  EXPECT_TRUE(vux::chaos::ReadChaosRun(chaos[0], &error)) << error << "\n" << chaos[0];
}

class ReadmeScriptTest : public HarnessRunTest {};

TEST_F(ReadmeScriptTest, TheRecordingScriptRunsAndItsReplayPasses) {
  const std::vector<std::string> scripts = Blocks("seed 1");
  ASSERT_EQ(scripts.size(), 1u);
  dir_.Write("game/s/record.txt", scripts[0]);
  dir_.Write("game/s/replay.txt", "replay r.replay\nquit\n");
  dir_.Write("game/s/run.list", "record.txt\nreplay.txt\n");
  ASSERT_EQ(Headless("s/run.list"), 0) << Out() << Log();
  EXPECT_TRUE(Logged("autotest: PASS replay r.replay")) << Log();
}

}  // namespace
}  // namespace vux::game::testing
