#pragma once
// A whole game created headless on the live services and the real GUI
// manager, over a fixture pack written into a temporary working folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "audio/sound_bank.h"
#include "content_testsupport/fixture_pack.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/game_hooks.h"
#include "gui/actions.h"
#include "gui/control_values.h"
#include "gui/gui_layouts.h"
#include "gui/drop_down.h"
#include "gui/image_list.h"
#include "gui/manager.h"
#include "gui/modes.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/game_services.h"
#include "render/sprite_bank.h"
#include "testsupport/temp_dir.h"

namespace vux::game::testing {

class LiveGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    unsetenv("VUX_PACK");
    const testsupport::FixturePack pack(dir_.path());
    testsupport::WriteStandardPack(pack);
    testsupport::WriteGameCreationAssets(pack);
    AddToPack(pack);
    pack_ = pack.dir();
    ui::ConfigureSpriteBank(pack.dir() / "sprites");
    audio::ConfigureSamples(dir_.path().u16string());
    gui::gui_layouts::Reset();
    ASSERT_TRUE(gui::gui_layouts::LoadPack(pack_));
    SetServices(&LiveServices());
    InstallGuiManagerHost();
    InstallLinks();
    SetFatalErrorTrap(Trap);
    game_ = game_api::Create(nullptr, nullptr);
    ASSERT_NE(game_, nullptr);
    gui_ = game_->gui_manager.get();
    ASSERT_NE(gui_, nullptr);
  }
  void TearDown() override {
    game_api::Destroy();
    ClearGameHookSlots();
    ui::SetGuiManagerHost({});
    RemoveLinks();
    SetFatalErrorTrap(nullptr);
    SetServices(nullptr);
    gui::gui_layouts::Reset();
    std::filesystem::current_path(previous_);
  }
  // What a test adds to the pack, and the link records it installs and clears.
  virtual void AddToPack(const testsupport::FixturePack&) {}
  virtual void InstallLinks() {}
  virtual void RemoveLinks() {}

  static void Trap(const char* message) { throw std::runtime_error(message); }

  testsupport::TempDir dir_;
  std::filesystem::path previous_;
  std::filesystem::path pack_;
  Game* game_ = nullptr;
  ui::GuiManager* gui_ = nullptr;
};

// The same game with the GUI's link records filled as the program fills them.
class GuiLinkedGameTest : public LiveGameTest {
 protected:
  // The settings' default playlist: the manager's music player opens each track.
  void AddToPack(const testsupport::FixturePack& pack) override {
    for (const char* time : {"day", "night"})
      for (int i = 1; i <= 6; ++i) pack.Write(std::string("music/") + time + std::to_string(i) + ".mp3", "");
  }
  void InstallLinks() override {
    controls_ = gui::GetControlHooks();
    gui::InstallGuiActions();  // as the program's GUI steps do first
    InstallGuiLinks();
  }
  void RemoveLinks() override {
    gui::SetGuiActionHost({});
    gui::SetGuiModeServices({});
    gui::SetControlHooks(controls_);
    gui::SetImageListSources({});
    gui::SetListSources({});
  }
  gui::ControlHooks controls_;
};

}  // namespace vux::game::testing
