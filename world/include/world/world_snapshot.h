#pragma once
// Snapshot emitters of the World and its services: each appends the state of
// one record to a vux::WorldSnapshot in a fixed order, under its class
// ("World", "WorldMap", "Path", "Player", "FerryManager", "RepairManager",
// "FeedbackManager", "MessageHandler", "CleaningManager",
// "ConstructionManager"). The events continue the "FerryManager" class and the
// weather the "ConstructionManager" class, so their lines count with those
// blocks. No emitter changes what it reads, and none fails.
//
// Texts held in fixed fields (the map id, the boats' guest keywords) are read
// within their fields, terminated or not; lists are written whole with their
// lengths first. The objects' emitter and the composition of the full
// snapshot sit with the objects (objects/world_snapshot.h).
#include "commands/world_snapshot.h"

namespace vux::world { struct World; }
namespace vux::map { struct Grid; }
namespace vux::player { struct Player; }
namespace vux::ferry { struct Manager; }
namespace vux::disaster { struct Manager; }
namespace vux::repair { struct Manager; }
namespace vux::feedback { struct Manager; }
namespace vux::messages { struct Handler; }
namespace vux::cleaning { struct Manager; }
namespace vux::construction { struct Manager; }
namespace vux::weather { struct Weather; }

namespace vux::world_snapshot {

// The World's own members; `script_state` is the world script's current state.
void EmitWorldFields(WorldSnapshot& snapshot, const world::World& world, unsigned int script_state);
// The island size, each area's open state, then each cell's flags and height.
void EmitGrid(WorldSnapshot& snapshot, const map::Grid& grid);
// The class alone: the route finder's state does not count.
void EmitPath(WorldSnapshot& snapshot);
void EmitPlayer(WorldSnapshot& snapshot, const player::Player& player);
// The timetable, the next boat's index (-1 for none), the performance boats
// and the departures.
void EmitFerry(WorldSnapshot& snapshot, const ferry::Manager& ferry);
void EmitEvents(WorldSnapshot& snapshot, const disaster::Manager& events);
void EmitRepair(WorldSnapshot& snapshot, const repair::Manager& repair);
void EmitFeedback(WorldSnapshot& snapshot, const feedback::Manager& feedback);
// The delayed messages only: the ready list is empty between ticks.
void EmitMessages(WorldSnapshot& snapshot, const messages::Handler& handler);
void EmitCleaning(WorldSnapshot& snapshot, const cleaning::Manager& cleaning);
// The jobs, then at most the roster's 50 places of the builders it counts.
void EmitConstruction(WorldSnapshot& snapshot, const construction::Manager& construction);
void EmitWeather(WorldSnapshot& snapshot, const weather::Weather& weather);

}  // namespace vux::world_snapshot
