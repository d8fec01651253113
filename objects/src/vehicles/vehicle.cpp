/*
 * Runs hire craft, ferries and coaches as state machines driven by messages. Entering a state does
 * its set-up and often posts a movement order to the vehicle itself; message 22 then lets Arrive
 * pick the next order or state. A trip goes from idle (65) through departing (68), returning (66)
 * and unloading (67) back to idle, and a ride (69) also ends in returning. The guest list is a
 * stack over guests and current_capacity: boarding appends an id, unloading takes the last one.
 * Several kinds also flag map cells as buildings around their docks and while a route is ordered.
 */
#include "objects/vehicle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "../things/things_internal.h"
#include "base/ascii.h"
#include "base/call_counter.h"
#include "content/world_params.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "vehicle_internal.h"
#include "world/map.h"
#include "world/path.h"
#include "world/placement.h"

namespace vux::object {
namespace {

using namespace things;
using namespace vehicle_detail;

// Each counter goes up at the top of its member function, before any early return, so a refused
// state or a stop added to a full route counts as well.
test::CallCounter g_construct("objects.vehicle-construct");
test::CallCounter g_destroy("objects.vehicle-destroy");
test::CallCounter g_has_state("objects.vehicle-has-state");
test::CallCounter g_route_stop("objects.vehicle-route-stop");
test::CallCounter g_receive("objects.vehicle-receive");
test::CallCounter g_enter("objects.vehicle-enter-state");
test::CallCounter g_exit("objects.vehicle-exit-state");

struct KindKey {
  const char* key;
  std::int32_t kind;
};
constexpr KindKey kKinds[] = {{"JETSKIVEHICLE", kJetski}, {"SPDBOAT", kSpeedboat}, {"BOAT", kFerry}, {"BANANA", kBanana},
                              {"pedaloe", kPedalo},       {"BUS", kCoach},         {"FISHBOAT", kFishingBoat}};

// The result points into the gameplay data itself, and the vehicle keeps it as its definition, so
// that table must stay in place while vehicles exist. Null means no data or no such key.
const tables::VehicleDef* LookUpDef(const char* key) {
  const tables::WorldParams* p = Services().world_params ? Services().world_params() : nullptr;
  if (p != nullptr)
    for (const tables::VehicleDef& d : p->vehicles)
      if (ascii::EqualsNoCase(d.key, key)) return &d;
  return nullptr;
}

// Nothing is returned after FatalError, so that call must not come back. Use HasVehicleDef to ask
// about a key without stopping the game.
const tables::VehicleDef* FindDef(const char* key) {
  if (const tables::VehicleDef* d = LookUpDef(key)) return d;
  game::FatalError("Unrecognized vehicle type \"%s\" in the gameplay data", key);
}

std::int32_t KindOf(const char* key) {
  for (const KindKey& k : kKinds)
    if (ascii::EqualsNoCase(k.key, key)) return k.kind;
  // A key that has a definition but no entry in kKinds behaves as a jetski.
  return kJetski;
}

std::int32_t Id(const Base& o) { return static_cast<std::int32_t>(o.id); }

void ApplyKind(Vehicle& v) {
  switch (v.vehicle_type) {
    case kSpeedboat: v.target_tolerance = 12.0f; break;
    case kFerry:
      v.target_tolerance = 12.0f;
      v.control_direction = 0;
      break;
    case kCoach:
      v.target_tolerance = 8.0f;
      v.control_direction = 0;
      // A default for coaches; SetUpVehicle later overwrites it with the direction from the
      // placement request.
      v.unload_dir = 5;
      v.door_sprite.reset(NewSprite("Coach"));
      Select(v.door_sprite.get(), "coach_doors_closed", GameTime());
      break;
    case kFishingBoat:
      v.control_direction = 0;
      v.rod_sprites[0].reset(NewSprite("fishboat"));
      v.rod_sprites[1].reset(NewSprite("fishboat"));
      Select(v.rod_sprites[0].get(), "rod01_bob", 0.0f);
      Select(v.rod_sprites[1].get(), "rod02_bob", 0.0f);
      v.fisherman_sprite.reset(NewSprite("fishman"));
      if (v.fisherman_sprite) {
        v.fisherman_sprite->SelectByName("fish_driver", 0.0f);
        // Palette 42 is capped at the last one the sprite has: with 10 palettes it becomes 9.
        v.fisherman_sprite->SetPalette(std::min(v.fisherman_sprite->PaletteCount() - 1, 42));
      }
      break;
    default: break;
  }
  if (v.vehicle_type == kJetski) {
    v.wake_sprite.reset(NewSprite("jetski_sprite"));
    Select(v.wake_sprite.get(), "d_wake_normal", 0.0f);
    v.target_tolerance = 10.0f;
  }
}

void RequestTowed(Vehicle& v) {
  const std::string& towed = v.definition->towed;
  if (towed.empty() || ascii::EqualsNoCase(towed, "none")) return;
  world::PlacementPayload payload;
  std::strncpy(payload.key, towed.c_str(), 63);
  // SetUpVehicle reads this word into owner, so the owner of a towed vehicle is another vehicle's
  // id, not a building's.
  payload.w3 = static_cast<std::uint32_t>(v.id);  // the towing vehicle owns it; direction 0
  messages::Message m = Msg(Id(v), -2, 0, 4);
  world::PostPlaceCommand(m, &payload);
}

// The start point is the circuit point nearest to the vehicle's tile.
void SetUpCircuit(Vehicle& v) {
  // Cleared first so that without a circuit service the vehicle has an empty circuit instead of an
  // old one.
  v.circuit_point_count = 0;
  v.circuit_points = nullptr;
  if (Things().circuit) {
    const std::int32_t* points = nullptr;
    const std::int32_t n = Things().circuit(v.vehicle_type, &points);
    // The table holds column and row pairs, point i at entries 2i and 2i + 1. The pointer is kept
    // rather than the points copied, so the service's table must outlive its use here.
    v.circuit_point_count = points == nullptr ? 0 : std::clamp(n, 0, kMaxCircuitPoints);
    v.circuit_points = points;
  }
  map::Grid* grid = TheGrid();
  if (grid == nullptr) return;
  std::uint32_t here[2];
  TileOf(v.position[0], v.position[1], here);
  const auto [hx, hy] = grid->TileToPathPoint(here[0], here[1]);
  // Only points nearer than this limit can win; if none is, point 0 stays the start.
  float best = 9158.935f;
  v.start_circuit_point = 0;
  for (std::int32_t i = 0; i < v.circuit_point_count; ++i) {
    const auto [px, py] = grid->TileToPathPoint(static_cast<std::uint32_t>(v.circuit_points[2 * i]),
                                                static_cast<std::uint32_t>(v.circuit_points[2 * i + 1]));
    const double dx = static_cast<double>(px) - static_cast<double>(hx);
    const double dy = static_cast<double>(py) - static_cast<double>(hy);
    const float d = FastSqrt(static_cast<float>(dx * dx + dy * dy));
    // The strict comparison lets the first of several equally near points win.
    if (d < best) {
      best = d;
      v.start_circuit_point = static_cast<std::uint32_t>(i);
    }
  }
  v.unload_point = 0;
  v.stop_circuit_point = v.start_circuit_point - 1;
  // The point before the start becomes way point 0, which is also the unload point. With 10
  // points, start 0 gives (0 + 10 - 1) % 10 = 9 and start 3 gives 12 % 10 = 2. Adding the count
  // before taking 1 away keeps the unsigned sum from dropping below zero.
  if (v.circuit_point_count > 0) {
    // Before point 0 comes the last point: the circuit is a loop.
    const auto before = static_cast<std::int32_t>((v.start_circuit_point + static_cast<std::uint32_t>(v.circuit_point_count) - 1) %
                                                  static_cast<std::uint32_t>(v.circuit_point_count));
    const auto [bx, by] = grid->TileToPathPoint(static_cast<std::uint32_t>(v.circuit_points[2 * before]),
                                                static_cast<std::uint32_t>(v.circuit_points[2 * before + 1]));
    v.way_points[0].x = static_cast<float>(bx);
    v.way_points[0].y = static_cast<float>(by);
  }
  Turn(MainSprite(v), static_cast<std::int32_t>(v.unload_dir));
}

void EnterStartup(Vehicle& v) {
  RequestTowed(v);
  if (IsRacer(v)) SetUpCircuit(v);
  if (v.vehicle_type == kFishingBoat) {
    std::uint32_t t[2];
    TileOf(v.position[0], v.position[1], t);
    if (map::Grid* grid = TheGrid()) {
      map::Tile tile{t[0], t[1]};
      // Three steps from the boat's tile, one direction back from unload_dir: 5 gives 12 % 8 = 4,
      // and 0 gives 7. Adding 7 instead of subtracting 1 keeps direction 0 in range. The tile
      // reached is the first target of the way home.
      for (int i = 0; i < 3; ++i) tile = grid->GetNeighbour(tile.column, tile.row, static_cast<int>((v.unload_dir + 7) % 8));
      v.turn_area[0] = tile.column;
      v.turn_area[1] = tile.row;
    }
  }
  Post(Msg(Id(v), v.owner, 76));
  ChangeState(v, 65);
}

void EnterIdle(Vehicle& v) {
  v.PlayIdleAnimation();
  // PlayDoorsThenDepart refuses to run while this is set, so without the reset a coach could leave
  // only once.
  v.playing_door_anim = 0;
  if (IsRacer(v)) SetDockMarks(v, true);
}

void EnterReturn(Vehicle& v) {
  const Point3 stop = WayPoint(v, v.unload_point);
  if (v.vehicle_type == kFerry || v.vehicle_type == kCoach) {
    Order(v, 15, stop.x, stop.y);
    return;
  }
  if (v.vehicle_type == kFishingBoat) {
    // The boat's own marks come off while the order is handled and go back afterwards, so they do
    // not count against its own route.
    MarkFishingGrid(v, false);
    map::Grid* grid = TheGrid();
    const map::WorldPoint c = grid ? grid->TileToWorldPoint(v.turn_area[0], v.turn_area[1], 4) : map::WorldPoint{};
    Order(v, 10, c.x, c.y);
    const double dx = static_cast<double>(c.x) - v.position[0], dy = static_cast<double>(c.y) - v.position[1];
    const double dz = static_cast<double>(c.z) - v.position[2];
    // A target closer than 5 units keeps the present heading.
    if (std::sqrt(dx * dx + dy * dy + dz * dz) >= 5.0) v.TurnTowardsPoint(c.x, c.y);
    // The return has two legs. This flag makes the next arrival order the second leg, to the
    // unload stop, instead of ending the return.
    v.move_to_turn_point = 1;
    MarkFishingGrid(v, true);
    return;
  }
  std::uint32_t dock[2];
  TileOf(stop.x, stop.y, dock);
  // The lane cells are flagged only while the order below runs, so they affect this route and
  // nothing later.
  if (IsRacer(v)) SetLaneCells(v, false, true);
  if (v.vehicle_type == kPedalo) {
    SetBuildingBit(dock[0], dock[1], false);
    Order(v, 12, stop.x, stop.y);
  } else {
    Order(v, 11, stop.x, stop.y);
  }
  if (IsRacer(v)) SetLaneCells(v, false, false);
  // The dock cell ends up flagged for every kind that gets here, also for the pedalo, which had it
  // cleared for its route.
  SetBuildingBit(dock[0], dock[1], true);
  // Must follow the order, since the roam point is read from the route that the order produced.
  if (v.vehicle_type == kJetski || v.vehicle_type == kPedalo) SetRoamPointFromRoute(v);
  if (v.vehicle_type == kPedalo) v.TurnTowardsPoint(v.roam_point.x, v.roam_point.y);
}

// Adds up capacity minus guests. Buildings with behavior 1 count at once, those with behavior 2
// only without a build or demolish job. A hotel for 10 with 7 guests and a full block of 4 give 3
// + 0 = 3. Without a manager the answer is 0.
std::int32_t FreeRooms() {
  Manager* m = game::GetContext().object_manager;
  if (m == nullptr) return 0;
  std::int32_t rooms = 0;
  for (Base* o : m->active_buildings) {
    const auto* b = dynamic_cast<const Building*>(o);
    if (b == nullptr || b->def == nullptr) continue;
    const bool hotel = b->def->behavior == 1;
    const bool block = b->def->behavior == 2 && !building_api::HasBuildJob(b) && !building_api::HasDemolishJob(b);
    if (hotel || block) rooms += b->def->guest_capacity - b->guests;
  }
  return rooms;
}

// Needs at least one guest aboard, because it indexes current_capacity - 1; EnterUnload checks
// this first.
void UnloadLast(Vehicle& v) {
  Base* g = ObjectById(static_cast<std::int32_t>(v.guests[v.current_capacity - 1]));
  if (g != nullptr && g->IsMover()) {
    auto& mover = static_cast<Mover&>(*g);
    mover.velocity = {};
    mover.steer_force = {};
    // Four of eight directions is an about-turn: facing 6 becomes 10 % 8 = 2.
    TurnPerson(*g, (PersonDirection(*g) + 4) % 8);
  }
  const float length = v.PlayBoardingAnimation(GameTime(), false, v.current_capacity > 1);
  // The guest hears of it when the animation ends. The id stays on the list until message 52 comes
  // back and GuestLeft takes it off, which then starts the next guest.
  PostDelayed(Msg(Id(v), static_cast<std::int32_t>(v.guests[v.current_capacity - 1]), 79), length);
}

void EnterUnload(Vehicle& v) {
  if (v.vehicle_type == kFerry || v.vehicle_type == kCoach) {
    if (FreeRooms() == 0 && Things().feedback) Things().feedback("TICKER_MSG_NO_ROOMS", nullptr, -2, 1);
    if (v.vehicle_type == kFerry && Things().play_sample) Things().play_sample("ferryhoot", v.position);
    if (v.vehicle_type == kCoach) {
      v.TurnToDirection(static_cast<int>(v.unload_dir));
      if (Things().stop_loop) Things().stop_loop(Id(v));
      if (Things().play_sample) Things().play_sample("doorhissopen", v.position);
      Select(v.door_sprite.get(), "coach_doors", GameTime(), 2);
    }
  }
  if (IsRacer(v) && Things().stop_loop) Things().stop_loop(Id(v));
  v.ride_time = GameTime();
  if (v.current_capacity > 0) {
    UnloadLast(v);
  } else {
    // An empty vehicle has no guest to send message 52, so it has to go back to idle by itself.
    ChangeState(v, 65);
  }
}

void DepartOnCircuit(Vehicle& v) {
  const Point3 stop = WayPoint(v, v.unload_point);
  std::uint32_t dock[2];
  TileOf(stop.x, stop.y, dock);
  if (Things().start_loop && IsRacer(v))
    Things().start_loop(v.vehicle_type == kJetski ? "newjetskirev" : "newjetskirevlow", Id(v));
  // This clears the marks around the current position, so it has to come before the vehicle moves.
  if (IsRacer(v)) SetDockMarks(v, false);
  // Lane cells are flagged and the dock cell is freed before the order, because the route must be
  // made with these flags in place. The lane is released again below.
  SetLaneCells(v, true, true);
  SetBuildingBit(dock[0], dock[1], false);
  v.current_circuit_point = v.start_circuit_point;
  map::Grid* grid = TheGrid();
  bool routed = false;
  if (grid != nullptr && v.circuit_points != nullptr && v.start_circuit_point < static_cast<std::uint32_t>(v.circuit_point_count)) {
    const auto [px, py] = grid->TileToPathPoint(static_cast<std::uint32_t>(v.circuit_points[2 * v.start_circuit_point]),
                                                static_cast<std::uint32_t>(v.circuit_points[2 * v.start_circuit_point + 1]));
    Order(v, 11, static_cast<float>(px), static_cast<float>(py));
    // Reads the path straight after posting, which counts on the order being handled inside Post.
    routed = v.path != nullptr;
  }
  // Without a route no arrival would follow, so the vehicle goes straight to unloading and lets
  // its guests off at the dock.
  if (!routed) {
    SetMovingFlag(v, false);
    ChangeState(v, 67);
  }
  if (v.vehicle_type == kPedalo) SetBuildingBit(dock[0], dock[1], true);
  SetLaneCells(v, true, false);
  if (v.vehicle_type == kFishingBoat && v.got_grid) MarkFishingGrid(v, true);
}

void EnterDepart(Vehicle& v) {
  const Point3 next = WayPoint(v, v.current_way_point);
  if (v.vehicle_type == kFerry) {
    Order(v, 15, next.x, next.y);
    return;
  }
  if (v.vehicle_type == kCoach) {
    v.TurnToDirection(static_cast<int>(v.unload_dir));
    if (Things().play_sample) Things().play_sample("coachrev", v.position);
    if (Things().start_loop) Things().start_loop("coachloop", Id(v));
    Order(v, 15, next.x, next.y);
    return;
  }
  v.PlayRideAnimation(GameTime());
  // Type 2 orders a move to the next way point and type 1 follows the circuit. With another type
  // no order is posted.
  const std::int32_t move_type = v.definition ? v.definition->move_type : 0;
  if (move_type == 2) {
    Order(v, 10, next.x, next.y);
  } else if (move_type == 1) {
    DepartOnCircuit(v);
  }
  // Guests are put on the vehicle but keep their own facing.
  TeleportAboard(v, false);
  SetRoamPointFromRoute(v);
  if (v.vehicle_type == kPedalo) v.TurnTowardsPoint(v.roam_point.x, v.roam_point.y);
}

void EnterRide(Vehicle& v) {
  if (v.vehicle_type == kPedalo) v.PickRoamPoint();
  if (v.vehicle_type == kFishingBoat) v.MoveToTurnArea();
  // Here ride_time is a deadline, while boarding and unloading store the present time in it.
  // Entered at time 100, the ride gets 107 for a fishing boat and 130 for the others.
  v.ride_time = GameTime() + (v.vehicle_type == kFishingBoat ? 7.0f : 30.0f);
  v.unload_point = 0;
}

void EnterFall(Vehicle& v) {
  Select(MainSprite(v), "d_jetski_fall_off", GameTime());
  // With no rider the length stays 0, and state 74 follows without waiting for an animation.
  float length = 0.0f;
  if (Base* rider = Rider(v, 0)) {
    TeleportTo(*rider, v.position[0], v.position[1], v.position[2]);
    length = PersonAnimation(*rider, "d_jetski_fall_off", GameTime(), -1);
  }
  ChangeStateAfter(v, 74, length);
}

void ArriveReturning(Vehicle& v) {
  // End of the first leg of a fishing boat's return: order the second leg and stay in state 66.
  // Clearing the flag lets the next arrival finish the return.
  if (v.move_to_turn_point) {
    MarkFishingGrid(v, false);
    const Point3 stop = WayPoint(v, v.unload_point);
    Order(v, 10, stop.x, stop.y);
    MarkFishingGrid(v, true);
    v.move_to_turn_point = 0;
    v.TurnToDirection(static_cast<int>(v.unload_dir));
    return;
  }
  switch (v.vehicle_type) {
    case kFerry: case kCoach: case kBanana: case kFishingBoat:
      ChangeState(v, 67);
      // Moves on from the unload stop so that the next departure heads for the one after it.
      AdvanceWayPoint(v);
      return;
    default: ChangeState(v, 70); return;
  }
}

void ArriveRiding(Vehicle& v) {
  // A new roam point is picked at every arrival, also at the one that ends the ride.
  if (v.vehicle_type == kPedalo) v.PickRoamPoint();
  if (v.vehicle_type != kFishingBoat) {
    if (GameTime() > v.ride_time) ChangeState(v, 66);
    return;
  }
  // The first arrival looks for a fishing point and, if there is one, sets fishing; the next
  // arrival finds it set and plays the catch. With no point to be found the catch plays at once. A
  // catch animation of 1.5 seconds leads to state 66 after 3.
  if (v.fishing || !v.PickFishingPoint()) {
    const float catch_length = v.PlayCatchAnimation();
    ChangeStateAfter(v, 66, 2.0f * catch_length);
    v.fishing = 0;
  } else {
    v.fishing = 1;
  }
}

void ArriveDeparting(Vehicle& v) {
  if (IsRacer(v)) {
    v.MoveToNextCircuitPoint();
    return;
  }
  // The index moves first, so the tests look at the stop ahead. With 4 stops, unload_point 2 and
  // destroy_point 0, arriving at stop 1 starts the return to stop 2, and arriving at stop 3 leads
  // to state 72. If both points are the same stop, the return wins.
  AdvanceWayPoint(v);
  if (v.current_way_point == v.unload_point) {
    ChangeState(v, 66);
  } else if (v.current_way_point == v.destroy_point) {
    ChangeState(v, 72);
  } else {
    const Point3 next = WayPoint(v, v.current_way_point);
    Order(v, v.vehicle_type == kFerry || v.vehicle_type == kCoach ? 15 : 11, next.x, next.y);
  }
}

void Arrive(Vehicle& v) {
  switch (v.state) {
    case 66: ArriveReturning(v); return;
    case 69: ArriveRiding(v); return;
    case 68: ArriveDeparting(v); return;
    default: return;
  }
}

// Message 78 reaches the guest when the boarding animation is over.
float BoardGuest(Vehicle& v, std::int32_t guest, bool passenger) {
  const float length = v.PlayBoardingAnimation(GameTime(), true, passenger);
  PostDelayed(Msg(Id(v), guest, 78), length);
  return length;
}

void UnloadNextGuest(Vehicle& v, bool pause) {
  if (v.current_capacity <= 0) {
    ChangeState(v, 65);
    return;
  }
  // The argument tells a passenger from the guest in slot 0, who is the last one left when
  // current_capacity is 1.
  const float length = v.PlayBoardingAnimation(GameTime(), false, v.current_capacity > 1);
  PostDelayed(Msg(Id(v), static_cast<std::int32_t>(v.guests[v.current_capacity - 1]), 79), length + (pause ? 0.5f : 0.0f));
}

// The range test comes before the write, so a full list refuses the guest and stays unchanged.
bool Append(Vehicle& v, std::int32_t guest) {
  if (v.current_capacity < 0 || v.current_capacity >= kMaxAboard) return false;
  v.guests[v.current_capacity++] = static_cast<std::uint32_t>(guest);
  return true;
}

void ServeGuest(Vehicle& v, const messages::Message& m) {
  if (v.vehicle_type == kFerry || v.vehicle_type == kCoach) {
    // For ferries and coaches the data word is a number of guests to expect; for hire craft it is
    // the id of one guest.
    v.guests_to_wait_for += m.data;
    return;
  }
  if (!Append(v, m.data)) return;
  // Someone is still boarding, so this guest is just listed. GuestEnter starts the boarding
  // animation once the first one is in.
  if (v.wait_for_guest_to_board) return;
  const float length = BoardGuest(v, m.data, v.current_capacity > 1);
  v.wait_for_guest_to_board = 1;
  v.ride_time = GameTime() + length;
}

void GuestEnter(Vehicle& v, const messages::Message& m) {
  if (v.vehicle_type == kFerry || v.vehicle_type == kCoach) {
    if (!Append(v, m.sender)) return;
    const float length = v.PlayBoardingAnimation(GameTime(), true, true);
    v.ride_time = GameTime();
    // Equality sends the departure message for the guest who completes the number: with 3
    // expected, the third one triggers it once the animation ends.
    if (v.current_capacity == v.guests_to_wait_for) PostDelayed(Msg(Id(v), Id(v), 60), length);
    return;
  }
  // With guests A and B, A boards first and B waits in slot 1. A's message 51 starts B's boarding
  // and clears the flag, so B's own message 51 takes the other branch and just stores the time.
  if (v.wait_for_guest_to_board && v.current_capacity > 1) {
    const float length = BoardGuest(v, static_cast<std::int32_t>(v.guests[1]), true);
    v.wait_for_guest_to_board = 0;
    v.ride_time = GameTime() + length;
  } else {
    v.wait_for_guest_to_board = 0;
    v.ride_time = GameTime();
  }
}

void GuestLeft(Vehicle& v, const messages::Message& m) {
  if (v.current_capacity <= 0) return;  // nobody aboard: nothing to unload
  v.ride_time = GameTime();
  --v.current_capacity;
  if (v.vehicle_type == kCoach) {
    if (Base* g = ObjectById(m.sender)) {
      // Sets the guest down beside the coach door. Direction 5 gives an offset of 22, 72 and
      // direction 7 one of -63, 14; other directions use the coach's own position.
      const float dx = v.unload_dir == 7 ? -63.0f : v.unload_dir == 5 ? 22.0f : 0.0f;
      const float dy = v.unload_dir == 7 ? 14.0f : v.unload_dir == 5 ? 72.0f : 0.0f;
      TeleportTo(*g, v.position[0] + dx, v.position[1] + dy, v.position[2]);
    }
    UnloadNextGuest(v, false);
  } else if (v.vehicle_type == kFerry) {
    UnloadNextGuest(v, false);
  } else {
    // The count has already dropped, so this index is the guest who has just left. Hire craft put
    // that guest at the serve point of the owning building.
    Base* g = ObjectById(static_cast<std::int32_t>(v.guests[v.current_capacity]));
    const auto* b = dynamic_cast<const Building*>(ObjectById(v.owner));
    if (g != nullptr && b != nullptr) TeleportTo(*g, b->serve_point[0], b->serve_point[1], b->serve_point[2]);
    UnloadNextGuest(v, true);
    if (IsRacer(v)) {
      v.velocity = {};
      v.steer_force = {};
    }
  }
  // Passed on in the guest's name, with the vehicle's id as data.
  Post(Msg(m.sender, v.owner, 52, Id(v)));
}

}  // namespace

Vehicle::Vehicle(const char* key) : Mover(key) {
  ++g_construct.calls;
  definition = FindDef(key);
  vehicle_type = KindOf(key);
  // Keeps a sprite the base class may have made; ApplyKind below adds just the extra ones.
  if (!sprite) sprite.reset(NewSprite(definition->sprite.c_str()));
  ApplyKind(*this);
  max_force = definition->force;
  max_velocity = definition->max_speed;
  mass = definition->mass;
}

// Skips the definition and takes a kind number that matches none, so it works without gameplay
// data. The drivers at the end of the file use it.
Vehicle::Vehicle(Blank) : Mover("") { vehicle_type = -1; }

Vehicle::~Vehicle() {
  ++g_destroy.calls;
  // A vehicle that does not mark the map has nothing to undo. The others must remove their cell
  // flags and running sounds here, or both would outlast them.
  if (!marks_map) return;
  if (vehicle_type == kFishingBoat) MarkFishingGrid(*this, false);
  if (IsRacer(*this)) SetDockMarks(*this, false);
  if ((IsRacer(*this) || vehicle_type == kCoach) && Things().stop_loop) Things().stop_loop(Id(*this));
}

bool Vehicle::HasState(unsigned s) {
  ++g_has_state.calls;
  // Keep this range in step with the cases of OnEnterState.
  return s == 1 || (s >= 65 && s <= 74);
}

bool Vehicle::AddRouteStop(float x, float y, float z) {
  ++g_route_stop.calls;
  if (way_point_count >= kMaxRouteStops) return true;  // a full route keeps its stops
  way_points[way_point_count++] = {x, y, z};
  return true;
}

bool Vehicle::OnEnterState(unsigned s) {
  ++g_enter.calls;
  switch (s) {
    case 1: EnterStartup(*this); break;
    case 65: EnterIdle(*this); break;
    case 66: EnterReturn(*this); break;
    case 67: EnterUnload(*this); break;
    case 68: EnterDepart(*this); break;
    case 69: EnterRide(*this); break;
    case 70:
      velocity = {-0.5f, -0.5f};
      TurnToDirection(static_cast<int>(unload_dir));
      break;
    case 71:
      if (vehicle_type == kCoach && Things().start_loop) Things().start_loop("coachloop", Id(*this));
      break;
    case 72:
      for (std::int32_t i = 0; i < current_capacity; ++i)
        if (Base* g = ObjectById(static_cast<std::int32_t>(guests[i]))) g->waiting_for_death = 1;
      if (vehicle_type == kCoach && Things().stop_loop) Things().stop_loop(Id(*this));
      break;
    case 73: EnterFall(*this); break;
    case 74:
      PlayRideAnimation(GameTime());
      // Written directly instead of posted, so EnterDepart does not run again: the circuit point
      // is kept, and the next arrival is handled as departing.
      state = 68;
      break;
    default: break;
  }
  return true;
}

bool Vehicle::OnExitState() {
  ++g_exit.calls;
  // Tells the owner that unloading is over, with the same message that answers type 50.
  if (state == 67) Post(Msg(Id(*this), owner, 83));
  return true;
}

bool Vehicle::ReceiveMessage(messages::Message* m) {
  ++g_receive.calls;
  switch (m->type) {
    case 1: case 20: return true;
    case 18:
      // The flags word carries the direction, and racers ignore it.
      if (!IsRacer(*this)) TurnToDirection(m->flags);
      return true;
    case 22: Arrive(*this); return true;
    case 36: ServeGuest(*this, *m); return true;
    case 50: Post(Msg(Id(*this), owner, 83)); return true;
    case 51: GuestEnter(*this, *m); return true;
    case 52: GuestLeft(*this, *m); return true;
    case 60:
      // A coach closes its doors first and departs when that animation ends; the others change
      // state at once.
      if (vehicle_type == kCoach) {
        PlayDoorsThenDepart(*this);
      } else {
        ChangeState(*this, 68);
      }
      return true;
    // The movement orders posted by Order (types 10, 11, 12 and 15) have no case above, so they
    // reach Mover through here.
    default: return Mover::ReceiveMessage(m);
  }
}

// Every check comes before the first write to the vehicle, so a refused record leaves it as it was
// and the reason in error. Add new checks above the assignments.
bool RestoreVehicle(Vehicle& v, const VehicleSaved& s, std::string& error) {
  const std::string where = std::string("vehicle.") + (v.definition ? v.definition->key : std::string()) + ": ";
  auto refuse = [&](const char* what) {
    error = where + what;
    return false;
  };
  // Relies on kJetski being the lowest and kFishingBoat the highest kind number.
  if (s.vehicle_type < kJetski || s.vehicle_type > kFishingBoat) return refuse("vehicle_type outside the kinds");
  if (s.way_points.size() > kMaxRouteStops) return refuse("more than 64 way points");
  const auto stops = static_cast<std::uint32_t>(s.way_points.size());
  if (s.current_capacity < 0 || s.current_capacity > kMaxAboard) return refuse("current_capacity outside 0..300");
  if (s.guests.size() != static_cast<std::size_t>(s.current_capacity)) return refuse("guests do not match current_capacity");
  if (stops > 0 && s.unload_point >= stops) return refuse("unload_point is past the way points");
  if (stops > 0 && s.current_way_point >= stops) return refuse("current_way_point is past the way points");
  if (stops == 0 && (s.unload_point != 0 || s.current_way_point != 0)) return refuse("way point indices without way points");
  if (s.start_circuit_point >= static_cast<std::uint32_t>(kMaxCircuitPoints) ||
      s.current_circuit_point >= static_cast<std::uint32_t>(kMaxCircuitPoints))
    return refuse("circuit point outside the circuit");
  if (s.turns > 8) return refuse("turns above 8");
  v.vehicle_type = s.vehicle_type;
  // Clears the whole list first so that no old ids remain behind the restored guests.
  std::fill(std::begin(v.guests), std::end(v.guests), 0u);
  std::copy(s.guests.begin(), s.guests.end(), v.guests);
  v.current_capacity = s.current_capacity;
  v.ride_time = s.ride_time;
  v.guests_to_wait_for = s.guests_to_wait_for;
  v.owner = s.owner;
  v.destroy_point = s.destroy_point;
  v.unload_point = s.unload_point;
  v.unload_dir = s.unload_dir;
  std::copy(s.way_points.begin(), s.way_points.end(), v.way_points);
  v.way_point_count = stops;
  v.current_way_point = s.current_way_point;
  v.start_circuit_point = s.start_circuit_point;
  v.current_circuit_point = s.current_circuit_point;
  v.turns = s.turns;
  v.turn_anim = s.turn_anim;
  v.turn_cw = s.turn_cw;
  std::copy(std::begin(s.ferry_entry_offset), std::end(s.ferry_entry_offset), v.ferry_entry_offset);
  std::copy(std::begin(s.ferry_exit_offset), std::end(s.ferry_exit_offset), v.ferry_exit_offset);
  v.ferry_entry_dir = s.ferry_entry_dir;
  v.ferry_exit_dir = s.ferry_exit_dir;
  return true;
}

namespace {
std::unique_ptr<Base> MakeVehicle(const char* key) { return std::make_unique<Vehicle>(key); }
}  // namespace

bool HasVehicleDef(const char* key) { return LookUpDef(key) != nullptr; }

void RegisterVehicleFactory() { SetObjectFactory(kVehicle, MakeVehicle); }

namespace vehicle_detail {

// x travels in the flags word and y in the data word. The casts drop the fraction, so 12.9 becomes
// 12. Callers change cell flags around an order or read the path after it, so they depend on Post
// handling it before returning.
void Order(Vehicle& v, std::int32_t type, float x, float y) {
  Post(Msg(Id(v), Id(v), type, static_cast<std::int32_t>(y), static_cast<std::int32_t>(x)));
}

Base* Rider(const Vehicle& v, std::int32_t n) {
  if (n < 0 || n >= v.current_capacity || n >= kMaxAboard) return nullptr;
  return ObjectById(static_cast<std::int32_t>(v.guests[n]));
}

Point3 WayPoint(const Vehicle& v, std::uint32_t index) {
  // The limit is the table size, not way_point_count, because SetUpCircuit fills slot 0 without
  // raising the count.
  return index < kMaxRouteStops ? v.way_points[index] : Point3{};
}

bool IsHire(const Vehicle& v) { return v.vehicle_type != kFerry && v.vehicle_type != kCoach; }
bool IsRacer(const Vehicle& v) { return v.vehicle_type == kJetski || v.vehicle_type == kSpeedboat; }

void TileOf(float x, float y, std::uint32_t out[2]) {
  // Without a grid the answer is tile 0, 0.
  out[0] = out[1] = 0;
  if (map::Grid* grid = TheGrid()) {
    const map::Tile t = grid->WorldPointToTile(x, y);
    out[0] = t.column;
    out[1] = t.row;
  }
}

void SetBuildingBit(std::uint32_t column, std::uint32_t row, bool on) {
  map::Grid* grid = TheGrid();
  // Cells off the map are ignored, so callers may pass neighbours at the edge without checking.
  if (grid == nullptr || column >= grid->width || row >= grid->height) return;
  map::CellFlags& f = grid->CellAt(column, row).flags;
  // The flag keeps no count: one clear undoes any number of sets.
  f = on ? f | map::cell::kBuilding : f & ~map::cell::kBuilding;
}

void SetNeighbourBit(std::uint32_t column, std::uint32_t row, int d, bool on) {
  map::Grid* grid = TheGrid();
  if (grid == nullptr) return;
  const map::Tile t = grid->GetNeighbour(column, row, d);
  SetBuildingBit(t.column, t.row, on);
}

// Marks the vehicle's own tile and two opposite neighbours: sides 0 and 4 for unload_dir 1 or 5,
// sides 2 and 6 for 3 or 7. An even direction marks the tile alone. The place comes from the
// current position, so clear the marks before moving.
void SetDockMarks(Vehicle& v, bool on) {
  std::uint32_t t[2];
  TileOf(v.position[0], v.position[1], t);
  SetBuildingBit(t[0], t[1], on);
  int sides[2] = {-1, -1};
  if (v.unload_dir == 1 || v.unload_dir == 5) sides[0] = 0, sides[1] = 4;
  if (v.unload_dir == 3 || v.unload_dir == 7) sides[0] = 2, sides[1] = 6;
  for (int d : sides)
    if (d >= 0) SetNeighbourBit(t[0], t[1], d, on);
}

void SetLaneCells(Vehicle& v, bool depart, bool on) {
  static constexpr int kDepart[4][4] = {{7, 6, 5, 4}, {0, 1, 7, 6}, {0, 1, 2, 3}, {2, 3, 4, 5}};
  static constexpr int kReturn[4][4] = {{0, 7, 6, 5}, {2, 1, 0, 7}, {4, 3, 1, 2}, {3, 4, 5, 6}};
  // The tables have rows for the odd directions only, 1, 3, 5 and 7 in rows 0 to 3. Leaving with
  // unload_dir 5 uses row 2, the neighbours 0, 1, 2 and 3 of the unload stop.
  if (v.unload_dir > 7 || v.unload_dir % 2 == 0) return;
  const Point3 stop = WayPoint(v, v.unload_point);
  std::uint32_t dock[2];
  TileOf(stop.x, stop.y, dock);
  const int row = static_cast<int>(v.unload_dir / 2);
  for (int d : depart ? kDepart[row] : kReturn[row]) SetNeighbourBit(dock[0], dock[1], d, on);
}

void MarkFishingGrid(Vehicle& v, bool on) {
  // This value stands for no fishing cell. Otherwise the eight neighbours are changed and the cell
  // itself is left alone.
  if (v.grid[0] == 0xFFFFFFFFu) return;
  for (int d = 0; d < 8; ++d) SetNeighbourBit(v.grid[0], v.grid[1], d, on);
}

void SetRoamPointFromRoute(Vehicle& v) {
  if (v.path != nullptr && v.path->route && TheGrid() != nullptr) {
    const auto& steps = v.path->route->tiles;
    // Outside the route's steps, or without a route, the unload stop serves as the roam point.
    if (v.path->position >= 0 && static_cast<std::size_t>(v.path->position) < steps.size()) {
      const auto& step = steps[static_cast<std::size_t>(v.path->position)];
      const map::WorldPoint o = TheGrid()->TileToWorldOrigin(static_cast<std::uint32_t>(step.first),
                                                             static_cast<std::uint32_t>(step.second));
      v.roam_point = {o.x, o.y, o.z};
      return;
    }
  }
  v.roam_point = WayPoint(v, v.unload_point);
}

// Without stops the index stays at 0.
void AdvanceWayPoint(Vehicle& v) {
  // The route is a loop: with 4 stops, 3 is followed by 0.
  v.current_way_point = v.way_point_count == 0 ? 0 : (v.current_way_point + 1) % v.way_point_count;
}

void PlayDoorsThenDepart(Vehicle& v) {
  // A second request during the animation would post a second departure, so it is dropped.
  if (v.playing_door_anim) return;
  if (Things().play_sample) {
    const float at[3] = {v.position[0], v.position[1], 0.0f};
    Things().play_sample("doorhissopen", at);
  }
  v.playing_door_anim = 1;
  const float length = Select(v.door_sprite.get(), "coach_doors", GameTime(), 1);
  ChangeStateAfter(v, 68, length);
}

void TeleportAboard(Vehicle& v, bool turn) {
  for (std::int32_t i = 0; i < v.current_capacity && i < kMaxAboard; ++i) {
    Base* g = ObjectById(static_cast<std::int32_t>(v.guests[i]));
    if (g == nullptr) continue;
    TeleportTo(*g, v.position[0], v.position[1], v.position[2]);
    if (turn) TurnPerson(*g, DirectionOf(MainSprite(v)));
  }
}

}  // namespace vehicle_detail
namespace {

// Every state number from 0 asked of a blank vehicle.
void DriveStates(int count) {
  // A blank vehicle is enough, since HasState looks at nothing but its argument.
  Vehicle blank{Vehicle::Blank{}};
  for (int pass = 0; pass < count; ++pass)
    for (unsigned state = 0; state < 258; ++state) blank.HasState(state);
}

// A fresh blank vehicle each pass, its route table full of old bytes, filled
// with exactly its 64 stops of signed zeros, the smallest subnormal,
// infinities, NaNs with payloads and an ordinary number.
void DriveRoutes(int count) {
  constexpr std::uint32_t kWords[8] = {0x00000000u, 0x80000000u, 0x00000001u, 0x7F800000u,
                                       0xFF800000u, 0x7FC12345u, 0x7F812345u, 0x42F68000u};
  const auto word = [&](std::uint32_t j) {
    float f = 0.0f;
    // Copying the bytes keeps the exact bit pattern of each word. Stop j takes three words in a
    // row, wrapping at 8, so stop 7 gets words 7, 0 and 1.
    std::memcpy(&f, &kWords[j % 8], sizeof f);
    return f;
  };
  for (int pass = 0; pass < count; ++pass) {
    auto blank = std::make_unique<Vehicle>(Vehicle::Blank{});
    std::memset(static_cast<void*>(blank->way_points), 0xA5, sizeof blank->way_points);
    for (std::uint32_t j = 0; j < kMaxRouteStops; ++j) blank->AddRouteStop(word(j), word(j + 1), word(j + 2));
  }
}

test::CallCounter g_state_driver("objects.vehicle-state-driver");
test::CallCounter g_route_driver("objects.vehicle-route-driver");
// Runs once during static initialisation. It must stay below the two counters, because objects in
// one source file are initialised from top to bottom.
[[maybe_unused]] const bool g_drivers_installed = [] {
  g_state_driver.driver = DriveStates;
  g_route_driver.driver = DriveRoutes;
  return true;
}();

}  // namespace

}  // namespace vux::object
