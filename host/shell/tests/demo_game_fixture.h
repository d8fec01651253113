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
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/pack_path.h"
#include "content/world_params.h"
#include "convert_testsupport/fixture_demo_resort.h"
#include "convert_testsupport/fixture_install.h"
#include "audio/sound_bank.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/game_hooks.h"
#include "game/game_parameters.h"
#include "gui/actions.h"
#include "gui/containers.h"
#include "gui/control_values.h"
#include "gui/controls.h"
#include "gui/gui_layouts.h"
#include "gui/drop_down.h"
#include "gui/gui_content.h"
#include "gui/image_list.h"
#include "gui/manager.h"
#include "gui/modes.h"
#include "gui/placement.h"
#include "host/building_links.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/game_services.h"
#include "host/guest_links.h"
#include "host/map_view_links.h"
#include "host/object_draw_links.h"
#include "host/save_load.h"
#include "host/gui_steps.h"
#include "host/sprite_links.h"
#include "host/thing_links.h"
#include "host/startup_tables.h"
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
#include "world/world.h"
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
// Frames after a click: its press fires 0.05 s later; dialogs open and close.
inline constexpr int kSettle = 6;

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
    AdjustPack(dir_.path() / pack_path::Selected());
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
    InitStartupTables();  // the game's speed table: without it the World's time stands still
    host::InstallWorldSteps();
    host::InstallGuestLinks();
    host::InstallSpriteLinks();
    host::InstallThingLinks();
    host::InstallBuildingLinks();
    host::InstallMapViewLinks();
    host::InstallObjectDrawLinks();
    host::InstallGuiSteps();
    host::InstallSaveLoad();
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

  // Called with this game's copy of the pack before anything reads it.
  virtual void AdjustPack(const std::filesystem::path& pack) { (void)pack; }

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

  // The scenario's opening glide of the camera run out.
  void AwaitOpeningGlide() {
    const ui::MapView& view = *GetContext().map_view;
    for (int i = 0; i < 500 && view.camera_locked != 0; ++i) Frames(1);
    ASSERT_EQ(view.camera_locked, 0) << "tween " << int(view.tween_active) << " start " << view.tween_start_time
                                     << " duration " << view.tween_duration << " now " << GetContext().world->game_time
                                     << " paused " << GetContext().world->paused;
  }

  // A left click at a screen point: the pointer rests there for a frame (a
  // button fires only from hover), goes down, and comes up a frame later.
  void ClickAt(int x, int y) {
    platform::SetSyntheticCursor(x, y);
    Frames(1);
    platform::InjectMouseButton(false, true);
    Frames(1);
    platform::InjectMouseButton(false, false);
    Frames(kSettle);  // the press fires 0.05 s after it; dialogs open and close
  }
  // The shown button bound to an action, clicked at its middle.
  void ClickButton(const char* action) {
    const ui::GuiButton* button = ShownButton(action);
    ASSERT_NE(button, nullptr) << "no shown button for " << action;
    ClickAt((button->Left() + button->Right()) / 2, (button->Top() + button->Bottom()) / 2);
  }
  const ui::GuiButton* ShownButton(const char* action) const {
    const int entry = vux::gui::FindAction(action);
    for (ui::GuiWidget* widget : gui_->Widgets()) {
      const auto* button = dynamic_cast<const ui::GuiButton*>(widget);
      if (button != nullptr && button->left_action == entry && button->IsVisible()) return button;
    }
    return nullptr;
  }

  // The index of a building definition of the running World, by key.
  int DefIndex(const char* key) const {
    const auto& defs = GetContext().world->world_params->buildings;
    for (std::size_t i = 0; i < defs.size(); ++i)
      if (vux::ascii::EqualsNoCase(defs[i].key, key)) return static_cast<int>(i);
    return -1;
  }
  // The image lists of the shown tab windows' tabs, the hidden tabs' too.
  std::vector<std::pair<const ui::GuiTab*, const ui::GuiImageList*>> TabbedLists() const {
    std::vector<std::pair<const ui::GuiTab*, const ui::GuiImageList*>> lists;
    for (ui::GuiWidget* widget : gui_->Widgets()) {
      const auto* window = dynamic_cast<const ui::GuiTabWindow*>(widget);
      if (window == nullptr || !window->IsVisible()) continue;
      for (const ui::GuiTab* tab : window->tabs)
        for (const ui::GuiWidget* child : tab->children)
          if (const auto* list = dynamic_cast<const ui::GuiImageList*>(child)) lists.emplace_back(tab, list);
    }
    return lists;
  }
  // The thumbnail of a catalog entry, clicked at its middle: the tabs are
  // chosen one by one by clicks on their buttons (a list fills when shown)
  // until one shows it.
  void ClickThumbnail(int catalog_index) {
    for (const auto& [tab, list] : TabbedLists()) {
      if (!list->IsVisible()) ClickAt((tab->Left() + tab->Right()) / 2, (tab->Top() + tab->Bottom()) / 2);
      ASSERT_TRUE(list->IsVisible()) << "a click on its tab did not show the list";
      for (std::size_t i = 0; i < list->entries.size() && i < list->thumbnails.size(); ++i) {
        if (list->entries[i].catalog_index != catalog_index) continue;
        const ui::GuiImage& image = *list->thumbnails[i];
        ClickAt((image.Left() + image.Right()) / 2, (image.Top() + image.Bottom()) / 2);
        return;
      }
    }
    ADD_FAILURE() << "no thumbnail of building " << catalog_index;
  }
  // A screen point of the island, away from the dialogs, where the building
  // anchored under the pointer fits: found through the map view, as the
  // building mode looks.
  bool FreeLandPoint(const vux::tables::BuildingDef& def, int& sx, int& sy) const {
    vux::world::World& world = *GetContext().world;
    const vux::gui::GuiModeServices& services = vux::gui::GetGuiModeServices();
    for (int y = 120; y < 420; y += 8) {
      for (int x = 60; x < 600; x += 8) {
        vux::map::Tile cursor;
        float point[3] = {};
        if (!services.screen_to_tile(x, y, cursor, point)) return false;
        const vux::map::Tile anchor = vux::gui::SceneryAnchorTile(*GetContext().map_grid, cursor, def.width, def.height, 0);
        if (!vux::gui::BuildingFits(world, def, anchor.column, anchor.row, 0)) continue;
        sx = x;
        sy = y;
        return true;
      }
    }
    return false;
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
