#pragma once
// Shared helpers of the things (scenery, tables, vehicles, sharks): posting,
// the clock, the grid and sprite turns.
#include <cstdint>

#include "objects/object.h"
#include "objects/things.h"
#include "scripting/message.h"

namespace vux::map { struct Grid; }

namespace vux::object::things {

messages::Message Msg(std::int32_t sender, std::int32_t receiver, std::int32_t type, std::int32_t data = 0,
                      std::int32_t flags = 0, std::int32_t extra = 0);
void Post(const messages::Message& m);
void PostDelayed(const messages::Message& m, float delay);
// A change of state s of the object, posted by itself.
void ChangeState(const Base& self, std::int32_t s);
void ChangeStateAfter(const Base& self, std::int32_t s, float delay);
void ClearDelayedFor(std::int32_t receiver);

float GameTime();
float DeltaTime();
float DayTime();
map::Grid* TheGrid();
Base* ObjectById(std::int32_t id);
// The object when it exists and is a guest (type 3).
Base* GuestById(std::int32_t id);

ThingSprite* NewSprite(const char* name);
// The main sprite as a thing sprite (null without one).
ThingSprite* MainSprite(const Base& object);
// Direction limited to the current animation's count minus 1.
void Turn(ThingSprite* sprite, std::int32_t direction);
float Select(ThingSprite* sprite, const char* name, float start, std::int32_t type = -1);
std::int32_t DirectionOf(const ThingSprite* sprite);

// Guest fields through the thing services.
std::int32_t ActionState(const Base& guest);
void SetActionState(Base& guest, std::int32_t value);
void TurnPerson(Base& person, std::int32_t direction);
std::int32_t PersonDirection(const Base& person);
float PersonAnimation(Base& person, const char* name, float start, std::int32_t type);
void TeleportTo(Base& person, float x, float y, float z);

}  // namespace vux::object::things
