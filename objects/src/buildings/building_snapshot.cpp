// A building's own snapshot entries, its guest queue among them.
#include <cstdint>

#include "object_snapshot.h"
#include "objects/building.h"

namespace vux::world_snapshot::detail {
namespace {

namespace st = snapshot_type;

// The arrays go in whole instead of being cut to the head count, so ids left behind in later slots
// are part of the snapshot. After one of three members is dismissed the count is 2, but slot 2
// still holds its old id and is written.
void WriteStaffSlots(WorldSnapshot& s, const object::Building& b) {
  s.AddValue("building.staff", st::kBlock, b.staff);
  s.AddValue("building.male_staff", st::kInt32, b.male_staff);
  s.AddValue("building.female_staff", st::kInt32, b.female_staff);
  s.AddValue("building.non_serve_staff", st::kBlock, b.non_serve_staff);
  s.AddValue("building.non_serve_staff_count", st::kInt32, b.non_serve_staff_count);
  s.AddValue("building.staff_busy", st::kBoolArray, b.staff_busy);
}

// The beer goes in as its plain number, while the save record passes it through the beers catalog,
// so the entry depends on the catalog's order. The prices, costs and intensities of the single
// commodities are not written.
void WriteTrade(WorldSnapshot& s, const object::Building& b) {
  s.AddValue("building.current_capacity", st::kInt32, b.current_capacity);
  s.AddValue("building.open_status", st::kCount, b.open_status);
  s.AddValue("building.guests", st::kInt32, b.guests);
  s.AddValue("building.satisfaction", st::kFloat, b.satisfaction);
  s.AddValue("building.beer_strength", st::kFloat, b.beer_strength);
  s.AddValue("building.beer", st::kInt32, b.beer);
  s.AddValue("building.income_today", st::kFloat, b.income_today);
  s.AddValue("building.cost_today", st::kFloat, b.cost_today);
  s.AddValue("building.profit_today", st::kFloat, b.profit_today);
  s.AddValue("building.average_profit", st::kFloat, b.average_profit);
  s.AddValue("building.age", st::kInt32, b.age);
}

// The flags are written as single bytes and the rest as 32-bit numbers, floats or counts. For
// tables just the number goes in, without their ids.
void WriteWear(WorldSnapshot& s, const object::Building& b) {
  s.AddValue("building.last_fault_day_time", st::kFloat, b.last_fault_day_time);
  s.AddValue("building.last_fault_day", st::kInt32, b.last_fault_day);
  s.AddValue("building.faults", st::kInt32, b.faults);
  s.AddValue("building.user_repair_interval", st::kInt32, b.user_repair_interval);
  s.AddValue("building.repair_interval", st::kInt32, b.repair_interval);
  s.AddValue("building.repair_state", st::kCount, b.repair_state);
  s.AddValue("building.was_broken", st::kByte, b.was_broken);
  s.AddValue("building.last_repair_call", st::kInt32, b.last_repair_call);
  s.AddValue("building.last_repair_day_time", st::kFloat, b.last_repair_day_time);
  s.AddValue("building.last_repair_day", st::kInt32, b.last_repair_day);
  s.AddValue("building.visits_today", st::kInt32, b.visits_today);
  s.AddValue("building.visits_since_cleaned", st::kInt32, b.visits_since_cleaned);
  s.AddValue("building.last_fail_time", st::kInt32, b.last_fail_time);
  s.AddValue("building.power_consumption", st::kCount, b.power_consumption);
  s.AddValue("building.cleaned_today", st::kInt32, b.cleaned_today);
  s.AddValue("building.closed_for_power", st::kByte, b.closed_for_power);
  s.AddValue("building.user_closed", st::kByte, b.user_closed);
  s.AddValue("building.called_for_inspection", st::kByte, b.called_for_inspection);
  s.AddValue("building.called_for_repair", st::kByte, b.called_for_repair);
  s.AddValue("building.built_by_user", st::kByte, b.built_by_user);
  s.AddValue("building.table_count", st::kCount, b.table_count);
}

// The presence byte comes first, so no queue and an empty queue give different entries: no queue
// writes a single 0, while an empty one writes 1, its owner, its maximum length and two counts of
// zero. The serve point, direction, tail and laid-out points are left out.
void WriteQueue(WorldSnapshot& s, const object::BuildingQueue* queue) {
  const std::uint8_t has_queue = queue != nullptr ? 1 : 0;
  s.AddValue("building.queue", st::kByte, has_queue);
  if (queue == nullptr) return;
  s.AddValue("building.queue.owner", st::kInt32, queue->owner);
  s.AddValue("building.queue.max_length", st::kInt32, queue->max_length);
  // Each list is preceded by its length, so a value cannot pass from one list to the other
  // unnoticed. Guests 4 and 7 with commodity 1 give 2, 4, 7, 1, 1.
  s.AddCount("building.queue.guests", queue->guests.size());
  for (const std::int32_t guest : queue->guests) s.AddValue("building.queue.guests[]", st::kInt32, guest);
  s.AddCount("building.queue.commodities", queue->commodities.size());
  for (const std::int32_t slot : queue->commodities) s.AddValue("building.queue.commodities[]", st::kInt32, slot);
}

}  // namespace

// Accepts any object and adds nothing for one that is not a building, so the caller need not check
// the type. The entries follow the order of the calls below, and moving a call changes the order
// of the snapshot. Events and thoughts are not written here.
void WriteBuildingFields(WorldSnapshot& s, const object::Base& o) {
  const auto* b = dynamic_cast<const object::Building*>(&o);
  if (b == nullptr) return;
  WriteStaffSlots(s, *b);
  WriteTrade(s, *b);
  WriteWear(s, *b);
  WriteQueue(s, b->queue);
  // The loungers' number stands in for the list; their ids are not written.
  s.AddValue("building.lounger_count", st::kCount, b->lounger_count);
  s.AddValue("building.influence_area", st::kInt32, b->influence_area);
}

}  // namespace vux::world_snapshot::detail
