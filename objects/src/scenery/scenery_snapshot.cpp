// A scenery item's own snapshot entry.
#include "object_snapshot.h"
#include "objects/scenery.h"

namespace vux::world_snapshot::detail {

void WriteSceneryFields(WorldSnapshot& s, const object::Base& o) {
  if (const auto* scenery = dynamic_cast<const object::Scenery*>(&o))
    s.AddValue("scenery.repair_state", snapshot_type::kCount, scenery->repair_state);
}

}  // namespace vux::world_snapshot::detail
