#pragma once
// Makes fixture sprites of a memory bank fully opaque, so that the pixel
// hits of buttons, check boxes and radio buttons land anywhere inside.
#include "render/sprite_bank.h"

namespace vux::gui::testing {

// Every frame of every animation of the sprites named `name`.
void MakeOpaque(ui::SpriteBank& bank, const char* name);

}  // namespace vux::gui::testing
