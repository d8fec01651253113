// The "guest" section of an object record and the four members appended to
// it after the moving section.
#include "../save_fields_internal.h"
#include "objects/guest.h"
#include "objects/save_fields.h"

namespace vux::object {

using world_save::CatalogTable;
using world_save::FieldVisitor;

// The visitor meets the fields in the order of these calls, so moving, adding or dropping one
// changes the sequence it sees. A field also needs its array length to match the member it is
// given.
void GuestSaveFields(Guest& g, FieldVisitor& v) {
  // The 14 values are seven pairs of low and high limits, in the layout the constructor fills.
  v.Floats("guest.tolerance", g.tolerance, 14);
  v.Floats("guest.person", g.person, 13);
  v.Floats("guest.desires", g.desires, kDesireCount);
  v.Floats("guest.opinion", g.opinion, kOpinionCount);
  // The five ids form a ring that AddRide writes, with rides_start at the newest entry. They can
  // only be read in order together with the two indexes that follow.
  v.Ints("guest.rides.last", g.rides_last, 5);
  v.Int("guest.rides.start", g.rides_start);
  v.Int("guest.rides.end", g.rides_end);
  v.Ints("guest.inventory", g.inventory, 5);
  v.Int("guest.desired_commodity_slot", g.desired_commodity_slot);
  v.Int("guest.vehicle", g.vehicle);
  v.Flag("guest.activity", g.activity);
  v.Flag("guest.stop_action", g.stop_action);
  // The points share the same three field names, so only their order tells them apart. walk_point
  // below is the index of the one in use.
  for (auto& point : g.walk_points_xyz) {
    v.Float("guest.walk_points[].x", point[0]);
    v.Float("guest.walk_points[].y", point[1]);
    v.Float("guest.walk_points[].z", point[2]);
  }
  v.Int("guest.walk_point", g.walk_point);
  v.Float("guest.drunk", g.drunk);
  v.Int("guest.oxygen", g.oxygen);
  v.Float("guest.cash", g.cash);
  v.Text("guest.name", g.display_name, kSavedGuestNameUnits);
  v.Float("guest.happiness", g.happiness);
  v.Name("guest.walk_animation", g.walk_animation, kAnimationNameSize);
  v.Name("guest.stand_animation", g.stand_animation, kAnimationNameSize);
  v.Flag("guest.fidget", g.fidget);
  v.Name("guest.current_animation", g.current_animation, kAnimationNameSize);
  v.Name("guest.return_animation", g.return_animation, kAnimationNameSize);
  v.Int("guest.leave_state", g.leave_state);
  // The attached sprite is an object owned by the guest and may be absent, so it goes through a
  // helper of its own.
  save_detail::AttachedField(v, "guest.attached", g.attached);
  v.Int("guest.event", g.event);
  v.Int("guest.action_state", g.action_state);
  v.Int("guest.repeat_action", g.repeat_action);
  v.Int("guest.attached_offset_x", g.attached_offset_x);
  v.Int("guest.attached_offset_y", g.attached_offset_y);
  v.Int("guest.fight_person", g.fight_person);
  v.Int("guest.activity_person", g.activity_person);
  v.Flag("guest.just_littered", g.just_littered);
  v.Float("guest.time_littered", g.time_littered);
  // Only the lodging's id is visited here. The number of lodgers is held by the building, and the
  // two have to agree, since giving up a room lowers that number.
  v.Int("guest.staying_at", g.staying_at);
  v.Float("guest.wake_time", g.wake_time);
  v.Float("guest.bed_time", g.bed_time);
  v.Int("guest.nights_to_stay", g.nights_to_stay);
  v.Int("guest.day_arrived", g.day_arrived);
  v.Float("guest.time_arrived", g.time_arrived);
  v.Float("guest.time_to_leave", g.time_to_leave);
  v.Ints("guest.last_ids", g.last_ids, 2);
  v.Bytes("guest.last_activity", g.last_activity, 2);
  v.Int("guest.array_pos", g.array_pos);
  v.Float("guest.sunburn", g.sunburn);
  v.Int("guest.lotion", g.lotion);
  v.Flag("guest.applied_lotion", g.applied_lotion);
  v.Flag("guest.best_spot_opinion", g.best_spot_opinion);
  v.Int("guest.best", g.best);
  // A type goes through the building catalogue as a key, while `best` itself is visited as a plain
  // number.
  v.CatalogKey("guest.best_type", g.best_type, CatalogTable::kBuildings);
  v.Float("guest.best_score", g.best_score);
  v.Flag("guest.worst_spot_opinion", g.worst_spot_opinion);
  v.CatalogKey("guest.worst_type", g.worst_type, CatalogTable::kBuildings);
  v.Float("guest.worst_score", g.worst_score);
  v.Int("guest.current", g.current);
  v.CatalogKey("guest.current_type", g.current_type, CatalogTable::kBuildings);
  v.Float("guest.current_score", g.current_score);
  v.Float("guest.price_score", g.price_score);
  v.Float("guest.queue_score", g.queue_score);
  v.Float("guest.safety_score", g.safety_score);
  v.Float("guest.clean_score", g.clean_score);
  v.Flag("guest.missed_purchase", g.missed_purchase);
  v.Float("guest.food_ill", g.food_ill);
  v.Flag("guest.ill", g.ill);
  v.Flag("guest.last_good", g.last_good);
  v.Flag("guest.last_bad", g.last_bad);
  v.Flag("guest.has_sat_down", g.has_sat_down);
  v.Flag("guest.leaving_early", g.leaving_early);
  // Without these a loaded guest due to leave, or about to retry a missed
  // desire, would decide otherwise than the guest that was saved.
  v.Flag("guest.leave_due", g.leave_due);
  v.Flag("guest.missed_retry_active", g.missed_retry_active);
  v.Flag("guest.missed_retry_pending", g.missed_retry_pending);
  v.Ints("guest.thoughts", g.thoughts, 3);
  v.Unsigned("guest.offence_state", g.offence_state);
  v.Float("guest.time_of_offence", g.time_of_offence);
  // An absolute game time, like time_littered and time_of_offence. Update compares all three with
  // GameTime, so they have meaning only against the same running clock.
  v.Float("guest.last_update", g.last_update);
}

// `worst` is visited here, apart from worst_type and worst_score in GuestSaveFields, so the whole
// set needs both functions. mood_icon_time is time still to run, not a point on the clock.
void GuestTailSaveFields(Guest& g, FieldVisitor& v) {
  v.Byte("guest.topless", g.topless);
  v.Int("guest.times_blocked", g.times_blocked);
  v.Float("guest.mood_icon_time", g.mood_icon_time);
  v.Int("guest.worst", g.worst);
}

}  // namespace vux::object
