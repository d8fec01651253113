// Self-check driver of the World queries.
#include <cstdint>
#include <string>

#include "base/call_counter.h"
#include "base/log.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "world/world.h"
#include "world/world_params.h"

namespace vux::world {
namespace {

// Asks every query of the current World; the harness judges the counts.
void DriveQueries(int count) {
  World* w = game::GetContext().world;
  if (w == nullptr) {
    log::Write("autotest: FAILED call-drive world.hour: no world");
    return;
  }
  for (int run = 0; run < count; ++run) {
    w->Hour();
    w->ResortRating();
    for (int i = 0; i < w->available_building_count && i < kMaxAvailableBuildings; ++i) {
      const int def = w->available_buildings[static_cast<std::size_t>(i)];
      w->BuildingInScenario(def);
      w->CountBuildings(def);
      w->CountFinishedBuildings(def);
      w->BuildingAllowed(def);
      w->BuildingLockedByTree(def);
    }
    w->CircuitPointCount(run & 1);
    w->CircuitPoints(run & 1);
  }
}

}  // namespace

bool ConfigureWorldQueryDrivers() {
  test::SetCallDriver("world.hour", DriveQueries);
  return true;
}

}  // namespace vux::world
