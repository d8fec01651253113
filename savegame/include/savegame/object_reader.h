#pragma once
// Reading the elements of "objects" back: the record's identity (its header),
// a whole record into an object of its type, "managers"."objects" with the
// order of the array into the object manager's saved header, and the load's
// dry run of every record on a scratch object.
//
// A record is read through its field tables (objects/save_fields.h) by a
// FieldReader with the object rules; whatever reaches past the object (new
// sprite instances, the vehicle circuits, the scenery's draw routine and
// footprint, the staff kinds' game-wide counters, the map's areas, a
// building's show schedule, queue and thoughts) goes through an
// ObjectLoadCallbacks record. The live set works on the running game; the
// dry-run set checks what the live set would refuse and changes nothing, so
// a record that passes the dry run does not fail in the rebuild.
//
// Messages: "object <id>: not an object", "object <id>: no reader for object
// type <n>", "object <id>.<key>: <message>" (the first of a record only),
// "objects: an entry without an id", "object <id>: no object type for kind
// '<kind>'", "object <id>.created_as: a character outside the code page",
// "managers.objects: not an object", "object <id>: not in the order
// buildings, guests, others", "object <id>: its list is full",
// "managers.objects.next_id: not a 32-bit unsigned number",
// "managers.objects.keyline: not a bool", "objects: not an array",
// "objects[<i>]: no reader for object type <n>".
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "content/save_contexts.h"
#include "content/section_codec.h"
#include "objects/building.h"
#include "objects/manager.h"

namespace vux::object { class Base; class Scenery; class Building; }

namespace vux::world_save {

struct ObjectLoadCallbacks {
  // Places the object at the saved position (float bits x, y, z).
  std::function<void(object::Base&, const std::uint32_t bits[3])> SetPosition;
  // Gives the object a new instance of the named sprite in the slot that
  // `key` names ("base.sprite": its sprite; "<section>.attached": the sprite
  // it carries); false when there is no sprite of that name.
  std::function<bool(object::Base&, std::string_view key, const char* name)> CreateSprite;
  // The circuit of a jet ski (0) or speedboat (1): its number of points and
  // its points as tile x, y pairs (null for none).
  std::function<std::int32_t(int circuit)> CircuitPointCount;
  std::function<const std::int32_t*(int circuit)> CircuitPoints;
  std::function<void(object::Scenery&)> SetSceneryDraw;
  std::function<void(object::Scenery&)> JoinSceneryFootprint;
  // A staff kind's game-wide counter ("mechanic.class_count", "builder.whistling", ...).
  std::function<void(const char* key, std::int32_t value)> SetClassCounter;
  // Whether the map has a beach area of that index.
  std::function<bool(std::int32_t index)> AreaByIndex;
  std::function<void(object::Building&, const BuildingEventsJson&)> LoadBuildingEvents;
  // False with "building.queue.<key>: ..." when the queue does not fit.
  std::function<bool(object::Building&, const BuildingQueueJson&, std::string& error)> LoadBuildingQueue;
  std::function<void(object::Building&, const std::vector<BuildingThoughtJson>&)> LoadBuildingThoughts;
};

// The live set: the running World's circuits and areas, the scenery's and
// buildings' own load functions, the staff counters, and the sprite maker
// the game installs (SetObjectSpriteMaker).
ObjectLoadCallbacks LiveObjectCallbacks();
using ObjectSpriteMaker = bool (*)(object::Base& object, std::string_view key, const char* name);
void SetObjectSpriteMaker(ObjectSpriteMaker maker);

// The dry-run set: nothing changes; `CreateSprite` asks `sprite_exists`
// (every name passes when it is empty), `AreaByIndex` passes every index,
// `LoadBuildingQueue` refuses what the live queue load refuses of the record
// itself (unequal guest and commodity lists, more guests than places).
ObjectLoadCallbacks DryRunCallbacks(std::function<bool(const char* name)> sprite_exists = {});

// True for the object types 1 to 20.
bool HasObjectReader(std::uint8_t type);

// The record's type from "kind" and "class", and its "created_as" (by
// default its "type") in the pack's code page: the name the object is built
// from. `id` (may be null) receives the record's id.
bool ReadObjectHeaderJson(const nlohmann::json& record, const ReadContext& context, std::uint8_t& type,
                          std::string& created_as, std::string& error, std::uint32_t* id = nullptr);

// The look-up tape a record reading makes or is given (LookupTapes): the
// tape of record `index` of `tapes`, none without tapes.
struct TapeUse {
  LookupTapes* tapes = nullptr;
  std::size_t index = 0;
  bool replay = false;
};

// Reads the record into `object`, whose class must be that of its type and
// whose constructor has run; messages name the object by its id.
bool ReadObjectJson(const nlohmann::json& record, const ReadContext& context, const ObjectLoadCallbacks& callbacks,
                    object::Base& object, std::string& error, TapeUse tape = {});

// "managers"."objects" and the order of "objects" as the object manager's
// saved header (ids by list slot, -1 for an empty slot).
bool ReadObjectManagerJson(const nlohmann::json& managers_objects, const nlohmann::json& objects,
                           const ReadContext& context, object::SavedObjects::Header& header, std::string& error);

// The dry run of one record on a scratch object of its type, made from the
// type's factory and discarded afterwards.
bool CheckObject(const nlohmann::json& record, const ReadContext& context, std::uint8_t type,
                 const ObjectLoadCallbacks& dry_run, std::string& error);
// The dry run of the whole array: every header, then every record. With
// `tapes`, they are cleared and the look-ups of record i kept as its tape i.
bool CheckObjectList(const nlohmann::json& objects, const ReadContext& context, const ObjectLoadCallbacks& dry_run,
                     std::string& error, LookupTapes* tapes = nullptr);

// The object manager's view of a staged document for Manager::LoadSaved:
// every failure goes to `fail` ("objects: no entry <i>", a reader's message),
// which ends the load.
class DocumentObjects final : public object::SavedObjects {
 public:
  DocumentObjects(const nlohmann::json& document, const ReadContext& context, ObjectLoadCallbacks callbacks,
                  std::function<void(const std::string&)> fail);
  // Also frees the records of "objects" once they are read (a few at a
  // time, while they are still in the cache): for a document read once and
  // dropped, whose freeing would otherwise walk it all again cold. Each
  // record must then be read at most once, in order. `tapes` (may be null)
  // are those CheckObjectList made over this document's "objects": record
  // i is read through tape i; a record's tape is dropped when the record is
  // freed, and all of them when this reader goes.
  struct FreeReadRecords {};
  DocumentObjects(nlohmann::json& document, const ReadContext& context, ObjectLoadCallbacks callbacks,
                  std::function<void(const std::string&)> fail, FreeReadRecords, LookupTapes* tapes = nullptr);
  ~DocumentObjects() override;
  DocumentObjects(const DocumentObjects&) = delete;
  DocumentObjects& operator=(const DocumentObjects&) = delete;
  void ReadManager(Header& out) override;
  void ReadObjectHeader(std::uint32_t index, std::uint8_t& type, std::string& name) override;
  void ReadObject(object::Base* object, std::uint8_t type, std::uint32_t index) override;

 private:
  const nlohmann::json* Entry(std::uint32_t index);
  void ReleaseUpTo(std::uint32_t index);

  const nlohmann::json& document_;
  nlohmann::json* releasable_ = nullptr;
  std::uint32_t released_ = 0;
  LookupTapes* tapes_ = nullptr;
  const ReadContext& context_;
  ObjectLoadCallbacks callbacks_;
  std::function<void(const std::string&)> fail_;
};

}  // namespace vux::world_save
