/*
 * Connects the game to its host: one entry point runs the subsystem installers in a fixed order,
 * and the other, which is among them, supplies the platform hooks, the live services and the
 * readers used for saving.
 */
#include "host/game_install.h"

#include <string>

#include "game/context.h"
#include "host/bootstrap.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/game_services.h"
#include "host/guest_links.h"
#include "host/gui_steps.h"
#include "host/harness_steps.h"
#include "host/map_view_links.h"
#include "host/object_draw_links.h"
#include "host/save_load.h"
#include "host/sprite_links.h"
#include "host/thing_links.h"
#include "host/weather_steps.h"
#include "host/world_steps.h"
#include "host/building_links.h"
#include "platform/services.h"
#include "savegame/vux_save.h"
#include "live_services.h"

namespace vux::host {
namespace {

// Create's pointer is reduced to success or failure: non-null gives true.
bool CreateWindowless() { return game::game_api::Create(nullptr, nullptr) != nullptr; }
bool DriversStep(const std::u16string&) { return game::game_api::RegisterTestDrivers(); }

}  // namespace

void InstallGameApi() {
  // Starting from a copy of the current hooks keeps the fields not assigned below; the changes
  // count only once SetGameHooks writes the copy back.
  platform::GameHooks hooks = platform::GetGameHooks();
  hooks.create_windowless = CreateWindowless;
  hooks.destroy = game::game_api::Destroy;
  hooks.begin_create = game::game_api::BeginCreate;
  hooks.finish_create = game::game_api::FinishCreate;
  platform::SetGameHooks(hooks);
  game::SetServices(&game::LiveServices());
  game::InstallGuiManagerHost();
  game::InstallGuiLinks();
  game::SaveGameLinks save;
  // The game is looked up on each call, not captured here, so the reader follows the current one;
  // with no game it gives 0.
  save.scenario = [] {
    const game::Game* game = game::GetContext().game;
    return game != nullptr ? game->selected_scenario : 0;
  };
  // No game reads as false, just like a game outside sandbox mode.
  save.sandbox = [] {
    const game::Game* game = game::GetContext().game;
    return game != nullptr && game->sandbox_mode;
  };
  game::SetSaveGameLinks(save);
  SetInitStep("vux::game::game_api::RegisterTestDrivers", DriversStep);
}

void InstallProgramSteps() {
  InstallWorldSteps();
  InstallWeatherSteps();
  InstallGuestLinks();
  InstallSpriteLinks();
  InstallThingLinks();
  InstallBuildingLinks();
  InstallMapViewLinks();
  InstallObjectDrawLinks();
  InstallGuiSteps();
  InstallGameApi();
  InstallSaveLoad();
  InstallHarnessSteps();
}

}  // namespace vux::host
