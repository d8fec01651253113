#include "objects/scenery.h"
#include "objects/table.h"
#include "objects/things.h"
#include "objects/vehicle.h"

namespace vux::object {

void RegisterThingFactories() {
  RegisterSceneryFactory();
  RegisterFurnitureFactory();
  RegisterVehicleFactory();
}

}  // namespace vux::object
