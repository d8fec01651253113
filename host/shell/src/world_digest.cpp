/*
 * Boils the state of a World down to one 64-bit number, so that two runs can be compared by a
 * single value. Day, time, guest counts, cash, live objects and `draws` are mixed in a fixed
 * order; changing that order or adding a field changes every digest.
 */
#include "host/world_digest.h"

#include <cstring>

#include "objects/manager.h"
#include "objects/object.h"
#include "world/world.h"

namespace vux::host {
namespace {

// FNV-1a over all eight bytes, lowest first. Shifting instead of reading memory makes the result
// independent of the machine's byte order.
void Mix(std::uint64_t& hash, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) hash = (hash ^ ((value >> (8 * i)) & 0xFF)) * 1099511628211ull;
}

// Uses the exact bit pattern, so the smallest drift shows; even 0.0 and -0.0 differ, as 0 and
// 0x80000000.
std::uint64_t Bits(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

std::uint64_t WorldDigest(const world::World& world, std::uint64_t draws) {
  std::uint64_t hash = 1469598103934665603ull;
  Mix(hash, static_cast<std::uint64_t>(world.game_day));
  Mix(hash, Bits(world.game_time));
  Mix(hash, static_cast<std::uint64_t>(world.guests));
  for (const std::int32_t count : world.total_guest_arrivals) Mix(hash, static_cast<std::uint64_t>(count));
  for (const std::int32_t count : world.total_guest_departures) Mix(hash, static_cast<std::uint64_t>(count));
  if (world.player != nullptr) Mix(hash, Bits(world.player->cash));
  if (world.object_manager != nullptr) {
    const object::Manager& manager = *world.object_manager;
    for (const auto* list : {&manager.active_buildings, &manager.active_guests, &manager.active_others}) {
      for (const object::Base* object : *list) {
        // Empty slots add nothing, but the order of the objects in a list does count.
        if (object == nullptr) continue;
        Mix(hash, object->id);
        Mix(hash, object->type);
        Mix(hash, object->state);
        for (const float axis : object->position) Mix(hash, Bits(axis));
      }
    }
  }
  Mix(hash, draws);
  return hash;
}

}  // namespace vux::host
