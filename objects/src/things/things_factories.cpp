#include "objects/scenery.h"
#include "objects/things.h"

namespace vux::object {

void RegisterThingFactories() {
  RegisterSceneryFactory();
}

}  // namespace vux::object
