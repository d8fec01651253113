// The save panel's self-check drivers on the demo resort: every size of each
// driver passes its checks, and the game directory is as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "base/call_counter.h"
#include "demo_game_fixture.h"
#include "host/save_panel.h"
#include "savegame/save_slots.h"
#include "savegame/vux_save.h"
#include "testsupport/log_capture.h"

namespace vux::game::testing {
namespace {

namespace fs = std::filesystem;

// The save names the Game's scenario and sandbox flag, as the program's
// game installation links them.
class SaveSlotDriversTest : public DemoGameTest {
 protected:
  void SetUp() override {
    DemoGameTest::SetUp();
    saved_links_ = GetSaveGameLinks();
    SaveGameLinks links;
    links.scenario = [] { return GetContext().game->selected_scenario; };
    links.sandbox = [] { return GetContext().game->sandbox_mode; };
    SetSaveGameLinks(links);
  }
  void TearDown() override {
    SetSaveGameLinks(saved_links_);
    DemoGameTest::TearDown();
  }
  SaveGameLinks saved_links_;
};

TEST_F(SaveSlotDriversTest, EveryDriverPassesForEverySizeAndLeavesTheGameDirectory) {
  EnterTheIsland();
  ASSERT_TRUE(ui::RegisterSaveSlotDrivers());
  // A real slot that no driver may touch.
  testsupport::WriteFile(dir_.path() / "savegames" / "save0.vux.save", save_slots::FixtureSave(5, "vux.save"));
  const std::string real = testsupport::ReadFile(dir_.path() / "savegames" / "save0.vux.save");
  game_->save_slots.resize(3);  // the Game's own list is kept
  testsupport::LogCapture log;
  const struct {
    const char* counter;
    int passes;
  } runs[] = {{"ui.save-game-scan-slots", 7}, {"ui.save-game-write", 4}, {"ui.save-slots-drive-deletes", 6},
              {"ui.save-slots-drive-lists", 5}};
  for (const auto& run : runs) {
    for (int pass = 0; pass < run.passes; ++pass) {
      ASSERT_TRUE(test::ExecuteCallCounterCommand("call-drive", {run.counter, std::to_string(pass)}));
      EXPECT_EQ(fs::current_path(), dir_.path()) << run.counter << " " << pass;
    }
  }
  for (const std::string& line : log.lines()) {
    EXPECT_FALSE(line.starts_with("autotest: FAILED") || line.starts_with("save slot") || line.starts_with("load "))
        << line;
  }
  EXPECT_EQ(game_->save_slots.size(), 3u);
  EXPECT_FALSE(fs::exists(dir_.path() / "tmp" / "save-slots-fixture"));
  EXPECT_EQ(testsupport::ReadFile(dir_.path() / "savegames" / "save0.vux.save"), real);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path() / "savegames"), fs::directory_iterator()), 1);
}

// The load checks save the running resort into a reserved slot, load it as
// the load panel does and find the game in the resort again, the slot list
// emptied by the load.
TEST_F(SaveSlotDriversTest, TheLoadChecksSaveAndLoadTheRunningResort) {
  EnterTheIsland();
  ASSERT_TRUE(ui::RegisterSaveSlotDrivers());
  testsupport::LogCapture log;
  for (int pass = 0; pass < 3; ++pass) {
    ASSERT_TRUE(test::ExecuteCallCounterCommand("call-drive", {"ui.save-slots-load-checks", std::to_string(pass)}));
    EXPECT_EQ(fs::current_path(), dir_.path()) << pass;
  }
  for (const std::string& line : log.lines()) {
    EXPECT_FALSE(line.starts_with("autotest: FAILED") || line.starts_with("save slot") || line.starts_with("load "))
        << line;
  }
  EXPECT_TRUE(InState(kInWorld));
  EXPECT_TRUE(game_->save_slots.empty());
  EXPECT_FALSE(save_slots::SlotFileExists(2140000000));
}

}  // namespace
}  // namespace vux::game::testing
