#pragma once
// The variable environments over the running game: the World of the game
// context with its parameters and object lists, the current text table, the
// GUI manager's provider and text renderer 1, and the sprite bank.
//
// Ids and indices are checked here: a definition id outside the world
// parameters answers absent (empty key, 0, no commodities, frame 0), an
// objective past the four the World keeps is not done, and a key no
// definition has gives id -1. Without a World every answer is absent.
// Sources not reachable from the GUI yet answer absent: the sound object
// (distances 0, volume 0), the ferry (no boat: -1), the weather colour (0),
// the GUI context values (no selected definition: -1; browser and staff
// filter none), guest and staff fields and building events (0, none); the
// save panel's picture and the game record (sandbox flag, current scenario,
// campaign progress) come from the GUI manager's host (-1, not sandbox,
// scenario 0, none completed without it).
#include <memory>

#include "gui/gui_variable.h"
#include "gui/gui_variable_image.h"

namespace vux::gui {

std::unique_ptr<gui_variable::Env> MakeGameTextEnv();
std::unique_ptr<gui_variable_image::Env> MakeGameImageEnv();

// True when the name holds "Litter" in any ASCII letter case.
bool NameHasLitter(const char* name);

}  // namespace vux::gui
