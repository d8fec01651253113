/*
 * Registers the factories of scenery, furniture, vehicles and sharks in one call, which LinkThings
 * makes last.
 */
#include "objects/scenery.h"
#include "objects/shark.h"
#include "objects/table.h"
#include "objects/things.h"
#include "objects/vehicle.h"

namespace vux::object {

void RegisterThingFactories() {
  RegisterSceneryFactory();
  RegisterFurnitureFactory();
  RegisterVehicleFactory();
  RegisterSharkFactory();
}

}  // namespace vux::object
