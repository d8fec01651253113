/*
 * Runs playlist commands against a player with six tracks and checks which tracks, current index
 * and selection remain. The fixture loads a layout holding the playlist's list box, fills the
 * player and then shows its panel. Tests write the selection straight into the list box and send a
 * numbered command: 3 shuffles the selected rows, 4 deletes them.
 */
#include "gui/music_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/rand.h"
#include "gui/list_box.h"
#include "manager_fixture.h"

namespace vux::gui::testing {
namespace {

class MusicPlayerTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    Load("MainItem {\r\n}\r\n"
         "DialogItem MP3Panel(0,0,400,300,none,1,1) {\r\n"
         "   ListBox(0,0,320,150,320,0,330,150,PlayList,15,10)\r\n"
         "}\r\n");
    player = std::make_unique<audio::MusicPlayer>(gui.get(), nullptr, audio::MusicPlayerHost{});
    for (int i = 0; i < 6; ++i) {
      auto track = std::make_unique<audio::PlaylistTrack>();
      track->file = "t" + std::to_string(i) + ".mp3";
      track->length_ms = 61000;
      player->GetPlaylist().tracks.push_back(std::move(track));
    }
    player->OnPanelVisibilityChanged(1);
    ASSERT_NE(player->ListBox(), nullptr);
  }
  void TearDown() override {
    // The player was built on a raw pointer to the manager, so it goes before the base fixture is
    // torn down.
    player.reset();
    ManagerTest::TearDown();
  }
  // Bypasses the mouse, so a test can pass rows that are doubled, unsorted or out of range.
  void Select(std::vector<std::int32_t> rows) { player->ListBox()->selection = std::move(rows); }
  std::vector<std::string> Files() {
    std::vector<std::string> files;
    for (const auto& track : player->GetPlaylist().tracks) files.push_back(track->file);
    return files;
  }
  std::unique_ptr<audio::MusicPlayer> player;
};

TEST_F(MusicPlayerTest, DeletingRowsAboveTheCurrentTrackKeepsItCurrent) {
  player->GetPlaylist().current = 2;
  Select({0, 1});
  player->Command(4);
  EXPECT_EQ(Files(), (std::vector<std::string>{"t2.mp3", "t3.mp3", "t4.mp3", "t5.mp3"}));
  // Two rows above index 2 are gone, so the same track t2 now stands at 2 - 2 = 0.
  EXPECT_EQ(player->GetPlaylist().current, 0);
  EXPECT_EQ(player->ListBox()->selection, (std::vector<std::int32_t>{0}));
}

TEST_F(MusicPlayerTest, ShufflingTwoSelectedRowsTouchesOnlyThem) {
  // Tracks stay shuffled from one seed to the next, so each round compares with its own starting
  // order.
  for (unsigned seed = 1; seed < 20; ++seed) {
    game::SeedGameRand(seed);
    const std::vector<std::string> before = Files();
    Select({2, 5});
    player->Command(3);
    const std::vector<std::string> after = Files();
    for (int i : {0, 1, 3, 4}) EXPECT_EQ(after[static_cast<std::size_t>(i)], before[static_cast<std::size_t>(i)]);
    // Two rows can only swap or stay; one changing alone would mean a track was lost or doubled.
    EXPECT_EQ(after[2] == before[2], after[5] == before[5]);
  }
}

TEST_F(MusicPlayerTest, TheGuiManagerOwnsThePlayerTheGameReaches) {
  EXPECT_EQ(audio::GetMusicPlayer(), &gui->Music());
  gui.reset();
  EXPECT_EQ(audio::GetMusicPlayer(), nullptr);
}

TEST_F(MusicPlayerTest, DeletingTheLastTrackWhileSilentKeepsTheCurrentIndexInside) {
  player->GetPlaylist().current = 5;
  Select({5});
  player->Command(4);
  EXPECT_EQ(Files().size(), 5u);
  EXPECT_EQ(player->GetPlaylist().current, 4);
}

TEST_F(MusicPlayerTest, ARowSelectedTwiceCountsOnce) {
  game::SeedGameRand(3);
  Select({2, 2, 4});
  player->Command(3);  // shuffle: no track lost
  std::vector<std::string> files = Files();
  // Sorting takes the shuffled order out of the comparison.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"t0.mp3", "t1.mp3", "t2.mp3", "t3.mp3", "t4.mp3", "t5.mp3"}));
  player->GetPlaylist().current = 3;
  Select({1, 1, 0});
  player->Command(4);  // delete: the current track moves up by two, not three
  EXPECT_EQ(Files().size(), 4u);
  EXPECT_EQ(player->GetPlaylist().current, 1);
}

TEST_F(MusicPlayerTest, StaleSelectionsAndLayoutChangesAreHarmless) {
  Select({7, 0, 100, -1});
  player->Command(4);  // only row 0 is a track
  EXPECT_EQ(Files().size(), 5u);
  EXPECT_EQ(Files().front(), "t1.mp3");
  player->OnLayoutChanged();
  // The player hears of the layout change first; from here the commands must cope with a null list
  // box.
  gui->LoadScript(nullptr);  // the list box is gone
  for (int command : {8, 9, 0, 2, 3, 4, 5, 6, 7, 10}) player->Command(command);
  player->Update();
  EXPECT_EQ(player->ListBox(), nullptr);
  EXPECT_TRUE(player->AllTracks());
}

}  // namespace
}  // namespace vux::gui::testing
