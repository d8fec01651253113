/*
 * Resets a table's waiter to -1 and clears a vehicle's map mark; other objects stay unchanged.
 */
#include "objects/world_ties.h"

#include "objects/table.h"
#include "objects/vehicle.h"

namespace vux::object {

void CutWorldTies(Base& object) {
  if (auto* table = dynamic_cast<Furniture*>(&object)) table->waiter = -1;  // no object has it
  if (auto* vehicle = dynamic_cast<Vehicle*>(&object)) vehicle->marks_map = false;
}

}  // namespace vux::object
