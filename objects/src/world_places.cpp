/*
 * Fills two tables of callbacks, the world's object links and the object services, with small
 * lookups that turn an object id or a plain Base into facts about buildings, scenery and guests.
 * The object lookups test the type tag and then the C++ class, and give a neutral answer (null, 0,
 * -1 or false) when the object is missing or of another kind, so callers need no checks of their
 * own beforehand. LinkWorldPlaces installs them; until it has run, the tables hold whatever was
 * there before.
 */
#include "world_places.h"

#include <algorithm>
#include <iterator>

#include "content/world_params.h"
#include "game/context.h"
#include "objects/building.h"
#include "objects/guest.h"
#include "objects/links.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "objects/scenery.h"
#include "world/weather.h"
#include "world/world.h"
#include "world/world_links.h"

namespace vux::object {
namespace {

// Tag and class must both agree. The tag is a cheap first test, and dynamic_cast still yields null
// for a record whose tag does not match its real class.
template <typename T>
T* Of(Base* o, int type) {
  return o != nullptr && o->type == type ? dynamic_cast<T*>(o) : nullptr;
}

// A negative id means no object and stops here, because the cast to unsigned would turn -1 into
// 4294967295.
Base* ById(Manager& m, std::int32_t id) {
  return id < 0 ? nullptr : object_manager::ObjectById(&m, static_cast<unsigned>(id));
}

const Building* AsBuilding(const Base& o) { return o.type == kBuilding ? dynamic_cast<const Building*>(&o) : nullptr; }

// Buildings and scenery both carry the claim flags; a vandalised mark only
// scenery.
Prop* PropOf(Manager& m, std::int32_t id) {
  Base* o = ById(m, id);
  if (o == nullptr || (o->type != kBuilding && o->type != kScenery)) return nullptr;
  return dynamic_cast<Prop*>(o);
}

// An id that names neither a building nor scenery reads as 0, the same as a prop without claims.
std::uint32_t PropFlagsOf(Manager& m, std::int32_t id) {
  const Prop* p = PropOf(m, id);
  if (p == nullptr) return 0;
  std::uint32_t flags = 0;
  if (p->cleaner_claimed) flags |= world::kCleanerClaimed;
  if (p->urgent_cleaning) flags |= world::kUrgentCleaning;
  if (p->mechanic_claimed) flags |= world::kMechanicClaimed;
  if (p->urgent_repairing) flags |= world::kUrgentRepairing;
  if (const auto* s = dynamic_cast<const Scenery*>(p); s != nullptr && s->vandalised) flags |= world::kVandalised;
  return flags;
}

// Takes one flag at a time: the switch compares whole values, so two flags joined in one mask
// match no case and nothing is written.
void SetPropFlagOf(Manager& m, std::int32_t id, std::uint32_t flag, bool on) {
  Prop* p = PropOf(m, id);
  if (p == nullptr) return;
  const std::uint8_t v = on ? 1 : 0;
  switch (flag) {
    case world::kCleanerClaimed: p->cleaner_claimed = v; return;
    case world::kUrgentCleaning: p->urgent_cleaning = v; return;
    case world::kMechanicClaimed: p->mechanic_claimed = v; return;
    case world::kUrgentRepairing: p->urgent_repairing = v; return;
    case world::kVandalised:
      // The cast fails for a building, so the request is dropped without an error.
      if (auto* s = dynamic_cast<Scenery*>(p)) s->vandalised = v;
      return;
    default: return;
  }
}

void FillPropLinks(world::ObjectLinks& links) {
  links.prop_flags = PropFlagsOf;
  links.set_prop_flag = SetPropFlagOf;
  // The answer -1 covers a missing object, an object of another type and scenery without a
  // definition alike.
  links.scenery_def = [](Manager& m, std::int32_t id) -> std::int32_t {
    const auto* s = Of<Scenery>(ById(m, id), kScenery);
    return s != nullptr && s->definition != nullptr ? s->definition->id : -1;
  };
  links.building_open = [](Manager& m, std::int32_t id) {
    const auto* b = Of<Building>(ById(m, id), kBuilding);
    return b != nullptr && building_api::IsOpen(b);
  };
  // The map-view blocks the building covers, which a demolition re-bakes.
  links.building_screen_rect = [](Manager& m, std::int32_t id, std::int32_t out[4]) {
    const auto* b = Of<Building>(ById(m, id), kBuilding);
    // out stays untouched when the answer is false, so the result must be tested before the
    // rectangle is read.
    if (b == nullptr) return false;
    std::copy(std::begin(b->screen_extents), std::end(b->screen_extents), out);
    return true;
  };
}

void FillBuildingPoints(ObjectServices& s) {
  s.walk_point_count = [](const Base& o) -> std::int32_t {
    const Building* b = AsBuilding(o);
    return b != nullptr ? static_cast<std::int32_t>(b->walk_point_count) : 0;
  };
  s.walk_point = [](const Base& o, std::int32_t index, float out[2]) {
    const Building* b = AsBuilding(o);
    return b != nullptr && building_api::GetWalkPoint(b, out, index);
  };
  // A guest walks to the serve point when he is served at once, else to the
  // end of the queue.
  s.building_point = [](const Base& o, bool serve, float out[3]) {
    const Building* b = AsBuilding(o);
    if (b == nullptr) return false;
    if (serve)
      building_api::GetServePosition(b, out);
    else
      building_api::GetQueueTailPosition(b, out);
    return true;
  };
  s.building_entrance = [](const Base& o, float out[2]) {
    const Building* b = AsBuilding(o);
    // A building without an entrance answers false just as a non-building does, and out keeps what
    // it held.
    if (b == nullptr || !b->entrance) return false;
    out[0] = b->entrance_point[0];
    out[1] = b->entrance_point[1];
    return true;
  };
  s.scenery_approach = [](const Base& o, float out[3]) {
    auto* item = o.type == kScenery ? dynamic_cast<Scenery*>(const_cast<Base*>(&o)) : nullptr;
    if (item == nullptr) return false;
    item->GetApproachPosition(out);
    return true;
  };
}

void FillWorldAnswers(ObjectServices& s) {
  // Without weather the day is a normal one.
  s.weather_state = []() -> std::int32_t {
    const world::World* w = game::GetContext().world;
    return w != nullptr && w->weather != nullptr ? static_cast<std::int32_t>(w->weather->state) : 1;
  };
  s.guest_name = [](std::int32_t id) -> const char16_t* {
    Manager* m = game::GetContext().object_manager;
    // The answer points into the guest's own display_name, so it holds only while that guest
    // exists and keeps that name.
    const auto* g = m != nullptr ? Of<Guest>(ById(*m, id), kGuest) : nullptr;
    return g != nullptr ? g->display_name.c_str() : nullptr;
  };
}

}  // namespace

// Each table is copied, extended and stored back whole. Starting from an empty table instead would
// wipe the entries that other link steps had set.
void LinkWorldPlaces() {
  world::ObjectLinks links = world::GetObjectLinks();
  FillPropLinks(links);
  world::SetObjectLinks(links);
  ObjectServices services = Services();
  FillBuildingPoints(services);
  FillWorldAnswers(services);
  SetObjectServices(services);
}

}  // namespace vux::object
