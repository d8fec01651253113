// A guest's own snapshot entries.
#include "object_snapshot.h"
#include "objects/guest.h"

namespace vux::world_snapshot::detail {

// Hands a guest's fields to a WorldSnapshot as named, typed entries, in the order of the calls
// below. The object arrives as a plain Base, so a cast first finds out whether it is a guest, and
// an object of another class adds nothing. The guest is read through a const pointer and stays
// unchanged.
void WriteGuestFields(WorldSnapshot& s, const object::Base& o) {
  namespace st = snapshot_type;
  // The pointer form of dynamic_cast gives null on a mismatch, where the reference form would
  // throw.
  const auto* g = dynamic_cast<const object::Guest*>(&o);
  if (g == nullptr) return;
  // The type tag is written by hand beside the member, so changing a member's type in Guest means
  // changing its tag here too.
  s.AddValue("guest.tolerance", st::kFloatArray, g->tolerance);
  s.AddValue("guest.person", st::kFloatArray, g->person);
  s.AddValue("guest.desires", st::kFloatArray, g->desires);
  s.AddValue("guest.opinion", st::kFloatArray, g->opinion);
  s.AddValue("guest.vehicle", st::kInt32, g->vehicle);
  s.AddValue("guest.activity", st::kByte, g->activity);
  s.AddValue("guest.drunk", st::kFloat, g->drunk);
  s.AddValue("guest.oxygen", st::kInt32, g->oxygen);
  s.AddValue("guest.cash", st::kFloat, g->cash);
  s.AddValue("guest.happiness", st::kFloat, g->happiness);
  s.AddValue("guest.action_state", st::kInt32, g->action_state);
  s.AddValue("guest.staying_at", st::kInt32, g->staying_at);
  s.AddValue("guest.wake_time", st::kFloat, g->wake_time);
  s.AddValue("guest.bed_time", st::kFloat, g->bed_time);
  s.AddValue("guest.nights_to_stay", st::kInt32, g->nights_to_stay);
  s.AddValue("guest.day_arrived", st::kInt32, g->day_arrived);
  s.AddValue("guest.time_arrived", st::kFloat, g->time_arrived);
  s.AddValue("guest.time_to_leave", st::kFloat, g->time_to_leave);
  s.AddValue("guest.sunburn", st::kFloat, g->sunburn);
  // The day of arrival comes twice in every guest's entries.
  s.AddValue("guest.day_arrived", st::kInt32, g->day_arrived);
  s.AddValue("guest.food_ill", st::kFloat, g->food_ill);
  s.AddValue("guest.ill", st::kByte, g->ill);
}

}  // namespace vux::world_snapshot::detail
