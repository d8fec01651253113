#pragma once
// A converter fixture installation imported into <game dir>/packs/base, as
// scripts/run.sh does with vux-convert-demo, the options file that lists the
// demo's own two tracks, and DemoGameTest: the game created headless on the
// demo resort with everything the program installs, its input read from the
// platform's SDL input (where tests inject mouse events) and frames of a
// fixed 40 ms of game time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/pack_path.h"
#include "convert_testsupport/fixture_demo_resort.h"
#include "convert_testsupport/fixture_install.h"
#include "audio/sound_bank.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/game_hooks.h"
#include "game/game_parameters.h"
#include "gui/actions.h"
#include "gui/control_values.h"
#include "gui/gui_layouts.h"
#include "gui/drop_down.h"
#include "gui/gui_content.h"
#include "gui/image_list.h"
#include "gui/manager.h"
#include "gui/modes.h"
#include "host/building_links.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/game_services.h"
#include "host/guest_links.h"
#include "host/map_view_links.h"
#include "host/gui_steps.h"
#include "host/sprite_links.h"
#include "host/world_steps.h"
#include "host_testsupport/demo_resort.h"
#include "platform/input.h"
#include "render/sprite_bank.h"
#include "scripting/script_vocabulary.h"
#include "scripting/world_vocabulary.h"
#include "testsupport/temp_dir.h"
#include "render/map_view.h"
#include "world/feedback_vocabulary.h"
#include "world/map.h"
#include "world/world_links.h"

namespace vux::game::testing {

inline bool ImportInstallation(const testsupport::FixtureInstall& install, const std::filesystem::path& game_dir) {
  std::string error;
  const bool ok = host::testing::ImportInstallation(install, game_dir, error);
  EXPECT_TRUE(ok) << error;
  return ok;
}

// The default playlist names the original soundtrack, which a windowed run
// requires; the demo's settings list the demo's own tracks instead.
inline void WriteDemoSettings(const std::filesystem::path& game_dir) {
  testsupport::WriteFile(game_dir / "Mirtavale.ini", testsupport::DemoOptionsIni());
}

inline constexpr std::int32_t kDemoFrameMs = 40;

inline ClockTickFn& DemoClockTick() {
  static ClockTickFn tick = nullptr;
  return tick;
}
// Every frame lasts kDemoFrameMs of game time, so a button's 0.05 s delay
// takes the same frames on any machine.
inline void DemoFixedTick(GameClock* clock, std::int32_t) {
  const auto elapsed = static_cast<std::int32_t>(clock->seconds * 1000.0f + 0.5f);
  DemoClockTick()(clock, clock->start_ms + elapsed + kDemoFrameMs);
}
inline void DemoTrap(const char* message) { throw std::runtime_error(message); }

class DemoGameTest : public ::testing::Test {
 protected:
  // The demo is imported once per suite; each game plays on its own copy.
  static void SetUpTestSuite() {
    imported_ = new testsupport::TempDir;
    if (!ImportInstallation(testsupport::DemoResortInstall(), imported_->path())) TearDownTestSuite();
  }
  static void TearDownTestSuite() {
    delete imported_;
    imported_ = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(imported_, nullptr) << "the demo did not import";
    std::filesystem::copy(imported_->path(), dir_.path(), std::filesystem::copy_options::recursive);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    unsetenv("VUX_PACK");
    // The SDL input counts as active without a focused window.
    setenv("VUX_HIDDEN", "1", 1);
    WriteDemoSettings(dir_.path());
    const std::filesystem::path pack = dir_.path() / pack_path::Selected();
    const std::u16string game_dir = dir_.path().u16string() + u"/";
    map::SetPackDirectory(game_dir);
    ASSERT_TRUE(world::LoadWorldScriptVocabulary(game_dir));
    ASSERT_TRUE(object::LoadScriptProgramVocabulary(game_dir));
    ASSERT_TRUE(feedback::LoadFeedbackVocabulary(game_dir));
    ASSERT_TRUE(ui::ConfigureSpriteAnimations(pack / "sprites"));
    ASSERT_TRUE(ui::ConfigureSpriteBank(pack / "sprites"));
    audio::ConfigureSamples(dir_.path().u16string());
    gui::gui_layouts::Reset();
    ASSERT_TRUE(gui::gui_layouts::LoadPack(pack));
    // The lists and headings the dialogs' tables show, as the program's
    // start loads them.
    ASSERT_TRUE(gui::gui_content::Load(game_dir));
    // What the program installs before creating the game; the World's and
    // the view's records are put back afterwards.
    controls_ = gui::GetControlHooks();
    saved_host_ = world::GetHostLinks();
    saved_view_ = ui::GetMapViewServices();
    host::InstallWorldSteps();
    host::InstallGuestLinks();
    host::InstallSpriteLinks();
    host::InstallBuildingLinks();
    host::InstallMapViewLinks();
    host::InstallGuiSteps();
    game_parameters::Construct(&parameters_, "data/script/gameparameters.pis");
    SetServices(&LiveServices());
    InstallGuiManagerHost();
    InstallGuiLinks();
    SetFatalErrorTrap(DemoTrap);
    ASSERT_TRUE(WrapGameClockUpdate(DemoFixedTick, &DemoClockTick()));
    ui::SetInputBackend(platform::PlatformInputBackend());
    ASSERT_TRUE(ui::CurrentInputBackend().Init());
    game_ = game_api::Create(nullptr, nullptr);
    ASSERT_NE(game_, nullptr);
    gui_ = game_->gui_manager.get();
    ASSERT_NE(gui_, nullptr);
  }
  void TearDown() override {
    platform::ClearSyntheticCursor();
    game_api::Destroy();
    ui::SetInputBackend(nullptr);
    game_parameters::Destruct(&parameters_);
    ClearGameHookSlots();
    ui::SetGuiManagerHost({});
    gui::SetGuiActionHost({});
    gui::SetGuiModeServices({});
    gui::SetImageListSources({});
    gui::SetListSources({});
    gui::SetControlHooks(controls_);
    world::SetHostLinks(saved_host_);
    ui::SetMapViewServices(saved_view_);
    SetFatalErrorTrap(nullptr);
    SetServices(nullptr);
    gui::gui_layouts::Reset();
    unsetenv("VUX_HIDDEN");
    std::filesystem::current_path(previous_);
  }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      game_api::Update(game_);
      game_api::Render(game_);
    }
  }
  bool InState(StateIndex index) const { return game_->current_state == game_->states.states[index]; }
  // The first scenario entered through the game's API, without the menus.
  void EnterTheIsland() {
    const int first = 0;
    game_api::SetVariable("GAME_SCENARIO_SELECT", &first);
    game_api::SetNextState(kInWorld);
    Frames(2);
    ASSERT_TRUE(InState(kInWorld));
    ASSERT_NE(GetContext().world, nullptr);
  }

  static inline testsupport::TempDir* imported_ = nullptr;
  testsupport::TempDir dir_;
  std::filesystem::path previous_;
  GameParameters parameters_;
  gui::ControlHooks controls_;
  world::HostLinks saved_host_;
  ui::MapViewServices saved_view_;
  Game* game_ = nullptr;
  ui::GuiManager* gui_ = nullptr;
};

}  // namespace vux::game::testing
