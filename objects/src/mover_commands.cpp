/*
 * Carries out movement messages by setting a mover's destination, route and state flags; the
 * travelling itself is left to later updates. Command::Run picks a handler by message type, and
 * most handlers prepare the destination, finish early if the mover is already there, plan a route
 * between two tiles and note that an arrival is awaited. Planning may open beach tiles in the
 * shared map grid for the length of one search. Outcomes such as arrival or a missing route go
 * back to the mover as messages to itself.
 */
#include <array>
#include <cmath>

#include "game/context.h"
#include "game/rand.h"
#include "mover_internal.h"
#include "render/sprite_animation.h"
#include "objects_internal.h"
#include "world/map.h"
#include "world/path.h"

namespace vux::object {
namespace {

namespace cell = map::cell;
constexpr std::uint32_t kPavementMask = 0x10000082u;
constexpr std::uint32_t kLandMask = 0x80000000u;
constexpr std::uint32_t kSeaMask = 0x60000000u;
// Shares a bit with each of the pavement, land and sea masks, so an opened beach tile passes all
// three. kBeachClosedMask clears these three bits and two more, so closing is not an exact undo of
// opening.
constexpr std::uint32_t kBeachOpened = 0xC0000080u;
constexpr std::uint32_t kBeachClosedMask = 0x2FFFFF6Fu;

enum class RouteKind { kLand, kLandFlagged, kLandOrBlocked, kSea, kPavement };

map::Grid* Grid() { return game::GetContext().map_grid; }

// Without a grid every point maps to the same default tile, so start and goal compare equal.
map::Tile TileOf(float x, float y) {
  map::Grid* grid = Grid();
  return grid ? grid->WorldPointToTile(x, y) : map::Tile{};
}

// Dereferences the grid unchecked, so callers must have made sure that there is one.
map::CellFlags& FlagsAt(map::Tile t) { return Grid()->CellAt(t.column, t.row).flags; }

bool BeachWithoutBuilding(std::uint32_t f) { return (f & cell::kBeach) && !(f & cell::kBuilding); }

// Returns null without a path object or a grid. The found flag is filled in but not read: callers
// judge success by the returned cursor, which they store in the mover's path and release later.
path::RouteCursor* Search(RouteKind kind, map::Tile a, map::Tile b) {
  path::Path* p = game::GetContext().path;
  if (p == nullptr || Grid() == nullptr) return nullptr;
  bool found = true;
  switch (kind) {
    case RouteKind::kLand: return p->CreateLandRoute(a.column, a.row, b.column, b.row, &found, 0);
    case RouteKind::kLandFlagged: return p->CreateLandRoute(a.column, a.row, b.column, b.row, &found, 1);
    case RouteKind::kLandOrBlocked: return p->CreateLandOrBlockedRoute(a.column, a.row, b.column, b.row, &found, 0);
    case RouteKind::kSea: return p->CreateSeaRoute(a.column, a.row, b.column, b.row, &found);
    case RouteKind::kPavement: return p->CreatePavementRoute(a.column, a.row, b.column, b.row, &found);
  }
  return nullptr;
}

// Opens the tile and its surroundings, or closes them when set_bits is 0. The centre changes
// unconditionally, so callers check it first; neighbours change only where they are beach without
// a building.
void OpenBeachAround(map::Tile t, std::uint32_t set_bits) {
  map::Grid* grid = Grid();
  FlagsAt(t) = set_bits == 0 ? (FlagsAt(t) & kBeachClosedMask) : (FlagsAt(t) | set_bits);
  std::array<map::GridCell*, 8> around{};
  grid->GetNeighbourCells(t.column, t.row, around);
  for (map::GridCell* c : around) {
    if (!BeachWithoutBuilding(c->flags)) continue;
    c->flags = set_bits == 0 ? (c->flags & kBeachClosedMask) : (c->flags | set_bits);
  }
}

bool Acceptable(std::uint32_t f, std::uint32_t mask) { return (f & mask) && !(f & cell::kBlocked); }

// Moves an endpoint onto a tile the mask accepts; false when none is near.
bool AdjustEndpoint(map::Tile& t, std::uint32_t mask) {
  if (Acceptable(FlagsAt(t), mask)) return true;
  // A beach end stays where it is and is opened together with its ring, so that the search can
  // cross it. The caller has to close it again afterwards.
  if (BeachWithoutBuilding(FlagsAt(t))) {
    OpenBeachAround(t, kBeachOpened);
    return (FlagsAt(t) & mask) != 0;
  }
  const std::uint32_t w = Grid()->width, h = Grid()->height;
  // Columns are staggered, so the side neighbours' rows depend on whether the column is even. From
  // (4, 7) the candidates are (5, 6), (5, 7), (3, 7) and (3, 6); from (5, 7) they are (6, 7), (6,
  // 8), (4, 8) and (4, 7). The first acceptable one wins, and the tiles directly above and below
  // are not tried.
  const std::uint32_t y1 = (t.column & 1u) == 0 ? t.row - 1 : t.row;
  const std::uint32_t y2 = (t.column & 1u) == 0 ? t.row : t.row + 1;
  const map::Tile candidates[4] = {{(t.column + 1) % w, y1 % h}, {(t.column + 1) % w, y2 % h},
                                   {(t.column - 1) % w, y2 % h}, {(t.column - 1) % w, y1 % h}};
  for (const map::Tile& c : candidates) {
    if (Acceptable(FlagsAt(c), mask)) {
      t = c;
      return true;
    }
  }
  return false;
}

path::RouteCursor* SearchAdjusted(RouteKind kind, map::Tile start, map::Tile goal, std::uint32_t mask) {
  if (Grid() == nullptr) return nullptr;
  path::RouteCursor* route = nullptr;
  // The goal is left untouched when the start already fails. Both tiles are local copies, so the
  // mover's own destination does not shift with them.
  const bool ok = AdjustEndpoint(start, mask) && AdjustEndpoint(goal, mask);
  if (ok) route = Search(kind, start, goal);
  // Runs after the search, and also when an end was refused, because the start may have been
  // opened before the goal failed.
  for (const map::Tile& t : {start, goal})
    if (BeachWithoutBuilding(FlagsAt(t))) OpenBeachAround(t, 0);
  return route;
}

// Searches directly when `direct` holds for both distinct ends, else through
// the endpoint adjustment; nothing for equal ends.
path::RouteCursor* Plan(RouteKind kind, map::Tile start, map::Tile goal, bool (*direct)(std::uint32_t),
                        std::uint32_t mask) {
  // Null therefore means either that no route was found or that both ends lie in one tile; callers
  // that care must tell the two apart.
  if (Grid() == nullptr || start == goal) return nullptr;
  if (direct(FlagsAt(start)) && direct(FlagsAt(goal))) return Search(kind, start, goal);
  return SearchAdjusted(kind, start, goal, mask);
}

bool LandTile(std::uint32_t f) { return path::TileAllowed(f, path::kLand); }
bool LandOrBlockedTile(std::uint32_t f) { return path::TileAllowed(f, path::kLandOrBlocked); }
bool SeaTile(std::uint32_t f) { return (f & kSeaMask) != 0; }
// Looks at the land bit alone, so unlike PavementTile it accepts a blocked tile. WalkLand uses it
// for object targets, whose own tile may be blocked.
bool LandMaskTile(std::uint32_t f) { return (f & kLandMask) != 0; }
bool PavementTile(std::uint32_t f) { return (f & kPavementMask) && !(f & cell::kBlocked); }

// The object's own position is the fallback; scenery and buildings may replace it with a better
// point to walk to. For a building, a non-zero flags value is passed on as the choice of point.
void GoalOfObject(const Base& target, std::int32_t flags, float out[3]) {
  for (int i = 0; i < 3; ++i) out[i] = target.position[i];
  const auto& s = Services();
  if (target.type == kScenery && s.scenery_approach) s.scenery_approach(target, out);
  if (target.type == kBuilding && s.building_point) s.building_point(target, flags != 0, out);
}

void RandomOffset(Mover& m) { m.position_offset = (game::Rand() & 1) ? 2u : 1u; }

// Stamps the time at which waiting began; AlreadyThere resets both fields when there is nothing to
// wait for.
void Waits(Mover& m) {
  m.waiting_for_arrival = 1;
  m.message_received = detail::GameTime();
}

// Lives for a single message and keeps only references, so neither the mover nor the message may
// go away while Run is working.
class Command {
 public:
  Command(Mover& m, const messages::Message& message) : m_(m), msg_(message) {}

  bool Run();

 private:
  void PreparePoint();
  bool AlreadyThere();
  // False when the command is done (no such object).
  bool PrepareObject();
  map::Tile StartTile() const;
  map::Tile GoalTile() const { return TileOf(m_.destination[0], m_.destination[1]); }
  void NoRoute(std::int32_t type) { MoverSteps::PostSelf(m_, type, 0, 0, static_cast<std::int32_t>(m_.state)); }
  bool WalkLand(bool to_object);
  bool WalkPaths(bool to_object);
  bool WalkAcrossBlocked(bool to_object);
  bool Drive();
  bool Swim();
  bool Sail();
  bool StraightToObject();
  bool Follow();
  bool WalkPoints();
  bool FaceSender();

  Mover& m_;
  const messages::Message& msg_;
};

// Sets up a walk to a map point, with x in the message's flags and y in its data. It must run
// before StartTile, which relies on leaving_building.
void Command::PreparePoint() {
  m_.behaviour = 1;
  m_.pos = {m_.position[0], m_.position[1]};
  if (m_.inside_building) m_.leaving_building = m_.destination_object;
  m_.path = path::ReleaseCursor(m_.path);
  // Both numbers are read as unsigned, so a negative one becomes a huge coordinate instead of a
  // small negative one.
  m_.destination[0] = static_cast<float>(static_cast<std::uint32_t>(msg_.flags));
  m_.destination[1] = static_cast<float>(static_cast<std::uint32_t>(msg_.data));
  m_.destination[2] = detail::TerrainHeight(m_.destination[0], m_.destination[1]);
}

// Compares x and y only, each to within 0.1, against a destination that must already be set. When
// it returns true the command is complete: the mover has stopped and message 22 is on its way with
// the current state.
bool Command::AlreadyThere() {
  if (!(std::fabs(m_.destination[0] - m_.position[0]) < 0.1f && std::fabs(m_.destination[1] - m_.position[1]) < 0.1f))
    return false;
  m_.moving = 0;
  m_.velocity = {};
  MoverSteps::SendSelfDelayed(m_, 22, 0, 0, static_cast<std::int32_t>(m_.state));
  m_.waiting_for_arrival = 0;
  m_.message_received = 0.0f;
  return true;
}

bool Command::PrepareObject() {
  m_.behaviour = 1;
  m_.pos = {m_.position[0], m_.position[1]};
  // Has to come before destination_object is overwritten below, since until then it still names
  // the building the mover is in.
  if (m_.inside_building) m_.leaving_building = m_.destination_object;
  m_.path = path::ReleaseCursor(m_.path);
  for (float& d : m_.destination) d = 0.0f;
  m_.destination_object = msg_.data;
  m_.moving = 1;
  const Base* target = detail::FindObject(msg_.data);
  if (target == nullptr) return false;
  GoalOfObject(*target, msg_.flags, m_.destination);
  return true;
}

// A mover inside a building starts from the building's point, not from its own position. If that
// building no longer exists, its own position is used after all.
map::Tile Command::StartTile() const {
  if (m_.inside_building) {
    if (const Base* b = detail::FindObject(m_.leaving_building)) {
      float serve[3] = {b->position[0], b->position[1], b->position[2]};
      if (Services().building_point) Services().building_point(*b, true, serve);
      return TileOf(serve[0], serve[1]);
    }
  }
  return TileOf(m_.position[0], m_.position[1]);
}

bool Command::WalkLand(bool to_object) {
  if (to_object) {
    if (!PrepareObject()) return true;
    m_.path = Plan(RouteKind::kLand, StartTile(), GoalTile(), LandMaskTile, kLandMask);
  } else {
    PreparePoint();
    if (AlreadyThere()) return true;
    m_.moving = 1;
    m_.path = Plan(RouteKind::kLand, StartTile(), GoalTile(), LandTile, kLandMask);
  }
  RandomOffset(m_);
  // This also happens when start and goal share a tile, as Plan returns null for that too.
  if (m_.path == nullptr) NoRoute(7);
  Waits(m_);
  return true;
}

bool Command::WalkPaths(bool to_object) {
  if (to_object) {
    if (!PrepareObject()) return true;
  } else {
    PreparePoint();
    if (AlreadyThere()) return true;
    m_.moving = 1;
  }
  const map::Tile start = StartTile(), goal = GoalTile();
  m_.path = Plan(RouteKind::kPavement, start, goal, PavementTile, kPavementMask);
  if (to_object) RandomOffset(m_);
  if (m_.path == nullptr && Grid() != nullptr) {
    // A missing route is acceptable when the ends touch or coincide and at least one is paved: the
    // mover then keeps moving without a route. Otherwise it stops and gets message 17.
    const bool near = start == goal || Grid()->AreTilesAdjacent(start.column, start.row, goal.column, goal.row);
    const bool paved = (FlagsAt(start) & kPavementMask) || (FlagsAt(goal) & kPavementMask);
    if (!(near && paved)) {
      m_.moving = 0;
      NoRoute(17);
    }
  }
  Waits(m_);
  return true;
}

bool Command::WalkAcrossBlocked(bool to_object) {
  if (to_object) {
    if (!PrepareObject()) return true;
    RandomOffset(m_);
  } else {
    PreparePoint();
    if (AlreadyThere()) return true;
    m_.moving = 1;
  }
  // Unlike the other walks, this one reports nothing when no route is found; the mover stays in
  // motion without one.
  m_.path = Plan(RouteKind::kLandOrBlocked, StartTile(), GoalTile(), LandOrBlockedTile, kLandMask);
  Waits(m_);
  return true;
}

// Searches between the exact tiles with no endpoint adjustment, so no beach is opened for it. The
// behaviour value has to be set after PreparePoint, which writes 1.
bool Command::Drive() {
  PreparePoint();
  if (AlreadyThere()) return true;
  m_.behaviour = 2;
  m_.moving = 1;
  const map::Tile start = StartTile(), goal = GoalTile();
  if (!(start == goal)) m_.path = Search(RouteKind::kLandFlagged, start, goal);
  Waits(m_);
  return false;
}

bool Command::Swim() {
  PreparePoint();
  if (AlreadyThere()) return true;
  m_.moving = 1;
  // A beach end can be opened for the search, because the opened bits overlap the sea mask.
  m_.path = Plan(RouteKind::kSea, StartTile(), GoalTile(), SeaTile, kSeaMask);
  Waits(m_);
  return false;
}

bool Command::Sail() {
  PreparePoint();
  if (AlreadyThere()) return true;
  m_.moving = 1;
  const map::Tile start = TileOf(m_.position[0], m_.position[1]);
  const map::Tile goal = GoalTile();
  if (!(start == goal)) m_.path = Search(RouteKind::kSea, start, goal);
  // An empty route is treated like a missing one, which also guarantees that the tile lookup below
  // has an element to read.
  if (m_.path == nullptr || m_.path->route->tiles.empty()) {
    m_.path = path::ReleaseCursor(m_.path);
    m_.vehicle_path = 0;
    return true;
  }
  const auto& tiles = m_.path->route->tiles;
  // A position outside the list falls back to the first tile; a negative one turns into a huge
  // unsigned number and is caught by the same test.
  const auto index = static_cast<std::size_t>(m_.path->position) < tiles.size() ? m_.path->position : 0;
  const auto [tx, ty] = tiles[static_cast<std::size_t>(index)];
  const float s = static_cast<float>(Grid()->tile_size);
  // Converts the tile to a map point: columns lie half a tile apart and even columns sit half a
  // tile higher. With a tile size of 64, tile (3, 5) gives (96, 320) and tile (4, 5) gives (128,
  // 288).
  const float px = static_cast<float>(tx) * s / 2.0f;
  const float py = static_cast<float>(ty) * s - ((tx & 1) == 0 ? s / 2.0f : 0.0f);
  // The boat turns to its first leg here; Update leaves the sprite alone from
  // now on and Arrive announces each later turn.
  const sprite_animation::Vector2 n = sprite_animation::FaceVector(px, py, m_.position[0], m_.position[1]);
  const int dir = detail::DirectionOf(n.x, n.y);
  if (m_.sprite) m_.sprite->SetDirectionFromVector(n.x, n.y);
  m_.control_direction = 0;
  m_.vehicle_path = 1;
  m_.behaviour = 1;
  m_.position_offset = 0;
  m_.last_dir = dir;
  m_.turn_type = 1;
  Waits(m_);
  return false;
}

// Plans no route. If the object is not found, the destination stays at zero.
bool Command::StraightToObject() {
  AlreadyThere();
  for (float& d : m_.destination) d = 0.0f;
  m_.moving = 1;
  m_.destination_object = msg_.data;
  if (const Base* target = detail::FindObject(msg_.data)) GoalOfObject(*target, msg_.flags, m_.destination);
  return true;
}

// Trails another object: data names it and flags gives the distance to keep. A mover inside a
// building is first put outside, so the start tile below can be taken from its position directly.
bool Command::Follow() {
  m_.reached_follow_distance = 0;
  m_.behaviour = 4;
  m_.pos = {m_.position[0], m_.position[1]};
  if (m_.inside_building) {
    m_.leaving_building = m_.destination_object;
    // Through SetPosition, so the id leaves the building's cell for the serve
    // position's cell.
    if (const Base* b = detail::FindObject(m_.leaving_building)) {
      float serve[3] = {b->position[0], b->position[1], b->position[2]};
      if (Services().building_point) Services().building_point(*b, true, serve);
      m_.Base::SetPosition(serve);
    }
    m_.inside_building = 0;
  }
  m_.entered_sea = 0;
  m_.path = path::ReleaseCursor(m_.path);
  const Base* followed = detail::FindObject(msg_.data);
  for (int i = 0; i < 3; ++i) m_.destination[i] = followed ? followed->position[i] : 0.0f;
  m_.moving = 1;
  const map::Tile start = TileOf(m_.position[0], m_.position[1]);
  const map::Tile goal = GoalTile();
  if (!(start == goal)) m_.path = Search(RouteKind::kLandFlagged, start, goal);
  m_.follow_object = msg_.data;
  m_.follow_distance = msg_.flags;
  m_.following = 1;
  Waits(m_);
  return true;
}

bool Command::WalkPoints() {
  m_.building = msg_.data;
  const Base* b = detail::FindObject(msg_.data);
  const auto& s = Services();
  // Anything but an existing building counts as having no walk points, which ends the command at
  // once with message 22.
  const std::int32_t n = (b != nullptr && b->type == kBuilding && s.walk_point_count) ? s.walk_point_count(*b) : 0;
  if (n > 0) {
    m_.walk_points = static_cast<std::uint32_t>(n);
    m_.moving = 1;
    m_.walk_in_building = 1;
    m_.building_traversal = msg_.flags != 0 ? 1 : 0;
    // A traversal starts at the last point: with 5 points the index is 4, otherwise 0.
    m_.current_walk_point = m_.building_traversal ? n - 1 : 0;
    Waits(m_);
    return true;
  }
  m_.walk_points = 0;
  m_.velocity = {};
  m_.steer_force = {};
  MoverSteps::SendSelfDelayed(m_, 22, 0, 0, static_cast<std::int32_t>(m_.state));
  return true;
}

// Stops the mover and turns both parties towards each other; a missing sender or sprite simply
// skips that turn.
bool Command::FaceSender() {
  m_.follow_object = -1;
  m_.moving = 0;
  Base* sender = detail::FindObject(msg_.sender);
  if (sender != nullptr) {
    if (m_.sprite) m_.sprite->FaceTowards(m_.position, sender->position);
    if (sender->sprite) sender->sprite->FaceTowards(sender->position, m_.position);
  }
  return true;
}

// The result is the handler's own and does not tell whether the message was known: Drive, Swim and
// Sail return false after setting off.
bool Command::Run() {
  switch (msg_.type) {
    case 5: return WalkLand(false);
    case 6: return WalkLand(true);
    case 8: return WalkPaths(false);
    case 9: return WalkPaths(true);
    case 10: return Drive();
    case 11: return Swim();
    case 12: return Sail();
    case 13: return WalkAcrossBlocked(false);
    case 14: return WalkAcrossBlocked(true);
    // Heads for the point without planning a route.
    case 15:
      PreparePoint();
      if (AlreadyThere()) return true;
      m_.moving = 1;
      Waits(m_);
      return true;
    case 16: return StraightToObject();
    case 21:
      m_.moving = 0;
      m_.following = 0;
      m_.behaviour = 1;
      return true;
    // Only sets the mover going again; destination and route stay as they were.
    case 24: m_.moving = 1; return true;
    case 26: return Follow();
    case 28: return WalkPoints();
    case 29: return FaceSender();
    default: return false;
  }
}

}  // namespace

// Must list the same types as the switch in Command::Run: Mover::ReceiveMessage asks here first,
// so a type missing from this list never reaches its handler.
bool MoverCommands::IsCommand(std::int32_t type) {
  switch (type) {
    case 5: case 6: case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16:
    case 21: case 24: case 26: case 28: case 29:
      return true;
    default:
      return false;
  }
}

bool MoverCommands::Run(Mover& m, const messages::Message& message) { return Command(m, message).Run(); }

}  // namespace vux::object
