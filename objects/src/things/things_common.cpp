/*
 * Gives the scenery, tables, vehicles and sharks one thin layer over the message handler, the
 * clocks, the object manager and the sprite services. A helper that needs a service looks it up at
 * the moment of the call and does nothing, or returns null or zero, when it is absent. The thing
 * services sit in one shared table, which SetThingServices replaces whole. State changes go out as
 * messages an object sends to itself.
 */
#include <algorithm>

#include "game/context.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "things_internal.h"
#include "world/map.h"
#include "world/messages.h"

namespace vux::object {
namespace {
ThingServices g_things;
}  // namespace

void SetThingServices(const ThingServices& services) { g_things = services; }
const ThingServices& Things() { return g_things; }

namespace things {

messages::Message Msg(std::int32_t sender, std::int32_t receiver, std::int32_t type, std::int32_t data,
                      std::int32_t flags, std::int32_t extra) {
  // The struct takes flags before data while the parameters have data first, so the two swap
  // places here: Msg(1, 2, 3, 65) gives flags 0 and data 65.
  return {sender, receiver, type, flags, data, extra};
}

void Post(const messages::Message& m) {
  if (messages::Handler* h = messages::message_facade::Current()) messages::message_facade::Post(*h, m);
}
void PostDelayed(const messages::Message& m, float delay) {
  if (messages::Handler* h = messages::message_facade::Current()) messages::message_facade::PostDelayed(*h, m, delay);
}
// Type 3 asks for a state change, and the data word carries the new state.
void ChangeState(const Base& self, std::int32_t s) {
  const auto id = static_cast<std::int32_t>(self.id);
  Post(Msg(id, id, 3, s));
}
void ChangeStateAfter(const Base& self, std::int32_t s, float delay) {
  const auto id = static_cast<std::int32_t>(self.id);
  PostDelayed(Msg(id, id, 3, s), delay);
}
void ClearDelayedFor(std::int32_t receiver) {
  if (messages::Handler* h = messages::message_facade::Current())
    messages::message_facade::ClearDelayedForReceiver(*h, receiver);
}

float GameTime() { return Services().game_time ? Services().game_time() : 0.0f; }
float DeltaTime() { return Services().delta_time ? Services().delta_time() : 0.0f; }
float DayTime() { return Services().day_time ? Services().day_time() : 0.0f; }
map::Grid* TheGrid() { return game::GetContext().map_grid; }

Base* ObjectById(std::int32_t id) {
  Manager* m = game::GetContext().object_manager;
  // Negative ids must stop here, because the cast below would turn -1 into 4294967295.
  if (m == nullptr || id < 0) return nullptr;
  return object_manager::ObjectById(m, static_cast<unsigned>(id));
}
Base* GuestById(std::int32_t id) {
  Base* o = ObjectById(id);
  return o != nullptr && o->type == kGuest ? o : nullptr;
}

ThingSprite* NewSprite(const char* name) { return g_things.create_sprite ? g_things.create_sprite(name) : nullptr; }
ThingSprite* MainSprite(const Base& object) { return dynamic_cast<ThingSprite*>(object.sprite.get()); }

void Turn(ThingSprite* sprite, std::int32_t direction) {
  if (sprite == nullptr) return;
  // Only the upper end is limited: direction 7 on a sprite with 4 directions shows direction 3.
  sprite->SetDirection(std::min(direction, sprite->DirectionCount() - 1));
}
float Select(ThingSprite* sprite, const char* name, float start, std::int32_t type) {
  if (sprite == nullptr) return 0.0f;
  const float length = sprite->SelectByName(name, start);
  // A negative type leaves the animation type as SelectByName left it.
  if (type >= 0) sprite->SetAnimationType(type);
  return length;
}
std::int32_t DirectionOf(const ThingSprite* sprite) { return sprite ? sprite->Direction() : 0; }

std::int32_t ActionState(const Base& guest) { return g_things.action_state ? g_things.action_state(guest) : 0; }
void SetActionState(Base& guest, std::int32_t value) {
  if (g_things.set_action_state) g_things.set_action_state(guest, value);
}
void TurnPerson(Base& person, std::int32_t direction) {
  if (g_things.turn_person) g_things.turn_person(person, direction);
}
std::int32_t PersonDirection(const Base& person) {
  return g_things.person_direction ? g_things.person_direction(person) : 0;
}
float PersonAnimation(Base& person, const char* name, float start, std::int32_t type) {
  return g_things.person_animation ? g_things.person_animation(person, name, start, type) : 0.0f;
}
void TeleportTo(Base& person, float x, float y, float z) {
  // Movers go through their own Teleport, and the cast relies on IsMover being true for Mover
  // objects alone.
  if (person.IsMover()) {
    static_cast<Mover&>(person).Teleport(x, y, z);
  } else {
    person.SetWorldPosition(x, y, z);
  }
}

}  // namespace things
}  // namespace vux::object
