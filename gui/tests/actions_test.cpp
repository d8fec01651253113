/*
 * Exercises the GUI actions by name against a fake game host. The fixture resets one global log,
 * then installs host functions and control hooks that answer from it and write to it, and loads a
 * small set of dialogs. A test sets the inputs in the log, runs an action, and checks what was
 * logged or how the manager's dialogs and modes changed. Host and hooks are in place before the
 * actions are installed, and are replaced by empty ones before the base fixture is torn down.
 */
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

// Mixes two roles: the vectors other than homes collect what the actions did, while values such as
// zoom, cash, shift, homes and tick are what the host answers with. The far distance and the music
// volume are both, as the actions read and rewrite them.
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
  float cash = 0.0f;
  std::int32_t shift[2] = {0, 0};
  std::vector<std::int32_t> homes;
  std::uint64_t tick = 0;
};
// Global because the host functions capture nothing and reach the log only by name.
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
    host.cash = [] { return g_log.cash; };
    host.building_placeable = [](std::int32_t) { return true; };
    // PlaceBuildingNeedsMoreMoneyThanTheCost depends on this price of 100.
    host.building_cost = [](std::int32_t) { return 100; };
    host.building_has_footprint = [](std::int32_t) { return true; };
    host.staff_shift = [](std::int32_t, std::int32_t& start, std::int32_t& end) {
      start = g_log.shift[0];
      end = g_log.shift[1];
      return true;
    };
    host.objects_named = [](const char*, std::vector<std::int32_t>& ids) { ids = g_log.homes; };
    host.staff_max = [](const char*) { return 2; };
    // With a maximum of 2 staff, building 7 is full. Building 8 has no staff but still has a job,
    // and building 9 has neither, which makes it the only one of the three that can take a new
    // hire.
    host.building_staff = [](std::int32_t id) { return id == 7 ? 2 : 0; };
    host.building_has_job = [](std::int32_t id) { return id == 8; };
    // The world pointer stays the same through a test, so only a change of tick can look like
    // progress to the code that reads it.
    host.command_loop = [](const void*& world, std::uint64_t& tick) {
      world = &g_log;
      tick = g_log.tick;
      return true;
    };
    // Buildings 1 and 2 are each other's neighbours, so stepping from 1 leads to 2 and back to 1.
    host.adjacent_building = [](std::int32_t id, bool) { return id == 1 ? 2 : 1; };
    host.building_menu = [](std::int32_t) { return "NONE"; };
    host.select_object = [](std::int32_t id) { g_log.calls.push_back("select " + std::to_string(id)); };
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
         "DialogItem Objectives(0,0,100,100,none,1,1) {\r\n}\r\n"
         "DialogItem CancelBuildMode(0,0,100,100,none,2,1) {\r\n}\r\n"
         "DialogItem StaffBrowser(0,0,100,100,none,3,1) {\r\n}\r\n"
         "DialogItem MessageOKBox(0,0,100,100,none,4,1) {\r\n}\r\n"
         "DialogItem ConfirmDismiss(0,0,100,100,none,5,1) {\r\n}\r\n");
  }
  void TearDown() override {
    SetControlHooks({});
    SetGuiActionHost({});
    ManagerTest::TearDown();
  }
  // Calls the entry directly, without the call_action hook. A failed ASSERT here leaves only this
  // helper, so the test that called it carries on.
  void Run(const char* name, int dialog = 0) {
    const GuiActionEntry entry = LookupGuiAction(name);
    ASSERT_NE(entry, nullptr) << name;
    entry(dialog);
  }
};

// Names are folded to lower case before insertion, so two rows that differ only in case fail. The
// total of 120 has to be changed along with the table.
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

// kCount stands for "not found". The cases include a name one letter short and one a letter too
// long, to rule out prefix matches, and several spellings that share one action.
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

// Neither -1 nor kCount is a valid index, and both calls must do nothing. The single logged 7
// therefore comes from MP3_AmpPlay alone.
TEST_F(GuiActionsTest, ButtonsBindThroughTheInstalledTable) {
  EXPECT_EQ(FindAction("mp3_default"), static_cast<int>(GuiAction::kMP3Default));
  EXPECT_EQ(FindAction("MP3_Defaul"), -1);
  GetControlHooks().call_action(FindAction("MP3_AmpPlay"), 3);
  GetControlHooks().call_action(-1, 3);
  GetControlHooks().call_action(static_cast<int>(GuiAction::kCount), 3);
  EXPECT_EQ(g_log.music, (std::vector<int>{7}));
}

// Adds two functions to a copy of the fixture's host and installs it again. Only type 11 has
// objects, so just the cleaner icon may raise the count. The followed id is 11 * 100 + 0 = 1100.
TEST_F(GuiActionsTest, StaffIconsCountOnlyWithStaffOfTheirOwnClass) {
  GuiActionHost host = GetGuiActionHost();
  host.class_has_objects = [](std::int32_t type) { return type == 11; };  // cleaners only
  host.select_staff = [](std::int32_t type, std::int32_t slot) { return type * 100 + slot; };
  SetGuiActionHost(host);
  struct Case {
    const char* icon;
    bool counts;
  };
  const Case cases[] = {{"CleanerIcon", true},  {"LifeguardIcon", false}, {"BuilderIcon", false},
                        {"MechanicIcon", false}, {"RepIcon", false},       {"SecurityIcon", false}};
  for (const Case& c : cases) {
    const std::uint64_t before = GuiActionCount();
    Run(c.icon);
    EXPECT_EQ(GuiActionCount(), before + (c.counts ? 1 : 0)) << c.icon;
  }
  EXPECT_EQ(gui->FollowedObject(), 1100);  // the cleaner of slot 0 followed
}

// No provider is set, so the first two actions must leave both the count and the log untouched.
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

// The codes are not a plain run: 8 and 9 do not occur, and MP3_Default gives 15 while MP3_Refresh
// gives 14. The expected list follows the order of the names.
TEST_F(GuiActionsTest, MusicButtonsForwardTheirCodes) {
  for (const char* name : {"MP3_Sun", "MP3_Moon", "MP3_Repeat", "MP3_Shuffle", "MP3_Delete", "MP3_MoveUp",
                           "MP3_MoveDown", "MP3Play", "MP3Next", "MP3Previous", "MP3Stop", "MP3Pause",
                           "MP3_Default", "MP3_Refresh"})
    Run(name);
  EXPECT_EQ(g_log.music, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 15, 14}));
}

// ZoomIn asks for the level below and ZoomOut for the one above, within 0 to 2. At the end of the
// range, or from a level such as 5, nothing is requested. The fake host only records requests, so
// each case sets its own level.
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

// The volumes start 0.05 from their limits and must land exactly on them. The distance drops by 5
// per run under either name: 750 - 200 * 5 = -250, and one increase gives -245.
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

// With an existing slot, SaveGame only opens the question and must write nothing. The write and
// the OK box follow from SaveGameConfirm.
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
  // Radar and progress bar are switched off first, so finding them on later proves that the second
  // CameraMode brought them back.
  gui->SetRadarCreated(false);
  gui->HideProgressBar();
  Run("CameraMode");
  EXPECT_TRUE(gui->IsDialogOpen("CameraControls"));
  EXPECT_EQ(gui->RequestedMode(), ui::kModeCamera);
  Run("CameraMode");
  // Dialogs are updated once before checking that the closed one is gone.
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

// Two actions submit commands and three request a state. Both logs are compared in the order of
// the calls.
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

// The comparison is strict: at a cost of 100, cash of 100 is refused and 101 is enough.
TEST_F(GuiActionsTest, PlaceBuildingNeedsMoreMoneyThanTheCost) {
  g_log.cash = 100.0f;
  Run("PlaceBuilding");
  EXPECT_FALSE(gui->IsDialogOpen("CancelBuildMode"));
  g_log.cash = 101.0f;
  Run("PlaceBuilding");
  EXPECT_TRUE(gui->IsDialogOpen("CancelBuildMode"));
  EXPECT_EQ(gui->RequestedMode(), ui::kModeBuilding);
}

// Start and end both move by one hour and wrap on their own: 23 to 7 becomes 0 to 8, and
// decreasing turns it back. The command must carry the provider's id, 42.
TEST_F(GuiActionsTest, StaffHoursWrapAroundTheDay) {
  object::Prop member("cleaner");
  member.id = 42;
  struct Case {
    const char* action;
    std::int32_t from[2];
    std::int32_t to[2];
  };
  const Case cases[] = {{"IncStaffHours", {23, 7}, {0, 8}}, {"DecStaffHours", {0, 8}, {23, 7}},
                        {"IncStaffHours", {10, 18}, {11, 19}}};
  for (const Case& c : cases) {
    g_log.commands.clear();
    g_log.shift[0] = c.from[0];
    g_log.shift[1] = c.from[1];
    gui->SetVariableProvider(&member);
    Run(c.action);
    ASSERT_EQ(g_log.commands.size(), 1u) << c.action;
    EXPECT_EQ(g_log.commands[0], command::Command{(command::SetStaffShift{42, c.to[0], c.to[1]})}) << c.action;
  }
}

// Asking for another class switches the open browser instead of closing it. Only the repeated
// request for cleaners closes it.
TEST_F(GuiActionsTest, TheSameBrowserTwiceClosesIt) {
  Run("LifeguardBrowser");
  EXPECT_TRUE(gui->IsDialogOpen("StaffBrowser"));
  Run("CleanerBrowser");  // another class keeps it open
  EXPECT_TRUE(gui->IsDialogOpen("StaffBrowser"));
  EXPECT_EQ(gui->Context(10), 0);
  EXPECT_EQ(gui->Context(11), 0);
  Run("CleanerBrowser");
  gui->UpdateDialogs(0.0f);
  EXPECT_FALSE(gui->IsDialogOpen("StaffBrowser"));
}

// The value 4 in context 11 selects lifeguards. No home gives one message; homes 7 and 8, one full
// and one with a job, give the other; home 9 has room, so no box opens. The hire command is
// submitted in all three cases, so the message does not stop it.
TEST_F(GuiActionsTest, HiringLifeguardsNeedsARoomyFinishedHome) {
  gui->SetContext(11, 4);
  struct Case {
    std::vector<std::int32_t> homes;
    const char* message;  // null: no message box
  };
  const Case cases[] = {{{}, "STAFFB_NOHOME_LIFEGUARDS"}, {{7, 8}, "STAFFB_NOSPACE_LIFEGUARDS"}, {{7, 9}, nullptr}};
  for (const Case& c : cases) {
    g_log.homes = c.homes;
    g_log.commands.clear();
    // Closes the previous case's message box, which would otherwise be mistaken for this one's.
    gui->CloseAllDialogs();
    gui->UpdateDialogs(0.0f);
    Run("HireNewStaff");
    ASSERT_EQ(g_log.commands.size(), 1u);
    EXPECT_EQ(g_log.commands[0], command::Command{command::HireStaff{"Lifeguard"}});
    EXPECT_EQ(gui->IsDialogOpen("MessageOKBox"), c.message != nullptr);
    if (c.message != nullptr) {
      EXPECT_STREQ(gui->MessageBoxText(), c.message);
    }
  }
}

// Hiring at tick 0 leaves a refresh waiting. At the same tick nothing happens, at tick 1 the
// browser turns dirty, and at tick 2 it stays untouched because the one refresh is used up.
TEST_F(GuiActionsTest, DialogsRefreshOnceTheCommandTickMoves) {
  gui->ShowDialog("StaffBrowser", nullptr, false);
  gui->Update(0.0f);
  ui::GuiDialog* browser = Dialog("StaffBrowser");
  ASSERT_NE(browser, nullptr);
  gui->SetContext(11, 4);
  g_log.homes = {9};
  Run("HireNewStaff");
  browser->dirty = 0;
  RefreshCommandDialogs();
  EXPECT_EQ(browser->dirty, 0);
  g_log.tick = 1;
  RefreshCommandDialogs();
  EXPECT_NE(browser->dirty, 0);
  browser->dirty = 0;
  g_log.tick = 2;
  RefreshCommandDialogs();
  EXPECT_EQ(browser->dirty, 0);
}

// The two neighbours lead back to each other and neither has a menu, so the search has to end by
// itself. A selection would show up in the log as "select" and an id.
TEST_F(GuiActionsTest, BrowsingBuildingsWithoutMenusEnds) {
  object::Prop shown("bar");
  shown.id = 1;
  gui->SetVariableProvider(&shown);
  Run("NextBuilding");
  EXPECT_TRUE(g_log.calls.empty());
}

}  // namespace
}  // namespace vux::gui::testing
