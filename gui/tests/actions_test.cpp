#include "gui/actions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "gui/control_values.h"
#include "manager_fixture.h"
#include "objects/object.h"

namespace vux::gui::testing {
namespace {

struct ActionLog {
  std::vector<std::string> calls;
  std::vector<int> music;
  std::vector<int> zooms;
  std::vector<int> states;
  std::vector<command::Command> commands;
  int zoom = 1;
  float far = 750.0f;
  float music_volume = 0.5f;
  bool existing_slot = false;
  bool sandbox = false;
};
ActionLog g_log;

class GuiActionsTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    g_log = {};
    GuiActionHost host;
    host.far_distance = [] { return g_log.far; };
    host.set_far_distance = [](float v) { g_log.far = v; };
    host.zoom_level = [] { return g_log.zoom; };
    host.request_zoom = [](int level) { g_log.zooms.push_back(level); };
    host.music_command = [](int code) { g_log.music.push_back(code); };
    host.set_next_state = [](int state) { g_log.states.push_back(state); };
    host.sandbox = [] { return g_log.sandbox; };
    host.existing_slot_selected = [] { return g_log.existing_slot; };
    host.write_save = [] { g_log.calls.push_back("write"); };
    host.world_action = [](GuiAction, std::int32_t, object::Base*) { g_log.calls.push_back("world"); };
    SetGuiActionHost(host);
    ControlHooks hooks;
    hooks.submit_command = [](const command::Command& c) { g_log.commands.push_back(c); };
    hooks.get_music_volume = [] { return g_log.music_volume; };
    hooks.set_music_volume = [](float v) { g_log.music_volume = v; };
    SetControlHooks(hooks);
    InstallGuiActions();
    Load("MainItem {\r\n}\r\n"
         "DialogItem CameraControls(0,0,100,100,none,1,1) {\r\n}\r\n"
         "DialogItem SaveOKBox(0,0,100,100,none,1,1) {\r\n}\r\n"
         "DialogItem SaveOverBox(0,0,100,100,none,1,1) {\r\n}\r\n"
         "DialogItem Objectives(0,0,100,100,none,1,1) {\r\n}\r\n");
  }
  void TearDown() override {
    SetControlHooks({});
    SetGuiActionHost({});
    ManagerTest::TearDown();
  }
  void Run(const char* name, int dialog = 0) {
    const GuiActionEntry entry = LookupGuiAction(name);
    ASSERT_NE(entry, nullptr) << name;
    entry(dialog);
  }
};

TEST(GuiActionTable, HoldsEveryNameOnceWhateverTheCase) {
  std::set<std::string> folded;
  for (const GuiActionRow& row : kGuiActionTable) {
    std::string name = row.name;
    for (char& c : name) c = ascii::ToLower(c);
    EXPECT_TRUE(folded.insert(name).second) << row.name;
    EXPECT_NE(row.entry, nullptr);
  }
  EXPECT_EQ(folded.size(), 120u);
}

TEST(GuiActionTable, BindsOnlyWholeNamesWithoutRegardToCase) {
  struct Case {
    const char* name;
    GuiAction expected;
  };
  const Case cases[] = {
      {"ExitDialog", GuiAction::kExitDialog}, {"EXITDIALOG", GuiAction::kExitDialog},
      {"none", GuiAction::kNone},             {"ExitDialo", GuiAction::kCount},
      {"ExitDialogs", GuiAction::kCount},     {"", GuiAction::kCount},
      {"MP3_AmpPlay", GuiAction::kMP3Play},   {"MP3Play", GuiAction::kMP3Play},
      {"StopPaint", GuiAction::kExitBuildMode}, {"IncMinDist", GuiAction::kIncMaxDist},
      {"DecMinDist", GuiAction::kDecMaxDist}, {"MP3Sun", GuiAction::kCount},
      {"MP3_Sun", GuiAction::kMP3Sun},
  };
  for (const Case& c : cases) EXPECT_EQ(FindGuiAction(c.name), c.expected) << c.name;
  EXPECT_EQ(FindGuiAction(nullptr), GuiAction::kCount);
  EXPECT_EQ(LookupGuiAction("none"), &gui_action_entries::None);
  EXPECT_EQ(LookupGuiAction("MP3_Sun"), &gui_action_entries::MP3Sun);
  EXPECT_EQ(LookupGuiAction("ExitDialo"), nullptr);
}

TEST_F(GuiActionsTest, ButtonsBindThroughTheInstalledTable) {
  EXPECT_EQ(FindAction("mp3_default"), static_cast<int>(GuiAction::kMP3Default));
  EXPECT_EQ(FindAction("MP3_Defaul"), -1);
  GetControlHooks().call_action(FindAction("MP3_AmpPlay"), 3);
  GetControlHooks().call_action(-1, 3);
  GetControlHooks().call_action(static_cast<int>(GuiAction::kCount), 3);
  EXPECT_EQ(g_log.music, (std::vector<int>{7}));
}

TEST_F(GuiActionsTest, ShownObjectActionsNeedAProviderToCount) {
  const std::uint64_t before = GuiActionCount();
  Run("SellButton");
  Run("StaffHome");
  EXPECT_EQ(GuiActionCount(), before);
  EXPECT_TRUE(g_log.calls.empty());
  Run("ShowGoal");
  Run("ZoomIn");  // refusals count too
  EXPECT_EQ(GuiActionCount(), before + 2);
  EXPECT_TRUE(gui->IsDialogOpen("Objectives"));
}

TEST_F(GuiActionsTest, MusicButtonsForwardTheirCodes) {
  for (const char* name : {"MP3_Sun", "MP3_Moon", "MP3_Repeat", "MP3_Shuffle", "MP3_Delete", "MP3_MoveUp",
                           "MP3_MoveDown", "MP3Play", "MP3Next", "MP3Previous", "MP3Stop", "MP3Pause",
                           "MP3_Default", "MP3_Refresh"})
    Run(name);
  EXPECT_EQ(g_log.music, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 15, 14}));
}

TEST_F(GuiActionsTest, ZoomRequestsOnlyLevelsThatChange) {
  struct Case {
    const char* name;
    int level;
    std::vector<int> requested;
  };
  const Case cases[] = {{"ZoomIn", 0, {}}, {"ZoomIn", 1, {0}}, {"ZoomIn", 2, {1}}, {"ZoomOut", 0, {1}},
                        {"ZoomOut", 1, {2}}, {"ZoomOut", 2, {}}, {"ZoomIn", 5, {}}};
  for (const Case& c : cases) {
    g_log.zooms.clear();
    g_log.zoom = c.level;
    Run(c.name);
    EXPECT_EQ(g_log.zooms, c.requested) << c.name << " at " << c.level;
  }
}

TEST_F(GuiActionsTest, VolumesClampButDistancesDoNot) {
  g_log.music_volume = 0.95f;
  Run("MP3_VolUp");
  EXPECT_EQ(g_log.music_volume, 1.0f);
  g_log.music_volume = 0.05f;
  Run("MP3_VolDown");
  EXPECT_EQ(g_log.music_volume, 0.0f);
  for (int i = 0; i < 200; ++i) Run(i % 2 == 0 ? "DecMaxDist" : "DecMinDist");
  EXPECT_EQ(g_log.far, -250.0f);
  Run("IncMinDist");
  EXPECT_EQ(g_log.far, -245.0f);
}

TEST_F(GuiActionsTest, SavingAsksBeforeOverwritingASlot) {
  Run("SaveGame");
  EXPECT_TRUE(gui->IsDialogOpen("SaveOKBox"));
  EXPECT_FALSE(gui->IsDialogOpen("SaveOverBox"));
  EXPECT_EQ(g_log.calls, (std::vector<std::string>{"write"}));
  gui->CloseAllDialogs();
  g_log.calls.clear();
  g_log.existing_slot = true;
  Run("SaveGame");
  EXPECT_TRUE(gui->IsDialogOpen("SaveOverBox"));
  EXPECT_TRUE(g_log.calls.empty());
  Run("SaveGameConfirm");
  EXPECT_TRUE(gui->IsDialogOpen("SaveOKBox"));
  EXPECT_EQ(g_log.calls, (std::vector<std::string>{"write"}));
}

TEST_F(GuiActionsTest, CameraModeTwiceRestoresDefaultAndTheRadar) {
  gui->SetRadarCreated(false);
  gui->HideProgressBar();
  Run("CameraMode");
  EXPECT_TRUE(gui->IsDialogOpen("CameraControls"));
  EXPECT_EQ(gui->RequestedMode(), ui::kModeCamera);
  Run("CameraMode");
  gui->UpdateDialogs(0.0f);
  EXPECT_FALSE(gui->IsDialogOpen("CameraControls"));
  EXPECT_EQ(gui->RequestedMode(), ui::kModeDefault);
  EXPECT_TRUE(gui->RadarCreated());
  EXPECT_TRUE(gui->ProgressShown());
  // In sandbox mode the progress panel stays hidden.
  gui->HideProgressBar();
  g_log.sandbox = true;
  Run("CameraMode");
  Run("CameraMode");
  EXPECT_FALSE(gui->ProgressShown());
}

TEST_F(GuiActionsTest, PauseAndGameStateActionsSubmitAndRequest) {
  Run("ClosePause");
  Run("ExitDialogResume");
  ASSERT_EQ(g_log.commands.size(), 2u);
  EXPECT_EQ(g_log.commands[0], command::Command{command::SetPaused{false}});
  EXPECT_EQ(g_log.commands[1], command::Command{command::ResumeGame{}});
  Run("ExitGameConfirm");
  Run("ResetGameConfirm");
  Run("WonGame");
  EXPECT_EQ(g_log.states, (std::vector<int>{1, 4, 6}));
}

}  // namespace
}  // namespace vux::gui::testing
