// A vehicle's own snapshot entries.
#include "object_snapshot.h"
#include "objects/vehicle.h"

namespace vux::world_snapshot::detail {

// Adds five fields of a vehicle to a world snapshot under "vehicle." names; an object that is not
// a vehicle adds nothing, so the caller need not check the type first.
void WriteVehicleFields(WorldSnapshot& s, const object::Base& o) {
  namespace st = snapshot_type;
  const auto* v = dynamic_cast<const object::Vehicle*>(&o);
  if (v == nullptr) return;
  s.AddValue("vehicle.current_capacity", st::kInt32, v->current_capacity);
  s.AddValue("vehicle.owner", st::kInt32, v->owner);
  s.AddValue("vehicle.way_point_count", st::kCount, v->way_point_count);
  s.AddValue("vehicle.current_way_point", st::kCount, v->current_way_point);
  s.AddValue("vehicle.vehicle_type", st::kCount, v->vehicle_type);
}

}  // namespace vux::world_snapshot::detail
