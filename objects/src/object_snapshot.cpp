// The object manager and every object as snapshot entries: the manager's
// counts and id table, then per object its type, name, kind fields and the
// groups of its kind.
#include "object_snapshot.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "objects/manager.h"
#include "objects/object.h"
#include "objects/scenery.h"
#include "objects/world_snapshot.h"

namespace vux::world_snapshot {
namespace {

namespace st = snapshot_type;
using detail::ObjectWriter;

// Separate bits, so that one kind can carry several groups: kPerson is 2 | 4 = 6, and testing it
// with kMovingGroup gives 4, which is true.
enum Group : unsigned { kStaticGroup = 1, kStaffGroup = 2, kMovingGroup = 4 };
constexpr unsigned kPerson = kStaffGroup | kMovingGroup;

struct Kind {
  // A null writer means the kind has no fields of its own. WriteObject tests for it before
  // calling.
  ObjectWriter fields = nullptr;
  unsigned groups = 0;
};

// By type byte; a type past the table has no fields and the base group alone.
constexpr std::array<Kind, 21> kKinds = {{
    {},                                           // 0
    {detail::WriteSceneryFields, kStaticGroup},   // scenery
    {detail::WriteBuildingFields, kStaticGroup},  // building
    {detail::WriteGuestFields, kMovingGroup},     // guest
    {detail::WriteVehicleFields, kMovingGroup},   // vehicle
    {detail::WriteTableFields, kStaticGroup},     // furniture
    {nullptr, kPerson},                           // service staff
    {detail::WriteLifeguardFields, kPerson},      // lifeguard
    {nullptr, kPerson},                           // mechanic
    {detail::WriteRepFields, kPerson},            // rep
    {detail::WriteBuilderFields, kPerson},        // builder
    {detail::WriteCleanerFields, kPerson},        // cleaner
    {detail::WriteSecurityFields, kPerson},       // security guard
    {detail::WriteSharkFields, kMovingGroup},     // shark
    {nullptr, kMovingGroup},                      // cabaret
    {nullptr, kMovingGroup},                      // singer
    {nullptr, kMovingGroup},                      // weight lifter
    {nullptr, kMovingGroup},                      // catwalk
    {nullptr, kMovingGroup},                      // wet t-shirt
    {nullptr, kPerson},                           // snooty staff
    {nullptr, kMovingGroup},                      // aerobic
}};

// Holds the static fields alone. WriteObject adds the base group itself, unlike the save code,
// where the static section includes it.
void WriteStaticGroup(WorldSnapshot& s, const object::Prop& p) {
  s.AddValue("static.grid_w", st::kUint8, p.grid_w);
  s.AddValue("static.grid_h", st::kUint8, p.grid_h);
  s.AddValue("static.cleaner_claimed", st::kByte, p.cleaner_claimed);
  s.AddValue("static.mechanic_claimed", st::kByte, p.mechanic_claimed);
  s.AddValue("static.called_cleaning", st::kByte, p.called_cleaning);
  s.AddValue("static.called_repairing", st::kByte, p.called_repairing);
  s.AddValue("static.urgent_cleaning", st::kByte, p.urgent_cleaning);
  s.AddValue("static.urgent_repairing", st::kByte, p.urgent_repairing);
}

void WriteRoute(WorldSnapshot& s, const path::RouteCursor& cursor) {
  // Dereferenced without a test, so the caller must make sure the cursor has a route;
  // WriteMovingGroup does.
  const path::Route& route = *cursor.route;
  s.AddValue("moving.path.time_stamp", st::kFloat, route.creation_time);
  s.AddCount("moving.path.steps", route.tiles.size());
  // The steps follow their count as x, y pairs: two tiles give the count 2 and then x, y, x, y.
  for (const auto& [x, y] : route.tiles) {
    s.AddValue("moving.path.steps[].x", st::kCount, x);
    s.AddValue("moving.path.steps[].y", st::kCount, y);
  }
  s.AddValue("moving.path.start.x", st::kCount, route.start_column);
  s.AddValue("moving.path.start.y", st::kCount, route.start_row);
  s.AddValue("moving.path.stop.x", st::kCount, route.goal_column);
  s.AddValue("moving.path.stop.y", st::kCount, route.goal_row);
  s.AddValue("moving.path.type", st::kCount, route.mode);
  s.AddValue("moving.path.valid", st::kByte, route.fresh);
  // The direction and the current step belong to this mover's cursor, while the entries above
  // describe the route, which several cursors can hold.
  s.AddValue("moving.path.reverse", st::kByte, cursor.reverse);
  s.AddValue("moving.path.current_step", st::kCount, cursor.position);
}

// Covers only part of what MovingSaveFields saves: m.group and m.follow_object, for example, are
// not among the entries of this group.
void WriteMovingGroup(WorldSnapshot& s, const object::Mover& m) {
  s.AddValue("moving.moving", st::kByte, m.moving);
  s.AddValue("moving.mass", st::kFloat, m.mass);
  s.AddValue("moving.position.x", st::kFloat, m.pos.x);
  s.AddValue("moving.position.y", st::kFloat, m.pos.y);
  s.AddValue("moving.velocity.x", st::kFloat, m.velocity.x);
  s.AddValue("moving.velocity.y", st::kFloat, m.velocity.y);
  s.AddValue("moving.steer_force.x", st::kFloat, m.steer_force.x);
  s.AddValue("moving.steer_force.y", st::kFloat, m.steer_force.y);
  s.AddValue("moving.max_force", st::kFloat, m.max_force);
  s.AddValue("moving.max_velocity", st::kFloat, m.max_velocity);
  s.AddValue("moving.target.x", st::kFloat, m.target.x);
  s.AddValue("moving.target.y", st::kFloat, m.target.y);
  s.AddValue("moving.destination.x", st::kFloat, m.destination[0]);
  s.AddValue("moving.destination.y", st::kFloat, m.destination[1]);
  s.AddValue("moving.destination.z", st::kFloat, m.destination[2]);
  s.AddValue("moving.destination_object", st::kInt32, m.destination_object);
  s.AddValue("moving.leaving_building", st::kInt32, m.leaving_building);
  s.AddValue("moving.behaviour", st::kCount, m.behaviour);
  // Both pointers are tested because a cursor may lack a route. Such a mover is written like one
  // without a path, with a count of 0 and no route entries.
  const bool routed = m.path != nullptr && m.path->route != nullptr;
  s.AddCount("moving.path", routed ? 1 : 0);
  if (routed) WriteRoute(s, *m.path);
}

void WriteBaseGroup(WorldSnapshot& s, const object::Base& o) {
  s.AddValue("base.waiting_for_death", st::kByte, o.waiting_for_death);
  s.AddValue("base.requires_attention", st::kByte, o.requires_attention);
  // The size of the whole array goes along with the name, which bounds how far it can be read.
  s.String("base.name", o.name, sizeof o.name);
  s.AddValue("base.id", st::kInt32, o.id);
  s.AddValue("base.type", st::kUint8, o.type);
  s.AddValue("base.owner", st::kUint8, o.owner);
  s.AddValue("base.position.x", st::kFloat, o.position[0]);
  s.AddValue("base.position.y", st::kFloat, o.position[1]);
  s.AddValue("base.position.z", st::kFloat, o.position[2]);
  s.AddValue("base.state", st::kInt32, o.state);
}

// Writes the type and name, then the kind's own fields, then the static, staff, moving and base
// groups. Moving a call changes the sequence of entries in the snapshot.
void WriteObject(WorldSnapshot& s, const object::Base& o) {
  s.AddValue("object.type", st::kUint8, o.type);
  // The cast gives null if the type byte says scenery but the object is of another class, and the
  // plain name is used then. For real scenery, object.name is the definition key while base.name
  // still carries o.name.
  const auto* scenery = o.type == object::kScenery ? dynamic_cast<const object::Scenery*>(&o) : nullptr;
  if (scenery != nullptr) {
    s.String("object.name", scenery->definition_key, sizeof scenery->definition_key);
  } else {
    s.String("object.name", o.name, sizeof o.name);
  }
  const Kind kind = o.type < kKinds.size() ? kKinds[o.type] : Kind{};
  if (kind.fields != nullptr) kind.fields(s, o);
  if (kind.groups & kStaticGroup) {
    // The table goes by type byte, so the class is checked before the object is treated as a Prop.
    // If it does not fit, the static group is left out and the rest is still written.
    if (const auto* prop = dynamic_cast<const object::Prop*>(&o)) WriteStaticGroup(s, *prop);
  }
  if (kind.groups & kStaffGroup) detail::WriteStaffGroup(s, o);
  // static_cast checks nothing at run time, so IsMover() has to be tested first. The table's bit
  // alone does not prove the class.
  if ((kind.groups & kMovingGroup) && o.IsMover()) WriteMovingGroup(s, static_cast<const object::Mover&>(o));
  WriteBaseGroup(s, o);
}

// Each list's ids from the start of its region; a list longer than its region
// fills the region and no more.
void WriteIdTable(WorldSnapshot& s, const object::Manager& m) {
  // Starts with every slot at 0xFFFFFFFF, the mark of an unused one. The table has kObjectSlots
  // entries however few objects exist, so the block always has the same length.
  std::vector<std::uint32_t> table(object::kObjectSlots, 0xFFFFFFFFu);
  const auto copy = [&](const std::vector<std::uint32_t>& ids, std::size_t base, std::size_t region) {
    // With a region of 3 slots and the ids 7, 8, 9, 10, the first three are copied and 10 is left
    // out, so that it cannot run into the next region. Each base plus its region must fit within
    // kObjectSlots, since the copy does not check it.
    std::copy_n(ids.begin(), std::min(ids.size(), region), table.begin() + static_cast<std::ptrdiff_t>(base));
  };
  // Ids come from the parallel id arrays, not from the objects, and keep their list positions: the
  // second guest's id lands at kGuestSlotBase + 1.
  copy(m.building_ids, 0, object::kBuildingCapacity);
  copy(m.guest_ids, object::kGuestSlotBase, object::kGuestCapacity);
  copy(m.other_ids, object::kOtherSlotBase, object::kOtherCapacity);
  // The size is given in bytes, hence the multiplication by the width of an id.
  s.Add("object_ids", st::kBlock, table.data(), table.size() * sizeof(std::uint32_t));
}

}  // namespace

void EmitObjects(WorldSnapshot& s, const object::Manager& m) {
  s.Class("ObjectManager");
  // These are list lengths with null entries counted, whereas the loop below skips nulls, so the
  // counts can exceed the number of objects written.
  const std::size_t buildings = m.active_buildings.size();
  const std::size_t guests = m.active_guests.size();
  const std::size_t others = m.active_others.size();
  s.AddCount("active_objects", buildings + guests + others, st::kInt32);
  s.AddCount("active_buildings", buildings, st::kInt32);
  s.AddCount("active_guests", guests, st::kInt32);
  s.AddCount("active_others", others, st::kInt32);
  WriteIdTable(s, m);
  s.AddValue("next_id", st::kInt32, m.next_id);
  // Objects follow in list order, so the same objects held in a different order give a different
  // sequence of entries.
  for (const auto* list : {&m.active_buildings, &m.active_guests, &m.active_others}) {
    for (const object::Base* o : *list) {
      if (o != nullptr) WriteObject(s, *o);
    }
  }
}

}  // namespace vux::world_snapshot
