// The install and finish steps of a staged JSON load and the extras the
// finish step writes back.
#include "savegame/staged_load.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <span>
#include <utility>

#include "content/save_codec.h"
#include "game/context.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects/manager.h"
#include "objects/providers.h"
#include "objects/staff.h"
#include "savegame/vux_load.h"
#include "world/construction.h"
#include "world/world.h"

namespace vux::game {
namespace {

using nlohmann::json;

// Null stands for a missing member as well as for a value that is no object, so callers need no
// check of kind first. A member holding JSON null is still found. The pointer aims into value and
// lasts as long as that does.
const json* Member(const json& value, const char* name) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(name);
  return it != value.end() ? &*it : nullptr;
}

// An integer of the JSON kind within [low, high]; anything else is no value.
std::optional<std::int64_t> IntegerIn(const json& value, std::int64_t low, std::int64_t high) {
  std::int64_t n = 0;
  // Tested first because is_number_integer also accepts unsigned values, and reading
  // 18446744073709551615 as int64 would give -1.
  if (value.is_number_unsigned()) {
    const std::uint64_t u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    n = static_cast<std::int64_t>(u);
  } else if (value.is_number_integer()) {
    n = value.get<std::int64_t>();
  } else {
    return std::nullopt;
  }
  if (n < low || n > high) return std::nullopt;
  return n;
}
std::optional<std::int32_t> Int32Of(const json& value) {
  const auto n = IntegerIn(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
  return n ? std::optional<std::int32_t>(static_cast<std::int32_t>(*n)) : std::nullopt;
}

// The writers of one member into a target: absent leaves the target; a
// member of the wrong kind or range is skipped, except that a float member
// that is no save float sets 0.
void CopyInt(const json& entry, const char* name, std::int32_t& target) {
  if (const json* v = Member(entry, name))
    if (const auto n = Int32Of(*v)) target = *n;
}
void CopyFloat(const json& entry, const char* name, float& target) {
  const json* v = Member(entry, name);
  if (v == nullptr) return;
  const std::optional<std::uint32_t> bits = formats::SaveFloatBits(*v);
  target = bits ? std::bit_cast<float>(*bits) : 0.0f;
}
template <class Flag>
void CopyBool(const json& entry, const char* name, Flag& target) {
  if (const json* v = Member(entry, name); v != nullptr && v->is_boolean()) target = static_cast<Flag>(v->get<bool>());
}

// The members ApplyGuest and ApplyStaff read, the only ones kept of an
// object's "guest" or "staff" member: a guest's holds hundreds of values, and
// a resort has thousands of guests.
constexpr const char* kGuestMembers[] = {"topless", "times_blocked", "mood_icon_time", "worst"};
constexpr const char* kStaffMembers[] = {"target_happiness", "happiness_rate", "happiness_changing"};

// Copies the values out of the document, so the extras stay good after its object records have
// been freed. A name missing from entry stays missing in the result, and the copy functions then
// leave the object's field as it is.
json KeptMembers(const json& entry, std::span<const char* const> names) {
  json kept = json::object();
  for (const char* name : names)
    if (const json* value = Member(entry, name)) kept[name] = *value;
  return kept;
}

// "objects" elements by "id"; a later element of the same id replaces the
// earlier one.
void CollectObjectEntries(const json& objects, StagedExtras& extras) {
  if (!objects.is_array()) return;
  for (const json& record : objects) {
    const json* id_value = Member(record, "id");
    const auto id = id_value != nullptr ? IntegerIn(*id_value, 0, 0xFFFFFFFFll) : std::nullopt;
    if (!id) continue;
    const auto key = static_cast<std::uint32_t>(*id);
    // Replacement goes by member: when id 7 comes twice, first with "guest" and then with "staff"
    // alone, both are kept.
    if (const json* guest = Member(record, "guest")) extras.guests[key] = KeptMembers(*guest, kGuestMembers);
    if (const json* staff = Member(record, "staff")) extras.staff[key] = KeptMembers(*staff, kStaffMembers);
    if (const json* building = Member(record, "building"))
      if (const json* queue = Member(*building, "queue")) extras.queues[key] = *queue;
  }
}

void CollectOwners(const json& construction, StagedExtras& extras) {
  const json* jobs = Member(construction, "jobs");
  if (jobs == nullptr || !jobs->is_array()) return;
  for (const json& job : *jobs) {
    const json* owners = Member(job, "work_point_owners");
    if (owners == nullptr || !owners->is_array()) {
      // An empty slot keeps later jobs at their own index, which is how ApplyOwners pairs lists
      // with jobs. A job without a list is skipped there, not filled with -1.
      extras.work_point_owners.emplace_back();
      continue;
    }
    // A short list leaves the remaining points free.
    std::array<std::int32_t, 10> ids;
    ids.fill(-1);
    // An element that is no int32 leaves its point at -1 too: [5, "x"] gives 5 and nine times -1.
    for (std::size_t i = 0; i < ids.size() && i < owners->size(); ++i)
      if (const auto n = Int32Of((*owners)[i])) ids[i] = *n;
    extras.work_point_owners.emplace_back(ids);
  }
}

// A commodities section without a usable list still yields 26 zeros, which ApplyLoadExtras then
// writes. The counts stay unset when the section itself is missing.
void CollectComplaints(const json& commodities, StagedExtras& extras) {
  std::array<std::uint32_t, 26> counts{};
  if (const json* list = Member(commodities, "complaints"); list != nullptr && list->is_array()) {
    for (std::size_t i = 0; i < counts.size() && i < list->size(); ++i)
      if (const auto n = IntegerIn((*list)[i], 0, 0xFFFFFFFFll)) counts[i] = static_cast<std::uint32_t>(*n);
  }
  extras.complaints = counts;
}

// Object ids to objects over the guests, then the others, each in list order.
std::map<std::uint32_t, object::Base*> PeopleById(const object::Manager& manager) {
  // An id found in both lists ends up with the object from active_others. Buildings are not
  // included; ApplyObjects indexes those with a queue by itself.
  std::map<std::uint32_t, object::Base*> found;
  for (const auto* list : {&manager.active_guests, &manager.active_others})
    for (object::Base* o : *list)
      if (o != nullptr) found[o->id] = o;
  return found;
}

void ApplyGuest(const json& entry, object::Guest& g) {
  CopyBool(entry, "topless", g.topless);
  CopyInt(entry, "times_blocked", g.times_blocked);
  CopyFloat(entry, "mood_icon_time", g.mood_icon_time);
  CopyInt(entry, "worst", g.worst);
}

void ApplyStaff(const json& entry, object::Staff& s) {
  CopyFloat(entry, "target_happiness", s.target_happiness);
  CopyFloat(entry, "happiness_rate", s.happiness_rate);
  CopyBool(entry, "happiness_changing", s.happiness_changing);
}

void CopyPoint(const json& point, object::QueuePoint& target) {
  CopyFloat(point, "x", target.x);
  CopyFloat(point, "y", target.y);
}

// The standing points the rebuilt queue has: capacity + 1 for capacities
// 1 to 10 with a point list, else none.
std::size_t StandingPoints(const object::BuildingQueue& queue) {
  // A max_length of 4 gives 5 points; a max_length of 0 or an empty point list gives 0.
  if (queue.points.empty() || queue.max_length < 1 || queue.max_length > object::kMaxQueuePoints) return 0;
  return queue.max_length + 1;
}

void ApplyQueue(const json& entry, object::BuildingQueue& queue) {
  if (const json* tail = Member(entry, "tail")) CopyPoint(*tail, queue.tail);
  const json* points = Member(entry, "points");
  if (points == nullptr || !points->is_array()) return;
  const std::size_t n = points->size();
  // Points are taken all or none: a max_length of 4 needs exactly five, and a list of four changes
  // no point, though the tail above has been set already. The second test keeps the writes inside
  // queue.points.
  if (n != StandingPoints(queue) || n > queue.points.size()) return;
  for (std::size_t i = 0; i < n; ++i) CopyPoint((*points)[i], queue.points[i]);
}

// Pairs saved entries with live objects by id; an id with no object, or with one of another type,
// is passed over. The type field and the cast both have to agree before a guest, staff member or
// building is used.
void ApplyObjects(const StagedExtras& extras, const object::Manager& manager) {
  const std::map<std::uint32_t, object::Base*> people = PeopleById(manager);
  for (const auto& [id, entry] : extras.guests) {
    const auto it = people.find(id);
    if (it == people.end() || it->second->type != object::kGuest) continue;
    if (auto* guest = dynamic_cast<object::Guest*>(it->second)) ApplyGuest(entry, *guest);
  }
  for (const auto& [id, entry] : extras.staff) {
    const auto it = people.find(id);
    if (it == people.end() || !object::IsStaffType(it->second->type)) continue;
    if (auto* staff = dynamic_cast<object::Staff*>(it->second)) ApplyStaff(entry, *staff);
  }
  std::map<std::uint32_t, object::BuildingQueue*> queues;
  for (object::Base* o : manager.active_buildings) {
    auto* building = o != nullptr && o->type == object::kBuilding ? dynamic_cast<object::Building*>(o) : nullptr;
    if (building != nullptr && building->queue != nullptr) queues[building->id] = building->queue;
  }
  for (const auto& [id, entry] : extras.queues) {
    const auto it = queues.find(id);
    if (it != queues.end()) ApplyQueue(entry, *it->second);
  }
}

void ApplyOwners(const StagedExtras& extras, construction::Manager& jobs) {
  for (std::size_t i = 0; i < jobs.jobs.size() && i < extras.work_point_owners.size(); ++i) {
    const auto& owners = extras.work_point_owners[i];
    if (!owners || jobs.jobs[i] == nullptr) continue;
    // Writes all ten entries, the -1 of free points included, so owners the job already had there
    // are replaced and not merged.
    for (std::size_t k = 0; k < owners->size(); ++k) jobs.jobs[i]->work_point_owners[k] = (*owners)[k];
  }
}

}  // namespace

// No error is reported from here: a section of the wrong shape is skipped or read as empty.
// Without "managers" the object entries already gathered are still returned.
StagedExtras ReadLoadExtras(const json& document) {
  StagedExtras extras;
  if (const json* objects = Member(document, "objects")) CollectObjectEntries(*objects, extras);
  const json* managers = Member(document, "managers");
  if (managers == nullptr) return extras;
  if (const json* construction = Member(*managers, "construction")) CollectOwners(*construction, extras);
  if (const json* commodities = Member(*managers, "commodities")) CollectComplaints(*commodities, extras);
  if (const json* beer = Member(*managers, "beer"))
    if (const json* served = Member(*beer, "served")) extras.served = Int32Of(*served);
  return extras;
}

// Has to run once the world's objects, queues and jobs exist, since it writes into them. Null
// parts of the world are skipped, and serving_counter keeps its value if the save had no readable
// "served".
void ApplyLoadExtras(const StagedExtras& extras, world::World& world, std::int32_t& serving_counter) {
  if (world.object_manager != nullptr) ApplyObjects(extras, *world.object_manager);
  if (world.construction != nullptr) ApplyOwners(extras, *world.construction);
  if (extras.served) serving_counter = *extras.served;
  if (extras.complaints && world.providers != nullptr) {
    // A count above 2147483647 wraps on its way into the signed value: 4294967295 is stored as -1.
    for (int i = 0; i < commodity::kDesireSlots; ++i)
      world.providers->failed_searches[i] = static_cast<std::int32_t>((*extras.complaints)[static_cast<std::size_t>(i)]);
  }
}

LoadSteps MakeLoadSteps(std::shared_ptr<QueuedLoad> load) {
  // Read now and not in finish: SavedObjectsReader sets up a reader that frees the object records
  // as it goes, so by then the guest, staff and queue members would be gone.
  auto extras = std::make_shared<const StagedExtras>(ReadLoadExtras(load->document));
  LoadSteps steps;
  // install has to run before the section readers, which take the load from the one set here.
  steps.install = [load] { vux_load::SetCurrentLoad(load); };
  steps.finish = [load, extras] {
    // Ends the readers' access before the extras go in. Both steps hold a share of load, so the
    // document is not released until the steps themselves are gone too.
    vux_load::SetCurrentLoad(nullptr);
    Context& context = GetContext();
    if (context.world != nullptr) ApplyLoadExtras(*extras, *context.world, context.serving_counter);
  };
  return steps;
}

}  // namespace vux::game
