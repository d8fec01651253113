// The vehicle's tick: the Mover's steps, then the work of the current state
// (departure checks, heading sprites, turns, the ferry and coach glides).
#include <cmath>

#include "../things/things_internal.h"
#include "base/ascii.h"
#include "base/call_counter.h"
#include "content/world_params.h"
#include "game/fatal_error.h"
#include "objects/vehicle.h"
#include "vehicle_internal.h"
#include "world/map.h"

namespace vux::object {
namespace {

using namespace things;
using namespace vehicle_detail;

test::CallCounter g_update("objects.vehicle-update");
test::CallCounter g_heading("objects.vehicle-update.heading");

// State 65. A hire vehicle leaves once current_capacity is above zero, boarding is over and more
// than 1.0 of game time has passed since ride_time. Any other vehicle leaves from here only with
// move type 1 and guests_to_wait_for at zero.
void UpdateIdle(Vehicle& v) {
  // A missing definition reads as move type 0, which keeps a vehicle that is not for hire idle.
  const std::int32_t move_type = v.definition ? v.definition->move_type : 0;
  if (IsHire(v)) {
    if (v.current_capacity > 0 && !v.wait_for_guest_to_board && GameTime() - v.ride_time > 1.0f)
      ChangeState(v, move_type == 1 ? 68 : 69);
    return;
  }
  if (move_type != 1 || v.guests_to_wait_for != 0) return;
  if (v.vehicle_type == kFerry) {
    ChangeState(v, 68);
  } else {
    PlayDoorsThenDepart(v);
  }
}

void UpdateMoving(Vehicle& v) {
  if (IsRacer(v) && v.moving && !v.turn_anim) {
    ++g_heading.calls;
    const int h = HeadingIndex16(v);
    const bool even = h % 2 == 0;
    // Two animations share the sixteen headings: the parity of h picks the animation, h / 2 the
    // direction in it. Headings 6 and 7 both turn the sprite to 3, in different animations.
    const char* anim = v.vehicle_type == kJetski ? (even ? "d_jetski_normal" : "d_jetski_normal_offset")
                                                 : (even ? "boat_normal" : "boat_fast_rot");
    ThingSprite* s = MainSprite(v);
    Select(s, anim, 0.0f);
    Turn(s, h / 2);
    // The wake copies the main sprite's direction, so this has to follow the Turn above.
    Turn(v.wake_sprite.get(), DirectionOf(s));
  }
  if (v.turn_anim) {
    v.UpdateTurnAnimation(GameTime());
  } else {
    TeleportAboard(v, true);
  }
}

// One glide step; true when both offset coordinates reached zero. A
// coordinate the direction does not move counts as reached, so a glide
// whose offset does not lie along its direction still ends.
bool GlideStep(Vehicle& v, float offset[2], std::uint32_t dir) {
  const double s = static_cast<double>(DeltaTime()) * static_cast<double>(v.max_velocity);
  // With s = 4, direction 1 steps by (2, -2), and an offset of (10, -10) becomes (8, -8).
  static constexpr int kSx[8] = {0, 1, 2, 1, 0, -1, -2, -1};  // in halves of s
  static constexpr int kSy[8] = {-2, -1, 0, 1, 2, 1, 0, -1};
  // A direction of 8 or more moves neither coordinate, so the glide ends on its first step.
  const int hx = dir < 8 ? kSx[dir] : 0;
  const int hy = dir < 8 ? kSy[dir] : 0;
  const double sx = hx * s / 2;
  const double sy = hy * s / 2;
  const float old_x = offset[0], old_y = offset[1];
  offset[0] = old_x - static_cast<float>(sx);
  offset[1] = static_cast<float>(static_cast<double>(old_y) - sy);
  auto reached = [](int moves, float before, float after) {
    if (moves == 0) return true;
    // Passing zero counts as reaching it: 1.5 less a step of 2 gives -0.5.
    return (before >= 0.0f && after <= 0.0f) || (before <= 0.0f && after >= 0.0f);
  };
  return reached(hx, old_x, offset[0]) && reached(hy, old_y, offset[1]);
}

void UpdateGlideIn(Vehicle& v) {
  if (!GlideStep(v, v.ferry_entry_offset, v.ferry_entry_dir)) return;
  // The last step may overshoot, so the vehicle is set exactly on its first way point.
  v.Teleport(v.way_points[0].x, v.way_points[0].y, v.way_points[0].z);
  ChangeState(v, 66);
}

void UpdateGlideOut(Vehicle& v) {
  if (GlideStep(v, v.ferry_exit_offset, v.ferry_exit_dir)) v.waiting_for_death = 1;
}

}  // namespace

bool Vehicle::Update() {
  ++g_update.calls;
  // The grid still holds the tile of the last tick, so the old mark has to go before the Mover
  // changes the position.
  if (vehicle_type == kFishingBoat && got_grid) MarkFishingGrid(*this, false);
  debug_break = 0;
  if (!Mover::Update()) game::FatalError("Movement update of vehicle \"%s\" failed", name);
  switch (state) {
    case 65: UpdateIdle(*this); break;
    case 66: case 68: case 69: UpdateMoving(*this); break;
    case 70:
      if (turn_anim) UpdateTurnAnimation(GameTime());
      // Tested again, not in an else, so a turn that ends in this tick moves on at once.
      if (!turn_anim) {
        ChangeState(*this, 67);
        AdvanceWayPoint(*this);
      }
      break;
    case 71: UpdateGlideIn(*this); break;
    case 72: UpdateGlideOut(*this); break;
    default: break;
  }
  if (ascii::EqualsNoCase(name, "boat")) {
    if (ThingSprite* s = MainSprite(*this)) s->SetDirection(s->DirectionCount() == 0 ? -1 : 0);
  }
  // Must follow the movement and precede the new mark, which the next tick clears by this same
  // tile.
  TileOf(position[0], position[1], grid);
  if (vehicle_type == kFishingBoat) {
    MarkFishingGrid(*this, true);
    got_grid = 1;
  }
  return true;
}

}  // namespace vux::object
