// The field tables of the World's saved records: one walk per record, in
// document order, for every visitor.
#include "world/save_fields.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "render/map_view.h"
#include "world/cleaning.h"
#include "world/construction.h"
#include "world/events.h"
#include "world/feedback.h"
#include "world/ferry.h"
#include "world/messages.h"
#include "world/repair.h"
#include "world/weather.h"
#include "world/world.h"

namespace vux::world {

using world_save::FieldVisitor;

// One walk serves loading and saving: each call names an entry and passes the member by reference,
// and the visitor fills it or takes it. The order of the calls is the order of the record, so
// moving a line moves the entry. script_state comes in as its own argument because it is held
// outside the World.
void WorldSaveFields(World& w, std::int32_t& script_state, FieldVisitor& v) {
  v.Name("map_id", w.map_id, sizeof w.map_id);
  v.Float("game_start_time", w.game_start_time);
  v.Float("game_time", w.game_time);
  v.Int("game_day", w.game_day);
  v.Float("day_time", w.day_time);
  v.Float("last_day_time", w.last_day_time);
  v.Float("previous_day_time", w.previous_day_time);
  v.Float("delta_time", w.delta_time);
  v.Float("speed", w.speed);
  v.Int("speed_level", w.speed_level, kSpeedLevels);
  v.Float("next_staff_feedback_time", w.next_staff_feedback_time);
  v.Flag("startup", w.startup);
  // The count and the list go through one call, so the visitor handles both together.
  // kSavedAvailableBuildings is the size passed for the list, and the entries are tied to the
  // buildings table of the catalogue.
  v.CatalogKeyList("available_buildings", "available_building_count", w.available_building_count,
                   w.available_buildings.data(), kSavedAvailableBuildings, world_save::CatalogTable::kBuildings);
  v.Flag("breakdowns_allowed", w.breakdowns_allowed);
  v.Flag("litter_allowed", w.litter_allowed);
  v.Float("power_use", w.power_use);
  v.Float("max_power", w.max_power);
  v.Float("current_power", w.current_power);
  v.Float("power_demand", w.power_demand);
  v.Int("script_flags", w.script_flags);
  v.Ints("script_variables", w.script_variables.data(), w.script_variables.size());
  v.Flag("paused", w.paused);
  v.Flag("forced_paused", w.forced_paused);
  v.Int("guests", w.guests);
  v.Int("litter", w.litter);
  v.Int("buildings", w.buildings);
  v.Float("scenic_value", w.scenic_value);
  v.Float("water_contamination", w.water_contamination);
  // The visitor takes plain 32-bit words, so the statuses are viewed as such. size() counts
  // elements, not bytes, so an element must stay four bytes wide; with a narrower one the walk
  // would run past the end of the array.
  auto* objectives = reinterpret_cast<std::uint32_t*>(w.objective_status.data());
  v.Unsigneds("objective_status", objectives, w.objective_status.size());
  v.Ints("total_guest_arrivals", w.total_guest_arrivals.data(), 2);
  v.Ints("total_guest_departures", w.total_guest_departures.data(), 2);
  v.Ints("today_guest_arrivals", w.today_guest_arrivals.data(), 2);
  v.Ints("today_guest_departures", w.today_guest_departures.data(), 2);
  v.Ints("total_unhappy_departures", w.total_unhappy_departures.data(), 2);
  v.Ints("today_unhappy_departures", w.today_unhappy_departures.data(), 2);
  v.Float("income_today", w.income_today);
  v.Float("demolition_income_today", w.demolition_income_today);
  v.Float("fine_income_today", w.fine_income_today);
  v.Float("accommodation_income_today", w.accommodation_income_today);
  v.Float("attraction_income_today", w.attraction_income_today);
  v.Float("retail_income_today", w.retail_income_today);
  v.Float("total_fines", w.total_fines);
  v.Float("costs_today", w.costs_today);
  v.Float("construction_cost_today", w.construction_cost_today);
  v.Float("scenery_cost_today", w.scenery_cost_today);
  v.Float("wages_cost_today", w.wages_cost_today);
  v.Float("stock_cost_today", w.stock_cost_today);
  v.Float("average_profit", w.average_profit);
  v.Float("average_cost", w.average_cost);
  v.Float("average_income", w.average_income);
  v.Floats("profit_history", w.profit_history.data(), w.profit_history.size());
  v.Floats("income_history", w.income_history.data(), w.income_history.size());
  v.Floats("cost_history", w.cost_history.data(), w.cost_history.size());
  v.Int("buildings_constructed", w.buildings_constructed);
  v.Int("different_buildings_constructed", w.different_buildings_constructed);
  v.Int("bars_constructed", w.bars_constructed);
  v.Int("buildings_left_to_build", w.buildings_left_to_build);
  v.Float("average_attractiveness", w.average_attractiveness);
  v.Float("average_beauty", w.average_beauty);
  v.Float("average_safety", w.average_safety);
  v.Int("party_count", w.party_count);
  v.Int("romance_count", w.romance_count);
  v.Int("drunk_count", w.drunk_count);
  v.Int("guests_drowned", w.guests_drowned);
  v.Int("guests_eaten", w.guests_eaten);
  v.Int("unbuilt_after_startup", w.unbuilt_after_startup);
  v.Int("script_state", script_state, kSavedScriptStates);
  // The boat list has no entry in this record. A load empties it, so that boats of the World that
  // was there before do not stay behind; a save leaves it alone.
  if (v.Reading()) {
    w.boat_list.fill(0);
    w.boat_count = 0;
  }
}

// The record carries the name and the cash alone, so a load leaves whatever else the player object
// holds as it was.
void PlayerSaveFields(player::Player& p, FieldVisitor& v) {
  v.Text("name", p.name, 64);
  v.Float("cash", p.cash);
}

// The view keeps x and y as separate members while the record wants pairs, so the pairs go through
// local arrays. These are filled from the view first: a save has its values there, and a pair that
// the visitor leaves untouched is copied back unchanged. The queue belongs to the caller, not to
// the view.
void ViewSaveFields(ui::MapView& view, std::vector<std::int32_t>& queue, FieldVisitor& v) {
  std::int32_t camera[2] = {view.camera_x, view.camera_y};
  float position[2] = {view.camera_pos_x, view.camera_pos_y};
  float velocity[2] = {view.velocity_x, view.velocity_y};
  std::int32_t from[2] = {view.tween_from_x, view.tween_from_y};
  std::int32_t to[2] = {view.tween_to_x, view.tween_to_y};
  v.Ints("camera", camera, 2);
  v.Floats("position", position, 2);
  v.Floats("velocity", velocity, 2);
  v.IntList("burn_queue", queue);
  // From here some entry names differ from the members: moving is tween_active, last_unburn_time
  // is last_rebuild_time and guests_drawn is visible_guests. The strings are what the record
  // knows, so a member can be renamed freely but a string cannot.
  v.Flag("locked", view.camera_locked);
  v.Flag("moving", view.tween_active);
  v.Float("move_duration", view.tween_duration);
  v.Float("move_start_time", view.tween_start_time);
  v.Ints("move_start", from, 2);
  v.Ints("move_destination", to, 2);
  v.Float("last_unburn_time", view.last_rebuild_time);
  v.Int("guests_drawn", view.visible_guests);
  // The single values were passed by reference and are already in place. Only the pairs still sit
  // in locals, and only a load has to bring them back.
  if (!v.Reading()) return;
  view.camera_x = camera[0];
  view.camera_y = camera[1];
  view.camera_pos_x = position[0];
  view.camera_pos_y = position[1];
  view.velocity_x = velocity[0];
  view.velocity_y = velocity[1];
  view.tween_from_x = from[0];
  view.tween_from_y = from[1];
  view.tween_to_x = to[0];
  view.tween_to_y = to[1];
}

}  // namespace vux::world

namespace vux::ferry {

// Used for the timetable and the performances alike, so a change here alters both lists. EmitBoats
// in the snapshot code emits the same fields in the same order.
void BoatSaveFields(Boat& b, world_save::FieldVisitor& v) {
  v.Int("guest_info", b.guest_info);
  v.Ints("guest_random", b.guest_random, kBoatEntries);
  // The keywords share one entry name and are told apart by their order alone. The reference keeps
  // the array type, so sizeof gives the keyword's full capacity and not the size of a pointer.
  for (auto& keyword : b.guest_keywords) v.Name("guest_keywords[]", keyword, sizeof keyword);
  v.Ints("guest_counts", b.guest_counts, kBoatEntries);
  v.Int("guests", b.guests);
  v.Float("time", b.time);
  v.Int("day", b.day);
  v.Int("time_flags", b.time_flags);
}

// The timetable has to come before next_boat, because the cursor is checked against the number of
// boats, and on a load that number is known only once the list has been read.
void FerrySaveFields(Manager& m, world_save::FieldVisitor& v) {
  world_save::RecordList(v, "boats", m.timetable, BoatSaveFields);
  const std::size_t boats = m.timetable.size();
  // An unset cursor and one past the last boat are both written as -1. With 5 boats, cursor 2
  // gives 2 and cursor 5 gives -1. On a load this is only a starting value, taken from the cursor
  // held before.
  std::int32_t next = m.cursor_set && m.cursor < boats ? static_cast<std::int32_t>(m.cursor) : -1;
  // Asked separately because next already holds a value made from the old cursor: after the Int
  // call alone, a missing entry could look like a real one.
  const bool saved = v.Present("next_boat", true);
  v.Int("next_boat", next);
  if (v.Reading()) {
    // -1 (or no member) is the end, any other negative value the first boat.
    m.cursor_set = true;
    if (!saved || next == -1) {
      // One past the last boat stands for the end, and a later save turns it into -1 again.
      m.cursor = boats;
    } else if (next < 0) {
      m.cursor = 0;
    } else {
      // Dividing by boats + 1 keeps the result between 0 and boats, where boats itself is the end,
      // and an empty timetable divides by 1 rather than 0. With 3 boats, 2 stays 2, 3 is the end,
      // 4 becomes 0 and 6 becomes 2.
      m.cursor = static_cast<std::size_t>(next) % (boats + 1);
    }
  }
  world_save::RecordList(v, "performances", m.performances, BoatSaveFields);
  v.Floats("departures.average_happiness", m.average_happiness, kMaxGuestTypes);
  v.Unsigned("departures.happy", m.happy);
  v.Unsigned("departures.unhappy", m.unhappy);
}

}  // namespace vux::ferry

namespace vux::disaster {

// The counts are entries of their own; the walk does not work them out from the length of
// current_events.
void EventsSaveFields(Manager& m, world_save::FieldVisitor& v) {
  v.Int("next_event", m.next_event);
  v.Int("event_count", m.event_count);
  v.Int("current_event_count", m.current_event_count);
  v.IntList("current_events", m.current_events);
  v.Int("day_offset", m.day_offset);
  v.Int("current_day_offset", m.current_day_offset);
}

}  // namespace vux::disaster

namespace vux::weather {

// The lightning lightmap appears only as a flag, which the caller holds and passes in; its
// contents are not part of this record.
void WeatherSaveFields(Weather& w, std::uint8_t& has_lightmap, world_save::FieldVisitor& v) {
  // The ranges end at the count minus one, the last valid index. They are handed over with the two
  // light indices and the two states, which select from fixed sets, while the other fields go
  // without a range.
  constexpr world_save::IntRange kHours{0, kLightKeyCount - 1};
  constexpr world_save::IntRange kStates{0, kStateCount - 1};
  v.Unsigned("light_index", w.light_index, kHours);
  v.Unsigned("light_previous_index", w.light_previous_index, kHours);
  v.Float("time", w.time);
  v.Floats("desire_modifiers", w.desire_modifiers.data(), w.desire_modifiers.size());
  v.Int("next_event", w.next_event);
  v.Int("event_count", w.event_count);
  v.Flag("light_flash", w.light_flash);
  v.Int("light_colour", w.light_colour);
  v.Float("flash_time", w.flash_time);
  v.Flag("manual", w.manual);
  v.Unsigned("manual_colour", w.manual_colour);
  v.Float("strike_time", w.strike_time);
  v.Int("strike_level", w.strike_level);
  v.Int("strike_building", w.strike_building);
  v.Flag("striking_building", w.striking_building);
  // The area is written as four entries with dotted names, not as a record inside the record.
  v.Unsigned("strike_area.top", w.strike_area.top);
  v.Unsigned("strike_area.bottom", w.strike_area.bottom);
  v.Unsigned("strike_area.left", w.strike_area.left);
  v.Unsigned("strike_area.right", w.strike_area.right);
  v.Point("strike_point", w.strike_point, 3);
  v.Flag("strikes", w.strikes);
  v.Flag("lightning_lightmap", has_lightmap);
  v.Int("previous_state", w.previous_state, kStates);
  v.Int("state", w.state, kStates);
  v.Unsigned("last_colour", w.last_colour);
  v.Int("day_offset", w.day_offset);
  v.Int("current_day_offset", w.current_day_offset);
}

}  // namespace vux::weather

namespace vux::repair {
namespace {

// Shared by the building and the scenery queue, so both lists have the same layout.
void JobFields(WaitingJob& job, world_save::FieldVisitor& v) {
  v.Int("object", job.object);
  v.Unsigned("calls", job.calls);
  v.Float("distance", job.distance);
  v.Float("time_called", job.time_called);
  v.Flag("urgent", job.urgent);
  v.Int("type", job.type);
}

// A job under way has no calls, distance or call time in its record; those are kept only while it
// waits.
void ActiveFields(ActiveJob& job, world_save::FieldVisitor& v) {
  v.Int("object", job.object);
  v.Flag("repairing", job.repairing);
  v.Flag("urgent", job.urgent);
  v.Int("type", job.type);
}

}  // namespace

// active_count is saved as a value of its own and is not taken from the length of active_jobs.
void RepairSaveFields(Manager& m, world_save::FieldVisitor& v) {
  world_save::RecordList(v, "building_jobs", m.building_jobs, JobFields);
  world_save::RecordList(v, "scenery_jobs", m.scenery_jobs, JobFields);
  world_save::RecordList(v, "active_jobs", m.active_jobs, ActiveFields);
  v.Int("breakdowns", m.breakdowns);
  v.Int("vandalisms", m.vandalisms);
  v.Int("active_count", m.active_count);
}

}  // namespace vux::repair

namespace vux::cleaning {
namespace {

// Unlike a waiting repair, a waiting cleaning job has no distance and no type.
void JobFields(WaitingJob& job, world_save::FieldVisitor& v) {
  v.Int("object", job.object);
  v.Unsigned("calls", job.calls);
  v.Float("time_called", job.time_called);
  v.Flag("urgent", job.urgent);
}

void ActiveFields(ActiveJob& job, world_save::FieldVisitor& v) {
  v.Int("object", job.object);
  v.Flag("cleaning", job.cleaning);
  v.Flag("urgent", job.urgent);
}

}  // namespace

void CleaningSaveFields(Manager& m, world_save::FieldVisitor& v) {
  world_save::RecordList(v, "jobs", m.jobs, JobFields);
  world_save::RecordList(v, "active_jobs", m.active_jobs, ActiveFields);
  v.Int("cleanings", m.cleanings);
  v.Int("active_count", m.active_count);
}

}  // namespace vux::cleaning

namespace vux::messages {

// Each delayed message is saved with eight fields. The snapshot's EmitMessages has six of them,
// without float_data and extra, so the two layouts are not interchangeable.
void MessagesSaveFields(Handler& handler, world_save::FieldVisitor& v) {
  world_save::RecordList(v, "delayed", handler.pending, [](Message& m, world_save::FieldVisitor& f) {
    f.Int("sender", m.sender);
    f.Int("receiver", m.receiver);
    f.Int("type", m.type);
    f.Int("flags", m.flags);
    f.Int("data", m.data);
    f.Float("float_data", m.float_data);
    f.Float("time", m.time);
    f.Int("extra", m.extra);
  });
}

}  // namespace vux::messages

namespace vux::feedback {
namespace {

constexpr std::size_t kWideUnits = 511;
constexpr std::size_t kKeyBytes = 128;  // 127 bytes and the zero

// One player message: ready UTF-16 text when wide, else a text key in the
// pack's code page.
template <class Entry>
void TextFields(Entry& e, world_save::FieldVisitor& v) {
  // The flag has to come first: on a load the branch below depends on the value just read, and
  // both forms use the same entry name, "text".
  v.Flag("wide", e.wide);
  if (e.wide) {
    // A reused entry may still hold the other form. Clearing it on a load leaves the entry with
    // only the text that its flag announces.
    if (v.Reading()) e.key.clear();
    v.Text("text", e.text, kWideUnits);
    return;
  }
  if (v.Reading()) e.text.clear();
  // Name works on a fixed character array, so the key passes through one. The zeros fill the rest:
  // a key of 5 bytes is followed by 123 of them.
  char key[kKeyBytes] = {};
  // The smaller of the two sizes keeps the copy inside the buffer when a key is longer than it.
  std::memcpy(key, e.key.data(), std::min(e.key.size(), kKeyBytes));
  v.Name("text", key, kKeyBytes);
  // strnlen stops at the first zero or after kKeyBytes, so the padding does not become part of the
  // key and a buffer without a zero is not overrun.
  if (v.Reading()) e.key.assign(key, strnlen(key, kKeyBytes));
}

}  // namespace

void FeedbackSaveFields(Manager& m, world_save::FieldVisitor& v) {
  world_save::RecordList(v, "pending", m.pending, [](PendingEntry& e, world_save::FieldVisitor& f) {
    f.Int("object", e.object);
    TextFields(e, f);
  });
  // A shown message also keeps its day and hour, which a pending one does not have. The text comes
  // last in both.
  world_save::RecordList(v, "history", m.history, [](HistoryEntry& e, world_save::FieldVisitor& f) {
    f.Int("object", e.object);
    f.Int("day", e.day);
    f.Float("hour", e.hour);
    TextFields(e, f);
  });
  // The masks in the document's order; the manager keeps them by staff class
  // (lifeguard, cleaner, security guard, mechanic, rep, builder, service).
  constexpr std::pair<const char*, int> kMasks[7] = {
      {"cleaner_messages", 1}, {"lifeguard_messages", 0}, {"security_guard_messages", 2},
      {"mechanic_messages", 3}, {"rep_messages", 4},      {"builder_messages", 5},
      {"staff_messages", 6}};
  // The order of the table sets the order of the entries and the number picks the slot:
  // cleaner_messages comes first but uses slot 1, lifeguard_messages second with slot 0.
  // EmitFeedback spells out the same pairs and has to agree with this table.
  for (const auto& [key, index] : kMasks) v.Int(key, m.staff_masks[index]);
  v.Int("suppressed_count", m.suppressed_count);
  v.Flag("suppress_world", m.suppress_world);
  v.Flag("suppress_objects", m.suppress_objects);
  // The whole array is walked, whatever suppressed_count says.
  v.Ints("suppressed", m.suppressed, kMaxSuppressed);
  v.Float("last_missed_desires_check", m.last_missed_desires_check);
}

}  // namespace vux::feedback

namespace vux::construction {
namespace {

void HoardingFields(Hoarding& h, world_save::FieldVisitor& v) {
  v.Int("dir", h.dir);
  v.Int("x", h.x);
  v.Int("y", h.y);
  v.Int("extra", h.extra);
}

// The list holds owning pointers, and a newly made element is null, so the Job is created before a
// field is touched. An element that already has a Job keeps it and has its fields overwritten on a
// load.
void JobFields(std::unique_ptr<Job>& job, world_save::FieldVisitor& v) {
  if (!job) job = std::make_unique<Job>();
  Job& j = *job;
  v.Int("building", j.building);
  v.Int("builders", j.builders);
  world_save::RecordList(v, "hoardings", j.hoardings, HoardingFields);
  v.Float("construction_start", j.construction_start);
  v.Float("demolition_start", j.demolition_start);
  v.Float("construction_done", j.construction_done);
  v.Float("demolition_done", j.demolition_done);
  v.Float("construction_progress", j.construction_progress);
  v.Float("demolition_progress", j.demolition_progress);
  v.Flag("under_construction", j.under_construction);
  v.Flag("under_demolition", j.under_demolition);
  v.Flag("started", j.started);
  v.Flag("finished", j.finished);
  // The number of work points is fixed by the array, so no count is written. The three names
  // repeat for each point and only the order tells the points apart. Their owners are not walked
  // here but in WorkPointOwnerFields.
  for (WorkPoint& p : j.work_points) {
    v.Unsigned("work_points[].x", p.x);
    v.Unsigned("work_points[].y", p.y);
    v.Int("work_points[].dir", p.dir);
  }
}

void BuilderFields(BuilderEntry& e, world_save::FieldVisitor& v) {
  v.Int("staff", e.staff);
  v.Int("status", e.status);
  v.Unsigned("location", e.location);
  v.Int("building", e.building);
  v.Flag("manual", e.manual);
}

}  // namespace

// The name "builders" is used twice, first for the plain count and then for the list. The count
// must be read and checked before the list is opened with it.
void ConstructionSaveFields(Manager& m, world_save::FieldVisitor& v) {
  world_save::RecordList(v, "jobs", m.jobs, JobFields);
  v.Int("constructions", m.constructions);
  // The roster's count comes first; the roster then takes its place.
  std::uint32_t count = m.count;
  v.Int("builders", count);
  // A count past the roster is kept (the roster is then unusable) but refused.
  if (v.Reading()) m.count = count;
  // A full roster, with count equal to kMaxBuilders, is still accepted. The check also runs on a
  // save, and it returns before BeginList, so no EndList is owed.
  if (count > kMaxBuilders) {
    v.Fail("builders: " + std::to_string(count) + " over " + std::to_string(kMaxBuilders));
    return;
  }
  const std::size_t listed = v.BeginList("builders", count);
  // On a load the length of the list itself replaces the count read earlier.
  if (v.Reading()) m.count = static_cast<std::uint32_t>(listed);
  // The index is tested before NextElement, so the visitor is not moved on to an element for which
  // the roster has no place.
  for (std::size_t i = 0; i < listed && i < kMaxBuilders && v.NextElement(); ++i) {
    // A slot may still hold an earlier builder. Resetting it gives default values to whatever the
    // visitor does not fill in.
    if (v.Reading()) m.builders[i] = BuilderEntry{};
    BuilderFields(m.builders[i], v);
  }
  v.EndList();
}

// Takes the Job itself, not the owning pointer that JobFields gets, so the job must exist already.
// JobFields does not call it; the owners need a walk of their own.
void WorkPointOwnerFields(Job& job, world_save::FieldVisitor& v) {
  v.Ints("work_point_owners", job.work_point_owners, kWorkPoints);
}

}  // namespace vux::construction
