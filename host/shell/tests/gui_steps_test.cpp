#include "host/gui_steps.h"

#include <gtest/gtest.h>

#include <string>

#include "game/context.h"
#include "gui/gui_content.h"
#include "gui/services.h"
#include "host/bootstrap.h"
#include "host/game.h"
#include "host/startup_tables.h"

namespace {

TEST(GuiSteps, ShellRecordReachesTheClockTablesAndOwnCredits) {
  vux::host::InstallGuiSteps();
  const vux::gui::Shell& shell = vux::gui::GetShell();
  ASSERT_NE(shell.frame_seconds, nullptr);
  EXPECT_EQ(shell.frame_seconds(), 0.0f);  // no game yet
  ASSERT_TRUE(vux::game::CreateGameRecord());
  vux::game::GetContext().game->clock.delta = 0.25f;
  EXPECT_EQ(shell.frame_seconds(), 0.25f);
  vux::game::DestroyGameRecord();
  vux::game::InitStartupTables();
  EXPECT_STREQ(shell.main_item_sprite_names()[2], "UI3_combobox_textarea_b");
  // Before any content is loaded the roll holds the program's own six rows.
  const auto own = vux::gui::gui_content::CreditRows();
  ASSERT_EQ(own.size(), 6u);
  EXPECT_EQ(own.front().line, 9000);
  EXPECT_EQ(own.back().kind, 1);
  // Clicks before the game's sound exists are silent, not a crash.
  ASSERT_NE(shell.play_sample, nullptr);
  ASSERT_EQ(vux::game::GetContext().sound, nullptr);
  shell.play_sample("ButtonClick", 0, 0.0f);
  // The step is installed (a name the bootstrap knows and does not own).
  EXPECT_TRUE(vux::SetInitStep("vux::gui::gui_content::Load", nullptr));
  vux::gui::SetShell({});
}

}  // namespace
