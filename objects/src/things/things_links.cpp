// The World's creation of scenery, vehicles, tables and sharks: each class's
// own part of the set-up from the placement request's payload (words 0-2 the
// position, 3 the owner, 4 the direction; a shark's rectangle in words 0-3
// and its init parameter in word 4).
#include "objects/manager.h"
#include "objects/object_queries.h"
#include "objects/scenery.h"
#include "objects/shark.h"
#include "objects/table.h"
#include "objects/things.h"
#include "objects/vehicle.h"
#include "world/placement.h"
#include "world/world_links.h"
#include "things_internal.h"

namespace vux::object {
namespace {

const world::PlacementPayload* PayloadOf(const world::ObjectSetUp& s) {
  return s.type == kShark || s.type == kScenery || s.type == kVehicle || s.type == kFurniture
             ? static_cast<const world::PlacementPayload*>(s.payload)
             : nullptr;
}

template <typename T>
T* Of(Manager& m, std::int32_t id) {
  return dynamic_cast<T*>(object_manager::ObjectById(&m, static_cast<unsigned>(id)));
}

// Word 2 may name the frame to show (the player's turn of an item, a
// guest's litter): its first byte says so, its second byte which one.
void SetUpScenery(Manager& m, std::int32_t id, const world::ObjectSetUp& s) {
  const world::PlacementPayload* p = PayloadOf(s);
  auto* item = Of<Scenery>(m, id);
  if (item == nullptr || p == nullptr) return;
  item->owner_building = world::WordInt(p->w3);
  if ((p->w2 & 0xFFu) != 0) things::Turn(things::MainSprite(*item), static_cast<std::int32_t>((p->w2 >> 8) & 0xFFu));
}

void SetUpVehicle(Manager& m, std::int32_t id, const world::ObjectSetUp& s) {
  const world::PlacementPayload* p = PayloadOf(s);
  auto* v = Of<Vehicle>(m, id);
  if (v == nullptr || p == nullptr) return;
  v->owner = world::WordInt(p->w3);
  v->unload_dir = p->w4;
}

void SetUpTable(Manager& m, std::int32_t id, const world::ObjectSetUp& s) {
  const world::PlacementPayload* p = PayloadOf(s);
  auto* t = Of<Furniture>(m, id);
  if (t == nullptr || p == nullptr) return;
  ui::TableAttachToBuilding(*t, world::WordInt(p->w3));
  t->SetWorldPosition(world::WordFloat(p->w0), world::WordFloat(p->w1), world::WordFloat(p->w2));
  ui::TableSetOrientation(*t, world::WordInt(p->w4));
}

void SetUpShark(Manager& m, std::int32_t id, const world::ObjectSetUp& s) {
  const world::PlacementPayload* p = PayloadOf(s);
  auto* shark = Of<Shark>(m, id);
  if (shark == nullptr || p == nullptr) return;
  shark->SetBounds(world::WordInt(p->w0), world::WordInt(p->w1), world::WordInt(p->w2), world::WordInt(p->w3));
  shark->SetInitParam(world::WordInt(p->w4));
}

}  // namespace

void LinkThings() {
  world::ObjectLinks links = world::GetObjectLinks();
  links.set_up[kScenery] = SetUpScenery;
  links.set_up[kVehicle] = SetUpVehicle;
  links.set_up[kFurniture] = SetUpTable;
  links.set_up[kShark] = SetUpShark;
  world::SetObjectLinks(links);
  RegisterThingFactories();
}

}  // namespace vux::object
