// Sun, sea and body: where a guest lies in the sun and swims, how it drowns
// and who learns of a death, and the slow states of sunburn and illness.
#include <cmath>

#include "base/call_counter.h"
#include "base/fatal.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/rand.h"
#include "guest_internal.h"
#include "objects/building.h"
#include "objects/object_queries.h"
#include "world/map.h"

namespace vux::object {
namespace {

using namespace guest_detail;

// Each counter is raised in the first statement of its function, ahead of the early returns, so a
// call that gives up at once is counted too.
test::CallCounter g_decide_swim("objects.guest-decide-swim-action");
test::CallCounter g_drowning("objects.guest-update-drowning");
test::CallCounter g_death("objects.guest-send-out-death-message");
test::CallCounter g_bad_guts("objects.guest-start-bad-guts");
test::CallCounter g_sunbathe("objects.guest-find-sunbathe-point");
test::CallCounter g_swim_point("objects.guest-find-swim-point");
test::CallCounter g_nearest_sea("objects.guest-find-nearest-sea-point");
test::CallCounter g_add_food_ill("objects.guest-add-food-ill");
test::CallCounter g_food_ill("objects.guest-get-food-illness");
test::CallCounter g_severity("objects.guest-get-sunburn-severity");

// A sea without a swim tile in reach would keep the draw going for ever.
constexpr int kSwimDraws = 1000;

using TileXY = std::pair<std::int32_t, std::int32_t>;

// An empty grid reads as flags 0, which passes IsOpen but fails IsSea, IsSand and IsWater, so no
// swim or sunbathe tile is found on it.
std::uint32_t Flags(const map::Grid& grid, std::int32_t tx, std::int32_t ty) {
  if (grid.width == 0 || grid.height == 0) return 0;
  return grid.CellAt(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty)).flags;
}
// Bit 0x04 must be set and bit 0x10 clear: 0x0C still counts as sea, 0x14 does not.
bool IsSea(std::uint32_t f) { return (f & 0x14u) == 4u; }
// Bit 0x02 must be set while 0x10, 0x100 and 0x8000 are all clear; any one of those rules the tile
// out.
bool IsSand(std::uint32_t f) { return (f & 0x8112u) == 2u; }
bool IsOpen(std::uint32_t f) { return (f & 0x10u) == 0u; }
// Looser than IsSea: either 0x04 or 0x08 is enough and 0x10 is ignored, so 0x14 is water here
// although it is not sea.
bool IsWater(std::uint32_t f) { return (f & 0x0Cu) != 0u; }

// Goes from neighbour to neighbour through the grid rather than adding a fixed offset, because odd
// and even columns are shifted against each other (see BasePoint).
TileXY Step(const map::Grid& grid, TileXY t, int direction, int steps) {
  for (int i = 0; i < steps; ++i) {
    const map::Tile n = grid.GetNeighbour(static_cast<std::uint32_t>(t.first), static_cast<std::uint32_t>(t.second),
                                          direction);
    t = {static_cast<std::int32_t>(n.column), static_cast<std::int32_t>(n.row)};
  }
  return t;
}

// Tests only that bit 0x10 is clear on the tile and its four even-numbered neighbours. It does not
// ask for water, so it means something only for tiles taken from a sea area's list.
bool IsShore(const map::Grid& grid, TileXY t) {
  if (!IsOpen(Flags(grid, t.first, t.second))) return false;
  for (int d : {0, 2, 4, 6}) {
    const TileXY n = Step(grid, t, d, 1);
    if (!IsOpen(Flags(grid, n.first, n.second))) return false;
  }
  return true;
}

// The tile itself must be sea, with water two steps away in directions 0, 2 and 4. Mode 2 asks for
// the same in direction 6, while other modes look only one step that way. Only the end tile of
// each walk is tested, not the one passed over.
bool IsSwimTile(const map::Grid& grid, TileXY t, int mode) {
  if (!IsSea(Flags(grid, t.first, t.second))) return false;
  for (int d : {0, 2, 4}) {
    const TileXY n = Step(grid, t, d, 2);
    if (!IsWater(Flags(grid, n.first, n.second))) return false;
  }
  const TileXY n = Step(grid, t, 6, mode == 2 ? 2 : 1);
  return IsWater(Flags(grid, n.first, n.second));
}

// The tile and all eight neighbours must be sand, which keeps the chosen spot off the edge of the
// beach.
bool IsSunbatheTile(const map::Grid& grid, TileXY t) {
  if (!IsSand(Flags(grid, t.first, t.second))) return false;
  for (int d = 0; d < 8; ++d) {
    const TileXY n = Step(grid, t, d, 1);
    if (!IsSand(Flags(grid, n.first, n.second))) return false;
  }
  return true;
}

// Saved areas may hold any tile numbers: the products are taken in 64 bits.
void BasePoint(const map::Grid& grid, TileXY t, float out[3]) {
  // Columns lie half a tile apart and even columns sit half a tile higher up. With a tile size of
  // 64, tile (3, 2) gives (96, 128) and tile (2, 2) gives (64, 96).
  const std::int64_t w = grid.tile_size;
  const std::int64_t h = w / 2;
  out[0] = static_cast<float>(t.first * h);
  out[1] = static_cast<float>(t.second * w - ((t.first % 2) == 0 ? h : 0));
  out[2] = 0.0f;
}

// Moves the base point by half a tile in y only. With a tile size of 64, tile (2, 2) goes from
// (64, 96) to (64, 128).
void CentrePoint(const map::Grid& grid, TileXY t, float out[3]) {
  BasePoint(grid, t, out);
  out[1] += static_cast<float>(static_cast<std::int32_t>(grid.tile_size) / 2);
}

// Two draws, x before y, each scaled to the rectangle and truncated: for x0 = 10 and x1 = 20 a
// draw of 16383 gives 14, and only 32767 gives 20. The rectangle may hold tiles of other kinds, so
// callers must test the result.
TileXY DrawTileIn(const map::Area& a) {
  const double r1 = game::Rand();
  const double r2 = game::Rand();
  const auto x = static_cast<std::int64_t>(a.x0) + static_cast<std::int64_t>(r1 / 32767.0 * (static_cast<double>(a.x1) - a.x0));
  const auto y = static_cast<std::int64_t>(a.y0) + static_cast<std::int64_t>(r2 / 32767.0 * (static_cast<double>(a.y1) - a.y0));
  return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

// Uses x and y only and returns the real distance, not its square.
double Distance2(const float p[3], float x, float y) {
  const double dx = static_cast<double>(p[0]) - x, dy = static_cast<double>(p[1]) - y;
  return std::sqrt(dx * dx + dy * dy);
}

// Keeps the area index beside the tile so that callers can draw the swim tile from the same sea as
// the shore.
struct ShoreSearch {
  TileXY nearest;
  std::size_t area = 0;
};

// The nearest shore tile to (x, y): the first shore tile from area `first`
// on, then every better one of the rest (closed areas skipped unless asked).
ShoreSearch NearestShore(const map::Grid& grid, std::size_t first, float x, float y, bool skip_closed,
                         const char* counter) {
  const std::vector<map::Area>& areas = grid.sea_areas;
  std::size_t a = first, i = 0;
  for (;;) {
    // Until a shore tile has been found, running past the last area or meeting one without tiles
    // ends the program, so callers check for an empty sea list first.
    if (a >= areas.size() || areas[a].tiles.empty()) fatal::UnhandledInput(counter, "the sea search ran out");
    if (i < areas[a].tiles.size()) {
      if (IsShore(grid, areas[a].tiles[i])) break;
      ++i;
    } else {
      ++a;
      i = 0;
    }
  }
  ShoreSearch s{areas[a].tiles[i], a};
  float best[3];
  BasePoint(grid, s.nearest, best);
  double best_d = Distance2(best, x, y);
  // Goes on right after the seed tile, since everything before it has already failed IsShore. The
  // strict comparison below keeps the earlier tile when two are equally far.
  for (std::size_t k = a; k < areas.size(); ++k) {
    if (k != a && (areas[k].tiles.empty() || (skip_closed && areas[k].closed))) continue;
    for (std::size_t j = (k == a ? i + 1 : 0); j < areas[k].tiles.size(); ++j) {
      const TileXY t = areas[k].tiles[j];
      if (!IsShore(grid, t)) continue;
      float p[3];
      BasePoint(grid, t, p);
      const double d = Distance2(p, x, y);
      if (d < best_d) {
        best_d = d;
        s = {t, k};
      }
    }
  }
  return s;
}

// Draws swim tiles in the area's rectangle: the first in mode 2, the rest in
// mode 1; false after kSwimDraws draws without one.
bool DrawSwimTile(const map::Grid& grid, const map::Area& area, TileXY& out) {
  for (int i = 0; i < kSwimDraws; ++i) {
    // Every draw overwrites out, so after a false return it holds a rejected tile and must not be
    // used.
    out = DrawTileIn(area);
    if (IsSwimTile(grid, out, i == 0 ? 2 : 1)) return true;
  }
  return false;
}

// May be null; each caller checks before using it.
map::Grid* TheGrid() { return game::GetContext().map_grid; }

}  // namespace

// Draws points in a square of swim_distance around the guest until one lies on sea, then posts
// message 11 to the guest itself with y as its argument and x in flags. If no draw hits sea,
// nothing is posted.
void Guest::DecideSwimAction() {
  g_decide_swim.Count();
  map::Grid* grid = TheGrid();
  if (grid == nullptr) return;
  const float d = def ? def->swim_distance : 0.0f;
  for (int i = 0; i < kSwimDraws; ++i) {
    const double r1 = game::Rand();
    const double r2 = game::Rand();
    // Maps a draw of 0 to -d and 32767 to +d, so with d = 100 the target lies at most 100 to
    // either side.
    float x = position[0] + static_cast<float>(r1 / 32767.0 * 2.0 * d - d);
    float y = position[1] + static_cast<float>(r2 / 32767.0 * 2.0 * d - d);
    // Written as a negated test so that a NaN also becomes 10; the point is then always within 10
    // to 4000 by 10 to 8000 when the cell is looked up.
    if (!(x >= 10.0f)) x = 10.0f;
    if (!(y >= 10.0f)) y = 10.0f;
    if (x > 4000.0f) x = 4000.0f;
    if (y > 8000.0f) y = 8000.0f;
    if (IsSea(grid->GetCellAtWorldPoint(x, y).flags)) {
      messages::Message m = MessageToSelf(*this, 11, static_cast<std::int32_t>(y));
      m.flags = static_cast<std::int32_t>(x);
      Post(m);
      return;
    }
  }
}

// Each call uses one unit of oxygen. The call that reaches 0 tells every lifeguard and carries out
// the death; until then, each call reports the guest to the nearest lifeguard.
void Guest::UpdateDrowning() {
  g_drowning.Count();
  --oxygen;
  Manager* manager = game::GetContext().object_manager;
  Base* nearest = nullptr;
  double nearest_d = 100000000.0;
  if (manager != nullptr) {
    for (Base* lifeguard : object_manager::GetListByClass(manager, kLifeguard)) {
      // The test is for exactly 0, so message 62 goes out in one call only; a further call would
      // take oxygen to -1 and pass this by.
      if (oxygen == 0) {
        messages::Message m;
        m.sender = static_cast<std::int32_t>(id);
        m.receiver = static_cast<std::int32_t>(lifeguard->id);
        m.type = 62;
        Post(m);
      }
      const double dx = static_cast<double>(lifeguard->position[0]) - position[0];
      const double dy = static_cast<double>(lifeguard->position[1]) - position[1];
      const double dz = static_cast<double>(lifeguard->position[2]) - position[2];
      const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (dist < nearest_d) {
        nearest_d = dist;
        nearest = lifeguard;
      }
    }
  }
  if (oxygen == 0) {
    // Set before the check further down, so the call in which the guest dies no longer asks a
    // lifeguard for help.
    waiting_for_death = 1;
    SendOutDeathMessage();
    // The dead guest gives up its place in the lodging; the guard keeps the count from going below
    // zero.
    if (Building* lodging = BuildingById(staying_at); lodging != nullptr && lodging->guests > 0) --lodging->guests;
  }
  if (nearest != nullptr && waiting_for_death == 0 && TheGrid() != nullptr && !TheGrid()->sea_areas.empty()) {
    messages::Message m;
    m.sender = static_cast<std::int32_t>(id);
    m.receiver = static_cast<std::int32_t>(nearest->id);
    m.type = 53;
    m.data = static_cast<std::int32_t>(TheGrid()->GetSeaAreaOfPoint(position[0], position[1], position[2]));
    Post(m);
  }
}

void Guest::SendOutDeathMessage() {
  g_death.Count();
  // Read once at the start, so that the statistic, the notice and the messages agree even if a
  // later call changes the state.
  const bool eaten = state == 54;
  Manager* manager = game::GetContext().object_manager;
  // Stays empty without an object manager; the statistic and the notice still go out.
  std::vector<Base*> near;
  if (manager != nullptr) {
    int tile[2];
    GetTilePosition(tile);
    near = object_manager::GetObjectsNearTile(manager, tile[0], tile[1], 5);
  }
  if (GetGuestServices().raise_statistic) GetGuestServices().raise_statistic(eaten ? "guests_eaten" : "guests_drowned");
  if (GetGuestServices().add_notice)
    GetGuestServices().add_notice(TextOfKey(eaten ? "GUEST_EATEN" : "GUEST_DROWNED"), static_cast<std::int32_t>(id), 5);
  for (Base* o : near) {
    if (o->type != kGuest) continue;
    messages::Message m;
    m.sender = static_cast<std::int32_t>(id);
    m.receiver = static_cast<std::int32_t>(o->id);
    m.type = 73;
    // Tells the receivers the cause: 8 for eaten, 10 for drowned.
    m.data = eaten ? 8 : 10;
    Post(m);
  }
}

// Returns true only when the guest has been put into state 56; a healthy guest is left untouched.
bool Guest::StartStomachIllness() {
  g_bad_guts.Count();
  if (ill == 0) return false;
  float point[2] = {};
  // The service is optional. Without a point the old first walk point stays, and the illness
  // starts all the same.
  if (GetGuestServices().random_walk_point && GetGuestServices().random_walk_point(point)) {
    walk_points_xyz[0][0] = point[0];
    walk_points_xyz[0][1] = point[1];
  }
  GuestStateChange(*this, 56);
  GuestThought(*this, "GUEST_THOUGHT_NOT_WELL");
  return true;
}

// Finds the nearest beach tile over all areas, then draws a tile with sand all round in that same
// area. The first point is the nearest tile, the second the drawn one, or the nearest again if no
// draw fits.
GuestPointPair Guest::FindSunbathePoint() {
  g_sunbathe.Count();
  map::Grid* grid = TheGrid();
  if (grid == nullptr || grid->beach_areas.empty() || grid->beach_areas[0].tiles.empty())
    fatal::UnhandledInput("objects.guest-find-sunbathe-point", "the beach redraw loop ran out");
  TileXY nearest = grid->beach_areas[0].tiles[0];
  std::size_t area = 0;
  float p[3];
  BasePoint(*grid, nearest, p);
  // Base points have z = 0, so the guest's height enters every distance alike and does not change
  // which tile is nearest.
  const auto distance3 = [this](const float q[3]) {
    const double dx = static_cast<double>(q[0]) - position[0], dy = static_cast<double>(q[1]) - position[1],
                 dz = static_cast<double>(q[2]) - position[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  };
  double best = distance3(p);
  for (std::size_t a = 0; a < grid->beach_areas.size(); ++a) {
    for (std::size_t i = 0; i < grid->beach_areas[a].tiles.size(); ++i) {
      if (a == 0 && i == 0) continue;
      BasePoint(*grid, grid->beach_areas[a].tiles[i], p);
      const double d = distance3(p);
      if (d < best) {
        best = d;
        nearest = grid->beach_areas[a].tiles[i];
        area = a;
      }
    }
  }
  TileXY taken = nearest;
  // The 1001st draw is never accepted but still uses two random numbers; leaving it out would
  // shift every later draw after a failed search.
  for (int draw = 1; draw <= 1001; ++draw) {
    const TileXY t = DrawTileIn(grid->beach_areas[area]);
    if (draw <= 1000 && IsSunbatheTile(*grid, t)) {
      taken = t;
      break;
    }
  }
  GuestPointPair out;
  CentrePoint(*grid, nearest, out.first);
  CentrePoint(*grid, taken, out.second);
  return out;
}

std::optional<GuestPointPair> GuestFindSwimPoint(float x, float y) {
  g_swim_point.Count();
  map::Grid* grid = TheGrid();
  if (grid == nullptr) return std::nullopt;
  std::size_t first = 0;
  while (first < grid->sea_areas.size() && grid->sea_areas[first].closed) ++first;
  // With every sea closed there is no answer, and returning here also keeps NearestShore from
  // ending the program on an index past the list.
  if (first >= grid->sea_areas.size()) return std::nullopt;
  const ShoreSearch s = NearestShore(*grid, first, x, y, true, "objects.guest-find-swim-point");
  TileXY swim;
  // Drawn from the area of the chosen shore, so the guest enters the same sea it walks to.
  if (!DrawSwimTile(*grid, grid->sea_areas[s.area], swim)) return std::nullopt;
  GuestPointPair out;
  CentrePoint(*grid, s.nearest, out.first);
  BasePoint(*grid, swim, out.second);
  return out;
}

// Unlike GuestFindSwimPoint this starts at area 0, accepts closed seas and always returns a pair;
// a map without any sea is fatal.
GuestPointPair GuestFindNearestSeaPoint(float x, float y) {
  g_nearest_sea.Count();
  map::Grid* grid = TheGrid();
  if (grid == nullptr || grid->sea_areas.empty())
    fatal::UnhandledInput("objects.guest-find-nearest-sea-point", "the sea search ran out");
  const ShoreSearch s = NearestShore(*grid, 0, x, y, false, "objects.guest-find-nearest-sea-point");
  GuestPointPair out;
  CentrePoint(*grid, s.nearest, out.first);
  TileXY swim;
  // If no swim tile turns up, both points are the shore centre.
  if (DrawSwimTile(*grid, grid->sea_areas[s.area], swim)) BasePoint(*grid, swim, out.second);
  else CentrePoint(*grid, s.nearest, out.second);
  return out;
}

// Illness is capped at 1: 0.8 plus 0.5 gives 1.0. There is no lower bound, and a NaN sum also ends
// as 1.
void GuestAddFoodIll(Guest& g, float amount) {
  g_add_food_ill.Count();
  const double v = static_cast<double>(g.food_ill) + amount;
  g.food_ill = v < 1.0 ? static_cast<float>(v) : 1.0f;
}

float GuestFoodIllness(Guest& g) {
  g_food_ill.Count();
  return g.food_ill;
}

// Burn is stored as a negative number: -0.4 gives severity 0.4, -1.5 gives 1, and zero, positive
// or NaN values give 0.
float GuestSunburnSeverity(const Guest& g) {
  g_severity.Count();
  if (g.sunburn >= 0.0f || std::isnan(g.sunburn)) return 0.0f;
  return g.sunburn < -1.0f ? 1.0f : -g.sunburn;
}

}  // namespace vux::object
