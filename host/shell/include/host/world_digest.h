#pragma once
// One number for the state of a running World: the clock, the guest
// statistics, the player's cash, every object's id, type, state and
// position (buildings, guests, then the others, in list order) and
// `draws`, the caller's count of draws from the game's generator since it
// seeded it. Two runs of the same game give the same digest; the hidden demo
// run and the play tests print and compare it.
#include <cstdint>

namespace vux::world { struct World; }

namespace vux::host {

std::uint64_t WorldDigest(const world::World& world, std::uint64_t draws);

}  // namespace vux::host
