// The real building behind the performer services, and the classes in the
// object factory and the World's creation set-up.
#include "content/world_params.h"
#include "game/context.h"
#include "objects/building.h"
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "objects/service_staff.h"
#include "performers_internal.h"
#include "world/map.h"
#include "world/placement.h"
#include "world/world_links.h"

namespace vux::object {
namespace {

using namespace show_detail;

// Gives null for an unknown id, for an object of another class and for a building without a
// definition, so callers may read def unchecked.
const Building* BuildingAt(std::int32_t id) {
  const auto* b = dynamic_cast<const Building*>(ObjectById(id));
  return b != nullptr && b->def != nullptr ? b : nullptr;
}

// One instance per class gives the object factory plain functions of a single signature, each
// returning its class as a Base.
template <typename T>
std::unique_ptr<Base> Make(const char* name) {
  return std::make_unique<T>(name);
}

// Applies a placement to a newly made performer. The payload is untyped and is read as a
// PerformerPlacement, so this may be registered only for types whose payload has that layout.
void SetUpPerformer(Manager& m, std::int32_t id, const world::ObjectSetUp& set_up) {
  auto* p = dynamic_cast<Performer*>(object_manager::ObjectById(&m, static_cast<unsigned>(id)));
  if (p == nullptr || set_up.payload == nullptr) return;
  const auto& place = *static_cast<const world::PerformerPlacement*>(set_up.payload);
  p->SetVariant(static_cast<int>(place.variant));
  p->AttachToBuilding(static_cast<int>(place.stage));
}

// Service staff and waiters: the home building in the payload's word 3.
void SetUpHome(Manager& m, std::int32_t id, const world::ObjectSetUp& set_up) {
  auto* s = dynamic_cast<Staff*>(object_manager::ObjectById(&m, static_cast<unsigned>(id)));
  if (s == nullptr || set_up.payload == nullptr) return;
  s->SetHome(world::WordInt(static_cast<const world::PlacementPayload*>(set_up.payload)->w3));
}

}  // namespace

namespace show_detail {

// An installed place_of service answers alone. Otherwise the object itself is read, and one that
// is no building still succeeds, with building false and the direction its sprite has, or 0. That
// is why Performer::Stage tests the building flag as well.
bool PlaceOf(std::int32_t id, PlaceView& out) {
  if (GetPerformerServices().place_of) return GetPerformerServices().place_of(id, out);
  const Base* o = ObjectById(id);
  if (o == nullptr) return false;
  // Clears what an earlier use left in the view, so that building and has_serve hold only if they
  // are set below.
  out = PlaceView{};
  for (int i = 0; i < 3; ++i) out.position[i] = o->position[i];
  out.direction = o->sprite ? o->sprite->Direction() : 0;
  if (const Building* b = BuildingAt(id)) {
    out.building = true;
    // Replaces the sprite's direction: a building is oriented by its rotation, kept within 0..3.
    out.direction = b->rotation & 3;
    out.behaviour = b->def->behavior;
    out.has_serve = true;
    building_api::GetServePosition(b, out.serve);
  }
  return true;
}

// Writes two coordinates only; a caller with a third must set it itself.
bool FootprintPoint(std::int32_t building, float a, float b, float out[2]) {
  if (GetPerformerServices().footprint_point) return GetPerformerServices().footprint_point(building, a, b, out);
  const Building* s = BuildingAt(building);
  if (s == nullptr) return false;
  // The building's own position serves as the answer when there is no map grid to work out the
  // offset with.
  out[0] = s->position[0];
  out[1] = s->position[1];
  const map::Grid* g = game::GetContext().map_grid;
  if (g == nullptr) return true;
  int tile[2];
  s->GetTilePosition(tile);
  const auto p = g->GetFootprintOffsetPoint(static_cast<std::uint32_t>(tile[0]), static_cast<std::uint32_t>(tile[1]),
                                            s->def->width, s->def->height, a, b,
                                            static_cast<unsigned>(s->rotation & 3));
  out[0] = p.first;
  out[1] = p.second;
  return true;
}

// Without a service and without a building that has events, the actor is silently not added.
void AddActor(std::int32_t stage, std::int32_t actor) {
  if (GetPerformerServices().add_actor) {
    GetPerformerServices().add_actor(stage, actor);
  } else if (const Building* b = BuildingAt(stage); b != nullptr && b->events != nullptr) {
    b->events->AddActor(actor);
  }
}

void PostToAudience(std::int32_t stage, const messages::Message& message, float delay) {
  if (GetPerformerServices().post_to_audience) {
    GetPerformerServices().post_to_audience(stage, message, delay);
  } else if (const Building* b = BuildingAt(stage); b != nullptr && b->events != nullptr) {
    // PostToGuestsDelayed takes a pointer to a message it could change, while the caller's message
    // is const, so it gets a copy.
    messages::Message copy = message;
    b->events->PostToGuestsDelayed(&copy, delay);
  }
}

}  // namespace show_detail

void RegisterPerformerClasses() {
  SetObjectFactory(kAerobic, Make<Aerobic>);
  SetObjectFactory(kCabaret, Make<Cabaret>);
  SetObjectFactory(kCatwalk, Make<Catwalk>);
  SetObjectFactory(kSinger, Make<Singer>);
  SetObjectFactory(kWeightLifter, Make<WeightLifter>);
  SetObjectFactory(kWetTShirt, Make<WetTShirt>);
  SetObjectFactory(kServiceStaff, Make<ServiceStaff>);
  SetObjectFactory(kSnootyStaff, Make<SnootyStaff>);
  // The links are read, changed and stored back as a whole, so set-up functions already registered
  // for other types stay in place.
  world::ObjectLinks links = world::GetObjectLinks();
  for (int type : {kAerobic, kCabaret, kCatwalk, kSinger, kWeightLifter, kWetTShirt}) links.set_up[type] = SetUpPerformer;
  links.set_up[kServiceStaff] = SetUpHome;
  links.set_up[kSnootyStaff] = SetUpHome;
  world::SetObjectLinks(links);
}

}  // namespace vux::object
