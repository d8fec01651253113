// What the log tells a player who starts the demo: why the intro movie did
// not play, and the language notice once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/log.h"
#include "demo_game_fixture.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}
void Tap(const char* message) { Lines().emplace_back(message); }
int Count(const std::string& text) {
  return static_cast<int>(
      std::count_if(Lines().begin(), Lines().end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

// The demo's game parameters turn "play_movie" on: the test takes it out
// (missing) or writes it as false (off). The demo imports English texts,
// which the player's settings select: the test takes them out of the pack.
class PlayLogTest : public vux::game::testing::DemoGameTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    Lines().clear();
    vux::log::SetTap(Tap);
    DemoGameTest::SetUp();
  }
  void TearDown() override {
    DemoGameTest::TearDown();
    vux::log::SetTap(nullptr);
  }
  void AdjustPack(const fs::path& pack) override {
    const fs::path file = pack / "rules" / "game_parameters.json";
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string on = "\n    \"play_movie\": true,";
    const std::size_t at = text.find(on);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, on.size(), GetParam() ? "\n    \"play_movie\": false," : "");
    vux::testsupport::WriteFile(file, text);
    ASSERT_TRUE(fs::remove(pack / "text" / "en.json"));
  }
};

TEST_P(PlayLogTest, TheLogSaysWhyTheIntroMovieIsSkippedAndGivesTheLanguageNoticeOnce) {
  const char* why = GetParam() ? "intro movie: skipped (the game parameter bPLAY_MOVIE is off)"
                               : "intro movie: skipped (the game parameter bPLAY_MOVIE is missing)";
  EXPECT_EQ(Count(why), 1);
  // The pack has no English texts: the game says so, once.
  EXPECT_EQ(Count("was not imported from your copy"), 1);
}

INSTANTIATE_TEST_SUITE_P(MissingAndOff, PlayLogTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("Off") : std::string("Missing");
                         });

}  // namespace
