// The elements of "objects": the header members, then the object's field
// tables, then a building's direction; and "managers"."objects".
#include <algorithm>
#include <bit>
#include <cstring>

#include <nlohmann/json.hpp>

#include "content/save_codec.h"
#include "content/save_writers.h"
#include "objects/object.h"
#include "objects/save_fields.h"
#include "objects/scenery.h"
#include "savegame/world_save.h"

namespace vux::world_save {
namespace {

using nlohmann::ordered_json;

bool Writable(int type) { return type >= 1 && type <= 20; }

void WriteHeader(const object::Base& o, ordered_json& record) {
  const std::string type = ObjectTypeKey(std::string_view(o.name, strnlen(o.name, sizeof o.name)));
  record["id"] = o.id;
  record["kind"] = object::ObjectKindWord(o.type);
  record["type"] = type;
  if (const char* klass = object::ObjectClassWord(o.type); *klass != '\0') record["class"] = klass;
  ordered_json pos = ordered_json::array();
  for (const float coordinate : o.position) pos.push_back(formats::SaveFloat(std::bit_cast<std::uint32_t>(coordinate)));
  record["pos"] = std::move(pos);
  if (const auto* scenery = dynamic_cast<const object::Scenery*>(&o)) {
    const std::string created_as = ObjectTypeKey(
        std::string_view(scenery->definition_key, strnlen(scenery->definition_key, sizeof scenery->definition_key)));
    if (created_as != type) record["created_as"] = created_as;
  }
}

constexpr const char* kDirections[4] = {"n", "e", "s", "w"};
constexpr std::size_t kRecordRoom = 16;

}  // namespace

bool HasObjectWriter(const object::Base& object) { return Writable(object.type); }

namespace {

bool WriteRecord(const object::Base& object, const JsonContext& context, ordered_json& record, std::string& error,
                 SectionRooms* rooms) {
  error.clear();
  const std::string label = std::string(object::ObjectKindWord(object.type)) + " " + std::to_string(object.id);
  if (!Writable(object.type)) {
    error = label + ": no writer for object type " + std::to_string(object.type);
    return false;
  }
  record = ordered_json::object();
  // Room for every member at once: a growing object copies its members. A
  // writer of many records knows what the last record of the kind held (under
  // a name with a space, which no section has).
  const std::string record_room = std::string(object::ObjectKindWord(object.type)) + " record";
  std::size_t room = kRecordRoom;
  if (rooms != nullptr) {
    const auto known = rooms->find(record_room);
    if (known != rooms->end()) room = known->second;
  }
  record.get_ref<ordered_json::object_t&>().reserve(room);
  WriteHeader(object, record);
  ObjectWriter writer(label, context, record, error);
  writer.UseSectionRooms(rooms);
  // The writer only looks at the object.
  object::ObjectSaveFields(const_cast<object::Base&>(object), writer);
  writer.NoteSectionRooms();
  if (object.type == object::kBuilding) {
    // A building faces one of four ways; the record says which as a letter.
    ordered_json& sprite = record["sprite"];
    const auto dir = sprite.is_object() && sprite.contains("dir") ? sprite["dir"].get<std::uint64_t>() : 0;
    if (dir > 3) {
      error = label + ": building rotation out of range";
      return false;
    }
    sprite.erase("dir");
    record["dir"] = kDirections[dir];
  }
  if (rooms != nullptr) {
    std::size_t& kept = (*rooms)[record_room];
    kept = std::max(kept, record.size());
  }
  return error.empty();
}

}  // namespace

bool WriteObjectJson(const object::Base& object, const JsonContext& context, ordered_json& record,
                     std::string& error) {
  return WriteRecord(object, context, record, error, nullptr);
}

bool WriteObjectJson(const object::Base& object, const JsonContext& context, ordered_json& record,
                     std::string& error, SectionRooms& rooms) {
  return WriteRecord(object, context, record, error, &rooms);
}

bool WriteObjectManagerJson(std::uint32_t next_id, std::uint8_t keyline, ordered_json& out, std::string& error) {
  error.clear();
  out = ordered_json::object();
  out["next_id"] = next_id;
  if (keyline > 1) error = "ObjectManager.keyline: bool value " + std::to_string(keyline);
  out["keyline"] = keyline != 0;
  return error.empty();
}

}  // namespace vux::world_save
