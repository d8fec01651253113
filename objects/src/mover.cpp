/*
 * Keeps a mover's position, facing and script-visible movement state up to date. Update adds the
 * frame time, lets MoverSteps::Run work with the step length kStep, then clamps pos to fixed
 * bounds and writes it through Teleport, so pos is the working copy and Base's position the
 * published one. ReceiveMessage hands movement commands to MoverCommands, which set up the
 * destination and route for later updates.
 */
#include <cmath>
#include <cstring>

#include "base/call_counter.h"
#include "base/det_math.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "game/rand.h"
#include "objects/object.h"
#include "objects/object_queries.h"
#include "objects_internal.h"
#include "render/map_view.h"
#include "world/map.h"
#include "world/messages.h"
#include "mover_internal.h"

namespace vux::object {
namespace {

test::CallCounter g_construct("objects.moving-construct");
test::CallCounter g_destruct("objects.moving-destruct");
test::CallCounter g_update("objects.moving-update");
test::CallCounter g_teleport("objects.moving-teleport");
test::CallCounter g_get_value("objects.moving-get-value");
test::CallCounter g_set_value("objects.moving-set-value");
test::CallCounter g_receive_common("objects.moving-receive-common");

constexpr float kStep = 0.02f;

}  // namespace

namespace detail {

Base* FindObject(std::int32_t id) {
  Manager* manager = game::GetContext().object_manager;
  // A negative id stands for no object, while 0 is still looked up.
  if (manager == nullptr || id < 0) return nullptr;
  return object_manager::ObjectById(manager, static_cast<unsigned>(id));
}

// Turns a unit vector into one of eight directions, 0 for (0, -1) and counting up towards positive
// x. The angle is counted in sixteenths of a turn, and odd counts round up before halving: (1, 0)
// is a quarter turn, 4 sixteenths, so direction 2, while 15 sixteenths becomes 16, then 8, and
// wraps to 0.
int DirectionOf(float nx, float ny) {
  double c = -static_cast<double>(ny);
  // Acos is defined from -1 to 1 only, and a normalised ny can land slightly outside through
  // rounding.
  c = c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c);
  double a = det_math::Acos(c);
  if (nx < 0.0f) a = 6.2831855f - a;
  auto k = static_cast<std::int64_t>(a / 0.39269909f);
  k = (k + 1) & ~static_cast<std::int64_t>(1);
  return static_cast<int>((k / 2) % 8);
}

}  // namespace detail

Mover::Mover(const char* object_name) : Base(object_name) {
  ++g_construct.calls;
  is_mover_ = true;
  max_velocity = static_cast<float>(game::Rand() % 40 + 15);
}

Mover::~Mover() {
  ++g_destruct.calls;
  path = path::ReleaseCursor(path);
}

void Mover::Send(messages::Message) {}
void Mover::SendDelayed(messages::Message, float) {}

void Mover::Teleport(float x, float y, float z) {
  ++g_teleport.calls;
  pos = {x, y};
  const float xyz[3] = {x, y, z};
  Base::SetPosition(xyz);
}

void SetMovingFlag(Base& object, bool on) {
  if (object.IsMover()) static_cast<Mover&>(object).moving = on ? 1 : 0;
}

bool Mover::Update() {
  g_update.Count();
  if (debug_break) debug_break = 0;
  if (!moving) return true;
  const float delta = Services().delta_time ? Services().delta_time() : 0.0f;
  last_time_remaining = static_cast<float>(static_cast<double>(last_time_remaining) + delta);
  MoverSteps::Run(*this, kStep);
  // The test is !(v > 0) so that a NaN becomes 0 too, instead of slipping past both comparisons.
  const auto clamp = [](float v, float high) { return !(v > 0.0f) ? 0.0f : (v > high ? high : v); };
  pos.x = clamp(pos.x, 4096.0f);
  pos.y = clamp(pos.y, 8192.0f);
  Teleport(pos.x, pos.y, 0.0f);
  // moving is read again after the steps, so a mover that stopped during them keeps its last
  // facing. With control_direction at 0, as Sail sets it, the sprite is left alone.
  if (moving && control_direction && sprite) {
    const float v = detail::Length(velocity.x, velocity.y);
    if (v > 0.0f) {
      const float r = FastReciprocal(v);
      sprite->SetDirectionFromVector(velocity.x * r, velocity.y * r);
    } else {
      sprite->SetDirectionFromVector(0.0f, 0.0f);
    }
  }
  return true;
}

void Mover::GetValue(script::ScriptValue* out, int value_id, long operand) {
  g_get_value.Count();
  switch (value_id) {
    case 84: {
      Base* dest = detail::FindObject(destination_object);
      *out = {2, static_cast<std::uint32_t>(dest && dest->sprite ? dest->sprite->Direction() : 0)};
      return;
    }
    case 239: *out = {0, moving}; return;
    case 240: *out = {2, static_cast<std::uint32_t>(destination_object)}; return;
    case 241:
    case 242: {
      Base* dest = detail::FindObject(destination_object);
      // Without a building as destination the request itself goes back: value_id in the tag's
      // place and the operand as payload.
      if (dest == nullptr || dest->type != kBuilding) {
        *out = {value_id, static_cast<std::uint32_t>(operand)};
        return;
      }
      float point[3] = {dest->position[0], dest->position[1], dest->position[2]};
      float entrance[2];
      if (Services().building_entrance && Services().building_entrance(*dest, entrance)) {
        point[0] = entrance[0];
        point[1] = entrance[1];
      } else if (Services().building_point) {
        Services().building_point(*dest, true, point);
      }
      *out = {2, static_cast<std::uint32_t>(static_cast<std::int32_t>(point[value_id == 241 ? 0 : 1]))};
      return;
    }
    default: Base::GetValue(out, value_id, operand); return;
  }
}

// Handles value 240 only and leaves the rest to Base. The tag tells how to read the payload; under
// tag 0 just the low byte counts, so a payload of 300 stores 44.
void Mover::SetValue(int value_id, long operand, int tag, int payload) {
  g_set_value.Count();
  if (value_id != 240) {
    Base::SetValue(value_id, operand, tag, payload);
    return;
  }
  switch (tag) {
    case 3: {
      // A float that is not a number or lies past 64 bits names no object.
      const float f = script::PayloadFloat(static_cast<std::uint32_t>(payload));
      // The bound is 2^63, past which the cast to 64 bits would be undefined. The fraction is
      // dropped, so 12.7 names object 12.
      destination_object = std::isfinite(f) && std::fabs(f) < 9.2233720368547758e18f
                               ? static_cast<std::int32_t>(static_cast<std::int64_t>(f))
                               : 0;
      break;
    }
    case 2: destination_object = payload; break;
    case 0: destination_object = static_cast<std::uint8_t>(payload); break;
    default: destination_object = 0; break;
  }
}

bool Mover::ReceiveMessage(messages::Message* message) {
  if (MoverCommands::IsCommand(message->type)) return MoverCommands::Run(*this, *message);
  g_receive_common.Count();
  if (message->type == 3 || message->type == 4) return ReceiveCommonMessage(message);
  return false;
}

bool Mover::IsVisibleAgainstBuilding(int building_id) {
  Base* b = detail::FindObject(building_id);
  if (b == nullptr) return false;
  // Behind a building the scene's depth decides; without a view only the
  // order along y is known.
  if (const ui::MapView* view = ui::GetMapView()) return view->IsVisibleAgainstBuilding(position, b->position[1]);
  // Equal y counts as visible.
  return position[1] >= b->position[1];
}

// ---- Person ----

bool Person::Update() {
  if (!Mover::Update()) game::FatalError("Movement update of human \"%s\" failed", name);
  return true;
}

}  // namespace vux::object
