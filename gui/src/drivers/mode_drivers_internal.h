#pragma once
// What the two files of the map-mode drivers share.
#include "gui/manager.h"

namespace vux::gui::mode_drivers {

// The GUI manager of the running game, or null.
ui::GuiManager* Gui();
// Installs the place modes' wheel, focus, aim, check and scenery pick drivers.
void RegisterPlaceClickDrivers();

}  // namespace vux::gui::mode_drivers
