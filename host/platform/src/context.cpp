/*
 * Forwards short accessors to the shared game context and deletes its game at destruction.
 */
#include "game/context.h"

namespace vux::game {

// Without a delete_game function the pointer is only cleared.
Context::~Context() {
  if (game != nullptr && delete_game != nullptr) delete_game(game);
  game = nullptr;
}

world::World* GetWorld() { return GetContext().world; }
weather::Weather* GetWeather() { return GetContext().weather; }
object::Manager* GetObjectManager() { return GetContext().object_manager; }
ui::Renderer* GetRenderer() { return GetContext().renderer; }

}  // namespace vux::game

namespace vux::ui {
MapView* GetMapView() { return game::GetContext().map_view; }
}  // namespace vux::ui
