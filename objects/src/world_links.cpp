/*
 * Connects the world and the objects through tables of callbacks. LinkWorld copies each current
 * table, overwrites the entries it knows and hands the table back, so entries set elsewhere stay.
 * The world names an object by id, or by list and index; small helpers turn that into a pointer,
 * and a missing object gives a neutral answer or no action instead of an error. In the other
 * direction, the services for objects and scenery look up the current World at each call, so they
 * follow a change of World and have defaults for when there is none.
 */
#include "objects/world_links.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <string>

#include "base/log.h"
#include "content/world_params.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects/providers.h"
#include "objects/performers.h"
#include "objects/staff.h"
#include "render/text_table.h"
#include "game/context.h"
#include "objects/manager.h"
#include "objects/things.h"
#include "objects/object_queries.h"
#include "world/cleaning.h"
#include "world/construction.h"
#include "world/path.h"
#include "world/repair.h"
#include "world/world.h"
#include "world/world_links.h"
#include "world/world_params.h"
#include "objects_internal.h"
#include "world_places.h"

namespace vux::object {
namespace {

// The result points at the manager's own vector, not a copy, so it changes as objects come and go.
// An unknown list number gives null, which At and Count turn into no object and zero.
const std::vector<Base*>* List(const Manager& m, int list) {
  switch (list) {
    case world::kBuildingList: return &m.active_buildings;
    case world::kOtherList: return &m.active_others;
    case world::kGuestList: return &m.active_guests;
    default: return nullptr;
  }
}

// An index at or past the end gives null: with three objects, index 3 finds nothing. The prefetch
// code relies on this as well as the callbacks.
Base* At(const Manager& m, int list, std::uint32_t index) {
  const std::vector<Base*>* objects = List(m, list);
  return objects && index < objects->size() ? (*objects)[index] : nullptr;
}

// Negative ids stand for no object, as Create and IdAt return them. They are caught before the
// cast, which would turn -1 into 4294967295.
Base* ById(Manager& m, std::int32_t id) {
  return id < 0 ? nullptr : object_manager::ObjectById(&m, static_cast<unsigned>(id));
}

Manager* CreateWorldManager(bool keyline) {
  Manager* m = CreateManager();
  // Kept on the manager because SetUpGuest passes it on later, when a guest gets its sprite.
  m->keyline = keyline ? 1 : 0;
  return m;
}

std::uint32_t Count(const Manager& m, int list) {
  const std::vector<Base*>* objects = List(m, list);
  return objects ? static_cast<std::uint32_t>(objects->size()) : 0;
}

// The world walks the lists from their ends down, and a mover's update
// starts with misses that depend on each other: its record, its route cursor,
// the route, the route's tile. Each is asked for some objects ahead of the
// update, the next one of an object whose previous one has arrived by then.
const path::RouteCursor* RouteOf(const Base* o) {
  // The IsMover test must come first, since the static_cast is valid only for a Mover.
  return o != nullptr && o->IsMover() ? static_cast<const Mover*>(o)->path : nullptr;
}

// The fields of a guest's own record that its update reads beside those of
// the mover: the bookkeeping of Guest::Update and the desires' decay.
void FetchGuestFields(const Guest& g) {
  // Only addresses are taken here; no field is read. The four fields lie apart in the record, so
  // each is asked for on its own.
  for (const void* field : {static_cast<const void*>(&g.desires[0]), static_cast<const void*>(&g.drunk),
                            static_cast<const void*>(&g.sunburn), static_cast<const void*>(&g.last_update)})
    detail::FetchAhead<1>(field);
}

// While guest 20 is updated, this asks for the record of 15, the extra fields of 16, the route
// cursor of 17, the route of 18 and the tile of 19. Each guest thus passes through all the stages,
// one per update, before its own turn. Nothing here changes an object, so the distances affect
// speed and not results.
void FetchAheadOfUpdate(const Manager& m, int list, std::uint32_t index) {
  // The comparison guards the unsigned subtraction: index 2 less 4 would wrap to a huge number.
  const auto below = [&](std::uint32_t distance) { return index >= distance ? At(m, list, index - distance) : nullptr; };
  if (list != world::kGuestList) {
    if (const Base* o = below(4)) detail::FetchAhead<sizeof(Base)>(o);
  } else {
    if (const Base* o = below(5)) detail::FetchAhead<sizeof(Mover)>(o);
    // Reading the type needs the record itself, which was asked for one update earlier at distance
    // 5.
    if (const Base* o = below(4); o != nullptr && o->type == kGuest) FetchGuestFields(*static_cast<const Guest*>(o));
  }
  if (const path::RouteCursor* cursor = RouteOf(below(3))) detail::FetchAhead<sizeof(path::RouteCursor)>(cursor);
  // Following cursor->route reads the cursor, fetched one update earlier at distance 3. A mover
  // without a route is skipped.
  if (const path::RouteCursor* cursor = RouteOf(below(2)); cursor != nullptr && cursor->route)
    detail::FetchAhead<sizeof(path::Route)>(cursor->route.get());
  if (const path::RouteCursor* cursor = RouteOf(below(1)); cursor != nullptr && cursor->route) {
    const auto& tiles = cursor->route->tiles;
    // The position may be negative or past the last tile, so both ends are checked before the
    // address is formed.
    if (cursor->position >= 0 && static_cast<std::size_t>(cursor->position) < tiles.size())
      detail::FetchAhead<sizeof(tiles[0])>(&tiles[static_cast<std::size_t>(cursor->position)]);
  }
}

// Walking a list by id alone also touches each record, so this asks for the one four places below.
// An index outside the list gives -1, which ById later treats as no object.
std::int32_t IdAt(const Manager& m, int list, std::uint32_t index) {
  const Base* o = At(m, list, index);
  if (index >= 4)
    if (const Base* ahead = At(m, list, index - 4)) detail::FetchAhead<sizeof(Base)>(ahead);
  return o ? static_cast<std::int32_t>(o->id) : -1;
}

void UpdateAt(Manager& m, int list, std::uint32_t index) {
  Base* o = At(m, list, index);
  FetchAheadOfUpdate(m, list, index);
  // An object marked for death stays in its list until Remove is called, but gets no more updates.
  // A vehicle that has finished its glide out ends this way.
  if (o != nullptr && o->waiting_for_death == 0) o->Update();
}

int TypeOf(Manager& m, std::int32_t id) {
  const Base* o = ById(m, id);
  return o ? o->type : 0;
}

// The pointer leads into the object's own name buffer, so it is good only while the object lives,
// and its text changes when set_name runs. A missing object gives an empty string, never null.
const char* NameOf(Manager& m, std::int32_t id) {
  const Base* o = ById(m, id);
  return o ? o->name : "";
}

std::uint32_t StateOf(Manager& m, std::int32_t id) {
  const Base* o = ById(m, id);
  return o ? o->state : 0;
}

bool WaitingForDeath(Manager& m, std::int32_t id) {
  const Base* o = ById(m, id);
  return o != nullptr && o->waiting_for_death != 0;
}

// The signed 64-bit result can hold any 32-bit value as well as the -1 given for an unknown list.
std::int64_t LastWaitingForDeath(Manager& m, int list, std::uint32_t below) {
  const std::vector<Base*>* objects = List(m, list);
  return objects != nullptr ? object_manager::LastWaitingForDeath(&m, *objects, below) : -1;
}

// Only sets the flag; the object remains reachable by id until Remove deletes it. False means that
// the id was unknown.
bool MarkForDeath(Manager& m, std::int32_t id) {
  Base* o = ById(m, id);
  if (o == nullptr) return false;
  o->waiting_for_death = 1;
  return true;
}

void Remove(Manager& m, std::int32_t id) {
  Base* o = ById(m, id);
  if (o == nullptr) return;
  // The state's exit work runs while the object still exists. After DeleteObject the pointer o
  // must not be used.
  o->OnExitState();
  m.DeleteObject(static_cast<unsigned>(id));
}

// On failure the reason goes to the log and the caller gets -1, which the other callbacks accept
// as no object. The type is narrowed to one byte, so it has to fit in 0 to 255.
std::int32_t Create(Manager& m, const char* name, int type) {
  std::string error;
  Base* o = m.CreateObject(name, static_cast<unsigned char>(type), error);
  if (o == nullptr) {
    log::Write("world: %s", error.c_str());
    return -1;
  }
  return static_cast<std::int32_t>(o->id);
}

void SetTypeOf(Manager& m, std::int32_t id, int type) {
  if (Base* o = ById(m, id)) o->SetType(static_cast<unsigned char>(type));
}

void SetStateOf(Manager& m, std::int32_t id, std::uint32_t state) {
  if (Base* o = ById(m, id)) o->SetState(state);
}

void TeleportOf(Manager& m, std::int32_t id, const float xyz[3]) {
  Base* o = ById(m, id);
  // Only movers have Teleport; for any other object the call does nothing.
  if (o != nullptr && o->IsMover()) static_cast<Mover*>(o)->Teleport(xyz[0], xyz[1], xyz[2]);
}

void SetPositionOf(Manager& m, std::int32_t id, const float xyz[3]) {
  if (Base* o = ById(m, id)) o->SetPosition(xyz);
}

void SetFootprintOf(Manager& m, std::int32_t id, int width, int length) {
  Base* o = ById(m, id);
  // Movers have no footprint to set. The static_cast below relies on every object that is not a
  // mover being a Prop, so a new kind of object must keep to that.
  if (o == nullptr || o->IsMover()) return;
  auto* prop = static_cast<Prop*>(o);
  prop->SetGridWidth(static_cast<unsigned>(width));
  prop->SetGridHeight(static_cast<unsigned>(length));
}

void InsertLastBuilding(Manager& m) { m.InsertLastBuildingByY(); }

// Asked anew at each call and never stored, so a replaced World is picked up at once. The result
// may be null, and callers have to test it.
world::World* CurrentWorld() { return game::GetContext().world; }

bool GuestCounts(std::int32_t counter, std::int32_t out[2]) {
  const world::World* w = CurrentWorld();
  if (w == nullptr) return false;
  // Even counters are totals and odd ones today's figures: counter 3 gives today's departures. The
  // order of this table is the meaning of the number, so new pairs belong at the end, with the
  // limit below raised to match.
  const std::array<std::int32_t, 2>* pairs[6] = {&w->total_guest_arrivals,   &w->today_guest_arrivals,
                                                 &w->total_guest_departures, &w->today_guest_departures,
                                                 &w->total_unhappy_departures, &w->today_unhappy_departures};
  if (counter < 0 || counter >= 6) return false;
  out[0] = (*pairs[counter])[0];
  out[1] = (*pairs[counter])[1];
  return true;
}

// Gives null for an unknown id as well as for an object of another type, so callers need just one
// test.
Building* BuildingOf(Manager& m, std::int32_t id) {
  Base* o = ById(m, id);
  return o != nullptr && o->type == kBuilding ? dynamic_cast<Building*>(o) : nullptr;
}

// The script callbacks copy the whole opinion array in both directions without a bounds check, so
// the two arrays must have the same length.
static_assert(std::size(world::GuestScriptFields{}.opinions) == kOpinionCount);

Guest* GuestOf(Manager& m, std::int32_t id) {
  Base* o = ById(m, id);
  return o != nullptr && o->type == kGuest ? dynamic_cast<Guest*>(o) : nullptr;
}

// The World's part of a new building: rotation, points, prices and beer.
void SetUpBuilding(Manager& m, std::int32_t id, const world::ObjectSetUp& set_up) {
  Building* b = BuildingOf(m, id);
  if (b == nullptr || set_up.building == nullptr) return;
  const world::BuildingSetUp& s = *set_up.building;
  b->rotation = s.rotation;
  building_api::SetQueueDirectionFromRotation(b, s.rotation);
  // Without an entrance the building keeps the entrance point it already had.
  if (s.has_entrance) building_api::SetEntrancePoint(b, s.entrance[0], s.entrance[1], s.entrance[2]);
  building_api::SetServePoint(b, s.serve[0], s.serve[1], s.serve[2]);
  // Stops at the shorter of the two lengths: prices beyond the slots are dropped, and slots beyond
  // price_count keep their value.
  for (int i = 0; i < s.price_count && i < kCommoditySlots; ++i) b->commodity_price[i] = s.prices[i];
  // A negative beer type means none is given; the strength is then ignored too.
  if (s.beer >= 0) {
    building_api::SetBeerType(b, s.beer);
    building_api::SetBeerStrength(b, s.strength);
  }
  b->age = s.age;
  // Done last, when rotation, points, prices and age are already in place.
  if (s.broken) BuildingSetBroken(b);
}

std::int32_t BuildingDefOf(Manager& m, std::int32_t id) {
  const Building* b = BuildingOf(m, id);
  return b != nullptr ? b->def->id : -1;
}

bool BuildingClosedForPower(Manager& m, std::int32_t id) {
  const Building* b = BuildingOf(m, id);
  return b != nullptr && b->closed_for_power;
}

float BuildingIntensity(Manager& m, std::int32_t id, int gender) {
  const Building* b = BuildingOf(m, id);
  // Stays 0.0 when the id is not a building. Gender 0 asks for the male average, any other value
  // for the female one.
  double out = 0.0;
  if (b != nullptr && gender == 0) building_api::GetAverageMaleIntensity(b, out);
  if (b != nullptr && gender != 0) building_api::GetAverageFemaleIntensity(b, out);
  return static_cast<float>(out);
}

void BuildingForgetGuest(Manager& m, std::int32_t building, std::int32_t guest) {
  if (Building* b = BuildingOf(m, building)) BuildingRemoveThoughtsOf(b, guest);
}

// A guest the World makes gets the look of its guest type, as one the ferry
// brings does.
void SetUpGuest(Manager& m, std::int32_t id, const world::ObjectSetUp& set_up) {
  Base* o = ById(m, id);
  auto* guest = o != nullptr && o->type == kGuest ? dynamic_cast<Guest*>(o) : nullptr;
  const tables::WorldParams* params = world::world_params::Current();
  // def_id indexes the guest types of the current parameters. If there are no parameters, or the
  // index is out of range, the guest simply keeps the sprite state it has.
  if (guest == nullptr || params == nullptr || set_up.def_id < 0 ||
      static_cast<std::size_t>(set_up.def_id) >= params->guest_types.size()) {
    return;
  }
  GiveGuestSprite(*guest, params->guest_types[static_cast<std::size_t>(set_up.def_id)].sprite, m.keyline);
}

}  // namespace

// Needs no World to exist, since the callbacks look for one only when they are called. The tables
// are filled in the order links, object services, thing services, and each takes effect only when
// its Set function is called.
void LinkWorld() {
  world::ObjectLinks links = world::GetObjectLinks();
  links.create_manager = CreateWorldManager;
  links.destroy_manager = DestroyManager;
  links.link_handler = LinkMessageHandler;
  links.count = Count;
  links.id_at = IdAt;
  links.update_at = UpdateAt;
  links.type_of = TypeOf;
  links.name_of = NameOf;
  links.state_of = StateOf;
  links.waiting_for_death = WaitingForDeath;
  links.last_waiting_for_death = LastWaitingForDeath;
  links.mark_for_death = MarkForDeath;
  links.remove = Remove;
  links.create = Create;
  links.set_type = SetTypeOf;
  links.set_name = [](Manager& m, std::int32_t id, const char* name) {
    if (Base* o = ById(m, id); o != nullptr && name != nullptr) {
      // A name longer than the buffer is cut, and the terminator always fits. The manager is told
      // afterwards, so it finds the new name in place.
      std::snprintf(o->name, sizeof o->name, "%s", name);
      m.NameChanged(o);
    }
  };
  links.set_state = SetStateOf;
  links.teleport = TeleportOf;
  links.set_position = SetPositionOf;
  links.set_footprint = SetFootprintOf;
  links.insert_last_building_by_y = InsertLastBuilding;
  links.set_up[kBuilding] = SetUpBuilding;
  links.set_up[kGuest] = SetUpGuest;
  links.building_def = BuildingDefOf;
  links.building_closed_for_power = BuildingClosedForPower;
  links.building_power_output = [](Manager& m, std::int32_t id) {
    Building* b = BuildingOf(m, id);
    return b != nullptr ? static_cast<float>(BuildingGetPowerOutput(b)) : 0.0f;
  };
  links.building_shed_power = [](Manager& m, std::int32_t id) {
    if (Building* b = BuildingOf(m, id)) BuildingShedPower(b);
  };
  links.building_intensity = BuildingIntensity;
  links.building_forget_guest = BuildingForgetGuest;
  // The World passed in is not used. What is created here is meant to be released through
  // destroy_providers.
  links.create_providers = [](world::World&) { return commodity_providers::Create(); };
  links.destroy_providers = commodity_providers::Destroy;
  links.rebuild_providers = [](commodity::Providers& p) { commodity_providers::Rebuild(&p); };
  // Hands out a pointer instead of a copy, so the caller can change the counts through it.
  links.failed_searches = [](commodity::Providers& p) -> std::int32_t* { return p.failed_searches; };
  // What the world script reads of guests and buildings.
  links.guest_opinion = [](Manager& m, std::int32_t id, int opinion) {
    const Guest* g = GuestOf(m, id);
    if (g == nullptr) return 0.0f;
    // The script numbers opinions by itself, so each number is mapped by name and does not depend
    // on the order of the object's own constants. Unknown numbers read as 0.
    switch (opinion) {
      case 0: return g->opinion[kAttractiveness];
      case 1: return g->opinion[kBeauty];
      case 2: return g->opinion[kSafety];
      default: return 0.0f;
    }
  };
  links.guest_drunkenness = [](Manager& m, std::int32_t id) {
    const Guest* g = GuestOf(m, id);
    return g != nullptr ? g->drunk : 0.0f;
  };
  links.building_repair_state = [](Manager& m, std::int32_t id) {
    const Building* b = BuildingOf(m, id);
    return b != nullptr ? b->repair_state : 0;
  };
  links.building_user_built = [](Manager& m, std::int32_t id) {
    const Building* b = BuildingOf(m, id);
    return b != nullptr && b->built_by_user;
  };
  links.guest_script_fields = [](Manager& m, std::int32_t id, world::GuestScriptFields& out) {
    const Guest* g = GuestOf(m, id);
    // On false, out is left untouched, so the caller must not use its fields.
    if (g == nullptr) return false;
    out.happiness = g->happiness;
    out.drunkenness = g->drunk;
    out.state = g->state;
    std::copy(std::begin(g->opinion), std::end(g->opinion), std::begin(out.opinions));
    return true;
  };
  links.set_guest_script_fields = [](Manager& m, std::int32_t id, const world::GuestScriptFields& in) {
    Guest* g = GuestOf(m, id);
    if (g == nullptr) return;
    g->happiness = in.happiness;
    g->drunk = in.drunkenness;
    // Assigns the field directly, unlike SetStateOf, which goes through SetState.
    g->state = in.state;
    std::copy(std::begin(in.opinions), std::end(in.opinions), std::begin(g->opinion));
  };
  links.set_building_script_fields = [](Manager& m, std::int32_t id, std::int32_t repair_state, bool user_built) {
    if (Building* b = BuildingOf(m, id)) {
      b->repair_state = repair_state;
      b->built_by_user = user_built;
    }
  };
  // What the construction jobs read of objects: without these a new
  // building's footprint never reaches the grid, and its tiles stay free.
  links.object_tile = [](Manager& m, std::int32_t id, std::uint32_t out[2]) {
    const Base* o = ById(m, id);
    if (o == nullptr) return false;
    int at[2] = {0, 0};
    // GetTilePosition writes signed ints, hence the local pair. The casts below would turn -1 into
    // 4294967295.
    o->GetTilePosition(at);
    out[0] = static_cast<std::uint32_t>(at[0]);
    out[1] = static_cast<std::uint32_t>(at[1]);
    return true;
  };
  links.object_position = [](Manager& m, std::int32_t id, float out[3]) {
    const Base* o = ById(m, id);
    if (o == nullptr) return false;
    o->GetPosition(out);
    return true;
  };
  links.class_count = [](Manager& m, int type) {
    return static_cast<std::uint32_t>(object_manager::CountByClass(&m, type));
  };
  // The building's own rotation, which its drawing follows (a building is
  // drawn from the bank's sprites, not through an object sprite).
  links.building_rotation = [](Manager& m, std::int32_t id) {
    const Building* b = BuildingOf(m, id);
    // -1 marks a missing building, as 0 could be taken for a real rotation.
    return b != nullptr ? b->rotation : -1;
  };
  links.building_placed = [](Manager& m, std::int32_t id) {
    const Building* b = BuildingOf(m, id);
    return b != nullptr ? b->placed : 0.0f;
  };
  links.set_building_placed = [](Manager& m, std::int32_t id, float time) {
    if (Building* b = BuildingOf(m, id)) b->placed = time;
  };
  links.set_building_top = [](Manager& m, std::int32_t id, const float xyz[3]) {
    if (Building* b = BuildingOf(m, id)) building_api::SetTopWorldPosition(b, xyz[0], xyz[1], xyz[2]);
  };
  // Until this call the world sees none of the entries above, because links is a local copy.
  world::SetObjectLinks(links);
  RegisterBuildingFactory();
  RegisterGuestClass();
  LinkThings();
  RegisterStaffClasses();
  LinkStaffToWorld();
  RegisterPerformerClasses();

  // Copied only after the registrations above, so that anything they may have put into the
  // services is kept.
  ObjectServices services = Services();
  // The clock services answer 0 without a World, and the two flags below answer false.
  services.game_time = [] { return CurrentWorld() ? CurrentWorld()->game_time : 0.0f; };
  services.delta_time = [] { return CurrentWorld() ? CurrentWorld()->delta_time : 0.0f; };
  services.day_time = [] { return CurrentWorld() ? CurrentWorld()->day_time : 0.0f; };
  services.world_startup = [] { return CurrentWorld() != nullptr && CurrentWorld()->startup; };
  services.world_paused = [] { return CurrentWorld() != nullptr && CurrentWorld()->paused; };
  // Without a World, the catalog a save's phase one reads for its checks.
  services.world_params = []() -> const tables::WorldParams* {
    return CurrentWorld() ? CurrentWorld()->world_params : world::world_params::Current();
  };
  services.game_day = [] { return CurrentWorld() ? CurrentWorld()->game_day : 0; };
  services.lookup_text = [](const char* key) -> const char16_t* {
    // Lookup is called only when a text table is present; otherwise the caller gets null and must
    // be ready for it.
    return ui::text_table::Current() != nullptr ? ui::text_table::Lookup(key) : nullptr;
  };
  services.guest_counts = GuestCounts;
  // The behaviour of a building: the message handler finds the ship stop
  // by it (what the ferry reports reaches the wharf), lifeguards the hotels.
  services.building_kind = [](const Base& object) -> std::int32_t {
    // The cast works on a pointer, so a mismatch gives null instead of throwing. A building
    // without a definition also answers -1.
    const auto* b = object.type == kBuilding ? dynamic_cast<const Building*>(&object) : nullptr;
    return b != nullptr && b->def != nullptr ? b->def->behavior : -1;
  };
  // The World's job services; without a World every answer is "no job".
  services.has_job = [](std::int32_t building, bool demolish) {
    world::World* w = CurrentWorld();
    if (w == nullptr || w->construction == nullptr) return false;
    return demolish ? construction::runtime::IsDemolishing(w->construction, building)
                    : construction::runtime::IsBuilding(w->construction, building);
  };
  services.job_progress = [](std::int32_t building, bool demolish) {
    world::World* w = CurrentWorld();
    // The default is 1.0 and not 0, so a job that cannot be found out about reads as finished, not
    // as just begun.
    if (w == nullptr || w->construction == nullptr) return 1.0f;
    return demolish ? construction::runtime::DemolishProgress(w->construction, building)
                    : construction::runtime::BuildProgress(w->construction, building);
  };
  services.repair_job_status = [](std::int32_t object) -> std::int32_t {
    world::World* w = CurrentWorld();
    return w != nullptr && w->repair != nullptr ? repair::repair_facade::GetJobStatus(w->repair, object) : 0;
  };
  services.cleaning_job_status = [](std::int32_t object) -> std::int32_t {
    world::World* w = CurrentWorld();
    // No job is 1 here but 0 for repairs above, so the two defaults must not be swapped or merged.
    return w != nullptr && w->cleaning != nullptr ? cleaning::cleaning_facade::GetJobStatus(w->cleaning, object) : 1;
  };
  // Set before LinkWorldPlaces, so this copy cannot overwrite services which that call may set.
  SetObjectServices(services);
  LinkWorldPlaces();

  // Scenery asks the World's repair and cleaning managers for its jobs: a
  // vandalised item for a mechanic, a full bin for a cleaner.
  ThingServices things = Things();
  // Without a World or a repair manager the request is dropped; nothing keeps it for later.
  things.add_repair_job = [](std::int32_t object, std::int32_t kind) {
    world::World* w = CurrentWorld();
    if (w != nullptr && w->repair != nullptr) repair::repair_facade::AddJob(w->repair, object, kind);
  };
  things.remove_repair_job = [](std::int32_t object) {
    world::World* w = CurrentWorld();
    if (w != nullptr && w->repair != nullptr) repair::repair_facade::RemoveJob(w->repair, object);
  };
  // Scenery shares the callbacks of the object services, so both sides get the same status and the
  // same defaults.
  things.repair_status = services.repair_job_status;
  things.add_cleaning_job = [](std::int32_t object) {
    world::World* w = CurrentWorld();
    if (w != nullptr && w->cleaning != nullptr) cleaning::cleaning_facade::AddJob(w->cleaning, object);
  };
  things.remove_cleaning_job = [](std::int32_t object) {
    world::World* w = CurrentWorld();
    if (w != nullptr && w->cleaning != nullptr) cleaning::cleaning_facade::RemoveJob(w->cleaning, object);
  };
  things.cleaning_status = services.cleaning_job_status;
  SetThingServices(things);
}

}  // namespace vux::object
