/*
 * Creates, files and deletes the game's objects. The owner map holds the objects themselves, while
 * three sets of parallel lists, for buildings, guests and everything else, keep pointer, id and
 * name key at one shared index, and by_id and dense_ids lead from an id to its object. Creating
 * and deleting have to change all of these together. LoadSaved fills the lists with ids first and
 * then builds the objects into their slots. Which class is built for a type is decided by a
 * factory table that SetObjectFactory can change.
 */
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "game/context.h"
#include "game/fatal_error.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "objects_internal.h"

namespace vux::object {
namespace {

test::CallCounter g_construct("objects.manager-construct");
test::CallCounter g_destruct("objects.manager-destruct");
test::CallCounter g_lifecycle("objects.manager-lifecycle");

// CreateObject stops once next_id reaches this, so counting up cannot wrap round to 0.
constexpr std::uint32_t kLastFreeId = 0xFFFFFFFEu;
constexpr std::size_t kLoadedNameLimit = 127;

// Stand-ins for the classes that have none of their own yet: they accept
// states 0 and 1 and otherwise behave as their base.
class PlainProp : public Prop {
 public:
  using Prop::Prop;
  bool HasState(unsigned s) override { return s <= 1; }
  bool OnEnterState(unsigned) override { return true; }
  bool OnExitState() override { return true; }
};
class PlainMover : public Mover {
 public:
  using Mover::Mover;
  bool HasState(unsigned s) override { return s <= 1; }
  bool OnEnterState(unsigned) override { return true; }
  bool OnExitState() override { return true; }
};
class PlainPerson : public Person {
 public:
  using Person::Person;
  bool HasState(unsigned s) override { return s <= 1; }
  bool OnEnterState(unsigned) override { return true; }
  bool OnExitState() override { return true; }
};

template <class T>
std::unique_ptr<Base> Make(const char* name) {
  return std::make_unique<T>(name);
}

// Built on the first call, so a factory can be registered during static initialization without
// depending on the order of files. Type t sits at index t - 1.
std::array<ObjectFactory, 20>& Factories() {
  static std::array<ObjectFactory, 20> table = [] {
    std::array<ObjectFactory, 20> t{};
    for (unsigned type = 1; type <= 20; ++type) {
      ObjectFactory f = &Make<PlainMover>;
      if (type == kScenery || type == kBuilding || type == kFurniture) f = &Make<PlainProp>;
      // The tests run in order and a later one wins; a type that matches neither keeps the plain
      // mover.
      if (type == kGuest || IsStaffType(static_cast<std::uint8_t>(type)))
        f = &Make<PlainPerson>;
      t[type - 1] = f;
    }
    return t;
  }();
  return table;
}

// Holds references into the manager, so changes made through it land in the real lists, and it
// must not outlive the manager.
struct ListRef {
  std::vector<Base*>& objects;
  std::vector<std::uint32_t>& ids;
  std::vector<std::uint32_t>& names;
  std::size_t capacity;
  const char* full_message;
};

// Any type but building and guest leads to the third list. 0 is no object type, and the loops
// below use it to ask for that list.
ListRef ListFor(Manager& m, unsigned type) {
  if (type == kBuilding)
    return {m.active_buildings, m.building_ids, m.building_names, kBuildingCapacity, "No free slot left for a new building"};
  if (type == kGuest) return {m.active_guests, m.guest_ids, m.guest_names, kGuestCapacity, "No free slot left for a new guest"};
  return {m.active_others, m.other_ids, m.other_names, kOtherCapacity, "No free slot left for a new object"};
}

// CreateObject refuses at these same sizes, so its push_back calls stay within the reserved space
// and do not move the lists.
void Reserve(Manager& m) {
  m.active_buildings.reserve(kBuildingCapacity);
  m.building_ids.reserve(kBuildingCapacity);
  m.active_guests.reserve(kGuestCapacity);
  m.guest_ids.reserve(kGuestCapacity);
  m.active_others.reserve(kOtherCapacity);
  m.other_ids.reserve(kOtherCapacity);
  m.building_names.reserve(kBuildingCapacity);
  m.guest_names.reserve(kGuestCapacity);
  m.other_names.reserve(kOtherCapacity);
}

std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = ascii::ToLower(c);
  return folded;
}

// The key the object's name is filed under, made on first use.
std::uint32_t FileName(Manager& m, const Base* object) {
  if (object == nullptr) return Manager::kNoNameKey;
  // Folding makes names that differ only in case share a key: \"Tree\" and \"tree\" are filed as
  // one.
  std::string folded = FoldedName(object->name);
  const auto found = m.name_keys.find(folded);
  if (found != m.name_keys.end()) return found->second;
  // Keys count up from 0 in order of first use. No entry is removed from name_keys here, which is
  // what makes its size an unused key.
  const auto key = static_cast<std::uint32_t>(m.name_keys.size());
  m.name_keys.emplace(std::move(folded), key);
  return key;
}

void DropOwned(Manager& m, Base* object) {
  const auto found = m.owner.find(object);
  // An object without an entry is not the manager's to destroy and is left alone.
  if (found == m.owner.end()) return;
  std::unique_ptr<Base> doomed = std::move(found->second);
  m.owner.erase(found);
  doomed.reset();  // the destructor may look objects up: the entry is gone first
}

}  // namespace

// A type outside 1 to 20 or a null factory is ignored. Objects already built keep their class;
// only later ones use the new factory.
void SetObjectFactory(unsigned char type, ObjectFactory factory) {
  if (type >= 1 && type <= 20 && factory != nullptr) Factories()[type - 1] = factory;
}
ObjectFactory GetObjectFactory(unsigned char type) {
  return (type >= 1 && type <= 20) ? Factories()[type - 1] : nullptr;
}

// The new manager becomes the context's current one, replacing the pointer that was there. It has
// to be released through DestroyManager, which also clears that pointer.
Manager* CreateManager() {
  ++g_construct.calls;
  auto* m = new Manager();
  Reserve(*m);
  game::GetContext().object_manager = m;
  return m;
}

void DestroyManager(Manager* m) {
  ++g_destruct.calls;
  if (m == nullptr) return;
  // Destructors look objects up: during teardown they find none, never one already destroyed.
  m->by_id.clear();
  m->dense_ids.clear();
  for (auto* list : {&m->active_buildings, &m->active_guests, &m->active_others}) {
    // Walks by index and asks for the size on each turn, so the loop stays valid if a destructor
    // appends to the list.
    for (std::size_t i = 0; i < list->size(); ++i) {
      Base* object = (*list)[i];
      if (object == nullptr) continue;
      (*list)[i] = nullptr;
      DropOwned(*m, object);
    }
  }
  m->active_buildings.clear();
  m->active_guests.clear();
  m->active_others.clear();
  m->building_ids.clear();
  m->guest_ids.clear();
  m->other_ids.clear();
  m->building_names.clear();
  m->guest_names.clear();
  m->other_names.clear();
  // Destructors have run since the first clearing and may have filed something new.
  m->by_id.clear();
  m->dense_ids.clear();
  m->owner.clear();
  // A manager made later may be the current one by now, and then it stays so.
  if (game::GetContext().object_manager == m) game::GetContext().object_manager = nullptr;
  delete m;
}

namespace {

// dense_ids repeats by_id as an array for ids below kDenseIds; larger ids are found in by_id
// alone.
void MirrorId(Manager& m, std::uint32_t id, Base* object) {
  if (id >= Manager::kDenseIds) return;
  // Grows to at least twice the size, up to kDenseIds, so rising ids do not resize it each time:
  // at size 100, id 100 leads to 200 entries and id 500 to 501. New entries are null.
  if (id >= m.dense_ids.size()) m.dense_ids.resize(std::min<std::size_t>(std::max<std::size_t>(id + 1, m.dense_ids.size() * 2), Manager::kDenseIds), nullptr);
  m.dense_ids[id] = object;
}

}  // namespace

// A full list is an ordinary refusal, with null returned and error filled in, while an unknown
// type or exhausted ids are fatal. error is left untouched on success.
Base* Manager::CreateObject(const char* name, unsigned char type, std::string& error) {
  ++g_lifecycle.calls;
  if (type < 1 || type > 20) game::FatalError("Cannot create an object of an unrecognized type");
  ListRef list = ListFor(*this, type);
  // Checked before building, so a full list refuses the request and the
  // running game, the lists and the ids are left as they were.
  if (list.objects.size() >= list.capacity) {
    error = list.full_message;
    return nullptr;
  }
  if (next_id >= kLastFreeId) game::FatalError("No free object id left");
  std::unique_ptr<Base> object = Factories()[type - 1](name);
  Base* raw = object.get();
  owner.emplace(raw, std::move(object));
  const std::uint32_t id = next_id++;
  list.objects.push_back(raw);
  list.ids.push_back(id);
  list.names.push_back(FileName(*this, raw));
  // The id can be taken already after a load whose next_id was not above the saved ids. The new
  // object then takes over the entry, and the flag makes DeleteObject check whose entry it
  // removes.
  if (!by_id.emplace(id, raw).second) {
    ids_may_repeat = true;
    by_id[id] = raw;
  }
  MirrorId(*this, id, raw);
  // Comes last, when the object can already be found under its id.
  raw->SetId(id);
  return raw;
}

bool Manager::DeleteObject(unsigned id) {
  ++g_lifecycle.calls;
  for (unsigned type : {unsigned{kBuilding}, unsigned{kGuest}, 0u}) {
    ListRef list = ListFor(*this, type);
    // Only the first match is deleted, in the order buildings, guests, others. If ids repeat, a
    // further object with the same id remains.
    const auto at = std::find(list.ids.begin(), list.ids.end(), id);
    if (at == list.ids.end()) continue;
    const auto index = static_cast<std::size_t>(at - list.ids.begin());
    Base* object = list.objects[index];
    const auto mapped = by_id.find(id);
    // With repeated ids the entry may belong to another object, which must stay findable, so it
    // goes only if it points to this one. Without repeats it goes in any case, a null entry
    // included.
    if (mapped != by_id.end() && (mapped->second == object || !ids_may_repeat)) {
      by_id.erase(mapped);
      MirrorId(*this, id, nullptr);
    }
    if (object != nullptr) DropOwned(*this, object);
    // Re-find: the destructor ran object code, which cannot remove entries
    // but may append to the lists.
    const bool names_in_step = list.names.size() == list.objects.size();
    // Buildings are closed up in order because InsertLastBuildingByY relies on their order by y.
    // The other lists move the last entry into the gap, which is quicker but reorders them:
    // deleting b from a, b, c, d leaves a, d, c.
    if (type == kBuilding) {
      list.objects.erase(list.objects.begin() + static_cast<std::ptrdiff_t>(index));
      list.ids.erase(list.ids.begin() + static_cast<std::ptrdiff_t>(index));
      if (names_in_step) list.names.erase(list.names.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
      list.objects[index] = list.objects.back();
      list.ids[index] = list.ids.back();
      list.objects.pop_back();
      list.ids.pop_back();
      if (names_in_step) {
        list.names[index] = list.names.back();
        list.names.pop_back();
      }
    }
    return true;
  }
  return false;
}

// One step of an insertion sort: the buildings before the last must already be in order of y. With
// y values 10, 30, 50 and a new 20, the 50 and the 30 move up one slot and the 20 lands at index
// 1.
void Manager::InsertLastBuildingByY() {
  ++g_lifecycle.calls;
  const std::size_t n = active_buildings.size();
  if (n <= 1) return;
  Base* last = active_buildings[n - 1];
  const std::uint32_t last_id = building_ids[n - 1];
  const bool names_in_step = building_names.size() == n;
  const std::uint32_t last_name = names_in_step ? building_names[n - 1] : kNoNameKey;
  const float y = last ? last->position[1] : 0.0f;
  std::size_t i = n - 1;
  // The strict comparison leaves a new building behind others of the same y, and an empty slot
  // ends the search.
  while (i > 0 && active_buildings[i - 1] != nullptr && active_buildings[i - 1]->position[1] > y) {
    active_buildings[i] = active_buildings[i - 1];
    building_ids[i] = building_ids[i - 1];
    if (names_in_step) building_names[i] = building_names[i - 1];
    --i;
  }
  active_buildings[i] = last;
  building_ids[i] = last_id;
  if (names_in_step) building_names[i] = last_name;
}

// Expects a manager that owns no objects yet: the lists are overwritten, but owner is not emptied.
void Manager::LoadSaved(SavedObjects& save) {
  auto header = std::make_unique<SavedObjects::Header>();
  save.ReadManager(*header);
  // Counts from the save are cut to the list capacities, which also bounds the slots read from the
  // header's id array.
  const std::size_t counts[3] = {std::min<std::size_t>(header->buildings, kBuildingCapacity),
                                 std::min<std::size_t>(header->guests, kGuestCapacity),
                                 std::min<std::size_t>(header->others, kOtherCapacity)};
  // The header keeps all ids in one array, with each list starting at its own fixed place.
  const std::size_t bases[3] = {0, kGuestSlotBase, kOtherSlotBase};
  const unsigned kinds[3] = {kBuilding, kGuest, 0};
  by_id.clear();
  dense_ids.clear();
  ids_may_repeat = false;
  next_id = header->next_id;
  keyline = header->keyline ? 1 : 0;
  // Numbers the slots through all three lists without a gap: after 3 buildings and 2 guests, the
  // first other object is 5.
  std::uint32_t running = 0;
  for (int l = 0; l < 3; ++l) {
    ListRef list = ListFor(*this, kinds[l]);
    list.objects.assign(counts[l], nullptr);
    list.ids.resize(counts[l]);
    list.names.assign(counts[l], kNoNameKey);
    for (std::size_t i = 0; i < counts[l]; ++i)
      list.ids[i] = static_cast<std::uint32_t>(header->object_ids[bases[l] + i]);
  }
  // Every listed id is a key, an entry whose object is not built included,
  // so a later object given one of them is seen to repeat it.
  for (const auto* ids : {&building_ids, &guest_ids, &other_ids})
    for (const std::uint32_t id : *ids)
      if (!by_id.emplace(id, nullptr).second) ids_may_repeat = true;
  for (int l = 0; l < 3; ++l) {
    ListRef list = ListFor(*this, kinds[l]);
    for (std::size_t i = 0; i < counts[l]; ++i, ++running) {
      std::uint8_t type = 0;
      std::string name;
      save.ReadObjectHeader(running, type, name);
      if (name.size() > kLoadedNameLimit) name.resize(kLoadedNameLimit);
      unsigned build = kinds[l];
      // For the first two lists the list itself decides what is built, not the saved type. In the
      // third, a type that is out of range or belongs to another list gives 0, and the slot stays
      // null.
      if (l == 2) build = (type >= 1 && type <= 20 && type != kBuilding && type != kGuest) ? type : 0;
      Base* object = nullptr;
      if (build != 0) {
        std::unique_ptr<Base> made = Factories()[build - 1](name.c_str());
        object = made.get();
        object->id = list.ids[i];  // the factory leaves it unset; the object reads its fields under it
        owner.emplace(object, std::move(made));
        list.objects[i] = object;
        // Where ids repeat, the object built last holds the entry.
        by_id[list.ids[i]] = object;
        MirrorId(*this, list.ids[i], object);
      }
      // Called for an unbuilt slot too, with a null object, so the reader gets one call for each
      // slot.
      save.ReadObject(object, type, running);
      // Filed only after reading, since ReadObject may have set the name.
      list.names[i] = FileName(*this, object);
    }
  }
}

// To be called after the name was written, because the key is made from the object's present name.
// The old name keeps its key, as other objects may share it.
void Manager::NameChanged(const Base* object) {
  if (object == nullptr) return;
  for (unsigned type : {unsigned{kBuilding}, unsigned{kGuest}, 0u}) {
    ListRef list = ListFor(*this, type);
    // A list edited past the manager keeps its keys out of step; the look-ups
    // then walk the objects, so only a list in step is filed.
    if (list.names.size() != list.objects.size()) continue;
    for (std::size_t i = 0; i < list.objects.size(); ++i)
      if (list.objects[i] == object) list.names[i] = FileName(*this, object);
  }
}

// Folds exactly as FileName does, or the keys would not match, but only looks: an unknown name
// gives kNoNameKey and adds no entry.
std::uint32_t Manager::NameKeyOf(std::string_view name) const {
  // Object names are shorter than kNameCapacity: a longer name has no key.
  if (name.size() >= kNameCapacity) return kNoNameKey;
  char folded[kNameCapacity];
  for (std::size_t i = 0; i < name.size(); ++i) folded[i] = ascii::ToLower(name[i]);
  const auto found = name_keys.find(std::string_view(folded, name.size()));
  return found == name_keys.end() ? kNoNameKey : found->second;
}

}  // namespace vux::object
