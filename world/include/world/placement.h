#pragma once
// Objects enter a running world only by request: a message to the World
// (receiver -2, data = the object type) with a placement payload. The World
// creates the object at once, even while paused, and replies {sender -2,
// receiver = the request's sender, type 1, data = the new id}.
//
// A request for an unknown type, the 501st litter or a full object list makes
// nothing and sends no reply. An unknown definition key ends the game inside
// its lookup ("Unrecognized building type \"%s\" in the gameplay data" ...).
#include <cstdint>

#include "world/messages.h"
#include "world/world.h"

namespace vux::world {

// The payload of every type but the performers. The words' meaning depends
// on the type (tile x, y and rotation for buildings and scenery; world x, y,
// z for the movers; the owner and bounds for a shark); see the accessors.
struct PlacementPayload {
  char key[64] = {};  // scenery: key in the first 32, object name in the second 32
  std::uint32_t w0 = 0, w1 = 0, w2 = 0;
  std::uint32_t w3 = 0, w4 = 0, w5 = 0, w6 = 0, w7 = 0;
  std::int32_t beer = -1;
  float strength = 0.0f;
  std::int32_t age = 0;
  std::uint8_t broken = 0;
};

struct PerformerPlacement {
  std::uint32_t variant = 0;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  std::uint32_t stage = 0;
};

// Words as integers or floats (bit patterns).
std::int32_t WordInt(std::uint32_t word);
float WordFloat(std::uint32_t word);
std::uint32_t IntWord(std::int32_t value);
std::uint32_t FloatWord(float value);

// Stamps the game time and hands message and payload to the current handler's
// Dispatch at once; returns its result.
bool PostPlaceCommand(messages::Message& message, const void* payload);
// The World as a receiver; true.
bool ReceiveMessage(World& world, messages::Message& message, const void* payload);
bool CreateObjectFromMessage(World& world, const messages::Message& message, const void* payload);
// One object of type 1..18 or 20; -1 for type 19, an unknown type, the litter
// cap or a full list.
std::int32_t CreateObject(World& world, int type, const void* payload);

// Snapshot the type's list, then post to each entry in order; the message
// keeps the last receiver.
void PostMessageToHumans(World& world, messages::Message& message);
void PostMessageToWorldClass(World& world, messages::Message& message, int type);
void PostMessageToClass(messages::Handler* handler, int type, messages::Message& message);
void PostMessageToBuildings(World& world, messages::Message& message);
// Installs the automation drivers of the three fan-outs above; true.
bool RegisterWorldMessageDrivers();

// Fills a handler's World link: game time, pause flag and delivery to the World.
void LinkWorldToHandler(World& world, messages::Handler& handler);

}  // namespace vux::world
