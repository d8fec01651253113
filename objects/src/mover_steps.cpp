/*
 * Moves a mover in fixed time steps: Run spends last_time_remaining one step at a time, Target
 * picks the point to head for, Steer turns it into a force, a velocity and a new position, and
 * Arrive and HalfTime react to where that left the mover. A StepMemory passes from step to step so
 * that target, distance and inverse mass are not worked out again while nothing else ran; a post
 * or an arrival makes the next step work them out afresh. Results leave as fields of the Mover and
 * as numbered messages that the mover addresses to itself.
 */
#include <cmath>

#include "base/call_counter.h"
#include "game/context.h"
#include "game/rand.h"
#include "mover_internal.h"
#include "objects_internal.h"
#include "world/map.h"
#include "world/messages.h"
#include "world/path.h"

namespace vux::object {
namespace {

constexpr float kSlowDownShare = 0.2f;
constexpr float kFollowRouteTolerance = 1.5f;
constexpr float kSeekDeadZone = 0.001f;

// Shifts a route point sideways: kind 1 by 15 towards +x, kind 2 by 15 towards -x, anything else
// not at all. Arrive sets the kind to 0 near the route's end, so the last stretch aims at the path
// points themselves.
Vec2 OffsetOf(std::uint32_t kind) {
  if (kind == 1) return {15.0f, 0.0f};
  if (kind == 2) return {-15.0f, 0.0f};
  return {};
}

std::int32_t ReplanType(std::int32_t mode) {
  switch (mode) {
    case path::kPavement: return 8;
    case path::kLand: return 5;
    case path::kShallowOrLand: return 10;
    case path::kSea: return 11;
    default: return 0;
  }
}

// Both parts are scaled by one factor, so the direction is kept: {30, 40} with a limit of 10 has
// length 50, the factor is about 1/5 and the result about {6, 8}.
Vec2 LimitForce(Vec2 f, float max_force) {
  const float len = detail::Length(f.x, f.y);
  if (len > max_force) {
    const float r = FastReciprocal(len / max_force);
    f.x *= r;
    f.y *= r;
  }
  return f;
}

// The memory's distance was measured as the length of pos - target; b - a is
// exactly -(a - b), so its squares and length are the ones measured here.
float LengthToTarget(float dx, float dy, const StepMemory& memory) {
  return memory.steered ? memory.distance : detail::Length(dx, dy);
}

// The force is the wanted velocity less the present one. With the target 10 to the right,
// max_velocity 2 and velocity {0, 1}, it comes to about {2, -1}.
Vec2 Seek(const Mover& m, const StepMemory& memory) {
  const float dx = m.target.x - m.pos.x, dy = m.target.y - m.pos.y;
  const float len = LengthToTarget(dx, dy, memory);
  // Written as a negated test so that a length that is not a number gives no force either.
  if (!(len > kSeekDeadZone)) return {};
  const float r = FastReciprocal(len);
  return {dx * r * m.max_velocity - m.velocity.x, dy * r * m.max_velocity - m.velocity.y};
}

// On the target (or within the seek's dead zone) there is no direction to
// steer in: no force, as seek does, rather than a division by zero.
Vec2 ArriveForce(const Mover& m, bool slow_down, const StepMemory& memory) {
  const float dx = m.target.x - m.pos.x, dy = m.target.y - m.pos.y;
  const float len = LengthToTarget(dx, dy, memory);
  if (!(len > kSeekDeadZone)) return {};
  // The distance at which slowing begins. Behaviour 2 without a follow distance takes a fifth of
  // max_velocity; otherwise it is follow_distance, which may be 0.
  const float slowing = (slow_down && m.follow_distance == 0) ? m.max_velocity * kSlowDownShare
                                                              : static_cast<float>(m.follow_distance);
  // Speed falls in proportion inside the slowing distance: with max_velocity 10 and slowing 2, a
  // length of 1 gives 5, while a length of 8 gives 40 and is cut to 10 below.
  float speed = len / slowing * m.max_velocity;
  // The negated test also catches the infinity or non-number that a slowing distance of 0 produces
  // above.
  if (!(speed < m.max_velocity)) speed = m.max_velocity;
  return {dx * speed / len - m.velocity.x, dy * speed / len - m.velocity.y};
}

Vec2 Wander(const Mover& m) {
  const int a = game::Rand();
  const int b = game::Rand();
  // The change is added to the last step's force, so the heading drifts instead of jumping. For a
  // draw of 0 or more each axis changes by -1.00 to 0.99.
  return {m.steer_force.x + static_cast<float>((a % 200) - 100) * 0.01f,
          m.steer_force.y + static_cast<float>((b % 200) - 100) * 0.01f};
}

bool FollowArrived(Mover& m, float distance, StepMemory& memory) {
  // On a route the distance is to the current tile's point, so this asks for the next tile and
  // leaves the follow distance out of it.
  if (m.path != nullptr) return distance < kFollowRouteTolerance;
  if (distance >= static_cast<float>(m.follow_distance)) return false;
  // The flag keeps message 27 to one post however many steps are spent within the distance.
  if (!m.reached_follow_distance) {
    MoverSteps::PostSelf(m, 27, 0, 0, 0);
    m.reached_follow_distance = 1;
    memory = {};
  }
  Base* followed = detail::FindObject(m.follow_object);
  // Being close enough ends the following only when the followed object is gone, is no mover or
  // stands still. While it moves, the answer is false and Run goes on steering.
  return followed == nullptr || !followed->IsMover() || !static_cast<Mover*>(followed)->moving;
}

// False when the cursor had to be dropped; `repeatable` as Target answers.
bool RouteTarget(Mover& m, bool& repeatable) {
  const path::Route& route = *m.path->route;
  const auto index = static_cast<std::size_t>(m.path->position);
  map::Grid* grid = game::GetContext().map_grid;
  if (grid == nullptr || m.path->position < 0 || index >= route.tiles.size()) {
    m.path = path::ReleaseCursor(m.path);
    repeatable = false;
    return false;
  }
  const auto [tx, ty] = route.tiles[index];
  const auto point = grid->TileToPathPoint(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty));
  const Vec2 offset = OffsetOf(m.position_offset);
  m.target = {static_cast<float>(point.first) + offset.x, static_cast<float>(point.second) + offset.y};
  const std::uint32_t f = grid->CellAt(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty)).flags;
  // A building cell blocks only without kFreeLand, kBlocked blocks by itself, and a route that is
  // no longer fresh counts as blocked on each of its tiles.
  const bool blocked = ((f & map::cell::kBuilding) && !(f & map::cell::kFreeLand)) || (f & map::cell::kBlocked) ||
                       !route.fresh;
  const std::int32_t dx = detail::WholeOrZero(m.destination[0]);
  const std::int32_t dy = detail::WholeOrZero(m.destination[1]);
  // The cell the mover stands on matters only on a blocked tile: read then.
  const auto on_free_land = [&] {
    return (grid->GetCellAtWorldPoint(m.position[0], m.position[1]).flags & map::cell::kFreeLand) != 0;
  };
  // A stale route is given up wherever the mover stands. On a fresh one a blocked tile matters
  // only while the mover is on free land, so one that is already off it can carry on along its
  // route.
  if (blocked && !m.vehicle_path && (!route.fresh || on_free_land())) {
    if (route.mode != path::kLandOrBlocked) {
      // The route is reached through the cursor, so its mode is read before the cursor is
      // released.
      const std::int32_t type = ReplanType(route.mode);
      m.path = path::ReleaseCursor(m.path);
      MoverSteps::PostSelf(m, type, dx, dy, 0);
      repeatable = false;
    }
  } else if ((f & map::cell::kBuilding) && m.vehicle_path) {
    // A vehicle gives up its route at a building tile and asks again with message 10 after a delay
    // of 3, the destination travelling in the message as whole numbers.
    m.path = path::ReleaseCursor(m.path);
    repeatable = false;
    if (messages::Handler* h = messages::message_facade::Current()) {
      const auto me = static_cast<std::int32_t>(m.id);
      messages::message_facade::PostDelayed(*h, messages::Message{me, me, 10, dx, dy}, 3.0f);
    }
  }
  // True even if the cursor was released just above: m.target already holds the tile's point, so
  // this step still heads there and Target does not fall through to the destination.
  return true;
}

// True on arrival. Fills the memory's distance and mass, and clears the
// memory when it posted. Inline: it is most of each step.
[[gnu::always_inline]] inline bool Steer(Mover& m, float dt, StepMemory& memory) {
  switch (m.behaviour) {
    case 1: m.steer_force = Seek(m, memory); break;
    case 2: m.steer_force = ArriveForce(m, true, memory); break;
    case 3: m.steer_force = Wander(m); break;
    // Following along a route seeks each tile at full speed; without one, the slowing distance is
    // the follow distance.
    case 4: m.steer_force = m.path ? Seek(m, memory) : ArriveForce(m, false, memory); break;
    default: break;
  }
  // A behaviour without a case arrives here with the force of the step before, which is then
  // applied again.
  m.steer_force = LimitForce(m.steer_force, m.max_force);
  const float inverse_mass = memory.steered ? memory.inverse_mass : FastReciprocal(m.mass);
  // Only the position is scaled by dt. The velocity gains the whole force over mass in each step,
  // so another step length also changes how quickly the mover turns and speeds up.
  m.velocity.x += m.steer_force.x * inverse_mass;
  m.velocity.y += m.steer_force.y * inverse_mass;
  const float v = detail::Length(m.velocity.x, m.velocity.y);
  if (v > 0.0f) {
    if (v > m.max_velocity) {
      // Velocity {3, 4} has length 5; with max_velocity 2 the share is 2.5 and the result {1.2,
      // 1.6}.
      const float share = v / m.max_velocity;
      m.velocity.x /= share;
      m.velocity.y /= share;
    }
    m.pos.x += m.velocity.x * dt;
    m.pos.y += m.velocity.y * dt;
  }
  // Measured after the move, so it serves both the arrival test here and the force of the next
  // step.
  const float distance = detail::Length(m.pos.x - m.target.x, m.pos.y - m.target.y);
  memory.steered = true;
  memory.distance = distance;
  memory.inverse_mass = inverse_mass;
  if (m.behaviour != 4) return distance < m.target_tolerance;
  return FollowArrived(m, distance, memory);
}

}  // namespace

// Sources are tried in order: the route, then a building's walk point or the followed object, and
// last the destination as it stands. The middle two work by overwriting m.destination, so a walk
// point that cannot be had leaves the previous destination in force.
bool MoverSteps::Target(Mover& m) {
  bool repeatable = true;
  if (m.path != nullptr && RouteTarget(m, repeatable)) return repeatable;
  if (m.walk_in_building) {
    Base* b = detail::FindObject(m.building);
    const auto& s = Services();
    float point[2];
    if (b != nullptr && b->type == kBuilding && s.walk_point_count && m.current_walk_point >= 0 &&
        s.walk_point_count(*b) > m.current_walk_point && s.walk_point && s.walk_point(*b, m.current_walk_point, point)) {
      m.destination[0] = point[0];
      m.destination[1] = point[1];
    }
  } else if (m.behaviour == 4) {
    Base* followed = detail::FindObject(m.follow_object);
    for (int i = 0; i < 3; ++i) m.destination[i] = followed ? followed->position[i] : 0.0f;
  }
  m.target = {m.destination[0], m.destination[1]};
  return repeatable;
}

void MoverSteps::Run(Mover& m, float step) {
  // Between arrivals and posts the steps repeat the same target.
  StepMemory memory;
  // step must be above 0 for the time to run out. What is left over stays for the next call: 0.05
  // with a step of 0.02 pays for two steps and keeps about 0.01.
  while (m.last_time_remaining > step && m.moving) {
    m.last_time_remaining -= step;
    if (!memory.target_known) {
      memory.target_known = Target(m);
      // The stored distance belongs to the previous target, so it must not outlive it.
      memory.steered = false;
    }
    if (Steer(m, step, memory)) {
      Arrive(m);
      memory = {};
    }
    // Only vehicle routes have a half time to tell.
    if (m.vehicle_path && HalfTime(m)) memory = {};
  }
}

void MoverSteps::Arrive(Mover& m) {
  if (m.path != nullptr) {
    const path::Route& route = *m.path->route;
    const auto count = static_cast<std::int32_t>(route.tiles.size());
    const std::int32_t next = m.path->position + (m.path->reverse ? -1 : 1);
    // Past the last tile only the cursor goes. moving stays set, so the next Target falls back to
    // the destination and the mover covers the final stretch without a route.
    if (next < 0 || next >= count) {
      m.path = path::ReleaseCursor(m.path);
      return;
    }
    m.path->position = next;
    map::Grid* grid = game::GetContext().map_grid;
    const auto [tx, ty] = route.tiles[static_cast<std::size_t>(next)];
    if (m.vehicle_path && m.turn_type == 1 && grid != nullptr) {
      const auto p = grid->TileToPathPoint(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty));
      const float dx = static_cast<float>(p.first) - m.pos.x, dy = static_cast<float>(p.second) - m.pos.y;
      const float len = detail::Length(dx, dy);
      const float r = len > 0.0f ? FastReciprocal(len) : 0.0f;
      const int dir = detail::DirectionOf(dx * r, dy * r);
      if (dir != m.last_dir) {
        // A change of direction halts the mover, which ends Run's loop, and message 18 carries the
        // new direction in its flags.
        m.moving = 0;
        PostSelfDelayed(m, 18, dir, kSelfDelayTime);
      }
      m.last_dir = dir;
    }
    // The two ways differ: with 5 tiles, a forward route reports at index 3, one before the last,
    // and a reversed one at index 0, its last.
    const bool near_end = m.path->reverse ? next == 0 : next == count - 2;
    if (near_end) {
      m.position_offset = 0;
      SendSelfDelayed(m, 25, 0, 0, static_cast<std::int32_t>(m.state));
    } else if (!m.entered_sea && grid != nullptr) {
      const std::uint32_t f = grid->CellAt(static_cast<std::uint32_t>(tx), static_cast<std::uint32_t>(ty)).flags;
      // entered_sea limits message 23 to the first such tile.
      if ((f & map::cell::kFreeShallow) && !(f & map::cell::kBuilding)) {
        m.entered_sea = 1;
        SendSelfDelayed(m, 23, detail::WholeOrZero(m.position[0]), detail::WholeOrZero(m.position[1]),
                        static_cast<std::int32_t>(m.state));
      }
    }
    return;
  }
  if (m.walk_in_building) {
    m.current_walk_point += m.building_traversal ? -1 : 1;
    // With 3 walk points the forward walk uses 0, 1 and 2 and ends at 3; the backward walk ends at
    // -1.
    const bool valid = m.building_traversal ? m.current_walk_point >= 0
                                            : static_cast<std::uint32_t>(m.current_walk_point) != m.walk_points;
    if (valid) return;
    m.last_time_remaining = 0.0f;
    m.moving = 0;
    m.walk_in_building = 0;
    Finish(m);
    return;
  }
  m.last_time_remaining = 0.0f;
  if (m.following) {
    Base* followed = detail::FindObject(m.follow_object);
    // The leader moved on: moving and following stay set and only the rest of this time is given
    // up, so the next Run continues the chase.
    if (followed != nullptr && followed->IsMover() && static_cast<Mover*>(followed)->moving) return;
    m.moving = 0;
    m.following = 0;
    m.follow_object = -1;
    m.behaviour = 1;
  } else {
    m.moving = 0;
  }
  Finish(m);
}

// Both callers clear moving first; message 22 then carries the state held at the moment of
// stopping.
void MoverSteps::Finish(Mover& m) {
  m.steer_force = {};
  m.velocity = {};
  m.waiting_for_arrival = 0;
  m.message_received = 0.0f;
  SendSelfDelayed(m, 22, 0, 0, static_cast<std::int32_t>(m.state));
}

bool MoverSteps::HalfTime(Mover& m) {
  if (m.turn_type != 0 || !m.vehicle_path || !(m.anim_half_time > 0.0f) || m.path == nullptr) return false;
  map::Grid* grid = game::GetContext().map_grid;
  if (grid == nullptr) return false;
  const path::Route& route = *m.path->route;
  const auto p = grid->TileToPathPoint(static_cast<std::uint32_t>(route.goal_column),
                                       static_cast<std::uint32_t>(route.goal_row));
  const float distance = detail::Length(static_cast<float>(p.first) - m.pos.x, static_cast<float>(p.second) - m.pos.y);
  const float speed = detail::Length(m.velocity.x, m.velocity.y);
  // Straight-line distance over present speed: 30 at a speed of 20 leaves 1.5. Standing still
  // gives infinity and posts nothing, but standing on the goal gives 0 / 0, which the isnan test
  // counts as due.
  const float left = distance / speed;
  if (left < m.anim_half_time || std::isnan(left)) {
    PostSelf(m, 20, 0, 0, 0);
    // Zero fails the first test of this method, so the message is posted once for each time set.
    m.anim_half_time = 0.0f;
    return true;
  }
  return false;
}

void MoverSteps::SendSelfDelayed(Mover& m, std::int32_t type, std::int32_t flags, std::int32_t data,
                                 std::int32_t extra) {
  const auto me = static_cast<std::int32_t>(m.id);
  const messages::Message message{me, me, type, flags, data, extra};
  if (m.type == kGuest) {
    m.SendDelayed(message, kSelfDelayTime);
    return;
  }
  if (messages::Handler* h = messages::message_facade::Current())
    messages::message_facade::PostDelayed(*h, message, kSelfDelayTime);
}

// The mover is both of the message's parties. Without a current handler nothing is sent, and the
// caller is not told.
void MoverSteps::PostSelf(Mover& m, std::int32_t type, std::int32_t flags, std::int32_t data, std::int32_t extra) {
  const auto me = static_cast<std::int32_t>(m.id);
  if (messages::Handler* h = messages::message_facade::Current())
    messages::message_facade::Post(*h, messages::Message{me, me, type, flags, data, extra});
}

void MoverSteps::PostSelfDelayed(Mover& m, std::int32_t type, std::int32_t flags, float delay) {
  const auto me = static_cast<std::int32_t>(m.id);
  if (messages::Handler* h = messages::message_facade::Current())
    messages::message_facade::PostDelayed(*h, messages::Message{me, me, type, flags}, delay);
}

}  // namespace vux::object
