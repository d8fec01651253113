// The World's pause and speed flags.
#include "command_appliers.h"
#include "world/world.h"

namespace vux::game::appliers {

ApplyResult Apply(const command::ResumeGame&) {
  world::World& world = CurrentWorld();
  world.paused = false;
  world.forced_paused = false;
  return Accept();
}

ApplyResult Apply(const command::SetGameSpeed& c) {
  if (!InRange(c.level, 0, 2)) return Reject("speed level outside 0..2");
  world::SetGameSpeedLevel(CurrentWorld(), c.level);
  return Accept();
}

// A forced pause (a script's or a dialog's) stays; only the player's flag moves.
ApplyResult Apply(const command::SetPaused& c) {
  CurrentWorld().paused = c.paused;
  return Accept();
}

}  // namespace vux::game::appliers
