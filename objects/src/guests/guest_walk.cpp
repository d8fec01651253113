// Walking targets: where a guest strolls, wanders or unloads next. Each ends
// with a move message to the guest itself; the object script and the Mover
// do the walking.
#include <cstring>
#include <string>

#include "base/call_counter.h"
#include "base/fatal.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/rand.h"
#include "guest_internal.h"
#include "objects/building.h"
#include "world/map.h"

namespace vux::object {
namespace {

using namespace guest_detail;

test::CallCounter g_walk_along("objects.guest-walk-along-path");

map::Grid* Grid() { return game::GetContext().map_grid; }

void LowerVariety(Guest& g) {
  const double v = static_cast<double>(g.opinion[kVariety]) - Loss(g, kVariety);
  g.opinion[kVariety] = v > 0.0 ? static_cast<float>(v) : 0.0f;
}

// The far end of the standing line from `first` in direction `dir`, one tile
// short; at most one lap of the grid, since a line may wrap around it.
map::Tile StrollTarget(map::Grid& grid, map::Tile first, int dir) {
  map::Tile before = first, last = first;
  const std::uint64_t limit = static_cast<std::uint64_t>(grid.width) * grid.height;
  for (std::uint64_t step = 0; step < limit; ++step) {
    const map::Tile next = grid.GetNeighbour(last.column, last.row, dir);
    if (!IsStandingCell(grid.CellAt(next.column, next.row).flags)) break;
    before = last;
    last = next;
  }
  return before;
}

void NoPathThought(Guest& g) {
  if (g.activity) {
    GuestThought(g, g.desired_commodity_slot == 2 ? "GUEST_THOUGHT_NO_PATH_SEA" : "GUEST_THOUGHT_NO_PATH_BEACH");
    return;
  }
  const tables::WorldParams* p = Params();
  const char* key = "";
  if (p != nullptr && g.current_type >= 0 && static_cast<std::size_t>(g.current_type) < p->buildings.size())
    key = p->buildings[static_cast<std::size_t>(g.current_type)].key.c_str();
  const int text = GuestThought(g, (std::string("GUEST_THOUGHT_NO_PATH_") + key).c_str());
  GuestBuildingThought(g, BuildingById(g.current), text);
}

}  // namespace

void Guest::WalkAlongPath() {
  const bool lost = state == 58;
  if (lost && def == nullptr) fatal::UnhandledInput("objects.guest-walk-along-path", "the guest has no definition");
  action_state = lost && std::strcmp(walk_animation, "D_WALK_DESPERATE") == 0 ? 1 : 0;
  map::Grid* grid = Grid();
  int passing[8] = {};
  int k = 0;
  map::Tile here{};
  if (grid != nullptr && !grid->cells.empty()) {
    here = grid->WorldPointToTile(position[0], position[1]);
    for (int dir = 0; dir < 8; ++dir) {
      const map::Tile n = grid->GetNeighbour(here.column, here.row, dir);
      if (IsStandingCell(grid->CellAt(n.column, n.row).flags)) passing[k++] = dir;
    }
  }
  if (k > 0) {
    const int dir = passing[static_cast<unsigned>(game::Rand()) % static_cast<unsigned>(k)];
    const map::Tile first = grid->GetNeighbour(here.column, here.row, dir);
    const map::Tile target = StrollTarget(*grid, first, dir);
    const map::WorldPoint c = grid->TileToWorldCenter(target.column, target.row);
    walk_points_xyz[0][0] = c.x;
    walk_points_xyz[0][1] = c.y;
    walk_points_xyz[0][2] = c.z;
    walk_point = 0;
    if (lost) {
      missed_purchase = 1;
      NoPathThought(*this);
      PostMoveToSelf(*this, 8, c.x, c.y);
    }
  } else {
    missed_purchase = 1;
    GuestThought(*this, "GUEST_THOUGHT_NO_PATH_ATALL");
    PlayAnimation("StandAnimation", 0, -1, 1, nullptr);
    messages::Message m = MessageToSelf(*this, 22, 0);
    m.extra = static_cast<std::int32_t>(state);
    PostDelayed(m, 2.0f);
  }
  if (state == 58) LowerVariety(*this);
  g_walk_along.Count();
}

}  // namespace vux::object
