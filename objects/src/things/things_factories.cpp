#include "objects/scenery.h"
#include "objects/table.h"
#include "objects/things.h"

namespace vux::object {

void RegisterThingFactories() {
  RegisterSceneryFactory();
  RegisterFurnitureFactory();
}

}  // namespace vux::object
