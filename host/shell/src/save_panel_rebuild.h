#pragma once
// The pending-load step's middle: with the staged load installed, the
// running state is left, the in-world state entered for a save load (a fresh
// World), the World takes the staged sections and the GUI is set up for it.
// The install and finish steps around it come with the staged load.
#include <cstdint>

namespace vux::game { class Game; }

namespace vux::ui::save_panel {

void RebuildWorldFromSave(game::Game& game, std::int32_t scenario, bool sandbox);

}  // namespace vux::ui::save_panel
