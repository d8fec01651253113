// A shark's own snapshot entry.
#include "object_snapshot.h"
#include "objects/shark.h"

namespace vux::world_snapshot::detail {

void WriteSharkFields(WorldSnapshot& s, const object::Base& o) {
  if (const auto* shark = dynamic_cast<const object::Shark*>(&o))
    s.AddValue("shark.owner", snapshot_type::kInt32, shark->owner_value);
}

}  // namespace vux::world_snapshot::detail
