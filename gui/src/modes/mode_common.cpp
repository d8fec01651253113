/*
 * Gives the modes one way to reach the host's optional services, and builds mode objects from mode
 * numbers. The helpers read a single shared g_services and test each service before calling it, so
 * an unset one yields false, null or no effect. MakeGuiMode takes the current manager and passes
 * it to ConstructMode, which tries the place modes first and then the tools.
 */
#include "mode_common.h"

#include "content/world_params.h"
#include "gui/control_values.h"
#include "gui/services.h"
#include "world/world.h"

namespace vux::gui {
namespace {
GuiModeServices g_services;
}  // namespace

// Replaces the whole set at once; services absent from the new set are gone, not kept from the old
// one.
void SetGuiModeServices(const GuiModeServices& services) { g_services = services; }
const GuiModeServices& GetGuiModeServices() { return g_services; }

// Finds the tile a footprint is placed from so that the cursor sits near its middle. With s0 = 4,
// s1 = 2 and an even direction it takes 1 step in direction 4 and 2 in direction 2; an odd
// direction swaps these counts. Halves round down, so a one-tile footprint stays at the cursor.
map::Tile SceneryAnchorTile(const map::Grid& grid, map::Tile cursor, int s0, int s1, int direction) {
  const bool odd = (direction & 1) != 0;
  const int a = (odd ? s0 : s1) / 2;
  const int b = (odd ? s1 : s0) / 2;
  map::Tile tile = cursor;
  for (int i = 0; i < a; ++i) tile = grid.GetNeighbour(tile.column, tile.row, 4);
  for (int i = 0; i < b; ++i) tile = grid.GetNeighbour(tile.column, tile.row, 2);
  return tile;
}

namespace mode_detail {

const GuiModeServices& Services() { return g_services; }
world::World* CurrentWorld() { return g_services.world != nullptr ? g_services.world() : nullptr; }
map::Grid* CurrentGrid() {
  world::World* world = CurrentWorld();
  return world != nullptr ? world->map_grid : nullptr;
}
bool KeyPressed(int code) { return g_services.key_pressed != nullptr && g_services.key_pressed(code); }
bool KeyHeld(int code) { return g_services.key_held != nullptr && g_services.key_held(code); }
void SetCursor(int shape) {
  if (g_services.set_cursor_shape != nullptr) g_services.set_cursor_shape(shape);
}
void Play(const char* name) {
  if (g_services.play_sound != nullptr) g_services.play_sound(name);
}
void Outline(map::Tile tile, bool fits) {
  if (g_services.outline_tile != nullptr) g_services.outline_tile(tile.column, tile.row, fits);
}
// Without a hook the command is dropped. Callers get no answer either way, which is why the modes
// test fit and cash themselves.
void Submit(const command::Command& command) {
  if (const auto submit = GetControlHooks().submit_command) submit(command);
}
// On false, tile may already have been written by the service, so callers must go by the result.
bool TileUnder(int x, int y, map::Tile& tile, float world_point[3]) {
  const map::Grid* grid = CurrentGrid();
  if (g_services.screen_to_tile == nullptr || grid == nullptr) return false;
  // Off the map the pointer is over nothing: no mode names a tile there.
  return g_services.screen_to_tile(x, y, tile, world_point) && tile.column < grid->width && tile.row < grid->height;
}
// No world or no player counts as no money, so anything with a cost above zero is out of reach.
float Cash() {
  world::World* world = CurrentWorld();
  return world != nullptr && world->player != nullptr ? world->player->cash : 0.0f;
}
// The id is used as the position in the catalog's list. The pointer leads into that list and holds
// only while the list is unchanged. The -1 that stands for no manager gives null.
const tables::BuildingDef* BuildingDefAt(int id) {
  world::World* world = CurrentWorld();
  if (world == nullptr || world->world_params == nullptr || id < 0) return nullptr;
  const auto& defs = world->world_params->buildings;
  return static_cast<std::size_t>(id) < defs.size() ? &defs[static_cast<std::size_t>(id)] : nullptr;
}
const tables::SceneryDef* SceneryDefAt(int id) {
  world::World* world = CurrentWorld();
  if (world == nullptr || world->world_params == nullptr || id < 0) return nullptr;
  const auto& defs = world->world_params->scenery;
  return static_cast<std::size_t>(id) < defs.size() ? &defs[static_cast<std::size_t>(id)] : nullptr;
}
void LeaveToDefaultSlidingPanel(ui::GuiManager* manager) {
  if (manager == nullptr) return;
  manager->AnimateDialog("SceneryPanel", 2, 1.0f, 0);
  manager->SetMode(ui::kModeDefault);
}

}  // namespace mode_detail

// Null means the number is no place mode; ConstructMode relies on that to go on to the tools.
ui::GuiMode* ConstructPlaceMode(int mode, ui::GuiManager* manager) {
  switch (mode) {
    case ui::kModeScenery: return new ui::GuiModePlaceScenery(manager);
    case ui::kModeBuilding: return new ui::GuiModePlaceBuilding(manager);
    case ui::kModePavement: return new ui::GuiModePlacePavement(manager);
    case ui::kModeGrass: return new ui::GuiModePlaceGrass(manager);
    default: return nullptr;
  }
}

namespace gui_modes {
ui::GuiMode* ConstructTool(int mode, ui::GuiManager* manager) {
  switch (mode) {
    case ui::kModePaint: return new ui::GuiModePaint(manager);
    case ui::kModeCamera: return new ui::GuiModeCamera(manager);
    case ui::kModeDefault: return new ui::GuiModeDefault(manager);
    case ui::kModeNone: return new ui::GuiModeNone(manager);
    case ui::kModeSendStaff: return new ui::GuiModeSendStaff(manager);
    case ui::kModeDozer: return new ui::GuiModeDozer(manager);
    default: return nullptr;
  }
}
}  // namespace gui_modes

// The caller takes over the new mode, or gets null when neither group knows the number.
ui::GuiMode* ConstructMode(int mode, ui::GuiManager* manager) {
  ui::GuiMode* made = ConstructPlaceMode(mode, manager);
  return made != nullptr ? made : gui_modes::ConstructTool(mode, manager);
}

ui::GuiMode* MakeGuiMode(int mode) {
  // The cast gives null when there is no current manager or it is of another type. The mode is
  // still built, so modes have to check manager_ before using it.
  return ConstructMode(mode, dynamic_cast<ui::GuiManager*>(CurrentManager()));
}

}  // namespace vux::gui

namespace vux::ui {
// Moves the ticker along. An override has to call this itself, as the building and scenery modes
// do, or it gets no ticker animation from here.
void GuiModeCommon::Update(float seconds) {
  if (manager_ != nullptr) manager_->UpdateTickerAnimation(seconds);
}
}  // namespace vux::ui
