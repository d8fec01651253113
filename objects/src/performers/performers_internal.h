#pragma once
// Helpers shared by the performer and service staff sources.
#include <cstdint>

#include "objects/performers.h"
#include "scripting/message.h"

namespace vux::object::show_detail {

float GameTime();
Base* ObjectById(std::int32_t id);

// Delivery through the current message handler (nothing without one): at
// once, or after a delay (a negative delay counts as 0).
void Deliver(const messages::Message& message);
void DeliverAfter(const messages::Message& message, float delay);
messages::Message MessageOf(std::int32_t sender, std::int32_t receiver, int type, int flags, int data);

// The services with the real building standing in for a null entry.
bool PlaceOf(std::int32_t id, PlaceView& out);
bool FootprintPoint(std::int32_t building, float a, float b, float out[2]);
void AddActor(std::int32_t stage, std::int32_t actor);
void PostToAudience(std::int32_t stage, const messages::Message& message, float delay);
ShowSprite* CreateSprite(const char* key);

// The truncated integer of a world coordinate (0 when it does not fit).
std::int32_t Coordinate(float value);
// a mod m in 0..m-1.
int Mod(int a, int m);
// Turns the sprite to r, the animation's last direction when it has no
// more than r directions (and never below 0).
void FaceClipped(ShowSprite& sprite, int r);

}  // namespace vux::object::show_detail
