/*
 * Implements the World's object links over a plain map of records, so a World can run without the
 * real object model. The links turn the opaque manager pointer back into the store, look the id up
 * and read or write that record. An id that is not in the map gets a neutral answer (0, -1, false
 * or an empty name) and writes to it do nothing. InstallFakeObjectLinks has to run before
 * CreateBareWorld, which uses the current links to make the store and wire it to the message
 * handler. From then on the World and the tests work on that one store, the tests through Fakes.
 */
#include "world_testsupport/fake_objects.h"

#include <algorithm>
#include <iterator>

#include "content/world_params.h"
#include "game/context.h"
#include "game/game_parameters.h"
#include "world/feedback.h"
#include "world/ferry.h"
#include "world/placement.h"
#include "world/world_params.h"

namespace vux::testsupport {
namespace {

// Indexed by the list number ListOf gives, so the order follows FakeObjects::lists: buildings,
// others, guests. Only the create link checks these limits; FakeObjects::Add goes past them.
constexpr std::size_t kCapacity[3] = {500, 16500, 1500};

// Valid only for pointers made by the create_manager link below, where a FakeObjects is cast to
// the opaque type. The pointer is cast back before it is used.
FakeObjects& Store(object::Manager& m) { return *reinterpret_cast<FakeObjects*>(&m); }
const FakeObjects& Store(const object::Manager& m) { return *reinterpret_cast<const FakeObjects*>(&m); }
FakeObject* Obj(object::Manager& m, std::int32_t id) { return Store(m).Find(id); }

// Types other than 2 and 3 share one list. Add and remove both work the list out from the type, so
// an object's type must keep mapping to the list it was added to.
int ListOf(int type) { return type == 2 ? world::kBuildingList : type == 3 ? world::kGuestList : world::kOtherList; }

// The context is the store that link_handler registered. A copy of the message is kept for tests
// to inspect, and false tells the caller that no object has the id.
bool Deliver(void* context, std::int32_t receiver, messages::Message& message) {
  FakeObject* o = static_cast<FakeObjects*>(context)->Find(receiver);
  if (o == nullptr) return false;
  o->received.push_back(message);
  // A type 3 message carries the new state in its data, so its effect also shows through state_of.
  if (message.type == 3) o->state = static_cast<std::uint32_t>(message.data);
  return true;
}

void FillStaffJobLinks(world::ObjectLinks& l) {
  l.scenery_def = [](object::Manager& m, std::int32_t id) { FakeObject* o = Obj(m, id); return o ? o->scenery_def : -1; };
  l.object_tile = [](object::Manager& m, std::int32_t id, std::uint32_t out[2]) {
    FakeObject* o = Obj(m, id);
    if (o) std::copy(o->tile, o->tile + 2, out);
    return o != nullptr;
  };
  l.object_position = [](object::Manager& m, std::int32_t id, float out[3]) {
    FakeObject* o = Obj(m, id);
    if (o) std::copy(o->position, o->position + 3, out);
    return o != nullptr;
  };
  // Counts in the map and not in the lists, because one list mixes several types. Dying objects
  // count until they are removed.
  l.class_count = [](object::Manager& m, int type) {
    std::uint32_t n = 0;
    for (const auto& [id, o] : Store(m).objects) n += o.type == type ? 1 : 0;
    return n;
  };
  // An unknown id reads the same as an object that has no sprite instance: -1.
  l.building_rotation = [](object::Manager& m, std::int32_t id) { FakeObject* o = Obj(m, id); return o ? o->rotation : -1; };
  l.building_placed = [](object::Manager& m, std::int32_t id) { FakeObject* o = Obj(m, id); return o ? o->placed : 0.0f; };
  l.set_building_placed = [](object::Manager& m, std::int32_t id, float t) { if (FakeObject* o = Obj(m, id)) o->placed = t; };
  l.building_open = [](object::Manager& m, std::int32_t id) { FakeObject* o = Obj(m, id); return o && o->open; };
  l.set_building_top = [](object::Manager& m, std::int32_t id, const float xyz[3]) {
    if (FakeObject* o = Obj(m, id)) std::copy(xyz, xyz + 3, o->top);
  };
  l.building_screen_rect = [](object::Manager& m, std::int32_t id, std::int32_t out[4]) {
    FakeObject* o = Obj(m, id);
    if (o) std::copy(o->screen_rect, o->screen_rect + 4, out);
    return o != nullptr;
  };
  l.staff_on_shift = [](object::Manager& m, std::int32_t id) { FakeObject* o = Obj(m, id); return o && o->on_shift; };
  l.staff_home = [](object::Manager& m, std::int32_t id) { FakeObject* o = Obj(m, id); return o ? o->home : -1; };
  l.builder_number = [](object::Manager& m, std::int32_t id) { FakeObject* o = Obj(m, id); return o ? o->number : 0; };
  l.builder_in_hut = [](object::Manager& m, std::int32_t id) { FakeObject* o = Obj(m, id); return o && o->in_hut; };
  l.set_builder_nearest_tile = [](object::Manager& m, std::int32_t id, std::int32_t x, std::int32_t y) {
    if (FakeObject* o = Obj(m, id)) {
      o->nearest_tile[0] = x;
      o->nearest_tile[1] = y;
    }
  };
  l.prop_flags = [](object::Manager& m, std::int32_t id) { FakeObject* o = Obj(m, id); return o ? o->prop_flags : 0u; };
  l.set_prop_flag = [](object::Manager& m, std::int32_t id, std::uint32_t flag, bool on) {
    // Touches only the given bits: flags 5 with flag 4 switched off become 1, and switching it on
    // again gives 5.
    if (FakeObject* o = Obj(m, id)) o->prop_flags = on ? (o->prop_flags | flag) : (o->prop_flags & ~flag);
  };
}

world::ObjectLinks FakeLinks() {
  world::ObjectLinks l;
  // The store is both returned and published in the game context. It is allocated here and lives
  // until destroy_manager deletes it.
  l.create_manager = [](bool keyline) {
    auto* store = new FakeObjects();
    store->keyline = keyline;
    game::GetContext().object_manager = reinterpret_cast<object::Manager*>(store);
    return reinterpret_cast<object::Manager*>(store);
  };
  l.destroy_manager = [](object::Manager* m) {
    // The context is cleared only while it still points at this store, so destroying an older
    // world does not unpublish the store of a newer one.
    if (game::GetContext().object_manager == m) game::GetContext().object_manager = nullptr;
    delete reinterpret_cast<FakeObjects*>(m);
  };
  l.link_handler = [](messages::Handler& h, object::Manager& m) {
    // The handler gets a bare pointer, so the store has to outlive any delivery made through it.
    h.links.context = &Store(m);
    h.links.deliver_to_object = Deliver;
  };
  l.count = [](const object::Manager& m, int list) {
    return static_cast<std::uint32_t>(Store(m).lists[static_cast<std::size_t>(list)].size());
  };
  l.id_at = [](const object::Manager& m, int list, std::uint32_t i) {
    const auto& ids = Store(m).lists[static_cast<std::size_t>(list)];
    return i < ids.size() ? ids[i] : -1;
  };
  l.update_at = [](object::Manager& m, int list, std::uint32_t i) {
    const auto& ids = Store(m).lists[static_cast<std::size_t>(list)];
    if (i >= ids.size()) return;
    FakeObject* o = Obj(m, ids[i]);
    // A dying object is no longer updated although it stays in its list, so its update count stops
    // at the moment it was marked.
    if (o == nullptr || o->dying) return;
    ++o->updates;
    // The multiplication wraps at 32 bits, which makes the sequence the same in each run. The top
    // four bits (0 to 15) move x by 0 to 0.15: from the initial 1 the next value is 1015568748,
    // its top bits are 3, and x grows by 0.03.
    o->walk = o->walk * 1664525u + 1013904223u;  // a little work per update
    o->position[0] += static_cast<float>(o->walk >> 28) * 0.01f;
  };
  l.type_of = [](object::Manager& m, std::int32_t id) { FakeObject* o = Obj(m, id); return o ? o->type : 0; };
  l.name_of = [](object::Manager& m, std::int32_t id) { FakeObject* o = Obj(m, id); return o ? o->name.c_str() : ""; };
  l.state_of = [](object::Manager& m, std::int32_t id) { FakeObject* o = Obj(m, id); return o ? o->state : 0u; };
  l.waiting_for_death = [](object::Manager& m, std::int32_t id) { FakeObject* o = Obj(m, id); return o && o->dying; };
  // Searches backwards, with `below` exclusive and clamped to the list size. With dying objects at
  // 2 and 5, below = 6 gives 5, below = 5 gives 2 and below = 2 gives -1. Going from the back lets
  // a caller remove what it found without shifting the indexes still to be searched.
  l.last_waiting_for_death = [](object::Manager& m, int list, std::uint32_t below) -> std::int64_t {
    const auto& ids = Store(m).lists[static_cast<std::size_t>(list)];
    for (std::size_t i = std::min<std::size_t>(below, ids.size()); i-- > 0;) {
      const FakeObject* o = Obj(m, ids[i]);
      if (o != nullptr && o->dying) return static_cast<std::int64_t>(i);
    }
    return -1;
  };
  // Only sets the flag. The object stays in its list and can still be found until the remove link
  // takes it out.
  l.mark_for_death = [](object::Manager& m, std::int32_t id) {
    FakeObject* o = Obj(m, id);
    if (o) o->dying = true;
    return o != nullptr;
  };
  l.remove = [](object::Manager& m, std::int32_t id) {
    FakeObjects& s = Store(m);
    FakeObject* o = s.Find(id);
    if (o == nullptr) return;
    // Runs while the object is still in its list and in the map, so the callback can read it.
    if (s.on_remove) s.on_remove(s, id);
    // Looked up again because the callback may have removed this same object, which would leave
    // the old pointer dangling.
    o = s.Find(id);
    if (o == nullptr) return;
    auto& ids = s.lists[static_cast<std::size_t>(ListOf(o->type))];
    // Erasing keeps the order of the rest and moves each later id down by one index.
    ids.erase(std::find(ids.begin(), ids.end(), id));
    s.removed.push_back(id);
    s.objects.erase(id);
  };
  l.create = [](object::Manager& m, const char* name, int type) -> std::int32_t {
    FakeObjects& s = Store(m);
    const int list = ListOf(type);
    // A full list refuses the object before an id is used up: with 1500 guests present the next
    // one gets -1.
    if (s.lists[static_cast<std::size_t>(list)].size() >= kCapacity[list]) return -1;
    return s.Add(type, name).id;
  };
  l.set_type = [](object::Manager& m, std::int32_t id, int type) { if (FakeObject* o = Obj(m, id)) o->type = type; };
  l.set_name = [](object::Manager& m, std::int32_t id, const char* name) { if (FakeObject* o = Obj(m, id)) o->name = name; };
  l.set_state = [](object::Manager& m, std::int32_t id, std::uint32_t st) { if (FakeObject* o = Obj(m, id)) o->state = st; };
  l.teleport = [](object::Manager& m, std::int32_t id, const float xyz[3]) {
    if (FakeObject* o = Obj(m, id)) std::copy(xyz, xyz + 3, o->position);
  };
  l.set_position = l.teleport;
  l.set_footprint = [](object::Manager& m, std::int32_t id, int w, int len) {
    if (FakeObject* o = Obj(m, id)) {
      o->width = w;
      o->length = len;
    }
  };
  // One function serves each class entry and tells guests by the type in the set-up data. The
  // definition id goes into `def` for each type and for guests into guest_type as well. Building
  // data is copied into the object.
  for (auto& entry : l.set_up) {
    entry = [](object::Manager& m, std::int32_t id, const world::ObjectSetUp& s) {
      FakeObject* o = Obj(m, id);
      if (o == nullptr) return;
      o->set_up = true;
      o->def = s.def_id;
      if (s.type == 3) o->guest_type = s.def_id;
      if (s.building) o->building = *s.building;
    };
  }
  l.building_def = [](object::Manager& m, std::int32_t id) { FakeObject* o = Obj(m, id); return o ? o->def : -1; };
  l.building_closed_for_power = [](object::Manager& m, std::int32_t id) { FakeObject* o = Obj(m, id); return o && o->closed_for_power; };
  l.building_power_output = [](object::Manager& m, std::int32_t id) { FakeObject* o = Obj(m, id); return o ? o->power_output : 0.0f; };
  // The counter lets a test see repeated calls, while the closed flag simply stays set. The power
  // output is left as the test gave it.
  l.building_shed_power = [](object::Manager& m, std::int32_t id) {
    if (FakeObject* o = Obj(m, id)) {
      ++o->shed;
      o->closed_for_power = true;
    }
  };
  l.building_intensity = [](object::Manager& m, std::int32_t id, int g) {
    FakeObject* o = Obj(m, id);
    // Any g other than 1 reads slot 0, so the index stays within the two entries.
    return o ? o->intensity[g == 1 ? 1 : 0] : 0.0f;
  };
  l.guest_happiness = [](object::Manager& m, std::int32_t id) { FakeObject* o = Obj(m, id); return o ? o->happiness : 0.0f; };
  l.guest_unhappy = [](object::Manager& m, std::int32_t id) { FakeObject* o = Obj(m, id); return o && o->unhappy; };
  l.guest_type = [](object::Manager& m, std::int32_t id) { FakeObject* o = Obj(m, id); return o ? o->guest_type : -1; };
  l.guest_opinion = [](object::Manager& m, std::int32_t id, int opinion) {
    FakeObject* o = Obj(m, id);
    // Only opinions 0 to 2 are answered here, and other indexes read 0. The script field links
    // below copy the whole array.
    return o != nullptr && opinion >= 0 && opinion < 3 ? o->opinions[opinion] : 0.0f;
  };
  l.guest_drunkenness = [](object::Manager& m, std::int32_t id) { FakeObject* o = Obj(m, id); return o ? o->drunkenness : 0.0f; };
  l.building_repair_state = [](object::Manager& m, std::int32_t id) { FakeObject* o = Obj(m, id); return o ? o->repair_state : 0; };
  l.building_user_built = [](object::Manager& m, std::int32_t id) { FakeObject* o = Obj(m, id); return o && o->user_built; };
  l.guest_script_fields = [](object::Manager& m, std::int32_t id, world::GuestScriptFields& out) {
    FakeObject* o = Obj(m, id);
    // Script fields exist for guests only. For another type, or an unknown id, `out` is left
    // untouched and false is returned.
    if (o == nullptr || o->type != 3) return false;
    out.happiness = o->happiness;
    out.drunkenness = o->drunkenness;
    out.state = o->state;
    std::copy(std::begin(o->opinions), std::end(o->opinions), std::begin(out.opinions));
    return true;
  };
  l.set_guest_script_fields = [](object::Manager& m, std::int32_t id, const world::GuestScriptFields& in) {
    FakeObject* o = Obj(m, id);
    if (o == nullptr || o->type != 3) return;
    o->happiness = in.happiness;
    o->drunkenness = in.drunkenness;
    o->state = in.state;
    std::copy(std::begin(in.opinions), std::end(in.opinions), std::begin(o->opinions));
  };
  l.set_building_script_fields = [](object::Manager& m, std::int32_t id, std::int32_t repair, bool user_built) {
    if (FakeObject* o = Obj(m, id)) {
      o->repair_state = repair;
      o->user_built = user_built;
    }
  };
  FillStaffJobLinks(l);
  return l;
}

// Static, so the pointer given to SetCurrent stays valid after the World that asked for it is
// gone.
game::GameParameters& DayStore() {
  static game::GameParameters store;
  return store;
}

}  // namespace

// Null for an unknown id. The pointer stays good while other objects come and go, because map
// nodes do not move; it ends with the removal of its own object.
FakeObject* FakeObjects::Find(std::int32_t id) {
  // Looked up in the map itself: tests also take objects out of it directly.
  const auto it = objects.find(id);
  return it == objects.end() ? nullptr : &it->second;
}

// Ids count up and are not reused within a store, so the id of a removed object finds nothing
// instead of a newcomer. The returned reference stays valid until that object is removed.
FakeObject& FakeObjects::Add(int type, const std::string& name) {
  FakeObject o;
  o.id = next_id++;
  o.type = type;
  o.name = name;
  lists[static_cast<std::size_t>(ListOf(type))].push_back(o.id);
  return objects[o.id] = o;
}

void InstallFakeObjectLinks() { world::SetObjectLinks(FakeLinks()); }

// Requires a World whose manager came from the fake links.
FakeObjects& Fakes(world::World& world) { return Store(*world.object_manager); }

void SetDayLength(int day_length) {
  const auto& env = game_parameters_construct::GameEnv();
  // Cleared first, so a repeated call replaces the day length instead of adding a second entry.
  game_parameters_construct::Clear(DayStore(), env);
  game_parameters_construct::Add(DayStore(), "iDAY_LENGTH_IN_SECONDS", 0, day_length, 0, nullptr, env);
  game::game_parameters::SetCurrent(&DayStore());
}

// Day length must not be zero, since the clock divides by it. The fake links must already be
// installed, because the manager is created through whatever links are current.
world::World* CreateBareWorld(std::unique_ptr<tables::WorldParams> params, int day_length) {
  SetDayLength(day_length);
  auto* w = new world::World();
  game::GetContext().world = w;
  const world::ObjectLinks& links = world::GetObjectLinks();
  w->message_handler = messages::message_facade::Create();
  w->object_manager = links.create_manager(false);
  // Needs both the handler and the store, so it comes after the two are created.
  links.link_handler(*w->message_handler, *w->object_manager);
  world::LinkWorldToHandler(*w, *w->message_handler);
  w->world_params = params.release();
  world::world_params::SetCurrent(w->world_params);
  w->ferry = ferry::ferry_facade::Create();
  w->feedback = feedback::Feedback::Create();
  w->player = new player::Player{u"Test Player", 25000.0f};
  // One game hour in seconds. For a day of 1200 seconds it is 50, so game_time starts at 450,
  // day_time at 24 / 1200 * 450 = 9, and the next staff feedback is due at 600, which is 12:00.
  const float hour = static_cast<float>(day_length) * (1.0f / 24.0f);
  w->game_time = 9.0f * hour;
  w->day_time = w->last_day_time = w->previous_day_time = static_cast<float>(24.0 / day_length * w->game_time);
  w->next_staff_feedback_time = 3.0f * hour + w->game_time;
  w->breakdowns_allowed = w->litter_allowed = true;
  return w;
}

std::unique_ptr<tables::WorldParams> SmallParams() {
  auto p = std::make_unique<tables::WorldParams>();
  const auto building = [&](const char* key, const char* name, int power, int max, const char* requires_key) {
    tables::BuildingDef d;
    // The id is the index the definition is about to take, so code can use a definition id
    // directly as an index into the vector.
    d.id = static_cast<std::int32_t>(p->buildings.size());
    d.key = key;
    d.name = name;
    d.width = 2;
    d.height = 3;
    d.power = power;
    d.max_instances = max;
    d.prerequisite = requires_key;
    d.category = 1;
    d.commodity_slot_count = 2;
    d.slot_prices[0] = 1.5f;
    d.slot_prices[1] = 3.0f;
    p->buildings.push_back(d);
  };
  building("bar", "Bar", 0, 0, "none");
  building("hotel", "Hotel", 0, 1, "none");
  building("generator", "Generator", -10, 0, "none");
  building("shop", "Shop", 5, 0, "bar");
  // The count is a separate field, so whoever appends definitions later, as JobParams does, has to
  // set it again.
  p->building_count = static_cast<std::uint32_t>(p->buildings.size());
  for (const char* key : {"bench", "litter"}) {
    tables::SceneryDef s;
    s.id = static_cast<std::int32_t>(p->scenery.size());
    s.key = key;
    s.rating = s.id == 0 ? 2.5f : 0.0f;
    p->scenery.push_back(s);
  }
  p->scenery_count = 2;
  for (const char* key : {"man", "woman"}) {
    tables::GuestTypeDef g;
    g.id = static_cast<std::int32_t>(p->guest_types.size());
    g.key = key;
    // The gender follows the order of the keys: "man" gets 0 and "woman" 1.
    g.gender = g.id;
    p->guest_types.push_back(g);
  }
  p->guest_type_count = 2;
  tables::StaffDef staff;
  staff.key = "lifeguard";
  p->staff.push_back(staff);
  p->staff_count = 1;
  tables::VehicleDef vehicle;
  vehicle.key = "jetski";
  p->vehicles.push_back(vehicle);
  p->vehicle_count = 1;
  tables::TableDef table;
  table.key = "table";
  p->tables.push_back(table);
  p->table_count = 1;
  tables::BeerDef beer;
  beer.key = "lager";
  p->beers.push_back(beer);
  p->beer_count = 1;
  return p;
}

}  // namespace vux::testsupport
