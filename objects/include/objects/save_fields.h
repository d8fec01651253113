#pragma once
// The field tables of the object records of a save (see
// content/save_fields.h): one walk per saved part of an object, in the order
// of the record, under the record's dotted keys ("guest.cash",
// "building.events.slots[].event"). The save writer, the object reader and
// its dry-run check, and the snapshot emitters walk the same tables.
//
// ObjectSaveFields walks a whole record body by the object's type: its own
// sections, then "static" or "moving", then "base" and the top-level
// "sprite" (the header members "id", "kind", "type", "class", "pos" and
// "created_as" and a building's "dir" are the record's own business). A
// section is visited only when the object's class has it (a stand-in of
// another class gets the shared sections alone).
//
// Reading through the tables fills the object's fields and its existing
// sprite instances; what needs the world (new sprite instances, a mover's
// route, a building's show schedule, queue and thoughts, the staff kinds'
// game-wide counters) is read into the records below and left to the reader.
//
// Texts are written so that they read back: animation names at most 39
// bytes, a guest's name at most 127 units, a staff thought at most 255.
#include <cstdint>
#include <vector>

#include "content/save_fields.h"
#include "objects/building.h"

namespace vux::object {

class Base;
class Prop;
class Mover;
class Guest;
class Staff;
class Building;

inline constexpr std::size_t kSavedGuestNameUnits = 127;
inline constexpr std::size_t kSavedThoughtUnits = 255;
inline constexpr std::size_t kSavedSpriteName = 256;  // 255 bytes and the zero

// What a building record holds beside the building's own fields, as read.
struct BuildingSubRecords {
  bool has_events = false;
  world_save::BuildingEventsJson events;
  std::vector<world_save::BuildingThoughtJson> thoughts;
  bool has_queue = false;
  world_save::BuildingQueueJson queue;
};

// The shared sections; StaticSaveFields and MovingSaveFields end with
// BaseSaveFields. A mover's route ("moving.path") is written when it holds
// one; a reader makes the mover a new route of its own.
void BaseSaveFields(Base& object, world_save::FieldVisitor& v);
void StaticSaveFields(Prop& prop, world_save::FieldVisitor& v);
void MovingSaveFields(Mover& mover, world_save::FieldVisitor& v);

// The class sections.
void GuestSaveFields(Guest& guest, world_save::FieldVisitor& v);
// The four members appended to "guest" after the moving section.
void GuestTailSaveFields(Guest& guest, world_save::FieldVisitor& v);
void StaffSaveFields(Staff& staff, world_save::FieldVisitor& v);
// The three members appended to "staff" after the moving section.
void StaffHappinessSaveFields(Staff& staff, world_save::FieldVisitor& v);
// The staff kind's own section ("service", "lifeguard", "mechanic", "rep",
// "builder", "cleaner", "security"); nothing for other objects.
void StaffKindSaveFields(Staff& staff, world_save::FieldVisitor& v);
// "building", its sub-records taken from the building when writing and read
// into `read` (when given) when reading.
void BuildingSaveFields(Building& building, world_save::FieldVisitor& v, BuildingSubRecords* read = nullptr);
void BuildingEventsSaveFields(world_save::BuildingEventsJson& events, world_save::FieldVisitor& v);
void BuildingQueueSaveFields(world_save::BuildingQueueJson& queue, world_save::FieldVisitor& v);
// The queue's places: "building.queue.tail" and, for a length limit of 1 to
// 10 with its standing points, "building.queue.points" (limit + 1 points).
// Written with the queue; a load puts them back once the objects exist.
void BuildingQueuePlacesSaveFields(BuildingQueue& queue, world_save::FieldVisitor& v);
// "scenery", "table", "vehicle", "shark" and "performer" of those objects.
void ThingSaveFields(Base& object, world_save::FieldVisitor& v);
void PerformerSaveFields(Base& performer, world_save::FieldVisitor& v);

// The whole record body of an object of type 1 to 20 (nothing for others).
void ObjectSaveFields(Base& object, world_save::FieldVisitor& v, BuildingSubRecords* read = nullptr);

// The kind word and the class word ("" for none) of an object type; the kind
// word "staff" for a type outside 1 to 20.
const char* ObjectKindWord(int type);
const char* ObjectClassWord(int type);

}  // namespace vux::object
