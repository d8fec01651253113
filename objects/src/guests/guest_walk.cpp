// Walking targets: where a guest strolls, wanders or unloads next. Each ends
// with a move message to the guest itself; the object script and the Mover
// do the walking.
#include <cmath>
#include <cstring>
#include <string>

#include "base/call_counter.h"
#include "base/fatal.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/rand.h"
#include "guest_internal.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "world/map.h"

namespace vux::object {
namespace {

using namespace guest_detail;

// Chooses the next place for a guest to go from the map grid, a vehicle or the bins, and as a rule
// posts a move message to it. The members walk_points_xyz and walk_point carry targets between
// calls: StartPathWalk and GetSeaEntry store a point in slot 0, and HeadForEntryPoint later moves
// the guest to whatever slot 0 holds, so a storing call has to come first. WanderBeach and
// WalkAlongPath write the same slot and replace an earlier target. Where no target can be found, a
// method either stops through fatal::UnhandledInput or leaves the guest a fallback state or
// message.
test::CallCounter g_walk_along("objects.guest-walk-along-path");
test::CallCounter g_path_walk("objects.guest-geton-path");
test::CallCounter g_entry_point("objects.guest-head-for-entry-point");
test::CallCounter g_sea_entry("objects.guest-get-sea-entry");
test::CallCounter g_unload("objects.guest-goto-world-unload-point");
test::CallCounter g_head_bin("objects.guest-head-for-bin");
test::CallCounter g_wander("objects.guest-wander-beach");

// Limits the random draws in WanderBeach, which then settles for the nearest beach tile.
constexpr int kBeachDraws = 1000;
constexpr std::int32_t kCoach = 5;

// The grid may come back without cells, so the users here also test cells before they look up a
// tile.
map::Grid* Grid() { return game::GetContext().map_grid; }

void LowerVariety(Guest& g) {
  // Holds the opinion at zero when the loss is larger than what is left.
  const double v = static_cast<double>(g.opinion[kVariety]) - Loss(g, kVariety);
  g.opinion[kVariety] = v > 0.0 ? static_cast<float>(v) : 0.0f;
}

// The far end of the standing line from `first` in direction `dir`, one tile
// short; the walk stops after width x height steps, since a line may wrap
// around the grid. Steps in one direction visit the tiles of a closed loop, so
// a line that comes back to `first` never ends: the tile the walk would stop
// one short of is found by going round the loop only once.
map::Tile StrollTarget(map::Grid& grid, map::Tile first, int dir) {
  // One tile trails behind the other. With standing tiles A, B, C and then a blocked one, last
  // ends on C and B is returned; if the tile after A is blocked, A itself is returned.
  map::Tile before = first, last = first;
  const std::uint64_t limit = static_cast<std::uint64_t>(grid.width) * grid.height;
  for (std::uint64_t step = 0; step < limit; ++step) {
    const map::Tile next = grid.GetNeighbour(last.column, last.row, dir);
    if (!IsStandingCell(grid.CellAt(next.column, next.row).flags)) break;
    before = last;
    last = next;
    if (next == first) {
      before = first;
      // The loop has step + 1 tiles, and the full walk would leave `before` limit - 1 steps from
      // the start. On a 128 x 128 grid with a loop of 128 tiles that is 16383 % 128 = 127 steps,
      // the tile just behind `first`.
      for (std::uint64_t k = (limit - 1) % (step + 1); k > 0; --k)
        before = grid.GetNeighbour(before.column, before.row, dir);
      break;
    }
  }
  return before;
}

void NoPathThought(Guest& g) {
  // With an activity the target was the sea or the beach, so there is no building to tell and the
  // thought stays with the guest.
  if (g.activity) {
    GuestThought(g, g.desired_commodity_slot == 2 ? "GUEST_THOUGHT_NO_PATH_SEA" : "GUEST_THOUGHT_NO_PATH_BEACH");
    return;
  }
  const tables::WorldParams* p = Params();
  // A type outside the table leaves the name empty, and the key is then the prefix alone.
  const char* key = "";
  if (p != nullptr && g.current_type >= 0 && static_cast<std::size_t>(g.current_type) < p->buildings.size())
    key = p->buildings[static_cast<std::size_t>(g.current_type)].key.c_str();
  const int text = GuestThought(g, (std::string("GUEST_THOUGHT_NO_PATH_") + key).c_str());
  // If current names no building the pointer is null, which GuestBuildingThought ignores.
  GuestBuildingThought(g, BuildingById(g.current), text);
}

// Either bit of 0x10000080 is enough; otherwise 0x2 must be set with 0x10 and 0x8000 clear. So 0x2
// passes, 0x12 fails, and 0x92 passes through bit 0x80.
bool IsPathCell(std::uint32_t f) { return (f & 0x10000080u) != 0 || (f & 0x8012u) == 2; }

// Bit 0x8000 does not matter here, so 0x8002 passes this test but not IsPathCell.
bool IsBeachCell(std::uint32_t f) { return (f & 0x2u) != 0 && (f & 0x10u) == 0; }

// The beach tile nearest to the guest by its corner point; false without
// beach tiles.
bool NearestBeachTile(const Guest& g, const map::Grid& grid, std::size_t& area, map::Tile& tile) {
  if (grid.beach_areas.empty() || grid.beach_areas.front().tiles.empty()) return false;
  const std::int64_t half = grid.tile_size / 2;
  // A negative value means no tile measured yet. The strict comparison below keeps the first of
  // several equally near tiles.
  double best = -1.0;
  for (std::size_t a = 0; a < grid.beach_areas.size(); ++a) {
    for (const auto& [tx, ty] : grid.beach_areas[a].tiles) {
      const double x = static_cast<double>(std::int64_t{tx} * half);
      // Columns are half a tile apart and the even ones sit half a tile lower in y. With a tile
      // size of 64, column 3, row 2 lies at (96, 128) and column 2, row 2 at (64, 96).
      const double y = static_cast<double>(std::int64_t{ty} * grid.tile_size - ((tx & 1) == 0 ? half : 0));
      // The tiles are taken at height 0, so the height term is the same for all of them and does
      // not change which one is nearest.
      const double dx = x - g.position[0], dy = y - g.position[1], dz = -static_cast<double>(g.position[2]);
      const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (best < 0.0 || d < best) {
        best = d;
        area = a;
        tile = {static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty)};
      }
    }
  }
  return true;
}

}  // namespace

void Guest::StartPathWalk() {
  g_path_walk.Count();
  map::Grid* grid = Grid();
  if (grid != nullptr && !grid->cells.empty()) {
    const map::Tile start = grid->WorldPointToTile(position[0], position[1]);
    map::Tile rays[4] = {start, start, start, start};
    // Four rays go out one tile per step in directions 0, 2, 4 and 6, so the hit with the fewest
    // steps wins and the lower direction wins a tie. Tiles that are no path are crossed, not
    // treated as walls, and the step limit ends rays that find nothing.
    for (int step = 0; step < 512; ++step) {
      for (int i = 0; i < 4; ++i) {
        rays[i] = grid->GetNeighbour(rays[i].column, rays[i].row, 2 * i);
        if (!IsPathCell(grid->CellAt(rays[i].column, rays[i].row).flags)) continue;
        const map::WorldPoint c = grid->TileToWorldCenter(rays[i].column, rays[i].row);
        walk_points_xyz[0][0] = c.x;
        walk_points_xyz[0][1] = c.y;
        walk_points_xyz[0][2] = c.z;
        PostMoveToSelf(*this, 5, c.x, c.y);
        return;
      }
    }
  }
  fatal::UnhandledInput("objects.guest-geton-path", "no ray meets a walkable tile");
}

void Guest::HeadForEntryPoint() {
  g_entry_point.Count();
  PostMoveToSelf(*this, 11, walk_points_xyz[0][0], walk_points_xyz[0][1]);
}

void Guest::GetSeaEntry() {
  g_sea_entry.Count();
  const GuestPointPair p = GuestFindNearestSeaPoint(position[0], position[1]);
  // The first point is the target of this move, and the second is kept in slot 1 for later. Only x
  // and y are written, so z keeps its earlier value in all three slots.
  walk_points_xyz[0][0] = p.first[0];
  walk_points_xyz[0][1] = p.first[1];
  walk_points_xyz[1][0] = p.second[0];
  walk_points_xyz[1][1] = p.second[1];
  walk_points_xyz[2][0] = walk_points_xyz[2][1] = 0.0f;
  walk_point = 0;
  PostMoveToSelf(*this, 8, p.first[0], p.first[1]);
}

void Guest::GotoWorldUnloadPoint() {
  g_unload.Count();
  Base* vehicle = FindObjectById(activity_person);
  const bool is_vehicle = vehicle != nullptr && vehicle->type == kVehicle;
  // Without the callback the kind is -1, which is handled like any vehicle other than a coach.
  // Only a coach needs a sprite, since its direction is read below.
  const std::int32_t kind =
      is_vehicle && GetGuestServices().vehicle_type ? GetGuestServices().vehicle_type(*vehicle) : -1;
  if (!is_vehicle || (kind == kCoach && !vehicle->sprite))
    fatal::UnhandledInput("objects.guest-goto-world-unload-point", "no vehicle object or sprite");
  if (kind != kCoach) {
    // For other vehicles no walking target is set; the guest gets message 22 with 41 in `extra`
    // instead.
    messages::Message m = MessageToSelf(*this, 22, 0);
    m.extra = 41;
    Post(m);
    return;
  }
  float x = vehicle->position[0], y = vehicle->position[1];
  const std::int32_t dir = vehicle->sprite->Direction();
  // Moves the target off the vehicle's position. For a coach at (100, 200), direction 5 gives
  // (122, 272) and direction 7 gives (37, 214); other directions keep the position itself.
  if (dir == 5) x += 22.0f, y += 72.0f;
  else if (dir == 7) x -= 63.0f, y += 14.0f;
  PostMoveToSelf(*this, 5, x, y);
}

void Guest::HeadForBin() {
  g_head_bin.Count();
  Manager* m = game::GetContext().object_manager;
  const GuestServices& s = GetGuestServices();
  Base* best = nullptr;
  // The starting value doubles as the search radius: a bin at exactly 160 or more is not taken.
  double best_distance = 160.0;
  if (m != nullptr) {
    for (Base* bin : object_manager::FindObjectsByName(m, "Bin")) {
      if (bin->type != kScenery || (s.scenery_vandalised && s.scenery_vandalised(*bin))) continue;
      const std::int32_t items = s.scenery_items ? s.scenery_items(*bin) : 0;
      const std::int32_t capacity = s.scenery_capacity ? s.scenery_capacity(*bin) : 0;
      // Skips full bins. Without the capacity callback the capacity is 0, so a bin with no items
      // is skipped as well.
      if (items >= capacity) continue;
      const double dx = static_cast<double>(bin->position[0]) - position[0];
      const double dy = static_cast<double>(bin->position[1]) - position[1];
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d < best_distance) {
        best_distance = d;
        best = bin;
      }
    }
  }
  if (best == nullptr) {
    action_state = 1;
    return;
  }
  const double r = static_cast<double>(game::Rand()) / 32767.0;
  // The guest goes to the bin with a chance of def->litter: at 0.5, a draw of 16384 gives just
  // over 0.5 and the walk is off. Without a definition the chance is 0.
  if (r >= (def != nullptr ? def->litter : 0.0f)) {
    action_state = 1;
    return;
  }
  // The bin's id takes the place of whatever activity_person held; GotoWorldUnloadPoint reads a
  // vehicle's id from the same member.
  activity_person = static_cast<std::int32_t>(best->id);
  PostMoveToSelf(*this, 5, best->position[0], best->position[1]);
  action_state = 2;
}

void Guest::WanderBeach() {
  map::Grid* grid = Grid();
  std::size_t area = 0;
  map::Tile nearest{};
  if (grid == nullptr || grid->cells.empty() || !NearestBeachTile(*this, *grid, area, nearest))
    fatal::UnhandledInput("objects.guest-wander-beach", "no beach chain to walk");
  g_wander.Count();
  const map::Area& box = grid->beach_areas[area];
  // Stands as the target if none of the draws below hits a beach tile.
  map::Tile target = nearest;
  for (int i = 0; i < kBeachDraws; ++i) {
    // For a box from 10 to 20, a draw of 0 gives 10, 16384 gives 15 and 32767 gives 20.
    const std::int64_t tx = box.x0 + static_cast<std::int64_t>(game::Rand() / 32767.0 * (box.x1 - box.x0));
    const std::int64_t ty = box.y0 + static_cast<std::int64_t>(game::Rand() / 32767.0 * (box.y1 - box.y0));
    if (tx > 127 || ty > 127) continue;
    const map::Tile t{static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty)};
    // The box is a rectangle around the area and can hold other tiles, so the flags decide.
    if (IsBeachCell(grid->CellAt(t.column, t.row).flags)) {
      target = t;
      break;
    }
  }
  const map::WorldPoint c = grid->TileToWorldCenter(target.column, target.row);
  walk_points_xyz[0][0] = c.x;
  walk_points_xyz[0][1] = c.y;
  walk_points_xyz[0][2] = c.z;
  walk_point = 0;
  PostMoveToSelf(*this, 8, c.x, c.y);
}

void Guest::WalkAlongPath() {
  const bool lost = state == 58;
  if (lost && def == nullptr) fatal::UnhandledInput("objects.guest-walk-along-path", "the guest has no definition");
  action_state = lost && std::strcmp(walk_animation, "D_WALK_DESPERATE") == 0 ? 1 : 0;
  map::Grid* grid = Grid();
  // Gathers the directions whose neighbouring tile can be stood on; k is their number, 0 to 8.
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
    // The test on k above keeps this from dividing by zero. With k = 3, a draw of 8 picks entry 2,
    // the third direction.
    const int dir = passing[static_cast<unsigned>(game::Rand()) % static_cast<unsigned>(k)];
    const map::Tile first = grid->GetNeighbour(here.column, here.row, dir);
    const map::Tile target = StrollTarget(*grid, first, dir);
    const map::WorldPoint c = grid->TileToWorldCenter(target.column, target.row);
    walk_points_xyz[0][0] = c.x;
    walk_points_xyz[0][1] = c.y;
    walk_points_xyz[0][2] = c.z;
    walk_point = 0;
    // In state 58 the guest also gets a thought and a move message; in other states the target is
    // just stored in slot 0.
    if (lost) {
      missed_purchase = 1;
      NoPathThought(*this);
      PostMoveToSelf(*this, 8, c.x, c.y);
    }
  } else {
    // No neighbour can be stood on, so the guest stands still and sends itself message 22, with
    // its current state in `extra`, after a delay of 2.
    missed_purchase = 1;
    GuestThought(*this, "GUEST_THOUGHT_NO_PATH_ATALL");
    PlayAnimation("StandAnimation", 0, -1, 1, nullptr);
    messages::Message m = MessageToSelf(*this, 22, 0);
    m.extra = static_cast<std::int32_t>(state);
    PostDelayed(m, 2.0f);
  }
  // Applies to state 58 whether or not a direction was found.
  if (state == 58) LowerVariety(*this);
  g_walk_along.Count();
}

}  // namespace vux::object
