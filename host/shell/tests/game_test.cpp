/*
 * Checks who owns what in the game record and when it is released. Owned hands its object to the
 * release function given with it, Game deletes its states before its settings, and
 * CreateGameRecord allows one record at a time, which is deleted at process exit if still there.
 * The release order is read from g_released, to which the helper types add their names as they are
 * destroyed. Objects therefore sit in inner scopes, and the list is compared after the scope
 * closes.
 */
#include "host/game.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "game/context.h"
#include "host/settings_store.h"
#include "testsupport/temp_dir.h"

namespace {

using vux::game::Game;
using vux::game::GameState;

// Shared by the whole test program, so a test that compares it must clear it first.
std::vector<std::string> g_released;

struct Thing {
  std::string name;
};
void ReleaseThing(Thing* thing) {
  // The name has to be copied before the delete, since it is part of the object.
  g_released.push_back(thing->name);
  delete thing;
}

// A state that notes its destruction (in a file when one is named, so that
// a death test's parent can see it).
class NotingState : public GameState {
 public:
  // The base is initialised before the members, so it copies name before name_ moves from it.
  NotingState(std::string name, std::string file = "") : GameState(name), name_(std::move(name)), file_(std::move(file)) {}
  ~NotingState() override {
    g_released.push_back(name_);
    // The temporary stream is closed at the end of this statement, so the line is written out even
    // though the process is about to end. Appending would show a second destruction as a second
    // line.
    if (!file_.empty()) std::ofstream(file_, std::ios::app) << name_ << "\n";
  }
  void Update() override {}
  void Enter() override {}

 private:
  std::string name_;
  std::string file_;
};

TEST(GameRecord, ReplacingAnOwnedObjectReleasesTheOldOne) {
  g_released.clear();
  {
    vux::game::Owned<Thing> owned(new Thing{"first"}, ReleaseThing);
    owned.Reset(new Thing{"second"}, ReleaseThing);
    EXPECT_EQ(g_released, (std::vector<std::string>{"first"}));
    EXPECT_EQ(owned.get()->name, "second");
  }
  EXPECT_EQ(g_released, (std::vector<std::string>{"first", "second"}));
}

// The states go first, from index 6 down, while what they hand their objects
// back to (sprite bank, GUI, sound, settings) still stands.
TEST(GameRecord, StatesGoFirstFromIndexSixDown) {
  g_released.clear();
  {
    Game game;
    game.states.states[0] = new NotingState("in-world");
    game.states.states[6] = new NotingState("game-won");
    game.settings.Reset(new vux::game::Settings, [](vux::game::Settings* settings) {
      g_released.push_back("settings");
      delete settings;
    });
    game.clock.frames_per_second = 60;
    game.clock.frame_count = 9;
    // Restarting sets the start time and zeroes the frame count, but keeps the measured frame
    // rate.
    game.clock.Restart(1234);
    EXPECT_EQ(game.clock.start_ms, 1234);
    EXPECT_EQ(game.clock.frames_per_second, 60);
    EXPECT_EQ(game.clock.frame_count, 0);
    EXPECT_EQ(game.pending_load_slot, -1);
    EXPECT_EQ(game.progress[11], 1);
  }
  EXPECT_EQ(g_released, (std::vector<std::string>{"game-won", "in-world", "settings"}));
}

TEST(GameRecordDeathTest, RemainingGameIsDeletedAtProcessExit) {
  vux::testsupport::TempDir dir;
  const std::string file = (dir / "released.txt").string();
  // The block runs in a child process, so its g_released is lost to this one and only the file
  // carries the result back.
  EXPECT_EXIT(
      {
        vux::game::CreateGameRecord();
        vux::game::GetContext().game->states.states[2] = new NotingState("intro", file);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(vux::testsupport::ReadFile(file), "intro\n");
}

TEST(GameRecord, OneGameAtATime) {
  ASSERT_TRUE(vux::game::CreateGameRecord());
  EXPECT_FALSE(vux::game::CreateGameRecord());
  // Creating the record does not create the settings.
  EXPECT_FALSE(vux::game::settings_store::Exists());
  // The record must go before the test ends, or a later CreateGameRecord in this process would be
  // refused.
  vux::game::DestroyGameRecord();
  EXPECT_EQ(vux::game::GetContext().game, nullptr);
}

}  // namespace
