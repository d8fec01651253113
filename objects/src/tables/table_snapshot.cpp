// A table's own snapshot entry.
#include "object_snapshot.h"
#include "objects/table.h"

namespace vux::world_snapshot::detail {

void WriteTableFields(WorldSnapshot& s, const object::Base& o) {
  if (const auto* table = dynamic_cast<const object::Furniture*>(&o))
    s.AddValue("table.owner", snapshot_type::kInt32, table->owner);
}

}  // namespace vux::world_snapshot::detail
