// The shared sections of every object record ("base", the top-level
// "sprite", "static", "moving" with its route) and the dispatch by type.
#include "objects/save_fields.h"

#include <cstring>

#include <algorithm>

#include "objects/class_cast.h"
#include "objects/guest.h"
#include "objects/object.h"
#include "objects/staff.h"
#include "save_fields_internal.h"
#include "world/path.h"

namespace vux::object {

using save_detail::PointField2;
using save_detail::SpriteField;
using world_save::FieldVisitor;

namespace {

struct KindWords {
  const char* kind;
  const char* klass;
};
// Indexed by type number, so the order must follow the types: entry 7 is {"staff", "lifeguard"}.
// Entry 0 only fills the place of the unused number.
constexpr KindWords kWords[21] = {
    {"staff", ""},         {"scenery", ""},          {"building", ""},           {"guest", ""},
    {"vehicle", ""},       {"table", ""},            {"staff", "service"},       {"staff", "lifeguard"},
    {"staff", "mechanic"}, {"staff", "rep"},         {"staff", "builder"},       {"staff", "cleaner"},
    {"staff", "security"}, {"animal", ""},           {"performer", "cabaret"},   {"performer", "singer"},
    {"performer", "weightlifter"}, {"performer", "catwalk"}, {"performer", "wettshirt"},
    {"staff", "waiter"},   {"performer", "aerobic"},
};

// A route of the mover's own: the route it follows and its place on it.
void PathFields(Mover& m, FieldVisitor& v) {
  // The presence mark comes first and decides whether any other path field is visited.
  if (!v.Present("moving.path", m.path != nullptr)) return;
  if (v.Reading()) {
    // Reading gives the mover a new cursor and a new route of its own. Filling the old route
    // instead would also change it for any other holder.
    path::ReleaseCursor(m.path);
    m.path = new path::RouteCursor{std::make_shared<path::Route>(), 0, 0};
  }
  // Bound only after the replacement above; taken earlier, it would refer to the old route.
  path::Route& route = *m.path->route;
  v.Float("moving.path.time_stamp", route.creation_time);
  // The count passes through a local variable, so a number read back is dropped. The shared
  // pointer keeps its own count, which is 1 for a route just made.
  auto holders = static_cast<std::uint32_t>(m.path->route.use_count());
  v.Unsigned("moving.path.ref_count", holders);
  const std::size_t steps = v.BeginList("moving.path.steps", route.tiles.size());
  // BeginList gives the number of steps when reading, and the tiles must exist before the loop
  // fills them by index. If NextElement stops the loop early, the remaining tiles stay {0, 0}.
  if (v.Reading()) route.tiles.assign(steps, {0, 0});
  for (std::size_t i = 0; i < steps && v.NextElement(); ++i) {
    v.Unsigned("x", route.tiles[i].first);
    v.Unsigned("y", route.tiles[i].second);
  }
  v.EndList();
  v.Unsigned("moving.path.start.x", route.start_column);
  v.Unsigned("moving.path.start.y", route.start_row);
  v.Unsigned("moving.path.stop.x", route.goal_column);
  v.Unsigned("moving.path.stop.y", route.goal_row);
  v.Int("moving.path.type", route.mode);
  v.Flag("moving.path.valid", route.fresh);
  v.Flag("moving.path.reverse", m.path->reverse);
  v.Unsigned("moving.path.current_step", m.path->position);
}

}  // namespace

// Types outside 1 to 20 never reach the table: they get "staff" here and an empty class word
// below.
const char* ObjectKindWord(int type) { return type >= 1 && type <= 20 ? kWords[type].kind : "staff"; }
const char* ObjectClassWord(int type) { return type >= 1 && type <= 20 ? kWords[type].klass : ""; }

// The same calls serve reading and writing, with v deciding the direction, so a field added here
// takes part in both. StaticSaveFields and MovingSaveFields end by calling this, and their callers
// must not call it again.
void BaseSaveFields(Base& o, FieldVisitor& v) {
  v.Flag("base.waiting_for_death", o.waiting_for_death);
  v.Flag("base.requires_attention", o.requires_attention);
  v.Byte("base.owner", o.owner);
  v.Int("base.state", o.state);
  v.Flag("base.visible", o.visible);
  v.Unsigned("base.draw_offset_x", o.draw_offset_x);
  v.Unsigned("base.draw_offset_y", o.draw_offset_y);
  world_save::SavedSprite sprite = save_detail::RecordOf(o.sprite.get());
  char name[kSavedSpriteName] = {};
  // Copies at most one byte less than the buffer holds. The buffer starts zeroed, so a name that
  // is too long is cut but still ends in a null character.
  std::memcpy(name, sprite.name.data(), std::min(sprite.name.size(), sizeof name - 1));
  v.Name("base.sprite", name, sizeof name);
  SpriteField(v, "sprite", o.sprite.get());
  v.Flag("base.debug_break", o.debug_break);
  v.Unsigned("base.select_level", o.select_level);
}

void StaticSaveFields(Prop& p, FieldVisitor& v) {
  v.Byte("static.grid_w", p.grid_w);
  v.Byte("static.grid_h", p.grid_h);
  v.Flag("static.cleaner_claimed", p.cleaner_claimed);
  v.Flag("static.mechanic_claimed", p.mechanic_claimed);
  v.Flag("static.called_cleaning", p.called_cleaning);
  v.Flag("static.called_repairing", p.called_repairing);
  v.Flag("static.urgent_cleaning", p.urgent_cleaning);
  v.Flag("static.urgent_repairing", p.urgent_repairing);
  BaseSaveFields(p, v);
}

void MovingSaveFields(Mover& m, FieldVisitor& v) {
  v.Float("moving.last_time_remaining", m.last_time_remaining);
  v.Flag("moving.moving", m.moving);
  v.Float("moving.mass", m.mass);
  PointField2(v, "moving.position", m.pos);
  PointField2(v, "moving.velocity", m.velocity);
  PointField2(v, "moving.steer_force", m.steer_force);
  v.Float("moving.max_force", m.max_force);
  v.Float("moving.max_velocity", m.max_velocity);
  PointField2(v, "moving.target", m.target);
  v.Point("moving.destination", m.destination, 3);
  v.Int("moving.destination_object", m.destination_object);
  v.Int("moving.leaving_building", m.leaving_building);
  v.Unsigned("moving.behaviour", m.behaviour);
  v.Int("moving.group", m.group);
  v.Flag("moving.following", m.following);
  v.Int("moving.follow_object", m.follow_object);
  v.Unsigned("moving.follow_distance", m.follow_distance);
  v.Flag("moving.reached_follow_distance", m.reached_follow_distance);
  // The route sits between the follow fields and the building fields; a mover without one adds
  // just the presence mark here.
  PathFields(m, v);
  v.Flag("moving.walk_in_building", m.walk_in_building);
  v.Int("moving.building", m.building);
  // Its number, not a flag: 0 forwards, anything else backwards.
  v.Byte("moving.building_traversal", m.building_traversal);
  v.Unsigned("moving.walk_points", m.walk_points);
  v.Unsigned("moving.current_walk_point", m.current_walk_point);
  v.Flag("moving.entered_sea", m.entered_sea);
  v.Flag("moving.inside_building", m.inside_building);
  v.Flag("moving.move_to_entrance", m.move_to_entrance);
  v.Flag("moving.control_direction", m.control_direction);
  v.Flag("moving.vehicle_path", m.vehicle_path);
  v.Unsigned("moving.position_offset", m.position_offset);
  v.Unsigned("moving.last_dir", m.last_dir);
  v.Float("moving.anim_half_time", m.anim_half_time);
  v.Flag("moving.waiting_for_arrival", m.waiting_for_arrival);
  v.Float("moving.message_received", m.message_received);
  v.Unsigned("moving.turn_type", m.turn_type);
  v.Float("moving.target_tolerance", m.target_tolerance);
  // The base section closes the moving one, so anything a caller adds afterwards, such as a
  // guest's tail, comes after the base fields.
  BaseSaveFields(m, v);
}

// Visits the fields of the object's kind first and then exactly one shared section. `read` is used
// for buildings alone.
void ObjectSaveFields(Base& o, FieldVisitor& v, BuildingSubRecords* read) {
  // ClassCast gives null when the object is not of the class asked for, so the type byte alone is
  // never enough to reach a class's fields.
  auto* prop = ClassCast<Prop>(o);
  auto* mover = ClassCast<Mover>(o);
  switch (o.type) {
    case kScenery:
    case kFurniture:
      ThingSaveFields(o, v);
      break;
    case kBuilding:
      if (auto* b = ClassCast<Building>(o)) BuildingSaveFields(*b, v, read);
      break;
    case kGuest:
      if (auto* g = ClassCast<Guest>(o)) GuestSaveFields(*g, v);
      // Guests wrap the moving section between their own fields and their tail, then return. Going
      // on to the code after the switch would visit the moving and base sections a second time.
      if (mover != nullptr) MovingSaveFields(*mover, v);
      if (auto* g = ClassCast<Guest>(o)) GuestTailSaveFields(*g, v);
      return;
    case kVehicle:
    case kShark:
      ThingSaveFields(o, v);
      break;
    case kServiceStaff:
    case kLifeguard:
    case kMechanic:
    case kRep:
    case kBuilder:
    case kCleaner:
    case kSecurityGuard:
    case kSnootyStaff:
      if (auto* s = ClassCast<Staff>(o)) {
        StaffKindSaveFields(*s, v);
        StaffSaveFields(*s, v);
        MovingSaveFields(*s, v);
        StaffHappinessSaveFields(*s, v);
        // Staff have visited their shared section already and leave here. An object with a staff
        // type that is not a Staff breaks out instead and gets the section that fits its class.
        return;
      }
      break;
    case kCabaret:
    case kSinger:
    case kWeightLifter:
    case kCatwalk:
    case kWetTShirt:
    case kAerobic:
      PerformerSaveFields(o, v);
      break;
    default:
      // A type not listed above visits nothing, not even the base fields. A new type needs a case
      // here to be saved at all.
      return;
  }
  const bool fixed = o.type == kScenery || o.type == kBuilding || o.type == kFurniture;
  // Only one branch may run, because the static and moving sections both include the base one. A
  // vehicle is not fixed, so it takes the mover branch; an object that fits neither class keeps
  // its base fields alone.
  if (fixed && prop != nullptr) {
    StaticSaveFields(*prop, v);
  } else if (mover != nullptr) {
    MovingSaveFields(*mover, v);
  } else {
    BaseSaveFields(o, v);
  }
}

}  // namespace vux::object
