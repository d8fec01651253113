// The staff sections of an object record: "staff" for every member, the
// kind's own section, and the three happiness members "staff" ends with.
#include <algorithm>
#include <cstring>
#include <string>

#include "../save_fields_internal.h"
#include "objects/save_fields.h"
#include "objects/service_staff.h"
#include "objects/staff.h"

namespace vux::object {

using save_detail::AttachedField;
using world_save::FieldVisitor;

namespace {

// A thought buffer as a text of at most 255 units.
void ThoughtField(FieldVisitor& v, char16_t (&slot)[kThoughtUnits]) {
  // Takes the text up to the first zero unit, or the whole slot if there is none.
  std::size_t n = 0;
  while (n < kThoughtUnits && slot[n] != 0) ++n;
  std::u16string text(slot, n);
  // The visitor gets a separate string, since the slot is a fixed array that could not take a text
  // of another length.
  v.Text("staff.thoughts[]", text, kSavedThoughtUnits);
  // Copied back only when reading, and through StaffCopyThought, which cuts the text to the slot
  // and terminates it.
  if (v.Reading()) StaffCopyThought(slot, text.c_str());
}

// The kind's game-wide counter, the same for every member of the kind.
void CounterField(FieldVisitor& v, const char* key, int type) {
  // The visitor is given a local copy, and this function stores nothing back to the class count.
  // Each member's record repeats the number, so it is no field of the member itself.
  std::int32_t count = StaffClassCount(type);
  v.Counter(key, count);
}

// The feedback words of a profession, saved as signed integers.
void FeedbackFields(FieldVisitor& v, std::string_view section, Profession& p) {
  // Joins the section and the field name, so "mechanic" gives "mechanic.feedback_status".
  const std::string prefix = std::string(section) + ".";
  v.Int(prefix + "feedback_status", p.feedback_status);
  v.Int(prefix + "required_feedback", p.required_feedback);
  v.Int(prefix + "current_feedback", p.current_feedback);
}

// The members of the kinds that walk off to a job and come back to it: the
// lifeguard and the rep.
template <class Kind>
void WalkOffFields(FieldVisitor& v, std::string_view section, Kind& k) {
  // A template because it reads members of the concrete kind, such as attached and leave_state.
  // The kind must also derive from Profession, or the call to FeedbackFields does not compile.
  const std::string prefix = std::string(section) + ".";
  // The buffer size is passed along with each name; both buffers are declared with
  // kStaffAnimationName.
  v.Name(prefix + "return_animation", k.return_animation, kStaffAnimationName);
  v.Name(prefix + "current_animation", k.current_animation, kStaffAnimationName);
  v.Int(prefix + "leave_state", k.leave_state);
  v.Flag(prefix + "stop_action", k.stop_action);
  v.Int(prefix + "action_state", k.action_state);
  // The attachment is visited between action_state and the two offsets. VisitCarrying in the JSON
  // save has the offsets but not this field.
  AttachedField(v, prefix + "attached", k.attached);
  v.Int(prefix + "attached_offset_x", k.attached_offset_x);
  v.Int(prefix + "attached_offset_y", k.attached_offset_y);
  FeedbackFields(v, section, k);
}

// Visits no class count, unlike the other professions here; the lifeguard is also absent from the
// counted classes of the JSON globals.
void LifeguardFields(Lifeguard& l, FieldVisitor& v) {
  v.Flag("lifeguard.saving", l.saving);
  v.Flag("lifeguard.rescue_then_death", l.rescue_then_death);
  v.Int("lifeguard.saving_guest", l.saving_guest);
  v.Int("lifeguard.beach_area", l.beach_area);
  // Area 0 and no area at all are both saved as beach_area 0.
  v.Flag("lifeguard.has_beach_area", l.has_beach_area);
  v.Point("lifeguard.exit_point", l.exit_point, 3);
  // Adds the animation, attachment and feedback fields in the middle of the lifeguard's own, so
  // moving this call moves that whole block in the visit order.
  WalkOffFields(v, "lifeguard", l);
  v.Int("lifeguard.saves", l.saves);
  v.Int("lifeguard.drowned", l.drowned);
  v.Flag("lifeguard.guest_drowned", l.guest_drowned);
  v.Int("lifeguard.times_called_out", l.times_called_out);
  v.Int("lifeguard.times_path_blocked", l.times_path_blocked);
  v.Int("lifeguard.influence_area", l.influence_area);
  v.Flag("lifeguard.in_my_area", l.in_my_area);
  v.Flag("lifeguard.in_sea", l.in_sea);
  v.Flag("lifeguard.entering_sea", l.entering_sea);
  v.Flag("lifeguard.at_hotel", l.at_hotel);
  v.Flag("lifeguard.draw_guest", l.draw_guest);
}

void MechanicFields(Mechanic& m, FieldVisitor& v) {
  CounterField(v, "mechanic.class_count", kMechanic);
  // The job kinds are bits of one word: breakdown 1, vandalism 2, watering 4.
  std::uint8_t bits[3] = {static_cast<std::uint8_t>((m.switches >> 1) & 1u),
                          static_cast<std::uint8_t>(m.switches & 1u),
                          static_cast<std::uint8_t>((m.switches >> 2) & 1u)};
  // The array follows the visit order, not the bit order: index 0 is vandalism (bit value 2) and
  // index 1 is breakdown (bit value 1). A switches value of 6 gives 1, 0, 1.
  v.Flag("mechanic.vandalism", bits[0]);
  v.Flag("mechanic.breakdown", bits[1]);
  v.Flag("mechanic.watering", bits[2]);
  // When writing, the member is left untouched; the flags are only put back after a read.
  if (v.Reading()) {
    // Bits above the low three are kept, and any nonzero byte counts as set. With switches at 14
    // and flags read as vandalism 0, breakdown 1, watering 1, the result is 8 + 1 + 4 = 13.
    m.switches = (m.switches & ~7u) | (bits[1] != 0 ? 1u : 0u) | (bits[0] != 0 ? 2u : 0u) | (bits[2] != 0 ? 4u : 0u);
  }
  v.Flag("mechanic.found_repair", m.found_repair);
  v.Flag("mechanic.found_better_job", m.found_better_job);
  v.Float("mechanic.last_task_time", m.last_task_time);
  FeedbackFields(v, "mechanic", m);
  v.Int("mechanic.repair_type", m.repair_type);
  v.Point("mechanic.watering_pos", m.watering_pos, 3);
  v.Int("mechanic.inspections_today", m.inspections_today);
  v.Int("mechanic.repairs_today", m.repairs_today);
  v.Int("mechanic.vandals_today", m.vandals_today);
  v.Int("mechanic.watered_today", m.watered_today);
  v.Int("mechanic.action_state", m.action_state);
}

// Lists the rep's fields, with the block shared with the lifeguard after the counters.
void RepFields(Rep& r, FieldVisitor& v) {
  CounterField(v, "rep.class_count", kRep);
  v.Int("rep.talking_guest", r.talking_guest);
  // Each row is visited under the same name, so only the order of the calls tells the rows apart.
  // The 5 is the row length and must match the array.
  for (auto& row : r.counters) v.Ints("rep.counters[]", row, 5);
  WalkOffFields(v, "rep", r);
  v.Int("rep.guests_talked_to_today", r.guests_talked_to_today);
  v.Int("rep.min_talk_time", r.min_talk_time);
  v.Int("rep.max_talk_time", r.max_talk_time);
  v.Float("rep.time_with_guests", r.time_with_guests);
  v.Flag("rep.sent_to_guest", r.sent_to_guest);
  // The y offset is visited before the x offset, so the array indexes run 1 and then 0 here.
  v.Float("rep.guest_offset_y", r.guest_offset[1]);
  v.Float("rep.guest_offset_x", r.guest_offset[0]);
  v.Int("rep.guest_opinion_value", r.guest_opinion_value);
}

void BuilderFields(Builder& b, FieldVisitor& v) {
  CounterField(v, "builder.class_count", kBuilder);
  v.Int("builder.nearest_valid_tile_x", b.nearest_valid_tile_x);
  v.Int("builder.nearest_valid_tile_y", b.nearest_valid_tile_y);
  // A local copy of a game-wide value, handled like the class count: this function does not store
  // it back.
  std::int32_t whistling = BuildersWhistling();
  v.Counter("builder.whistling", whistling);
  v.Int("builder.anim_repeats", b.anim_repeats);
  v.Float("builder.last_task_time", b.last_task_time);
  v.Int("builder.number", b.number);
  v.Point("builder.home_point", b.home_point, 3);
  v.Int("builder.action_state", b.action_state);
  v.Int("builder.night", b.night);
  v.Int("builder.in_hut", b.in_hut);
  // The feedback words come in the order current, status, required. FeedbackFields visits status,
  // required, current, so calling it here would change the visit order.
  v.Int("builder.current_feedback", b.current_feedback);
  v.Int("builder.feedback_status", b.feedback_status);
  v.Int("builder.required_feedback", b.required_feedback);
  v.Int("builder.location", b.location);
  v.Int("builder.job_type", b.job_type);
  v.Int("builder.last_start_time", b.last_start_time);
  v.Flag("builder.check_for_jobs", b.check_for_jobs);
  v.Int("builder.wait_till_morning", b.wait_till_morning);
}

// Keeps the same field order as the cleaner's JSON visit, with the class count added in front.
void CleanerFields(Cleaner& c, FieldVisitor& v) {
  CounterField(v, "cleaner.class_count", kCleaner);
  v.Flag("cleaner.litter_found", c.litter_found);
  v.Flag("cleaner.toilet_found", c.toilet_found);
  v.Flag("cleaner.bin_found", c.bin_found);
  v.Flag("cleaner.clean_toilets", c.clean_toilets);
  v.Flag("cleaner.clean_litter", c.clean_litter);
  v.Flag("cleaner.clean_bins", c.clean_bins);
  v.Float("cleaner.last_task_time", c.last_task_time);
  v.Int("cleaner.litter_distance", c.litter_distance);
  v.Int("cleaner.toilets_today", c.toilets_today);
  v.Int("cleaner.bins_today", c.bins_today);
  v.Int("cleaner.litter_today", c.litter_today);
  v.Int("cleaner.busy_toilet", c.busy_toilet);
  // The three feedback words sit between busy_toilet and bin_pos; the helper builds their names
  // from the section given here.
  FeedbackFields(v, "cleaner", c);
  v.Point("cleaner.bin_pos", c.bin_pos, 3);
  v.Int("cleaner.action_state", c.action_state);
  v.Int("cleaner.urgent_type", c.urgent_type);
  v.Flag("cleaner.urgent_clean", c.urgent_clean);
}

void SecurityFields(SecurityGuard& g, FieldVisitor& v) {
  CounterField(v, "security.class_count", kSecurityGuard);
  v.Int("security.offender", g.offender);
  v.Int("security.fight_with", g.fight_with);
  v.Float("security.tolerance", g.tolerance);
  // These three members are signed in the record but visited as unsigned, as in the JSON save.
  v.Unsigned("security.tolerance_level", g.tolerance_level);
  v.Unsigned("security.severity", g.severity);
  v.Unsigned("security.action", g.action);
  v.Flag("security.double_fine", g.double_fine);
  v.Flag("security.misdemeanour_found", g.misdemeanour_found);
  v.Flag("security.should_reprimand", g.should_reprimand);
  v.Flag("security.should_detain", g.should_detain);
  v.Flag("security.not_enough_bins", g.not_enough_bins);
  v.Point("security.misdemeanour_pos", g.misdemeanour_pos, 3);
  v.Unsigned("security.minor_fines_today", g.minor_fines_today);
  v.Unsigned("security.serious_fines_today", g.serious_fines_today);
  v.Unsigned("security.vandals", g.vandals);
  v.Unsigned("security.fights", g.fights);
  v.Unsigned("security.jailed", g.jailed);
  FeedbackFields(v, "security", g);
  v.Int("security.action_state", g.action_state);
  v.Float("security.minor_fine_amount", g.minor_fine_amount);
  v.Float("security.serious_fine_amount", g.serious_fine_amount);
  v.Float("security.fine_total_today", g.fine_total_today);
  v.Point("security.fine_offset", g.fine_offset, 3);
  v.Int("security.fine_level", g.fine_level);
  // Visited last here, apart from the other daily numbers; the JSON visit has it right after
  // jailed.
  v.Unsigned("security.cautioned", g.cautioned);
}

}  // namespace

// Visits the fields common to all staff except the three happiness ones, which
// StaffHappinessSaveFields handles, and the kind's own, which StaffKindSaveFields handles. A full
// staff record needs all three functions, called in the same order for reading and writing.
void StaffSaveFields(Staff& s, FieldVisitor& v) {
  v.Int("staff.home", s.home);
  v.Int("staff.wage", s.wage);
  v.Int("staff.walk_point", s.walk_point);
  v.Float("staff.happiness", s.happiness);
  v.Float("staff.salary_expectation", s.salary_expectation);
  v.Int("staff.start_time", s.start_time);
  v.Int("staff.end_time", s.end_time);
  v.Unsigned("staff.hours_in_row", s.hours_in_row);
  v.Unsigned("staff.overwork_reduction", s.overwork_reduction);
  v.Int("staff.idle_time_per_hour", s.idle_time_per_hour);
  v.Int("staff.hired_on", s.hired_on);
  v.Flag("staff.directed", s.directed);
  v.Int("staff.goto_object", s.goto_object);
  v.Int("staff.last_action", s.last_action);
  // Two components, against three for wander_pos.
  v.Point("staff.direct_pos", s.direct_pos, 2);
  v.Flag("staff.found_directing", s.found_directing);
  v.Int("staff.feedback_messages", s.feedback_messages);
  v.Flag("staff.cant_do_job", s.cant_do_job);
  v.Point("staff.wander_pos", s.wander_pos, 3);
  v.Int("staff.debug_info", s.debug_info);
  // The slots share one field name, so the newest thought is known only by coming first. The JSON
  // save keeps them in one list instead.
  for (auto& thought : s.thoughts) ThoughtField(v, thought);
  v.Flag("staff.sacked", s.sacked);
  v.Flag("staff.ended_shift", s.ended_shift);
  v.Flag("staff.gone_past_shift", s.gone_past_shift);
}

// Kept apart from StaffSaveFields so that a caller can place these fields elsewhere in the record,
// although their names also start with "staff.".
void StaffHappinessSaveFields(Staff& s, FieldVisitor& v) {
  v.Float("staff.target_happiness", s.target_happiness);
  v.Float("staff.happiness_rate", s.happiness_rate);
  v.Flag("staff.happiness_changing", s.happiness_changing);
}

// The first cast that succeeds decides the fields, and the function returns at once. If a listed
// class ever derives from another, the derived one has to be tested first. Staff that match no
// cast get no fields of their own.
void StaffKindSaveFields(Staff& s, FieldVisitor& v) {
  if (auto* service = dynamic_cast<ServiceStaff*>(&s)) return v.Int("service.action_state", service->action_state);
  // SnootyStaff shares the field name with ServiceStaff but needs its own cast to reach its
  // action_state.
  if (auto* waiter = dynamic_cast<SnootyStaff*>(&s)) return v.Int("service.action_state", waiter->action_state);
  if (auto* l = dynamic_cast<Lifeguard*>(&s)) return LifeguardFields(*l, v);
  if (auto* m = dynamic_cast<Mechanic*>(&s)) return MechanicFields(*m, v);
  if (auto* r = dynamic_cast<Rep*>(&s)) return RepFields(*r, v);
  if (auto* b = dynamic_cast<Builder*>(&s)) return BuilderFields(*b, v);
  if (auto* c = dynamic_cast<Cleaner*>(&s)) return CleanerFields(*c, v);
  if (auto* g = dynamic_cast<SecurityGuard*>(&s)) return SecurityFields(*g, v);
}

}  // namespace vux::object
