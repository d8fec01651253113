#pragma once
// The objects' snapshot emitter and the full world snapshot.
//
// EmitObjects writes, under the class "ObjectManager", the four list counts,
// the 74,000-byte id table (buildings from slot 0, guests from 500, the other
// objects from 2000, every other slot -1), the next id, then every object of
// the building, guest and other lists in list order: its type byte, its name
// (a scenery's creation key), the fields of its kind and the shared groups of
// the kind (placed objects, staff, movers, then every object's base fields).
// The type byte alone decides which entries are written; a group the object's
// class does not have is left out. A list longer than its region fills the
// region and no more; null entries of a list write nothing. Names are read
// within their 32-byte fields, terminated or not.
//
// EmitWorld writes the whole world in its fixed order: the World's fields (with
// the world script's current state, 0 without a script), the grid, the route
// finder, the objects, the player, the ferry with the events after it, the
// repair, feedback, message, cleaning and construction services and the
// weather after the last. A service the World does not have writes nothing.
//
// CaptureWorld is the world hash's snapshot: EmitWorld, Normalize, then the
// class "RNG" with "rand-calls", the caller's count of draws from the game's
// generator (8 bytes). `reserve_hint` (the previous snapshot's entry count)
// reserves room for as many entries and 8 value bytes each. Its Text() hashed
// by WorldSnapshot::HashOf is the world hash; DigestSections of the same text
// gives the section digests.
//
// Game thread only, between two world updates; nothing here changes the world.
#include <cstddef>
#include <cstdint>

#include "commands/world_snapshot.h"

namespace vux::object { struct Manager; }
namespace vux::world { struct World; }

namespace vux::world_snapshot {

void EmitObjects(WorldSnapshot& snapshot, const object::Manager& manager);
void EmitWorld(WorldSnapshot& snapshot, const world::World& world);
WorldSnapshot CaptureWorld(const world::World& world, std::uint64_t rand_calls, std::size_t reserve_hint = 0);
// The same into `snapshot`, which is cleared first and keeps its buffers, so a
// caller that hashes again and again reuses one snapshot's memory.
void CaptureWorldInto(WorldSnapshot& snapshot, const world::World& world, std::uint64_t rand_calls);

}  // namespace vux::world_snapshot
