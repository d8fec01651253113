// Self-check drivers of the World queries and the random walk point.
#include <cstdint>
#include <string>

#include "base/call_counter.h"
#include "base/log.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "world/map.h"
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

// Draws `count` walk points from whatever grid the World reads.
void DrawWalkPoints(World& caller, int count) {
  float point[3];
  for (int i = 0; i < count; ++i) caller.RandomWalkPoint(point);
}

// The live grid, then a grid of one cell under flag words with and without
// the walkable bits, then a 7 x 11 grid of mixed cells under three tile
// widths. The World reads its own grid before the context's: both are
// swapped for the fixture and put back.
void DriveWalkPoints(int count) {
  game::Context& context = game::GetContext();
  if (context.map_grid == nullptr) return;
  World spare;
  World& caller = context.world != nullptr ? *context.world : spare;
  DrawWalkPoints(caller, count);
  map::Grid* const live = context.map_grid;
  map::Grid* const world_grid = context.world != nullptr ? context.world->map_grid : nullptr;
  map::Grid fixture;
  fixture.tile_size = 64;
  fixture.width = fixture.height = 1;
  fixture.cells.resize(77);
  context.map_grid = &fixture;
  if (context.world != nullptr) context.world->map_grid = &fixture;
  for (std::uint32_t flags : {0x2u, 0x80u, 0x10000000u, 0xFFFF7FEFu}) {
    fixture.cells[0].flags = flags;
    DrawWalkPoints(caller, count);
  }
  constexpr std::uint32_t kMixed[10] = {0, 0x1, 0x10, 0x8000, 0x12, 0x8080, 0x10008010, 0x2, 0x80, 0x10000000};
  fixture.width = 7;
  fixture.height = 11;
  for (std::size_t i = 0; i < fixture.cells.size(); ++i) fixture.cells[i].flags = kMixed[i % 10];
  for (std::uint32_t width : {32u, 64u, 128u}) {
    fixture.tile_size = width;
    DrawWalkPoints(caller, count);
  }
  context.map_grid = live;
  if (context.world != nullptr) context.world->map_grid = world_grid;
}

}  // namespace

bool ConfigureWorldQueryDrivers() {
  test::SetCallDriver("world.hour", DriveQueries);
  test::SetCallDriver("world.random-walk-point", DriveWalkPoints);
  return true;
}

}  // namespace vux::world
