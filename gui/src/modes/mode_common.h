#pragma once
// What the modes share: the services, the pointer's tile, commands, sounds.
#include <cstdint>

#include "commands/command.h"
#include "gui/modes.h"

namespace vux::gui::mode_detail {

const GuiModeServices& Services();
world::World* CurrentWorld();
map::Grid* CurrentGrid();
bool KeyPressed(int code);
bool KeyHeld(int code);
void SetCursor(int shape);
void Play(const char* name);
void Outline(map::Tile tile, bool fits);
void Submit(const command::Command& command);
// The tile under the screen point; false when the map cannot tell or the
// point lies off the map.
bool TileUnder(int x, int y, map::Tile& tile, float world_point[3]);
float Cash();
// Definitions by id; null for an id outside the catalog.
const tables::BuildingDef* BuildingDefAt(int id);
const tables::SceneryDef* SceneryDefAt(int id);
// Escape in a scenery tool: slide the scenery panel away, back to Default.
void LeaveToDefaultSlidingPanel(ui::GuiManager* manager);

}  // namespace vux::gui::mode_detail
