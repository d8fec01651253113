#pragma once
// Pieces of the scenery item shared by its state, drawing and save files.
#include <cstdint>

#include "objects/scenery.h"

namespace vux::object {

inline constexpr std::size_t kSceneryTextCapacity = 512;

// World offsets of the two seats by the main sprite's direction.
inline constexpr std::int32_t kSeatOffsets[2][8][2] = {
    {{-13, 20}, {-22, 8}, {-19, -20}, {-3, -24}, {15, -12}, {27, 0}, {22, -16}, {24, 2}},
    {{15, 20}, {-1, 28}, {-19, 14}, {-24, -4}, {-15, -12}, {2, -24}, {22, 16}, {6, 24}},
};

// A guest takes the first free seat: true when it is the first guest (the
// state change goes on); false when it was refused or others sit there.
bool TakeSeat(Scenery& item, std::int32_t guest);
// The guest's seat is freed: true when it was the last guest. With data >= 0
// the item also posts itself the change to that state then.
bool LeaveSeat(Scenery& item, std::int32_t guest, std::int32_t data);
void RequestServices(Scenery& item);
void RepairStep(Scenery& item, std::int32_t mechanic);
void PlayOnce(Scenery& item, std::int32_t handle);
void NearbyNotice(Scenery& item);
void RestoreBakedBackground(Scenery& item);

}  // namespace vux::object
