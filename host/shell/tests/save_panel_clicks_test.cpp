// The save and load panels played with the mouse on the demo resort: the
// pointer moved and the button pressed through the platform's input, as a
// player does. The resort is saved from the in-world save panel and loaded
// back from the load panel.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "demo_game_fixture.h"
#include "gui/list_box.h"
#include "host/pending_load.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "objects/world_snapshot.h"
#include "render/map_view.h"
#include "testsupport/log_capture.h"

namespace vux::game::testing {
namespace {

class SavePanelClicksTest : public DemoGameTest {
 protected:
  // The resort stands still, so the world saved is the world before the
  // clicks, whatever frames they take.
  void StartPausedResort() {
    ASSERT_NO_FATAL_FAILURE(EnterTheIsland());
    ASSERT_NO_FATAL_FAILURE(AwaitOpeningGlide());
    Frames(50);
    GetContext().world->paused = 1;
    Frames(2);
  }
  static std::string Snapshot() { return world_snapshot::CaptureWorld(*GetContext().world, 0).Text(); }
  // The message line's state is not saved: after a load the next pending
  // message shows at once, even in a paused resort. The rest is the save.
  static std::string WithoutFeedback(const std::string& snapshot) {
    std::istringstream lines(snapshot);
    std::string line, kept;
    while (std::getline(lines, line))
      if (!line.starts_with("FeedbackManager\t")) kept += line + "\n";
    return kept;
  }
  // The colours baked into the map view under every building's sprite, in
  // the building list's order.
  static std::vector<std::uint16_t> BuildingColours() {
    ui::MapView& view = *GetContext().map_view;
    const object::BuildingView& drawing = object::GetBuildingView();
    std::vector<std::uint16_t> colours;
    for (object::Base* o : GetContext().object_manager->active_buildings) {
      std::int32_t frame[4] = {}, x = 0, y = 0;
      if (drawing.frame_rect == nullptr || !drawing.frame_rect(*static_cast<object::Building*>(o), 0, frame)) continue;
      view.WorldToInt(o->position, &x, &y);
      for (std::int32_t row = 0; row < frame[3]; ++row)
        for (std::int32_t column = 0; column < frame[2]; ++column) {
          const std::uint32_t* word = view.WordAt(x + frame[0] + column, y + frame[1] + row);
          colours.push_back(word != nullptr ? static_cast<std::uint16_t>(*word) : 0);
        }
    }
    return colours;
  }
  bool Open(const char* dialog) const { return gui_->IsDialogOpen(dialog); }
  static std::filesystem::path Slot(int n) { return "savegames/save" + std::to_string(n) + ".vux.save"; }
};

TEST_F(SavePanelClicksTest, TheResortSavedFromTheOptionsIsLoadedBackFromTheLoadPanel) {
  ASSERT_NO_FATAL_FAILURE(StartPausedResort());
  const std::string saved = Snapshot();
  const std::vector<std::uint16_t> buildings = BuildingColours();
  ASSERT_FALSE(buildings.empty());
  testsupport::LogCapture log;

  // Options, Save game, Save into the new slot, OK, Close.
  ClickButton("InGameOptions");
  ASSERT_TRUE(Open("InGameOptions"));
  ClickButton("SaveGamePanel");
  ASSERT_TRUE(Open("SaveGameMenu"));
  ClickButton("SaveGame");
  ASSERT_TRUE(std::filesystem::exists(Slot(0)));
  ASSERT_TRUE(Open("SaveOKBox"));
  ClickButton("ExitSaveOK");
  EXPECT_FALSE(Open("SaveOKBox"));
  ClickButton("ExitLoadGame");
  EXPECT_FALSE(Open("SaveGameMenu"));

  // The options stayed open under the save panel; its button closes them,
  // and the next click opens them again.
  EXPECT_TRUE(Open("InGameOptions"));
  EXPECT_FALSE(gui_->IsBlockingDialogOpen());
  ClickButton("InGameOptions");
  EXPECT_FALSE(Open("InGameOptions"));
  ClickButton("InGameOptions");
  ASSERT_TRUE(Open("InGameOptions"));

  // The cash moved after the save: only a load brings the saved sum back
  // (a new World may well reuse the old one's address).
  GetContext().world->player->cash += 12345.0f;
  ASSERT_NE(WorldSnapshot::HashOf(WithoutFeedback(Snapshot())), WorldSnapshot::HashOf(WithoutFeedback(saved)));

  // Load game, the first (only) row, Load.
  ClickButton("LoadGamePanel");
  ASSERT_TRUE(Open("LoadGameMenu"));
  ASSERT_NE(gui_->FindListBox("LoadListBox"), nullptr);
  EXPECT_EQ(gui_->FindListBox("LoadListBox")->row_count, 1);
  ClickButton("LoadGame");
  EXPECT_FALSE(ui::LoadPendingFor(*game_));
  ASSERT_TRUE(InState(kInWorld));
  EXPECT_FALSE(Open("LoadGameMenu"));
  for (const std::string& line : log.lines())
    EXPECT_FALSE(line.starts_with("save slot") || line.starts_with("load ")) << line;
  EXPECT_EQ(WorldSnapshot::HashOf(WithoutFeedback(Snapshot())), WorldSnapshot::HashOf(WithoutFeedback(saved)));
  // The buildings are baked into the new World's view as they were in the old one.
  Frames(2);
  const std::vector<std::uint16_t> loaded_buildings = BuildingColours();
  ASSERT_EQ(loaded_buildings.size(), buildings.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < buildings.size(); ++i) differing += buildings[i] != loaded_buildings[i] ? 1 : 0;
  EXPECT_EQ(differing, 0u) << "of " << buildings.size() << " pixels under the buildings";
}

}  // namespace
}  // namespace vux::game::testing
