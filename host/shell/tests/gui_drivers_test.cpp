// The GUI's call drivers on the live demo resort, run as a script runs them
// ("call-drive <counter> <count>"): what each submitted, and that the GUI is
// put back as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/call_counter.h"
#include "command_fixture.h"
#include "gui/control_values.h"
#include "gui/drivers.h"
#include "gui/drop_down.h"
#include "gui/manager.h"
#include "objects/object_queries.h"
#include "testsupport/log_capture.h"

namespace vux::game::testing {
namespace {

using vux::testsupport::LogCapture;

// Registers the GUI's driver groups and enters the island before each test. Drive returns the log
// lines of one call: the last is the report with calls-delta, and a refusal adds a FAILED line
// before it.
class GuiDriversTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ASSERT_TRUE(gui::RegisterGuiActionDrivers());
    ASSERT_TRUE(gui::RegisterGuiControls());
    ASSERT_TRUE(gui::RegisterGuiLists());
    ASSERT_TRUE(gui::RegisterGuiDialogDrivers());
    ASSERT_TRUE(gui::RegisterGuiTables());
    ASSERT_TRUE(gui::RegisterPlaceModeDrivers());
    ASSERT_TRUE(gui::RegisterToolModeDrivers());
    // A fatal assertion inside a helper only leaves the helper, so this wrapper is what stops
    // SetUp as well.
    ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
  }
  // Records what the drivers submit instead of queueing it.
  struct Submitted {
    // Keeps the present hooks and replaces only submit_command, so the other hooks go on working.
    // It also empties the shared list, so a test counts from zero.
    explicit Submitted() : saved(gui::GetControlHooks()) {
      Commands().clear();
      gui::ControlHooks hooks = saved;
      hooks.submit_command = [](const command::Command& c) { Commands().push_back(c); };
      gui::SetControlHooks(hooks);
    }
    // Puts the hooks back even when an assertion leaves the test early.
    ~Submitted() { gui::SetControlHooks(saved); }
    static std::vector<command::Command>& Commands() {
      // Static because the hook captures nothing and needs a list it can reach without an object.
      static std::vector<command::Command> commands;
      return commands;
    }
    gui::ControlHooks saved;
  };
};

TEST_F(GuiDriversTest, OpenBuildingOpensAClosedBuildingOneFrameLater) {
  object::Building& hotel = *BuildingOf("HOTEL");
  const int id = static_cast<int>(hotel.id);
  EXPECT_EQ(Drive("GuiActionCloseBuilding", id).back(), "autotest: call-drive GuiActionCloseBuilding " +
                                                            std::to_string(id) + " calls-delta=0");
  // The close command is only queued by the drive, so frames must pass before the building is
  // closed and can serve as the starting point.
  Frames(2);
  ASSERT_TRUE(hotel.user_closed);
  Drive("GuiActionOpenBuilding", id);
  EXPECT_TRUE(hotel.user_closed) << "applied in the same frame";
  Frames(2);
  EXPECT_FALSE(hotel.user_closed);
}

TEST_F(GuiDriversTest, HireNewStaffTakesTheCountAsTheClassAndRestoresTheContext) {
  ui::GuiManager& gui = *gui_;
  object::Base* before = FindOfType(object::kGuest);
  gui.SetVariableProvider(before);
  // Recognisable values in the two context slots and a known provider, so that the checks at the
  // end can tell restored from merely reset.
  gui.SetContext(11, 4);
  gui.SetContext(12, 77);
  Submitted submitted;
  Drive("GuiActionHireNewStaff", 3);
  ASSERT_EQ(Submitted::Commands().size(), 1u);
  EXPECT_EQ(Submitted::Commands()[0], command::Command{command::HireStaff{"Rep"}});
  // The values just outside both ends of the range 0-5.
  for (const int outside : {6, -1}) Drive("GuiActionHireNewStaff", outside);
  EXPECT_EQ(Submitted::Commands().size(), 1u) << "classes outside 0-5 hire no one";
  EXPECT_EQ(gui.Context(11), 4);
  EXPECT_EQ(gui.Context(12), 77);
  EXPECT_EQ(gui.VariableProvider(), before);
}

TEST_F(GuiDriversTest, ExitDialogResumeClosesEveryDialogAndResumes) {
  ui::GuiManager& gui = *gui_;
  // Opens a dialog first, so that the count of zero below shows that it was closed.
  gui.ShowDialog("PauseBox", nullptr, false);
  const object::Building& hotel = *BuildingOf("HOTEL");
  Submitted submitted;
  Drive("GuiActionExitDialogResume", static_cast<int>(hotel.id));
  Frames(1);
  EXPECT_EQ(gui.GetDialogCount(), 0);
  ASSERT_EQ(Submitted::Commands().size(), 1u);
  EXPECT_EQ(Submitted::Commands()[0], command::Command{command::ResumeGame{}});
  Drive("GuiActionClosePause", static_cast<int>(hotel.id));
  ASSERT_EQ(Submitted::Commands().size(), 2u);
  // Closing the pause box submits SetPaused{false}, a different command from the ResumeGame above.
  // Both are in the list because it gathers everything since submitted was created.
  EXPECT_EQ(Submitted::Commands()[1], command::Command{command::SetPaused{false}});
}

TEST_F(GuiDriversTest, ConfirmSellCountsItselfAndMissingObjectsAreRefused) {
  const object::Building& hotel = *BuildingOf("HOTEL");
  // This action counts its own call, hence a delta of 1 where GuiActionCloseBuilding reports 0.
  EXPECT_EQ(Drive("GuiActionConfirmSell", static_cast<int>(hotel.id)).back(),
            "autotest: call-drive GuiActionConfirmSell " + std::to_string(hotel.id) + " calls-delta=1");
  const std::vector<std::string> lines = Drive("GuiActionConfirmSell", 4000000);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "autotest: FAILED GuiActionConfirmSell needs gameplay and an object id");
  EXPECT_EQ(Drive("GuiActionCallRepair", 4000000)[0],
            "autotest: FAILED GuiAction command driver needs gameplay and an object id");
  // Back in the main menu there is no World, so even class 3, which hired a Rep during play, is
  // refused.
  game_api::SetNextState(kMainMenu);
  Frames(2);
  ASSERT_EQ(GetContext().world, nullptr);
  EXPECT_EQ(Drive("GuiActionHireNewStaff", 3)[0],
            "autotest: FAILED GuiAction command driver needs gameplay and an object id");
}

TEST_F(GuiDriversTest, ControlsSubmitWhatTheirClickWouldAndTheShiftWrapsAroundTheDay) {
  auto* rep = dynamic_cast<object::Staff*>(NewObject("representative", object::kRep));
  ASSERT_NE(rep, nullptr);
  const int id = static_cast<int>(rep->id);
  rep->wage = 12;
  // A shift across midnight: one hour up turns 23-7 into 0-8, where the start wraps from 23 to 0.
  rep->start_time = 23;
  rep->end_time = 7;
  Submitted submitted;
  Drive("GuiControlWage", id);
  Drive("GuiTableShiftUp", id);
  // Set by hand, because the recorded commands are never applied. One hour down then turns 0-8
  // back into 23-7.
  rep->start_time = 0;
  rep->end_time = 8;
  Drive("GuiTableShiftDown", id);
  const std::vector<command::Command> expected = {command::SetStaffWage{rep->id, 40},
                                                  command::SetStaffShift{rep->id, 0, 8},
                                                  command::SetStaffShift{rep->id, 23, 7}};
  EXPECT_EQ(Submitted::Commands(), expected);
  const object::Building& hotel = *BuildingOf("HOTEL");
  // The hotel exists but is not staff, so an existing id alone is not enough for the shift
  // drivers.
  EXPECT_EQ(Drive("GuiTableShiftUp", static_cast<int>(hotel.id))[0],
            "autotest: FAILED GuiTable shift driver needs a staff id");
  EXPECT_EQ(Drive("GuiControlWage", 4000000)[0],
            "autotest: FAILED GuiControl command driver needs gameplay and an object id");
}

TEST_F(GuiDriversTest, TheBeerListNeedsAnotherBeerThanTheBuildingsOwn) {
  object::Building& bar = *BuildingOf("BEACHBAR");
  auto& beers = GetContext().world->world_params->beers;
  ASSERT_GE(beers.size(), 1u);
  // The bar's own beer is row 0, so the driver has to pick row 1.
  bar.beer = 0;
  // The beer rows as the list's sources give them.
  gui::ListSources sources = gui::GetListSources();
  // Both sources look at the World's list at every call, so the changes made to it below are seen
  // at once.
  sources.beer_count = [] { return static_cast<int>(GetContext().world->world_params->beers.size()); };
  sources.beer_key = [](int i) { return GetContext().world->world_params->beers[static_cast<std::size_t>(i)].key; };
  gui::SetListSources(sources);
  // The list needs a second row to choose. Where the game data has just one beer, a copy under
  // another key is added.
  if (beers.size() < 2) {
    beers.push_back(beers[0]);
    beers[1].key = "SECOND_BEER";
  }
  Submitted submitted;
  Drive("GuiListBeer", static_cast<int>(bar.id));
  ASSERT_EQ(Submitted::Commands().size(), 1u);
  const command::Command expected = command::SetBeer{bar.id, beers[1].key};
  EXPECT_EQ(Submitted::Commands()[0], expected);
  // Leaves only the beer the bar already has, so there is no other row to select.
  beers.resize(1);
  EXPECT_EQ(Drive("GuiListBeer", static_cast<int>(bar.id))[0],
            "autotest: FAILED GuiList command driver found no row to select");
  EXPECT_EQ(Drive("GuiListBeer", 4000000)[0],
            "autotest: FAILED GuiList command driver needs gameplay and a building id");
}

TEST_F(GuiDriversTest, PanelIndicesOutsideZeroToSevenRecordIndex) {
  for (const int index : {8, -1}) {
    const std::vector<std::string> lines = Drive("GuiManagerPanelsDrive", index);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("autotest: FAILED counter-check GuiManagerPanelsDrive #"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("index"), std::string::npos) << lines[0];
    // The call is counted although the index was refused.
    EXPECT_EQ(lines[1], "autotest: call-drive GuiManagerPanelsDrive " + std::to_string(index) + " calls-delta=1");
  }
  // Neither refused index opened the dialog, so index 6 below is what opens it.
  EXPECT_FALSE(gui_->IsDialogOpen("PauseBox"));
  EXPECT_EQ(Drive("GuiManagerPanelsDrive", 6).back(), "autotest: call-drive GuiManagerPanelsDrive 6 calls-delta=1");
  EXPECT_TRUE(gui_->IsDialogOpen("PauseBox"));
  // The index is one past the last dialog definition. A single line in the answer means that no
  // FAILED line came with it.
  const std::vector<std::string> live = Drive("GuiManagerDialogsLive", static_cast<int>(gui_->DialogDefinitions().size()));
  EXPECT_EQ(live.size(), 1u) << live[0];
}

TEST_F(GuiDriversTest, ModeDriversEnterTheModeWithTheirItem) {
  ui::GuiManager& gui = *gui_;
  EXPECT_EQ(Drive("GuiModesPlaceLive", 3)[0], "autotest: FAILED GuiModesPlaceLive invalid mode/gameplay");
  // Mode 4 is the default mode and places nothing, while 5 is accepted on the next line.
  EXPECT_EQ(Drive("GuiModesPlaceClickEnter", 4)[0], "autotest: FAILED GuiModesPlaceClickEnter invalid mode/gameplay");
  EXPECT_EQ(Drive("GuiModesPlaceClickEnter", 5).back(), "autotest: call-drive GuiModesPlaceClickEnter 5 calls-delta=1");
  Frames(1);
  EXPECT_EQ(gui.CurrentMode(), ui::kModeBuilding);
  // The smallest priced building with a footprint; the first of equal area.
  const auto& buildings = GetContext().world->world_params->buildings;
  // Context value 0 holds the row of the chosen building in the World's building table.
  const auto& chosen = buildings[static_cast<std::size_t>(gui.Context(0))];
  for (const tables::BuildingDef& def : buildings) {
    // Only buildings with a price, a footprint and a real size can be chosen, so only these are
    // compared by area.
    if (def.build_cost > 0 && def.footprint != nullptr && def.width > 0 && def.height > 0) {
      EXPECT_GE(def.width * def.height, chosen.width * chosen.height) << def.key;
    }
  }
  EXPECT_EQ(Drive("GuiModeSwitch", ui::kModeDefault).back(), "autotest: call-drive GuiModeSwitch 4 calls-delta=1");
  // The mode is read after a frame has run, as with the building mode above.
  Frames(1);
  EXPECT_EQ(gui.CurrentMode(), ui::kModeDefault);
  // Send staff takes a builder before any other class.
  const auto builders = object::object_manager::GetListByClass(GetContext().object_manager, object::kBuilder);
  const std::vector<std::string> lines = Drive("GuiModeClickEnter", ui::kModeSendStaff);
  // Whether the demo resort has a builder is not fixed here, so both outcomes are checked: a
  // refusal without one, otherwise the first builder's id in context value 9.
  if (builders.empty()) {
    EXPECT_EQ(lines[0], "autotest: FAILED GuiModeClickEnter found no staff member (spawn-builder first)");
  } else {
    EXPECT_EQ(gui.Context(9), static_cast<int>(builders.front()->id));
  }
}

}  // namespace
}  // namespace vux::game::testing
