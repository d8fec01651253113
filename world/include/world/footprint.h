#pragma once
// Building footprints on the map grid: placement turns cells into building,
// paving and base plates; finishing marks them built; demolition gives them
// back. The manager argument is not used; the building is reached through
// the World's object links and its definition's footprint.
//
// The walk: with rotation r even, (h + 2) rows of (w + 2) cells (w, h the
// definition's "size"), layer index row x 25 + cell; with r odd the roles
// swap and the layers are read transposed. Cells wrap at the map edges.
#include <cstdint>

namespace vux::construction {
struct Manager;
}

namespace vux::construction::runtime {

// Placement of a new construction: the footprint (not finished, mode 2), or a
// plain block with a paved ring for a definition without one; the serve tile
// and the building's top position.
void ApplyBuildingToGrid(Manager* manager, std::int32_t building);
// mode 2 construction, 3 demolition; `finished` 0 or 1. Draws one base-plate
// number whenever the definition has base plates and the footprint is valid.
void ApplyFootprint(Manager* manager, std::uint32_t x, std::uint32_t y, int finished, int mode,
                    std::int32_t building);
// Removal: the blocked cells become free land, shallow or deep water again.
void ClearFootprint(Manager* manager, std::int32_t building);

}  // namespace vux::construction::runtime
