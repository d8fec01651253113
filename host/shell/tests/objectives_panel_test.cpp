// The progress panel beside the bar shows the scenario's objectives with
// their ticks: an objective met during play marks it for drawing in the same
// frame, so the tick shows at once and not only after the next load.
#include <gtest/gtest.h>

#include "gui/dialog.h"
#include "gui/manager.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host_testsupport/demo_resort.h"
#include "world/world.h"

namespace vux::host::testing {
namespace {

TEST(ObjectivesPanel, AnObjectiveMetInPlayMarksThePanelInThatFrame) {
  DemoResortOptions options;
  options.settle_frames = 0;
  DemoResort resort(options);
  ASSERT_TRUE(resort.ready());
  ui::GuiManager* gui = resort.game()->gui_manager.get();
  ASSERT_NE(gui, nullptr);
  ASSERT_NE(gui->ProgressDialog(), nullptr);
  world::World* world = resort.world();
  ASSERT_NE(world, nullptr);
  // The demo's second objective: more than fourteen guests at once.
  ASSERT_EQ(world->objective_status[1], 0);
  int frames = 0;
  for (; frames < 3000 && world->objective_status[1] == 0; ++frames) {
    game::game_api::Render(resort.game());
    ASSERT_EQ(gui->ProgressDialog()->dirty, 0) << "drawn, frame " << frames;
    resort.Frame();
  }
  ASSERT_EQ(world->objective_status[1], 1) << "not met in " << frames << " frames";
  EXPECT_EQ(gui->ProgressDialog()->dirty, 1);
  game::game_api::Render(resort.game());
  EXPECT_EQ(gui->ProgressDialog()->dirty, 0);
}

}  // namespace
}  // namespace vux::host::testing
