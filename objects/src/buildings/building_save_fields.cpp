// The "building" section of an object record, with its sprites, show
// schedule, thoughts and queue.
#include <algorithm>
#include <iterator>
#include <limits>
#include <string>

#include "../save_fields_internal.h"
#include "content/world_params.h"
#include "objects/building.h"
#include "objects/save_fields.h"

namespace vux::object {

using world_save::CatalogTable;
using world_save::FieldVisitor;

namespace {

// The definition's animations take slots 0 to 7, so the extra sprite's slot, 8, cannot clash with
// one of them.
constexpr std::size_t kDefinitionSprites = 8;
constexpr int kExtraSprite = 8;

// The count is the smallest of the declared count, the list's real length and 8. A declared 10
// with a list of 6 gives 6. A count of zero or less returns early, because a negative number cast
// to size_t would turn into a huge one.
std::size_t SpriteCount(const Building& b) {
  if (b.def == nullptr || b.def->animation_count <= 0) return 0;
  return std::min({static_cast<std::size_t>(b.def->animation_count), b.def->animations.size(), kDefinitionSprites});
}

// Each slot's record starts from the live state the glue reports, passes through the visitor, and
// on a load goes back to the glue. The number of records comes from the definition and not from
// the save, so b.def must be set before a load for these sprites to be visited.
void SpritesFields(Building& b, FieldVisitor& v) {
  const BuildingLinks& links = GetBuildingLinks();
  const auto id = static_cast<std::int32_t>(b.id);
  for (std::size_t i = 0; i < SpriteCount(b); ++i) {
    world_save::SavedSprite record;
    // Without a link, or when the link has nothing for this slot, the record is built anew from
    // the definition's sprite name, with its other members at their defaults.
    if (links.animation_sprite == nullptr || !links.animation_sprite(id, static_cast<int>(i), record)) {
      record = world_save::SavedSprite{b.def->animations[i].sprite};
    }
    v.Sprite("building.sprites[]", record);
    if (v.Reading() && links.restore_animation_sprite != nullptr) {
      links.restore_animation_sprite(id, static_cast<int>(i), record);
    }
  }
  // The extra sprite, when the glue keeps one.
  world_save::SavedSprite extra;
  // No presence mark is written for this sprite: the glue decides in both directions. On a load it
  // is visited only if the glue already reports one for this building.
  if (links.animation_sprite != nullptr && links.animation_sprite(id, kExtraSprite, extra)) {
    v.Sprite("building.sprites[]", extra);
    if (v.Reading() && links.restore_animation_sprite != nullptr) links.restore_animation_sprite(id, kExtraSprite, extra);
  }
}

// Copies front to back, so the saved list keeps the order in which people stand in the queue. The
// container only needs begin() and end().
template <class Queue>
std::vector<std::int32_t> ListOf(const Queue& queue) {
  return std::vector<std::int32_t>(queue.begin(), queue.end());
}

// The record is a full copy, so visiting it cannot change the live events. Slots that hold no
// event are copied too, which keeps each slot at its own index.
world_save::BuildingEventsJson EventsRecordOf(const BuildingEvents& e) {
  world_save::BuildingEventsJson record;
  record.owner = e.owner;
  record.active = e.active;
  for (int i = 0; i < 3; ++i) {
    const BuildingEventSlot& slot = e.slots[i];
    record.slots[i] = {slot.event,          slot.actor_count, ListOf(slot.actors), slot.guest_count,
                       ListOf(slot.guests), slot.start,       slot.duration,       slot.price};
  }
  return record;
}

// The tail and the laid-out points are left out of this record. BuildingQueuePlacesSaveFields
// handles them on the queue itself.
world_save::BuildingQueueJson QueueRecordOf(const BuildingQueue& q) {
  world_save::BuildingQueueJson record;
  record.owner = q.owner;
  record.max_length = q.max_length;
  record.serve_point[0] = q.serve_point.x;
  record.serve_point[1] = q.serve_point.y;
  record.direction[0] = q.direction.x;
  record.direction[1] = q.direction.y;
  record.guests = ListOf(q.guests);
  record.commodities = ListOf(q.commodities);
  return record;
}

// The largest size_t goes in as the text's length argument, so this call sets no practical bound
// on a thought's length.
void ThoughtsFields(std::vector<world_save::BuildingThoughtJson>& thoughts, FieldVisitor& v) {
  world_save::RecordList(v, "building.thoughts", thoughts, [](world_save::BuildingThoughtJson& t, FieldVisitor& f) {
    f.Int("object", t.object);
    f.Text("text", t.text, std::numeric_limits<std::size_t>::max());
  });
}

// A save fills the records from the building and visits them. A load fills them from the visitor
// and leaves the building's own events, thoughts and queue untouched, so the caller has to apply
// what comes back in "read". With a null "read" the fields are still visited, but the result ends
// up in the scratch record and is dropped.
void SubRecordFields(Building& b, FieldVisitor& v, BuildingSubRecords* read) {
  BuildingSubRecords scratch;
  BuildingSubRecords& sub = read != nullptr ? *read : scratch;
  if (!v.Reading()) {
    sub.has_events = b.events != nullptr;
    if (b.events != nullptr) sub.events = EventsRecordOf(*b.events);
    // A caller's record may already hold thoughts, and push_back would add to them.
    sub.thoughts.clear();
    for (const Thought& t : b.thoughts) sub.thoughts.push_back({t.object, t.text});
    sub.has_queue = b.queue != nullptr;
    if (b.queue != nullptr) sub.queue = QueueRecordOf(*b.queue);
  }
  // A save passes in whether the building has events. The answer is stored back, so after a load
  // the caller can tell missing events from events with empty slots. The queue below works the
  // same way.
  sub.has_events = v.Present("building.events", sub.has_events);
  if (sub.has_events) BuildingEventsSaveFields(sub.events, v);
  ThoughtsFields(sub.thoughts, v);
  sub.has_queue = v.Present("building.queue", sub.has_queue);
  if (sub.has_queue) {
    BuildingQueueSaveFields(sub.queue, v);
    // The places belong to the live queue and not to the sub record, so a save takes them straight
    // from b.queue. They are not read here on a load, since BuildingQueuePlacesSaveFields compares
    // the saved points with those a queue has already laid out.
    if (!v.Reading() && b.queue != nullptr) BuildingQueuePlacesSaveFields(*b.queue, v);
  }
}

}  // namespace

// The same calls serve saving and loading, because the visitor decides which way each value moves.
// The event goes through the events catalog instead of as a plain number.
void BuildingEventsSaveFields(world_save::BuildingEventsJson& e, FieldVisitor& v) {
  v.Int("building.events.owner", e.owner);
  v.Flag("building.events.active", e.active);
  for (auto& slot : e.slots) {
    v.CatalogKey("building.events.slots[].event", slot.event, CatalogTable::kEvents);
    v.Unsigned("building.events.slots[].actor_count", slot.actor_count);
    v.IntList("building.events.slots[].actors", slot.actors);
    v.Unsigned("building.events.slots[].guest_count", slot.guest_count);
    v.IntList("building.events.slots[].guests", slot.guests);
    v.Float("building.events.slots[].start", slot.start);
    v.Float("building.events.slots[].duration", slot.duration);
    v.Float("building.events.slots[].price", slot.price);
  }
}

// Both points are pairs of x and y, hence the 2, unlike the building's own points, which have
// three coordinates.
void BuildingQueueSaveFields(world_save::BuildingQueueJson& q, FieldVisitor& v) {
  v.Int("building.queue.owner", q.owner);
  v.Int("building.queue.max_length", q.max_length);
  v.PointNamed("building.queue.serve_point", "serve_point", q.serve_point, 2);
  v.PointNamed("building.queue.direction", "direction", q.direction, 2);
  v.IntList("building.queue.guests", q.guests);
  v.IntList("building.queue.commodities", q.commodities);
}

// Works on the live queue in both directions. For a load the queue should have its points laid out
// first, because they decide whether the saved ones are taken.
void BuildingQueuePlacesSaveFields(BuildingQueue& q, FieldVisitor& v) {
  save_detail::PointField2(v, "building.queue.tail", q.tail);
  // A laid-out queue has one point more than its maximum length: a length of 5 needs 6 points. The
  // range is tested first, so a zero or negative length never reaches the size comparison.
  const bool placed = q.max_length >= 1 && q.max_length <= kMaxQueuePoints && q.points.size() == q.max_length + 1;
  if (!v.Present("building.queue.points", placed)) return;
  const std::size_t count = v.BeginList("building.queue.points", q.points.size());
  // A load keeps the points the queue laid out unless the saved ones fit them.
  const bool fits = count == q.points.size();
  // Points that do not fit are still visited one by one, then dropped. With 6 saved points and 4
  // in the queue, all 6 are walked and the queue keeps its own 4.
  for (std::size_t i = 0; i < count && v.NextElement(); ++i) {
    QueuePoint point = fits ? q.points[i] : QueuePoint{};
    v.Float("x", point.x);
    v.Float("y", point.y);
    if (fits) q.points[i] = point;
  }
  v.EndList();
}

// One walk serves both directions: the visitor either takes each member's value or fills it in.
// Most members go straight through. The intensities, the job flags and the sub records need work
// around the visit, and only the last of these go to "read" instead of the building.
void BuildingSaveFields(Building& b, FieldVisitor& v, BuildingSubRecords* read) {
  v.Ints("building.staff", b.staff, kMaxStaff);
  v.Int("building.male_staff", b.male_staff);
  v.Int("building.female_staff", b.female_staff);
  v.Ints("building.non_serve_staff", b.non_serve_staff, kMaxStaff);
  v.Int("building.non_serve_staff_count", b.non_serve_staff_count);
  v.Bytes("building.staff_busy", b.staff_busy, kMaxStaff);
  v.Flag("building.burn", b.burn);
  v.Flag("building.entrance", b.entrance);
  v.Point("building.queue_point", b.queue_point, 3);
  v.Point("building.serve_point", b.serve_point, 3);
  v.Point("building.entrance_point", b.entrance_point, 3);
  v.Point("building.queue_direction", b.queue_direction, 3);
  v.Point("building.top_world_pos", b.top_world_pos, 3);
  v.Float("building.placed", b.placed);
  v.Int("building.lilos", b.lilos);
  v.Int("building.boards", b.boards);
  v.Int("building.snorkels", b.snorkels);
  v.Int("building.current_capacity", b.current_capacity);
  v.Int("building.vehicle_count", b.vehicle_count);
  v.Ints("building.vehicles", b.vehicles, kMaxVehicles);
  v.Bytes("building.vehicle_in_use", b.vehicle_in_use, kMaxVehicles);
  v.Float("building.last_message_time", b.last_message_time);
  v.Float("building.lights_on", b.lights_on);
  v.Float("building.lights_off", b.lights_off);
  v.Flag("building.has_ball", b.has_ball);
  v.Point("building.ball_position", b.ball_position, 3);
  v.Unsigned("building.open_status", b.open_status);
  v.Int("building.guests", b.guests);
  v.Float("building.satisfaction", b.satisfaction);
  // The building keeps a (male, female) pair per slot; the save a list of each.
  float male[kCommoditySlots], female[kCommoditySlots];
  // The lists are filled on a load as well, so an entry the visitor leaves alone returns to the
  // building unchanged. A pair (0.2, 0.7) in slot 3 becomes male[3] = 0.2 and female[3] = 0.7.
  for (int i = 0; i < kCommoditySlots; ++i) {
    male[i] = b.commodity_intensity[i][0];
    female[i] = b.commodity_intensity[i][1];
  }
  v.Floats("building.commodity_intensity_male", male, kCommoditySlots);
  v.Floats("building.commodity_intensity_female", female, kCommoditySlots);
  if (v.Reading()) {
    for (int i = 0; i < kCommoditySlots; ++i) {
      b.commodity_intensity[i][0] = male[i];
      b.commodity_intensity[i][1] = female[i];
    }
  }
  v.Floats("building.commodity_price", b.commodity_price, kCommoditySlots);
  v.Floats("building.commodity_price_factor", b.commodity_price_factor, kCommoditySlots);
  v.Floats("building.commodity_cost", b.commodity_cost, kCommoditySlots);
  v.Float("building.beer_strength", b.beer_strength);
  v.CatalogKey("building.beer", b.beer, CatalogTable::kBeers);
  v.Float("building.income_today", b.income_today);
  v.Float("building.cost_today", b.cost_today);
  v.Float("building.profit_today", b.profit_today);
  v.Float("building.average_profit", b.average_profit);
  v.Int("building.age", b.age);
  // The length comes from the array itself, so resizing the history needs no change here.
  v.Floats("building.profit_history", b.profit_history, static_cast<std::size_t>(std::size(b.profit_history)));
  v.Float("building.last_fault_day_time", b.last_fault_day_time);
  v.Int("building.last_fault_day", b.last_fault_day);
  v.Int("building.faults", b.faults);
  v.Int("building.user_repair_interval", b.user_repair_interval);
  v.Int("building.repair_interval", b.repair_interval);
  v.Unsigned("building.repair_state", b.repair_state);
  v.Flag("building.was_broken", b.was_broken);
  v.Int("building.last_repair_call", b.last_repair_call);
  v.Float("building.last_repair_day_time", b.last_repair_day_time);
  v.Int("building.last_repair_day", b.last_repair_day);
  v.Int("building.visits_today", b.visits_today);
  v.Int("building.visits_since_cleaned", b.visits_since_cleaned);
  v.Int("building.last_fail_time", b.last_fail_time);
  v.Unsigned("building.power_consumption", b.power_consumption);
  v.Int("building.cleaned_today", b.cleaned_today);
  v.Flag("building.closed_for_power", b.closed_for_power);
  v.Flag("building.user_closed", b.user_closed);
  v.Flag("building.called_for_inspection", b.called_for_inspection);
  v.Flag("building.called_for_repair", b.called_for_repair);
  v.Flag("building.built_by_user", b.built_by_user);
  v.Unsigned("building.table_count", b.table_count);
  v.Ints("building.tables", b.tables, kMaxTables);
  v.Flag("building.burn_limbo", b.burn_limbo);
  v.Rect("building.screen_extents", b.screen_extents);
  v.Rect("building.screen_rect", b.screen_rect);
  v.Float("building.time_in_limbo", b.time_in_limbo);
  v.Unsigned("building.shadow_offset", b.shadow_offset);
  v.Unsigned("building.pick_offset", b.pick_offset);
  v.Unsigned("building.light_map_offset", b.light_map_offset);
  v.Flag("building.sound_playing", b.sound_playing);
  v.Unsigned("building.sound_id", b.sound_id);
  SpritesFields(b, v);
  if (v.Reading()) {
    // The saved flags are not kept: the jobs come back with the construction
    // manager. A building neither going up nor coming down is baked into the
    // new World's map view on its next draw, whatever the old view held.
    std::uint8_t building = 0, demolishing = 0;
    // Both start at 0, so a flag the visitor does not fill counts as no job.
    v.Byte("building.under_construction", building);
    v.Byte("building.under_demolition", demolishing);
    // This must come after burn and burn_limbo have been read, since it tests one and overrides
    // the other. With both jobs at 0 and no limbo, a saved burn of false becomes true; in the
    // other cases the saved value stands.
    if (building == 0 && demolishing == 0 && !b.burn_limbo) b.burn = true;
  } else {
    // The building has no job member to save, so the visitor gets its id. The last argument tells
    // demolition (true) from construction (false).
    v.JobFlag("building.under_construction", static_cast<std::int32_t>(b.id), false);
    v.JobFlag("building.under_demolition", static_cast<std::int32_t>(b.id), true);
  }
  SubRecordFields(b, v, read);
  v.Unsigned("building.lounger_count", b.lounger_count);
  v.Ints("building.loungers", b.loungers, kMaxLoungers);
  v.Int("building.influence_area", b.influence_area);
  v.Float("building.anim_time", b.anim_time);
}

}  // namespace vux::object
