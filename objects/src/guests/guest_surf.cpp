// Walking targets on the water and the dance floor: surfing back to the
// shore, windsurfing straight on, the walk to the windsurf hire, and a
// dance point on a floor's footprint.
#include <set>
#include <utility>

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

// Picks a point on the water or on a dance floor and posts it to the guest as a move message.
// SurfToShore sends eight rays over the map grid through SurfSweep and falls back on the nearest
// sea point, while WindSurfStraight looks up to five tiles ahead and plays a turn when the way is
// barred. WalkToWindsurf and GotoDancePoint start from a building's tile and rotation. Input that
// gives no target in these last three ends in fatal::UnhandledInput, and the call counters record
// that a method ran.
test::CallCounter g_surf_to_beach("objects.guest-surf-to-beach");
test::CallCounter g_wind_surf("objects.guest-wind-surf-straight");
test::CallCounter g_dance("objects.guest-goto-dance-point");
test::CallCounter g_to_windsurf("objects.guest-walk-to-wind-surf");

// Bounds the random search in GotoDancePoint, so a floor without a usable tile ends in the fatal
// call instead of an endless loop.
constexpr int kDanceDraws = 1000000;

// A grid without cells counts as no grid, so callers need a single null test before they look up a
// tile.
map::Grid* Grid() {
  map::Grid* grid = game::GetContext().map_grid;
  return grid != nullptr && !grid->cells.empty() ? grid : nullptr;
}

std::uint32_t FlagsOf(const map::Grid& grid, map::Tile t) { return grid.CellAt(t.column, t.row).flags; }

void PostToCentre(Guest& g, const map::Grid& grid, map::Tile t, int type) {
  const map::WorldPoint c = grid.TileToWorldCenter(t.column, t.row);
  PostMoveToSelf(g, type, c.x, c.y);
}

// One sweep of the eight rays; true when a shore was found. `advanced` tells
// whether any ray moved on.
bool SurfSweep(Guest& g, const map::Grid& grid, map::Tile (&rays)[8], bool (&stopped)[8], bool& advanced) {
  bool posted = false;
  advanced = false;
  // Bounds the restarts at direction 5 that each shore find causes.
  int visits = 0;
  // On a grid of 128 x 128 tiles this allows 8 + 3 * 256 = 776 visits, far above the eight of a
  // sweep that finds nothing.
  const int limit = 8 + 3 * static_cast<int>(grid.width + grid.height);
  for (int k = 0; k < 8 && visits < limit; ++k, ++visits) {
    // The array belongs to the caller, so a ray stopped in one sweep stays stopped in the later
    // ones.
    if (stopped[k]) continue;
    map::Tile& r = rays[k];
    // The edge is tested before the step, so a ray standing there does not move off the map. A
    // guest that starts on row 0 loses all eight rays in the first sweep, and SurfToShore goes to
    // its fallback.
    if (r.row == 0 || r.column == 0 || r.column == 127) {
      stopped[k] = true;
      continue;
    }
    // The ray's index is also its direction, so each ray keeps to one line across the sweeps.
    r = grid.GetNeighbour(r.column, r.row, k);
    const std::uint32_t f = FlagsOf(grid, r);
    // This ends the ray for later sweeps, but the tile just reached is still tested as a shore
    // below.
    if (f & 0x8030u) stopped[k] = true;
    if (f & 0x100u) {
      // One sweep can post several moves. A find in direction 2 skips rays 3 and 4 and goes on
      // with 5, and a find in direction 7 goes back to 5, where rays not yet stopped step on and
      // may find another shore.
      PostToCentre(g, grid, r, 11);
      posted = true;
      k = 4;  // the sweep goes on with direction 5
      continue;
    }
    advanced = true;
  }
  return posted;
}

}  // namespace

// All rays that still run move one tile per sweep, so a shore few steps away is found before a
// farther one. The guest gets a move message either way, from the sweep or from the nearest sea
// point.
void Guest::SurfToShore() {
  g_surf_to_beach.Count();
  map::Grid* grid = Grid();
  if (grid != nullptr) {
    const map::Tile start = grid->WorldPointToTile(position[0], position[1]);
    map::Tile rays[8];
    bool stopped[8] = {};
    for (map::Tile& r : rays) r = start;
    // An upper bound for rays that neither stop nor find a shore; the product is taken in 64 bits
    // so that it cannot overflow.
    const std::uint64_t sweeps = static_cast<std::uint64_t>(grid->width) * grid->height;
    for (std::uint64_t i = 0; i < sweeps; ++i) {
      bool advanced = false;
      if (SurfSweep(*this, *grid, rays, stopped, advanced)) return;
      // No ray moved, so all are stopped and further sweeps would change nothing.
      if (!advanced) break;
    }
  }
  const GuestPointPair p = GuestFindNearestSeaPoint(position[0], position[1]);
  PostMoveToSelf(*this, 11, p.first[0], p.first[1]);
}

void Guest::WindSurfStraight() {
  GuestSprite* look = Look();
  map::Grid* grid = Grid();
  if (look == nullptr) fatal::UnhandledInput("objects.guest-wind-surf-straight", "no sprite or board sprite");
  // Counts the open tiles ahead, 0 to 5. It stays 0 without a grid, which leads to the turn and
  // lets the first branch below use the grid untested.
  int n = 0;
  const int dir = look->Dir();
  if (grid != nullptr) {
    map::Tile t = grid->WorldPointToTile(position[0], position[1]);
    for (; n < 5; ++n) {
      t = grid->GetNeighbour(t.column, t.row, dir);
      // The tile must have bit 0x4 set and bit 0x10 clear; the first that fails ends the run.
      if ((FlagsOf(*grid, t) & 0x14u) != 4) break;
    }
  }
  if (n > 0) {
    // With n = 3, k is 0 to 2 and the loop takes k + 1 steps, so the target lies one to three
    // tiles ahead, on a tile already tested above.
    const int k = game::Rand() % n;
    map::Tile t = grid->WorldPointToTile(position[0], position[1]);
    for (int i = 0; i <= k; ++i) t = grid->GetNeighbour(t.column, t.row, dir);
    PostToCentre(*this, *grid, t, 11);
  } else {
    if (!attached) fatal::UnhandledInput("objects.guest-wind-surf-straight", "no sprite or board sprite");
    // Built and posted before action_state becomes 5, so the message is made with the old value.
    messages::Message turn = MessageToSelf(*this, 67, action_state);
    turn.flags = 1;
    Post(turn);
    action_state = 5;
    // The value returned here is the delay of message 57, which ties that message to the turn
    // animation.
    const float length = PlayAnimation("D_WINDSURF_TURNL", 0, -1, 0, nullptr);
    messages::Message done = MessageToSelf(*this, 57, 0);
    done.extra = 61;
    PostDelayed(done, length);
    attached->SetAnimType(2);
    attached->SetAnimByName("WINDSURF_TURNL", GameTime(), position);
  }
  g_wind_surf.Count();
}

void Guest::WalkToWindsurf() {
  g_to_windsurf.Count();
  Building* hire = BuildingById(activity_person);
  // A missing building or sprite becomes -1, so the range test below catches it along with a bad
  // rotation. That test must stay ahead of the cast to unsigned, which would turn -1 into a huge
  // number.
  const int rotation = hire != nullptr && hire->sprite ? hire->sprite->Direction() : -1;
  map::Grid* grid = Grid();
  if (hire == nullptr || hire->def == nullptr || rotation < 0 || rotation > 3 || grid == nullptr)
    fatal::UnhandledInput("objects.guest-walk-to-wind-surf", "no building, sprite or a rotation past 3");
  const map::Tile t = grid->WorldPointToTile(hire->position[0], hire->position[1]);
  const auto p = grid->GetFootprintOffsetPoint(t.column, t.row, hire->def->width, hire->def->height, -95.0f, -63.0f,
                                               static_cast<unsigned>(rotation));
  PostMoveToSelf(*this, 8, p.first, p.second);
}

void Guest::GotoDancePoint() {
  const char* counter = "objects.guest-goto-dance-point";
  const char* stop = "no dance floor or no reachable tile";
  Building* floor = BuildingById(destination_object);
  map::Grid* grid = Grid();
  if (floor == nullptr || !floor->sprite || floor->def == nullptr || grid == nullptr)
    fatal::UnhandledInput(counter, stop);
  const int rotation = floor->sprite->Direction();
  int rows = floor->def->width, length = floor->def->height;
  // An odd rotation lays the building on its side: a width of 3 and a height of 5 give 5 rows of 3
  // tiles.
  if (rotation % 2 != 0) std::swap(rows, length);
  std::set<std::pair<std::uint32_t, std::uint32_t>> footprint;
  map::Tile row_start = grid->WorldPointToTile(floor->position[0], floor->position[1]);
  // Collects the floor's tiles by stepping in direction 0 along a row and in direction 6 from row
  // to row, the same way the grid itself finds neighbours. Both loops are capped at 128.
  for (int r = 0; r < rows && r < 128; ++r) {
    map::Tile t = row_start;
    for (int i = 0; i < length && i < 128; ++i) {
      footprint.insert({t.column, t.row});
      t = grid->GetNeighbour(t.column, t.row, 0);
    }
    row_start = grid->GetNeighbour(row_start.column, row_start.row, 6);
  }
  const map::Tile own = grid->WorldPointToTile(position[0], position[1]);
  // Draws a tile around the guest, not around the floor. A draw of 0 gives an offset of -8, 16384
  // gives 8 - 8 = 0, and 32767 gives +8, so a floor farther away than that cannot be hit.
  auto candidate = [&] {
    const double r1 = game::Rand() / 32767.0, r2 = game::Rand() / 32767.0;
    return std::pair<std::int64_t, std::int64_t>{std::int64_t{own.column} + static_cast<std::int64_t>(16.0 * r1) - 8,
                                                 std::int64_t{own.row} + static_cast<std::int64_t>(16.0 * r2) - 8};
  };
  // It still uses up two random numbers, so removing it would shift the draws that follow.
  candidate();  // the first draw is never taken
  for (int i = 0; i < kDanceDraws; ++i) {
    const auto [x, y] = candidate();
    // Negative values have to go before the cast to unsigned below.
    if (x < 0 || x > 127 || y < 0) continue;
    const map::Tile t{static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
    if (t == own || !(FlagsOf(*grid, t) & 0x800u) || !footprint.count({t.column, t.row})) continue;
    const map::WorldPoint c = grid->TileToWorldCenter(t.column, t.row);
    // Shifts the point by -10 to +10 on each axis, so guests sent to one tile do not all head for
    // its exact centre.
    const float dx = static_cast<float>(20.0 * game::Rand() / 32767.0 - 10.0);
    const float dy = static_cast<float>(20.0 * game::Rand() / 32767.0 - 10.0);
    PostMoveToSelf(*this, 8, c.x + dx, c.y + dy);
    g_dance.Count();
    return;
  }
  fatal::UnhandledInput(counter, stop);
}

}  // namespace vux::object
