// Turning on the spot, the choice of the next target and the vehicle's
// animations.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>

#include "../things/things_internal.h"
#include "base/call_counter.h"
#include "base/det_math.h"
#include "content/world_params.h"
#include "game/context.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "game/rand.h"
#include "objects/vehicle.h"
#include "vehicle_internal.h"
#include "world/map.h"
#include "world/path.h"

namespace vux::object {
namespace {

using namespace things;
using namespace vehicle_detail;

// Turns vehicles on the spot in eighths of a circle, picks the next place they head for and
// selects the animations of hull, attachments and riders. A target picker stores roam_point and
// either orders the move at once or calls TurnToDirection. That starts the first step through
// PlayTurnAnimation; UpdateTurnAnimation then ends each step, starts the next and, in state 69,
// finally orders the move to roam_point. PlayRideAnimation closes a turn by clearing the shared
// turn fields, so it must come after their last use.
test::CallCounter g_turn_to("objects.vehicle-turn-to-direction");
test::CallCounter g_turn_anim("objects.vehicle-turn-animation");
test::CallCounter g_turn_towards("objects.vehicle-turn-towards-point");
test::CallCounter g_circuit("objects.vehicle-next-circuit-point");
test::CallCounter g_roam("objects.vehicle-roam-point");
test::CallCounter g_fishing("objects.vehicle-fishing-point");

constexpr float kTwoPi = 6.2831854820251465f;
constexpr float kPiOver8 = 0.39269909262657166f;
constexpr float kPiOver16 = 0.19634954631328583f;

// Subtracting the float's bits from the constant negates its exponent and gives a rough 1 / len,
// which one Newton step refines. For len = 3 the estimate is 0.375 and the result 0.328125; powers
// of two come out exact. The estimate holds for positive lengths.
float ApproxReciprocal(float len) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &len, sizeof bits);
  bits = 0x7F000000u - bits;
  float r = 0.0f;
  std::memcpy(&r, &bits, sizeof r);
  return static_cast<float>((2.0 - static_cast<double>(len) * r) * r);
}

// The sector of a vector: `sectors` / 2 directions clockwise from up.
int Sector(float dx, float dy, float step, int sectors) {
  const float len = FastSqrt(static_cast<float>(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
  const float r = ApproxReciprocal(len);
  // With y growing downwards, the negated dy makes up angle 0. The clamp keeps rounding in the
  // approximate reciprocal from leaving the arccosine's domain.
  const float c = -std::clamp(dy * r, -1.0f, 1.0f);
  float a = static_cast<float>(det_math::Acos(c));
  // The arccosine covers half a circle, so vectors pointing left are mirrored into the other half.
  if (dx * r < 0.0f) a = kTwoPi - a;
  int k = static_cast<int>(a / step);
  // step is half a direction wide, and rounding odd counts up picks the nearest direction. With 8
  // sectors, 60 degrees gives k = 2 and direction 1, 70 degrees gives 3 and direction 2, and 350
  // degrees gives 15, then 8, which wraps to 0.
  k = (k + (k & 1)) / 2;
  return ((k % sectors) + sectors) % sectors;
}

// Per kind: vehicle, rider 0 and rider 1 names of a turn step (right, left).
struct TurnNames {
  const char* vehicle[2];
  const char* rider0[2];
  const char* rider1[2];
};
// Index 0 is the clockwise side. The fishing boat has the same name on both sides because
// PlayTurnAnimation tells them apart by playback type. Kinds without turn animations get null,
// which callers must check.
const TurnNames* TurnNamesOf(std::int32_t kind) {
  static constexpr TurnNames kJet = {{"d_jetski_turn_r", "d_jetski_turn_l"}, {"d_jetski_turn_r", "d_jetski_turn_l"}, {}};
  static constexpr TurnNames kSpeed = {{"boat_turn_right", "boat_turn_left"},
                                       {"boat_driver_turn_right", "boat_driver_turn_left"},
                                       {"boat_pass_turn_right", "boat_pass_turn_left"}};
  static constexpr TurnNames kPed = {{"turn_r", "turn_l"}, {"d_ped_turn_r_pass", "d_ped_turn_l_pass"}, {"d_ped_turn_r", "d_ped_turn_l"}};
  static constexpr TurnNames kFish = {{"boat_turn", "boat_turn"}, {"fish_man1_turn", "fish_man1_turn"}, {"fish_man2_turn", "fish_man2_turn"}};
  switch (kind) {
    case kJetski: return &kJet;
    case kSpeedboat: return &kSpeed;
    case kPedalo: return &kPed;
    case kFishingBoat: return &kFish;
    default: return nullptr;
  }
}

// Moves the rider to the vehicle first so that both sprites share one position. Returns -1 when
// nobody sits in slot n, which PlayBoardingAnimation uses to keep an earlier length.
float RiderAnimation(Vehicle& v, std::int32_t n, const char* name, float start, std::int32_t type) {
  Base* r = Rider(v, n);
  if (r == nullptr) return -1.0f;
  TeleportTo(*r, v.position[0], v.position[1], v.position[2]);
  return PersonAnimation(*r, name ? name : "", start, type);
}

// The range test must precede CellAt: it keeps a margin at the map's edge, and a neighbour index
// that wrapped below zero is a huge unsigned value and fails it too.
bool OpenWater(std::uint32_t column, std::uint32_t row) {
  map::Grid* grid = TheGrid();
  if (grid == nullptr || column < 2 || column > 126 || row < 2 || row > 126) return false;
  const std::uint32_t f = grid->CellAt(column, row).flags;
  return (f & (map::cell::kFreeDeep | map::cell::kFreeShallow)) != 0 && (f & map::cell::kBuilding) == 0;
}

map::WorldPoint Centre(std::uint32_t column, std::uint32_t row) {
  map::Grid* grid = TheGrid();
  return grid ? grid->TileToWorldPoint(column, row, 4) : map::WorldPoint{};
}

// roam_point must be set before this call. If the hull already faces the direction, the move is
// ordered now; otherwise UpdateTurnAnimation orders it after the last turn step.
void HeadFor(Vehicle& v, int direction) {
  if (DirectionOf(MainSprite(v)) != direction) {
    v.TurnToDirection(direction);
  } else {
    Order(v, 10, v.roam_point.x, v.roam_point.y);
  }
}

}  // namespace

int HeadingIndex16(const Vehicle& v) {
  float dx = v.velocity.x, dy = v.velocity.y;
  const float len = FastSqrt(static_cast<float>(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
  // A vehicle that hardly moves has no usable velocity direction, so the vector to its target is
  // taken instead.
  if (len < 0.0001f) {
    dx = v.target.x - v.pos.x;
    dy = v.target.y - v.pos.y;
  }
  return Sector(dx, dy, kPiOver16, 16);
}

void Vehicle::TurnToDirection(int d) {
  ++g_turn_to.calls;
  const int current = DirectionOf(MainSprite(*this));
  // Nothing to turn: PlayRideAnimation clears turn_anim again, and neither the moving flag nor an
  // order is touched here.
  if (d == current) {
    turn_anim = 1;
    turns = 0;
    PlayRideAnimation(GameTime());
    return;
  }
  SetMovingFlag(*this, false);
  turn_anim = 1;
  // Takes the shorter way round. From 1 to 7 the difference is 6, so the turn is anticlockwise
  // with 8 - 6 = 2 steps, through 0. A half turn of 4 keeps the plain comparison: 0 to 4 goes
  // clockwise, 4 to 0 anticlockwise.
  const int c = std::abs(d - current);
  turn_cw = current < d ? 1 : 0;
  turns = static_cast<std::uint32_t>(c);
  if (c > 4) {
    turn_cw = current >= d ? 1 : 0;
    turns = static_cast<std::uint32_t>(8 - c);
  }
  turn_anim_start_time = GameTime();
  PlayTurnAnimation();
}

// Starts one step of an eighth and takes it off turns, which therefore counts the steps still to
// be started. The hull's animation length sets how long the step lasts; the direction itself
// changes later, in UpdateTurnAnimation.
void Vehicle::PlayTurnAnimation() {
  ++g_turn_anim.calls;
  const TurnNames* names = TurnNamesOf(vehicle_type);
  const int side = turn_cw ? 0 : 1;
  // The fishing boat's clockwise turn is its one turn animation played with type 1, while other
  // turns use type 2.
  const bool backwards = vehicle_type == kFishingBoat && turn_cw;
  const std::int32_t type = backwards ? 1 : 2;
  const float old_start = turn_anim_start_time;
  if (vehicle_type == kJetski) Select(wake_sprite.get(), turn_cw ? "d_wake_turn_r" : "d_wake_turn_l", old_start);
  if (vehicle_type == kFishingBoat) {
    Select(rod_sprites[0].get(), "rod01_turn", old_start, type);
    Select(rod_sprites[1].get(), "rod02_turn", old_start, type);
    Select(fisherman_sprite.get(), "fish_driver_turn", old_start, type);
  }
  turn_anim_start_time = GameTime();
  turn_anim_length = Select(MainSprite(*this), names ? names->vehicle[side] : "", turn_anim_start_time, type);
  if (names != nullptr) {
    if (names->rider0[side]) RiderAnimation(*this, 0, names->rider0[side], turn_anim_start_time, type);
    if (names->rider1[side]) RiderAnimation(*this, 1, names->rider1[side], turn_anim_start_time, type);
  }
  if (turns > 0) --turns;
}

void Vehicle::UpdateTurnAnimation(float now) {
  // The running step has not finished yet.
  if (turn_anim_start_time + turn_anim_length > now) return;
  // A start time of 0 means no step was running, so the direction must stay. Otherwise the
  // finished step moves it by one with wrap-around: 7 goes to 0 clockwise, 0 to 7 anticlockwise.
  if (turn_anim_start_time > 0.0f) {
    ThingSprite* s = MainSprite(*this);
    const int d = DirectionOf(s);
    if (s != nullptr) s->SetDirection(turn_cw ? (d + 1) % 8 : (d == 0 ? 7 : d - 1));
  }
  if (turns > 0) {
    turn_anim_start_time = now;
    PlayTurnAnimation();
    return;
  }
  SetMovingFlag(*this, true);
  // This is the order HeadFor put off while the vehicle had to turn.
  if (state == 69) Order(*this, 10, roam_point.x, roam_point.y);
  PlayRideAnimation(now);
}

// The point is shifted by 1 on both axes before the direction is taken: from pos (0, 0), the point
// (99, -1) gives the vector (100, 0) and direction 2.
void Vehicle::TurnTowardsPoint(float px, float py) {
  ++g_turn_towards.calls;
  const float dx = static_cast<float>(static_cast<double>(px) + 1.0 - pos.x);
  const float dy = (py + 1.0f) - pos.y;
  TurnToDirection(Sector(dx, dy, kPiOver8, 8));
}

// circuit_points is a flat list of column and row pairs. With 4 points and start 0, successive
// calls visit 1, 2 and 3; reaching 0 again ends the lap with state 66.
void Vehicle::MoveToNextCircuitPoint() {
  ++g_circuit.calls;
  map::Grid* grid = TheGrid();
  const auto count = static_cast<std::uint32_t>(std::max(circuit_point_count, 0));
  if (grid == nullptr || circuit_points == nullptr || count == 0 || start_circuit_point >= count) {
    ChangeState(*this, 66);  // no circuit to follow: head back at once
    return;
  }
  if (current_circuit_point >= count) current_circuit_point = start_circuit_point;
  for (;;) {
    // The start index is below count, so the stepping index must come back to it, which ends the
    // loop even if every other point is covered by a building.
    current_circuit_point = (current_circuit_point + 1) % count;
    if (current_circuit_point == start_circuit_point) {
      ChangeState(*this, 66);
      break;
    }
    const auto cx = static_cast<std::uint32_t>(circuit_points[2 * current_circuit_point]);
    const auto cy = static_cast<std::uint32_t>(circuit_points[2 * current_circuit_point + 1]);
    if (cx < grid->width && cy < grid->height && (grid->CellAt(cx, cy).flags & map::cell::kBuilding)) continue;
    const auto [px, py] = grid->TileToPathPoint(cx, cy);
    Order(*this, 11, static_cast<float>(px), static_cast<float>(py));
    // The speedboat keeps its own maximum; the others go at 200 on a straight path and at 100 on
    // one that bends.
    if (path != nullptr && vehicle_type != kSpeedboat) max_velocity = path::IsCursorStraight(*path) ? 200.0f : 100.0f;
    break;
  }
  const map::WorldPoint c = Centre(static_cast<std::uint32_t>(circuit_points[2 * current_circuit_point]),
                                   static_cast<std::uint32_t>(circuit_points[2 * current_circuit_point + 1]));
  roam_point = {c.x, c.y, c.z};
}

// Tries the eight directions from a random first one and keeps the longest run of open water, up
// to 8 tiles. The first of equal runs wins, and a run of 6 or more ends the search early.
void Vehicle::PickRoamPoint() {
  ++g_roam.calls;
  map::Grid* grid = TheGrid();
  if (grid == nullptr) return;
  const map::Tile here = grid->WorldPointToTile(position[0], position[1]);
  const int d0 = game::Rand() % 8;
  int best = 0, best_dir = 0;
  map::Tile best_tile = here;
  for (int i = 0; i < 8; ++i) {
    const int d = (d0 + i) % 8;
    map::Tile t = here;
    int steps = 0;
    while (steps < 8) {
      const map::Tile next = grid->GetNeighbour(t.column, t.row, d);
      if (!OpenWater(next.column, next.row)) break;
      t = next;
      ++steps;
    }
    if (steps > best) {
      best = steps;
      best_dir = d;
      best_tile = t;
      if (steps > 5) break;
    }
  }
  // No open neighbour on any side, so the vehicle heads back instead.
  if (best == 0) {
    ChangeState(*this, 66);
    return;
  }
  SetMovingFlag(*this, false);
  const map::WorldPoint c = Centre(best_tile.column, best_tile.row);
  roam_point = {c.x, c.y, c.z};
  // Sprite directions are one ahead of the numbers GetNeighbour takes, so a walk along 7 needs the
  // hull to face 0. PickFishingPoint makes the same conversion the other way.
  HeadFor(*this, (best_dir + 1) % 8);
}

// Clears the boat's earlier marks before searching, and sets new ones after a point is chosen. On
// false those marks stay cleared and roam_point is unchanged.
bool Vehicle::PickFishingPoint() {
  ++g_fishing.calls;
  MarkFishingGrid(*this, false);
  map::Grid* grid = TheGrid();
  if (grid == nullptr) return false;
  // The course lies two eighths clockwise of unload_dir: 7 gives g = 1 and a walk along neighbour
  // direction 0.
  const int g = static_cast<int>((unload_dir + 2) % 8);
  const int walk = (g + 7) % 8;
  map::Tile t = grid->WorldPointToTile(position[0], position[1]);
  map::Tile last = t;
  int good = 0;
  for (int step = 1; step <= 15; ++step) {
    const map::Tile next = grid->GetNeighbour(t.column, t.row, walk);
    bool ok = OpenWater(next.column, next.row);
    // From the third tile on, all eight neighbours must be open water as well; the first two tiles
    // need to be open only themselves.
    for (int d = 0; ok && step >= 3 && d < 8; ++d) {
      const map::Tile n = grid->GetNeighbour(next.column, next.row, d);
      ok = OpenWater(n.column, n.row);
    }
    if (!ok) break;
    t = last = next;
    ++good;
  }
  // A run of 4 tiles is too short; from 5 on, the last tile reached becomes the target.
  if (good < 5) return false;
  SetMovingFlag(*this, false);
  const map::WorldPoint c = Centre(last.column, last.row);
  roam_point = {c.x, c.y, c.z};
  HeadFor(*this, g);
  MarkFishingGrid(*this, true);
  return true;
}

void Vehicle::MoveToTurnArea() {
  const map::WorldPoint c = Centre(turn_area[0], turn_area[1]);
  const double dx = static_cast<double>(c.x) - position[0], dy = static_cast<double>(c.y) - position[1];
  // Within 200 units the order goes to the centre of the turn area, as with offsets 90 and 120, a
  // distance of 150. Farther away it names the vehicle's present position. The flag below is set
  // either way.
  if (FastSqrt(static_cast<float>(dx * dx + dy * dy)) < 200.0f) {
    Order(*this, 10, c.x, c.y);
  } else {
    Order(*this, 10, position[0], position[1]);
  }
  move_to_turn_point = 1;
}

float Vehicle::PlayIdleAnimation() {
  // The start is shifted by a random 0 to 0.99, so vehicles idling together need not move in step.
  const float start = GameTime() + static_cast<float>(game::Rand() % 100) * 0.01f;
  ThingSprite* s = MainSprite(*this);
  float length = 0.0f;
  switch (vehicle_type) {
    case kJetski: length = Select(s, "d_jetski_normal", start, 0); break;
    case kSpeedboat: length = Select(s, "boat_normal", start, 0); break;
    case kPedalo:
      Select(s, "ride", GameTime());
      length = Select(s, "ride", start, 0);
      break;
    case kFishingBoat:
      length = Select(s, "boat_bob", start, 0);
      Select(rod_sprites[0].get(), "rod01_bob", start);
      Select(rod_sprites[1].get(), "rod02_bob", start);
      Select(fisherman_sprite.get(), "fish_driver", start);
      break;
    default:
      if (s) s->SetAnimationType(0);
      break;
  }
  return length;
}

float Vehicle::PlayRideAnimation(float t) {
  static constexpr const char* kVehicle[7] = {"d_jetski_normal", "boat_fast", nullptr, nullptr, "ride", nullptr, "boat_bob"};
  static constexpr const char* kRider0[7] = {"d_jetski_normal", "boat_driver_normal", nullptr, nullptr, "d_ped_ride_pass",
                                             nullptr, "fish_man1_fidget"};
  static constexpr const char* kRider1[7] = {"", "boat_pass_normal", nullptr, nullptr, "d_ped_ride", nullptr,
                                             "fish_man2_fidget"};
  // The three tables are indexed by vehicle_type and must stay in the same order. Clamping sends
  // values outside 0 to 6 to an end entry, and a null entry selects nothing.
  const auto k = static_cast<std::size_t>(std::clamp(vehicle_type, 0, 6));
  float length = 0.0f;
  if (kVehicle[k]) length = Select(MainSprite(*this), kVehicle[k], t, 0);
  if (current_capacity > 0 && kRider0[k]) {
    RiderAnimation(*this, 0, kRider0[k], t, 0);
    RiderAnimation(*this, 1, kRider1[k], t, 0);
  }
  if (vehicle_type == kJetski) Select(wake_sprite.get(), "d_wake_normal", t);
  if (vehicle_type == kFishingBoat) {
    Select(rod_sprites[0].get(), "rod01_bob", t);
    Select(rod_sprites[1].get(), "rod02_bob", t);
    Select(fisherman_sprite.get(), "fish_driver", t);
  }
  // Ends any turn. The zero start time is what UpdateTurnAnimation reads as no step running, and a
  // cleared turn_anim takes Draw off its special fishing boat path.
  turns = 0;
  turn_anim_start_time = 0.0f;
  turn_anim_length = 0.0f;
  turn_anim = 0;
  turn_cw = 0;
  return length;
}

// Returns the length of the first rod's animation even when two guests fish, or 0 with nobody
// aboard.
float Vehicle::PlayCatchAnimation() {
  if (current_capacity <= 0) return 0.0f;
  const int r = game::Rand() % 5;
  const float now = GameTime();
  RiderAnimation(*this, 0, r == 0 ? "fish_man1_catch_b" : "fish_man1_catch_a", now, 0);
  const float length = Select(rod_sprites[0].get(), r == 0 ? "rod01_catch_b" : "rod01_catch_a", now);
  if (current_capacity > 1) {
    // The second guest gets variant b only if the first did not, so the two never show it
    // together; when r is 0, no second random number is drawn.
    const bool b2 = r != 0 && game::Rand() % 5 == 0;
    RiderAnimation(*this, 1, b2 ? "fish_man2_catch_b" : "fish_man2_catch_a", now, 0);
    Select(rod_sprites[1].get(), b2 ? "rod02_catch_b" : "rod02_catch_a", now);
  }
  return length;
}

namespace {

// The guest's place is the last walk point of the first active building with behavior 12, or the
// ferry's position if there is none. Boarding just hides the guest; leaving moves the guest there
// and shows them. The length is a fixed 0.5.
float BoardFerry(Vehicle& v, Base& g, bool boarding) {
  float at[2] = {v.position[0], v.position[1]};
  if (Manager* m = game::GetContext().object_manager) {
    for (Base* o : m->active_buildings) {
      const auto* b = dynamic_cast<const Building*>(o);
      if (b == nullptr || b->def == nullptr || b->def->behavior != 12) continue;
      building_api::GetWalkPoint(b, at, static_cast<int>(b->walk_point_count) - 1);
      break;
    }
  }
  if (!boarding) TeleportTo(g, at[0], at[1], 0.0f);
  g.visible = boarding ? 0 : 1;
  return 0.5f;
}

float BoardCoach(Vehicle& v, Base& g, bool boarding, float start) {
  TeleportTo(g, v.position[0], v.position[1], v.position[2]);
  g.visible = 1;
  TurnPerson(g, DirectionOf(MainSprite(v)));
  if (Things().person_has_bag && Things().person_has_bag(g)) {
    // One bag animation serves both ways, with type 1 for boarding and 2 for leaving.
    if (Things().bag_animation) Things().bag_animation(g, "bags_offbus", start, boarding ? 1 : 2);
    return PersonAnimation(g, boarding ? "d_walk_onbus" : "d_walk_offbus", start, 2);
  }
  return PersonAnimation(g, boarding ? "d_walk_onbus_nobag" : "d_walk_offbus_nobag", start, 2);
}

}  // namespace

float Vehicle::PlayBoardingAnimation(float start, bool boarding, bool passenger) {
  if (vehicle_type == kFerry || vehicle_type == kCoach) {
    // Ferries and coaches handle the guest in the last occupied slot, so the guest must be in
    // guests and counted before this call.
    Base* g = current_capacity > 0 ? ObjectById(static_cast<std::int32_t>(guests[current_capacity - 1])) : nullptr;
    if (g == nullptr) return vehicle_type == kFerry ? 0.5f : 0.0f;
    return vehicle_type == kFerry ? BoardFerry(*this, *g, boarding) : BoardCoach(*this, *g, boarding, start);
  }
  const char* vehicle = nullptr;
  const char* rider0 = nullptr;
  const char* rider1 = nullptr;
  switch (vehicle_type) {
    case kJetski: vehicle = rider0 = "d_stand_mount_jetski"; break;
    case kSpeedboat:
      vehicle = "boat_mount";
      rider0 = passenger ? "boat_driver_pass_mount" : "boat_driver_mount";
      rider1 = "boat_pass_mount";
      break;
    case kPedalo:
      vehicle = passenger ? "climb_on" : "climb_across";
      rider0 = passenger ? "d_ped_climb_on_pass" : "d_ped_climb_across";
      rider1 = "d_ped_climb_on";
      break;
    case kFishingBoat:
      vehicle = "boat_bob";
      rider0 = passenger ? "fish_man1_fidget" : (boarding ? "fish_man1_onboat" : "fish_man1_outboat");
      rider1 = boarding ? "fish_man2_onboat" : "fish_man2_outboat";
      Select(rod_sprites[0].get(), "rod01_bob", start);
      Select(rod_sprites[1].get(), "rod02_bob", start);
      Select(fisherman_sprite.get(), "fish_driver", start);
      break;
    default: break;
  }
  // Leaving plays the mounting animation with type 1, the type used for backward play. The fishing
  // boat keeps type 2 because its riders have separate names for getting off.
  const std::int32_t type = boarding || vehicle_type == kFishingBoat ? 2 : 1;
  float length = vehicle ? Select(MainSprite(*this), vehicle, start, type) : 0.0f;
  if (rider0) {
    const float l = RiderAnimation(*this, 0, rider0, start, type);
    // The last animation that really played sets the length: riders override the hull, and the -1
    // for an absent rider leaves the earlier value in place.
    if (l >= 0.0f) length = l;
  }
  if (rider1 && passenger) {
    const float l = RiderAnimation(*this, 1, rider1, start, type);
    if (l >= 0.0f) length = l;
  }
  return length;
}

}  // namespace vux::object
