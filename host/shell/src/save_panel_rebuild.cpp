/*
 * Moves the running game into a saved World: it leaves the current state, sets mode and scenario,
 * enters the in-world state and has the World load itself before the GUI bar is measured again. It
 * takes no staged load itself, so the caller has to install one first and finish it afterwards.
 */
#include "save_panel_rebuild.h"

#include "game/context.h"
#include "gui/manager.h"
#include "host/game.h"
#include "host/game_api.h"
#include "host/world_test_state.h"
#include "render/renderer.h"
#include "world/world.h"

namespace vux::ui::save_panel {

void RebuildWorldFromSave(game::Game& game, std::int32_t scenario, bool sandbox) {
  if (game.current_state != nullptr) game.current_state->Exit();
  game.sandbox_mode = sandbox;
  game::game_api::LoadScenarioProgress();
  game::GameState* in_world = game.states.states[game::kInWorld];
  game.current_state = in_world;
  game.next_state = in_world;
  game.selected_scenario = scenario;
  auto* world_state = dynamic_cast<game::WorldTestState*>(in_world);
  if (world_state != nullptr) world_state->loading_save = true;
  if (in_world != nullptr) in_world->Enter();
  if (Renderer* renderer = game::GetContext().renderer) renderer::SetGuiBarHeight(*renderer, 0);
  // Read from the context after Enter, so that the World in place by then is the one that loads.
  if (world::World* world = game::GetContext().world) world::LoadFromSave(*world);
  if (world_state != nullptr) world_state->FinishLoad();
  if (GuiManager* gui = game.gui_manager.get()) {
    gui::UpdateGuiBarHeight(gui);
    gui->UpdateFerryButtonGraphic();
  }
}

}  // namespace vux::ui::save_panel
