#pragma once
// The world-state fixtures that other harness families share: a building
// placed by its catalog key in one call, as a player's placement would have
// made it, and the remembered object a later command may name.
#include <string>

namespace vux::object {
class Building;
}

namespace vux::test {

// Places the building whose catalog key equals `name` (ASCII case ignored) on
// tile (x, y) with rotation 0, the catalog's prices, no beer and the given
// age, and remembers its id for "remove-building". Null, with the line
// "autotest: FAILED spawn-building (world, name, coordinates or capacity)"
// without a running world, catalog, grid or object manager, for a name of
// none or more than 63 characters, a tile outside the grid or 500 buildings
// already standing; with "autotest: FAILED spawn-building no such name <name>"
// when no catalog key matches; silently when the World made nothing.
object::Building* SpawnBuilding(const std::string& name, int x, int y, int age);

}  // namespace vux::test
