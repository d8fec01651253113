// The MP3 panel driver and the recorded panel actions on the live demo
// resort, run as a script runs them ("call-drive ui.music-panel-drive
// <count>", "music-actions record|compare"): every case passes, and the
// player's playlist, its list and the panel are put back as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/families.h"
#include "base/call_counter.h"
#include "command_fixture.h"
#include "gui/list_box.h"
#include "gui/manager.h"
#include "gui/music_player.h"
#include "testsupport/log_capture.h"

namespace vux::game::testing {
namespace {

// Each test starts on the island with the driver installed and player_ known to be non-null, so
// the bodies can take a picture of the player's state, run a command and compare. EnterTheIsland
// is wrapped because an ASSERT inside a helper ends just that helper; without the wrapper SetUp
// would carry on after it.
class MusicPanelDriveTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    test::InstallMusicPanelDriver();
    ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
    player_ = audio::GetMusicPlayer();
    ASSERT_NE(player_, nullptr);
  }
  // The lines are read from the log, not returned by the command. The driver's own name contains
  // "music-panel", so a calls-delta line quoting it would match the first test; the second test
  // drops it.
  std::vector<std::string> Drive(int count) {
    testsupport::LogCapture capture;
    EXPECT_TRUE(test::ExecuteCallCounterCommand("call-drive", {"ui.music-panel-drive", std::to_string(count)}));
    std::vector<std::string> lines;
    for (const std::string& line : capture.lines())
      if (line.find("music-panel") != std::string::npos && line.find("calls-delta") == std::string::npos)
        lines.push_back(line);
    return lines;
  }
  // Copies the names in playlist order, so comparing two results catches a reordered track as well
  // as a lost or added one.
  std::vector<std::string> TrackFiles() {
    std::vector<std::string> files;
    for (const auto& track : player_->GetPlaylist().tracks) files.push_back(track->file);
    return files;
  }
  bool PanelOpen() { return gui_->IsDialogOpen("MP3Panel"); }
  audio::MusicPlayer* player_ = nullptr;
};

TEST_F(MusicPanelDriveTest, AClosedPanelOpensForTheCasesAndClosesAgain) {
  const std::vector<std::string> before = TrackFiles();
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(PanelOpen());
  // A count of zero is valid input: it still reports PASS, in a single line with all counters at
  // zero.
  EXPECT_EQ(Drive(0), std::vector<std::string>{"autotest: PASS music-panel cases=0 cells=0 scroll-cases=0 failures=0"});
  const std::vector<std::string> lines = Drive(64);
  ASSERT_EQ(lines.size(), 1u);
  // rfind with position 0 is a prefix test. The number of cells is left open; the next check pins
  // the 16 scroll cases that 64 cases give.
  EXPECT_EQ(lines[0].rfind("autotest: PASS music-panel cases=64 cells=", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(" scroll-cases=16 failures=0"), std::string::npos) << lines[0];
  EXPECT_EQ(TrackFiles(), before);
  Frames(2);
  EXPECT_FALSE(PanelOpen());
}

TEST_F(MusicPanelDriveTest, AnOpenPanelKeepsItsSelectionAndScroll) {
  gui_->ToggleMusicPanel();
  Frames(2);
  ASSERT_TRUE(PanelOpen());
  ui::GuiListBoxData* list = player_->ListBox();
  ASSERT_NE(list, nullptr);
  // A copy, not a reference: list points at the live data, which the drive works on.
  const std::vector<std::int32_t> selection = list->selection;
  const int cursor = list->selection_cursor;
  const std::vector<std::string> before = TrackFiles();
  const std::vector<std::string> lines = Drive(20);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("autotest: PASS music-panel cases=20 ", 0), 0u) << lines[0];
  EXPECT_EQ(TrackFiles(), before);
  // The same address shows the list box is still the one read before the drive, so the checks
  // through list below look at the panel's current data.
  EXPECT_EQ(player_->ListBox(), list);
  EXPECT_EQ(list->selection, selection);
  EXPECT_EQ(list->selection_cursor, cursor);
  EXPECT_EQ(list->row_count, static_cast<int>(before.size()));
  Frames(2);
  EXPECT_TRUE(PanelOpen());
}

TEST_F(MusicPanelDriveTest, RecordedActionsCompareEqualAndPutThePlayerBack) {
  const std::vector<std::string> before = TrackFiles();
  const int filter = player_->GetPlaylist().mode;
  // Returns each line naming music-actions, so comparing with a one-element vector also fails on
  // an extra line for a single case.
  const auto run = [](const char* mode) {
    testsupport::LogCapture capture;
    EXPECT_TRUE(test::ExecuteMusicCommand("music-actions", {mode}));
    std::vector<std::string> lines;
    for (const std::string& line : capture.lines())
      if (line.find("music-actions") != std::string::npos) lines.push_back(line);
    return lines;
  };
  // Nothing recorded yet: the count differs, no case line.
  EXPECT_EQ(run("compare"), std::vector<std::string>{"autotest: FAILED music-actions compare cases=62 failures=1"});
  // Order matters here: this recording is what the following compare is measured against, and it
  // turns the failure above into a pass.
  EXPECT_EQ(run("record"), std::vector<std::string>{"autotest: PASS music-actions record cases=62 failures=0"});
  EXPECT_EQ(run("compare"), std::vector<std::string>{"autotest: PASS music-actions compare cases=62 failures=0"});
  EXPECT_EQ(TrackFiles(), before);
  EXPECT_EQ(player_->GetPlaylist().mode, filter);
  // A rescan still pending could change the playlist after the checks above had passed.
  EXPECT_FALSE(player_->RescanPending());
  Frames(2);
  EXPECT_FALSE(PanelOpen());
  EXPECT_FALSE(player_->PanelVisible());
}

}  // namespace
}  // namespace vux::game::testing
