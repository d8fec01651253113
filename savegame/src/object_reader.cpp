// Reading the elements of "objects" back into objects, their headers, the
// object manager's saved header, and the dry run on scratch objects.
#include "savegame/object_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/exact_float.h"
#include "base/json_release.h"
#include "content/section_codec.h"
#include "game/context.h"
#include "game/rand_hold.h"
#include "objects/building.h"
#include "objects/class_cast.h"
#include "objects/object.h"
#include "objects/save_fields.h"
#include "objects/scenery.h"
#include "objects/staff.h"
#include "objects/table.h"
#include "objects/vehicle.h"
#include "objects/world_ties.h"
#include "savegame/world_save.h"
#include "world/map.h"
#include "world/path.h"
#include "world/world.h"

namespace vux::world_save {
namespace {

using nlohmann::json;

// Turns saved JSON records back into game objects and can try them out beforehand on scratch
// objects. A record's header gives the type, id and creation name; the body is then read by
// walking the object's save fields with a RecordReader. Whatever reaches past the object goes
// through ObjectLoadCallbacks, whose live set changes the world and whose dry-run set does not.
// CheckObjectList can fill lookup tapes that DocumentObjects replays by the same index.
// DocumentObjects serves the load entry by entry and can free records behind it, so entries must
// then be read in rising order.
struct KindType {
  const char* word;
  std::uint8_t type;
};
// The numbers must agree with the object type constants, because a type found here is later
// compared with object::kBuilding, object::kGuest and others. Staff and performers are missing on
// purpose: their type hangs on the class word, looked up in kClasses.
constexpr KindType kKinds[] = {{"scenery", 1}, {"building", 2}, {"guest", 3}, {"vehicle", 4}, {"table", 5}, {"animal", 13}};
constexpr KindType kClasses[] = {{"service", 6},    {"lifeguard", 7}, {"mechanic", 8},      {"rep", 9},
                                 {"builder", 10},   {"cleaner", 11},  {"security", 12},     {"cabaret", 14},
                                 {"singer", 15},    {"weightlifter", 16}, {"catwalk", 17}, {"wettshirt", 18},
                                 {"waiter", 19},    {"aerobic", 20}};

// A JSON integer from 0 up (a value made in code may hold one as signed).
std::optional<std::uint64_t> Natural(const json& value) {
  // Unsigned values must be taken first: is_number_integer is true for them too, and one above the
  // signed range would turn negative in the next test.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return std::nullopt;
}

// A text member in place; empty when missing or no text.
std::string_view TextView(const json& record, std::string_view name) {
  // The view points into the record's own string, so it is good as long as the record is neither
  // changed nor freed. A record that is no object finds nothing and gives the empty view.
  const auto it = record.find(name);
  return it != record.end() && it->is_string() ? std::string_view(it->get_ref<const std::string&>())
                                               : std::string_view();
}

// Gives 0 when no type fits, which the header reader treats as an error. The class counts for
// staff and performers alone: "staff" with "cleaner" gives 11, while "guest" gives 3 whatever its
// class says. Both kinds share one class table, so the kind does not narrow the classes down.
std::uint8_t TypeOf(std::string_view kind, std::string_view klass) {
  for (const KindType& k : kKinds)
    if (kind == k.word) return k.type;
  if (kind != "staff" && kind != "performer") return 0;
  for (const KindType& c : kClasses)
    if (klass == c.word) return c.type;
  return 0;
}

// The reader of one record: the table reader with the callbacks at the
// members that reach past the object.
class RecordReader final : public FieldReader {
 public:
  RecordReader(SectionReader& reader, object::Base& object, const ObjectLoadCallbacks& callbacks)
      : FieldReader(reader, ReadRules::kObject), object_(object), callbacks_(callbacks) {}

  void Name(std::string_view key, char* bytes, std::size_t width) override {
    // The text is read into the buffer first, since the sprite is made from those bytes. An object
    // that already has a sprite keeps it, so the callback is not asked for a second one.
    FieldReader::Name(key, bytes, width);
    // An object saved without a sprite ("") goes on without one.
    if (key != "base.sprite" || reader().Failed() || object_.sprite != nullptr || bytes[0] == '\0') return;
    if (!callbacks_.CreateSprite(object_, key, bytes)) reader().Fail(std::string(key) + ": no sprite " + bytes);
  }

  bool Attached(std::string_view key, SavedSprite& sprite, bool present) override {
    // True is returned only once the sprite has been made; an absent member gives false without an
    // error, a sprite that cannot be made gives false with one.
    if (!FieldReader::Attached(key, sprite, present) || reader().Failed()) return false;
    if (callbacks_.CreateSprite(object_, key, sprite.name.c_str())) return true;
    reader().Fail(std::string(key) + ": no sprite " + sprite.name);
    return false;
  }

  // A show schedule holds exactly three slots, each an object; anything else
  // ends the record before the schedule reaches a callback.
  bool Present(std::string_view key, bool present) override {
    const bool found = FieldReader::Present(key, present);
    if (!found || key != "building.events" || reader().Failed()) return found;
    const json* slots = reader().Find("building.events.slots");
    // A missing or null slot list passes without the checks below.
    if (slots == nullptr || slots->is_null()) return found;
    if (!slots->is_array() || slots->size() != 3) {
      reader().Fail("building.events.slots: not a list of 3");
      return found;
    }
    for (const json& slot : *slots) {
      if (slot.is_object()) continue;
      // Failing only marks the reader. The walk over the fields goes on, and HandOnBuilding looks
      // at the mark before it passes the schedule to a callback.
      reader().Fail("building.events.slots: not an object");
      break;
    }
    return found;
  }

  void Counter(std::string_view key, std::int32_t& value) override {
    FieldReader::Counter(key, value);
    // Class counters belong to a whole staff class and not to this object, so a record that has
    // already failed must not change them.
    if (!reader().Failed()) callbacks_.SetClassCounter(std::string(key).c_str(), value);
  }


 private:
  object::Base& object_;
  const ObjectLoadCallbacks& callbacks_;
};

// A count or index the object uses on a fixed table: "<key>: <n> over <limit>".
void Limit(SectionReader& reader, const char* key, std::int64_t value, std::uint32_t limit) {
  // The cast makes one comparison cover both ends: -1 becomes 4294967295 and is over any smaller
  // limit. A value equal to the limit passes, as a count may fill its table.
  const auto n = static_cast<std::uint32_t>(value);
  if (n > limit) reader.Fail(std::string(key) + ": " + std::to_string(n) + " over " + std::to_string(limit));
}

// Runs after all fields are read and before anything is handed on. The values stay in the object
// even when they fail, so the mark on the reader is what keeps them from being used.
void CheckCounts(SectionReader& reader, object::Base& o) {
  if (auto* b = object::ClassCast<object::Building>(o)) {
    Limit(reader, "building.non_serve_staff_count", b->non_serve_staff_count, object::kMaxStaff);
    Limit(reader, "building.vehicle_count", b->vehicle_count, object::kMaxVehicles);
    Limit(reader, "building.table_count", b->table_count, object::kMaxTables);
    Limit(reader, "building.lounger_count", b->lounger_count, object::kMaxLoungers);
  }
  if (auto* v = object::ClassCast<object::Vehicle>(o)) {
    Limit(reader, "vehicle.way_point_count", v->way_point_count, object::kMaxRouteStops);
  }
  if (auto* s = object::ClassCast<object::Scenery>(o)) {
    Limit(reader, "scenery.attached_count", s->attached_count, std::size(s->attached_guests));
  }
  auto* m = object::ClassCast<object::Mover>(o);
  // Objects that do not move, or that have no route, are done here, since the rest follows the
  // path pointers.
  if (m == nullptr || m->path == nullptr || !m->path->route) return;
  // The route is the mover's own; its cursor stands on a step of it, every
  // step a tile of the map.
  const path::Route& route = *m->path->route;
  Limit(reader, "moving.path.current_step", m->path->position, static_cast<std::uint32_t>(route.tiles.size()));
  for (const auto& [x, y] : route.tiles) {
    // As unsigned numbers, negative coordinates become huge, so this single test refuses them
    // along with those past the far edge.
    if (static_cast<std::uint32_t>(x) >= kSavedGridSide || static_cast<std::uint32_t>(y) >= kSavedGridSide) {
      reader.Fail("moving.path.steps: tile " + std::to_string(x) + ", " + std::to_string(y) + " off the map");
      break;
    }
  }
}

// "pos": three floats, null giving 0.
void ReadPosition(SectionReader& reader, const json& record, object::Base& o, const ObjectLoadCallbacks& callbacks) {
  // The floats travel as raw 32-bit patterns, so no value is rounded on the way. [1.5, null, 2.0]
  // gives 0x3FC00000, 0 and 0x40000000; a record without "pos" gives three zeros.
  std::uint32_t bits[3] = {0, 0, 0};
  if (const auto it = record.find(std::string_view("pos")); it != record.end()) {
    if (!it->is_array() || it->size() != 3) {
      reader.Fail("pos: not an [x, y, z] list");
      return;
    }
    for (std::size_t i = 0; i < 3; ++i) {
      const json& element = (*it)[i];
      if (element.is_null()) continue;
      if (const auto parsed = json_float::ParseBits(element)) {
        bits[i] = *parsed;
      } else {
        reader.Fail("pos: not a float");
      }
    }
  }
  // Also skipped when the type name before it failed, so a bad record does not place its object.
  if (!reader.Failed()) callbacks.SetPosition(o, bits);
}

// "type" into the object's name.
void ReadTypeName(SectionReader& reader, FieldReader& fields, object::Base& o) {
  // The buffer starts zeroed and is copied whole, which leaves no bytes of the older name behind
  // the new one. On a failure the object keeps the name it had.
  char name[object::kNameCapacity] = {};
  fields.Name("type", name, sizeof name);
  if (!reader.Failed()) std::memcpy(o.name, name, sizeof name);
}

// The place of a letter is the direction number stored in the sprite: n 0, e 1, s 2, w 3.
constexpr const char* kDirections = "nesw";

// A building faces the way "dir" says.
void ReadDirection(SectionReader& reader, const json& record, object::Base& o) {
  const auto it = record.find(std::string_view("dir"));
  if (it == record.end() || it->is_null()) return;
  const char* at = it->is_string() && it->get_ref<const std::string&>().size() == 1
                       ? std::strchr(kDirections, it->get_ref<const std::string&>()[0])
                       : nullptr;
  // strchr also finds the end mark of the string, so a text holding a single zero byte would pass
  // as a fifth direction without the second test.
  if (at == nullptr || *at == '\0') return reader.Fail("dir: not n, e, s or w");
  // The letter has been checked by now, so a bad "dir" is refused even for an object with no
  // sprite to turn.
  if (o.sprite == nullptr) return;
  auto* state = dynamic_cast<object::SpriteState*>(o.sprite.get());
  if (state == nullptr) return;
  SavedSprite sprite;
  // The whole state is taken out, one member changed and all of it put back, so that turning the
  // sprite does not lose what the fields have already restored.
  state->SaveState(sprite);
  sprite.dir = static_cast<std::uint32_t>(at - kDirections);
  state->LoadState(sprite);
}

// Passes on the parts of a building that ObjectSaveFields collected in `sub` instead of storing.
// Thoughts are handed over even when the list is empty, events and queue only when the record had
// them. The queue comes last and is the one step here that can still refuse the record.
void HandOnBuilding(SectionReader& reader, object::Base& o, const object::BuildingSubRecords& sub,
                    const ObjectLoadCallbacks& callbacks) {
  auto* b = object::ClassCast<object::Building>(o);
  if (b == nullptr || reader.Failed()) return;
  if (sub.has_events) callbacks.LoadBuildingEvents(*b, sub.events);
  callbacks.LoadBuildingThoughts(*b, sub.thoughts);
  if (!sub.has_queue) return;
  std::string message;
  if (!callbacks.LoadBuildingQueue(*b, sub.queue, message)) reader.Fail(message);
}

// Finishes what needs the world and not just the record. Each cast gives null for an object of
// another class, so the blocks can be tried in turn on whatever object came in.
void HandOnThings(SectionReader& reader, object::Base& o, const ObjectLoadCallbacks& callbacks) {
  // The lifeguard patrols an area of the map, or none (also when the saved
  // area is not on this map).
  if (auto* l = object::ClassCast<object::Lifeguard>(o))
    l->has_beach_area = l->has_beach_area && callbacks.AreaByIndex(l->beach_area);
  // Drawing and footprint reach past the record's own values, so they wait until the record is
  // known to be good.
  if (auto* s = object::ClassCast<object::Scenery>(o); s != nullptr && !reader.Failed()) {
    callbacks.SetSceneryDraw(*s);
    callbacks.JoinSceneryFootprint(*s);
  }
  // The circuit is not taken from the record: count and points are fetched again from the
  // callbacks, and the vehicle holds a plain pointer it does not own.
  if (auto* v = object::ClassCast<object::Vehicle>(o); v != nullptr && (v->vehicle_type == 0 || v->vehicle_type == 1)) {
    v->circuit_point_count = callbacks.CircuitPointCount(v->vehicle_type);
    v->circuit_points = callbacks.CircuitPoints(v->vehicle_type);
  }
}

// Null until SetObjectSpriteMaker is called. Until then the live CreateSprite gives false, which
// fails every record that needs a sprite made.
ObjectSpriteMaker g_sprite_maker = nullptr;

}  // namespace

void SetObjectSpriteMaker(ObjectSpriteMaker maker) { g_sprite_maker = maker; }

// The functions capture nothing and look up the world or the sprite maker at each call, so this
// set can be built before either is in place.
ObjectLoadCallbacks LiveObjectCallbacks() {
  ObjectLoadCallbacks c;
  c.SetPosition = [](object::Base& o, const std::uint32_t bits[3]) {
    const float xyz[3] = {std::bit_cast<float>(bits[0]), std::bit_cast<float>(bits[1]), std::bit_cast<float>(bits[2])};
    o.SetPosition(xyz);
    // SetPosition stands the object on the ground; the saved height is kept,
    // so a table or a swimmer comes back where it was.
    o.position[2] = xyz[2];
  };
  c.CreateSprite = [](object::Base& o, std::string_view key, const char* name) {
    return g_sprite_maker != nullptr && g_sprite_maker(o, key, name);
  };
  c.CircuitPointCount = [](int circuit) {
    const world::World* w = game::GetContext().world;
    // Without a world the count is 0 and the pointer below is null, so the two still agree.
    return w != nullptr ? w->CircuitPointCount(circuit) : 0;
  };
  c.CircuitPoints = [](int circuit) -> const std::int32_t* {
    const world::World* w = game::GetContext().world;
    const world::CircuitPoint* points = w != nullptr ? w->CircuitPoints(circuit) : nullptr;
    // The points are handed out as a flat run of integers. The size check makes sure that no
    // padding lies between them, so a count of n points spans 2n integers.
    static_assert(sizeof(world::CircuitPoint) == 2 * sizeof(std::int32_t));
    return points != nullptr ? &points->x : nullptr;
  };
  c.SetSceneryDraw = [](object::Scenery& s) { object::ScenerySetDraw(s); };
  c.JoinSceneryFootprint = [](object::Scenery& s) { object::SceneryJoinFootprint(s); };
  c.SetClassCounter = [](const char* key, std::int32_t value) {
    static constexpr KindType kCounters[] = {{"mechanic.class_count", object::kMechanic},
                                             {"rep.class_count", object::kRep},
                                             {"builder.class_count", object::kBuilder},
                                             {"cleaner.class_count", object::kCleaner},
                                             {"security.class_count", object::kSecurityGuard}};
    // This key is a single shared value and not the count of a class, so it is kept out of the
    // table below. Keys found in neither place are ignored.
    if (std::string_view(key) == "builder.whistling") {
      object::BuildersWhistling() = value;
      return;
    }
    for (const KindType& k : kCounters)
      if (std::string_view(key) == k.word) object::SetStaffClassCount(k.type, value);
  };
  c.AreaByIndex = [](std::int32_t index) {
    const world::World* w = game::GetContext().world;
    // Without a world, a map or an area at this index the answer is false, and the lifeguard then
    // goes on without a beach area.
    return w != nullptr && w->map_grid != nullptr && index >= 0 &&
           static_cast<std::size_t>(index) < w->map_grid->beach_areas.size();
  };
  c.LoadBuildingEvents = [](object::Building& b, const BuildingEventsJson& r) { object::BuildingLoadEventsJson(b, r); };
  c.LoadBuildingQueue = [](object::Building& b, const BuildingQueueJson& r, std::string& error) {
    return object::BuildingLoadQueueJson(b, r, error);
  };
  c.LoadBuildingThoughts = [](object::Building& b, const std::vector<BuildingThoughtJson>& list) {
    object::BuildingLoadThoughtsJson(b, list);
  };
  return c;
}

// These stand in for the live set while scratch objects are read, so trying a record leaves world,
// map and class counters alone. Without a `sprite_exists` test every sprite name is accepted.
ObjectLoadCallbacks DryRunCallbacks(std::function<bool(const char* name)> sprite_exists) {
  ObjectLoadCallbacks c;
  c.SetPosition = [](object::Base&, const std::uint32_t*) {};
  c.CreateSprite = [exists = std::move(sprite_exists)](object::Base&, std::string_view, const char* name) {
    return !exists || exists(name);
  };
  c.CircuitPointCount = [](int) { return 0; };
  c.CircuitPoints = [](int) -> const std::int32_t* { return nullptr; };
  c.SetSceneryDraw = [](object::Scenery&) {};
  c.JoinSceneryFootprint = [](object::Scenery&) {};
  c.SetClassCounter = [](const char*, std::int32_t) {};
  // The dry run accepts any index, because an area that is not on the map does not refuse a record
  // in the live load either.
  c.AreaByIndex = [](std::int32_t) { return true; };
  c.LoadBuildingEvents = [](object::Building&, const BuildingEventsJson&) {};
  c.LoadBuildingQueue = [](object::Building&, const BuildingQueueJson& r, std::string& error) {
    // Guests and commodities are parallel lists, so 3 guests with 2 commodities are refused. The
    // length is compared only once the two agree.
    if (r.guests.size() != r.commodities.size()) {
      error = "building.queue.commodities: " + std::to_string(r.commodities.size()) + " entries for " +
              std::to_string(r.guests.size()) + " guests";
    } else if (r.guests.size() > r.max_length) {
      error = "building.queue.guests: " + std::to_string(r.guests.size()) + " over " + std::to_string(r.max_length);
    }
    // The result rests on the message, so `error` must come in empty; HandOnBuilding passes a new
    // string for each record.
    return error.empty();
  };
  c.LoadBuildingThoughts = [](object::Building&, const std::vector<BuildingThoughtJson>&) {};
  return c;
}

// The range is the same 1 to 20 that kKinds and kClasses cover between them. The test matters for
// callers that set a type themselves and do not take it from a header.
bool HasObjectReader(std::uint8_t type) { return type >= 1 && type <= 20; }

// Reads just enough to choose a factory and call it: type, id and creation name in the game's own
// encoding. The checks run in the order id, type, name, and the first that fails sets the message.
// `created_as` comes back empty on every failure, while `type` may already be set, so callers must
// go by the result.
bool ReadObjectHeaderJson(const json& record, const ReadContext& context, std::uint8_t& type, std::string& created_as,
                          std::string& error, std::uint32_t* id_out) {
  error.clear();
  type = 0;
  created_as.clear();
  // A record that is no object takes the same way as one without an id and gets the same message.
  const auto id_it = record.is_object() ? record.find(std::string_view("id")) : record.end();
  const std::optional<std::uint64_t> saved_id = id_it != record.end() ? Natural(*id_it) : std::nullopt;
  if (!saved_id) {
    error = "objects: an entry without an id";
    return false;
  }
  const auto id = static_cast<std::uint32_t>(*saved_id);
  if (id_out != nullptr) *id_out = id;
  // Most records pass: the label is made only for a message.
  const auto label = [id] { return "object " + std::to_string(id); };
  const std::string_view kind = TextView(record, "kind");
  type = TypeOf(kind, TextView(record, "class"));
  if (type == 0) {
    error = label() + ": no object type for kind '" + std::string(kind) + "'";
    return false;
  }
  // "type" serves as the creation name unless the record has a "created_as" of its own.
  std::string_view text = TextView(record, "type");
  if (const auto it = record.find(std::string_view("created_as")); it != record.end()) {
    // A created_as that is present but not a string does not fall back to "type". It is replaced
    // by bytes that are not valid UTF-8, and the encoder below decides on them like on any other
    // text.
    text = it->is_string() ? std::string_view(it->get_ref<const std::string&>()) : std::string_view("\x80\xff");
  }
  // A context without an encoder counts as a failure, since the name cannot be compared with the
  // game's data in its JSON form.
  if (!context.encode_text || !context.encode_text(text, created_as)) {
    created_as.clear();
    error = label() + ".created_as: a character outside the code page";
    return false;
  }
  // An object is made from a name of at most 31 bytes.
  if (created_as.size() >= object::kNameCapacity) {
    // The size goes into the message before the name is cleared. It is the length after encoding,
    // which is what has to fit.
    error = label() + ".created_as: text of " + std::to_string(created_as.size()) + " bytes";
    created_as.clear();
    return false;
  }
  return true;
}

// Fills an object that already exists, whose id and type the caller must have set: the type
// selects the reader and the id labels the messages. On failure the object may be half filled,
// since fields are stored while they are read. The callbacks decide whether the read touches the
// world.
bool ReadObjectJson(const json& record, const ReadContext& context, const ObjectLoadCallbacks& callbacks,
                    object::Base& object, std::string& error, TapeUse tape) {
  error.clear();
  const std::string label = "object " + std::to_string(object.id);
  if (!record.is_object()) {
    error = label + ": not an object";
    return false;
  }
  if (!HasObjectReader(object.type)) {
    error = label + ": no reader for object type " + std::to_string(object.type);
    return false;
  }
  SectionReader reader(label.c_str(), &context, record, error, true);
  // The tape is attached before the first lookup of a member, so that recording and replay begin
  // at the same point.
  if (tape.tapes != nullptr) reader.UseTape(*tape.tapes, tape.index, tape.replay);
  RecordReader fields(reader, object, callbacks);
  ReadTypeName(reader, fields, object);
  ReadPosition(reader, record, object, callbacks);
  // A route is an object; null is no route at all, not a missing one.
  if (const json* moving = SectionReader::Member(record, "moving")) {
    const json* path = SectionReader::Member(*moving, "path");
    if (path != nullptr && !path->is_object()) reader.Fail("moving.path: not an object");
  }
  object::BuildingSubRecords sub;
  // One walk over the save fields fills the object, and `sub` gathers the building parts that must
  // wait until the counts have been checked.
  object::ObjectSaveFields(object, fields, &sub);
  CheckCounts(reader, object);
  // Comes after the field walk, because reading "base.sprite" there is what can give the building
  // the sprite to turn.
  if (object.type == object::kBuilding) ReadDirection(reader, record, object);
  HandOnBuilding(reader, object, sub, callbacks);
  HandOnThings(reader, object, callbacks);
  // The reader writes its failures into `error`, so an empty message means that every step passed.
  return error.empty();
}

// Rebuilds the object manager's header from the object list itself; slots and counts are not read
// from the manager's section, which can only add next_id and keyline.
bool ReadObjectManagerJson(const json& managers_objects, const json& objects, const ReadContext& context,
                           object::SavedObjects::Header& header, std::string& error) {
  error.clear();
  header = object::SavedObjects::Header{};
  // 0 is accepted as an object id, so free slots are marked with -1.
  header.object_ids.fill(-1);
  if (!managers_objects.is_object() || !objects.is_array()) {
    error = "managers.objects: not an object";
    return false;
  }
  // One of the three runs of slots in object_ids: where it starts, how many it holds, and the
  // header count that doubles as its fill mark.
  struct List {
    std::size_t first, capacity;
    std::uint32_t* count;
  };
  const List lists[3] = {{0, object::kBuildingCapacity, &header.buildings},
                         {object::kGuestSlotBase, object::kGuestCapacity, &header.guests},
                         {object::kOtherSlotBase, object::kOtherCapacity, &header.others}};
  int previous = 0;
  std::uint32_t next = 0;
  for (const json& record : objects) {
    std::uint8_t type = 0;
    std::string name;
    std::uint32_t id = 0;
    if (!ReadObjectHeaderJson(record, context, type, name, error, &id)) return false;
    // Everything that is neither building nor guest shares the third list.
    const int l = type == object::kBuilding ? 0 : type == object::kGuest ? 1 : 2;
    const std::string label = "object " + std::to_string(id);
    // The lists may follow each other but not mix: building, guest, vehicle passes, while a
    // building after a guest gives 0 < 1 and is refused.
    if (l < previous) {
      error = label + ": not in the order buildings, guests, others";
      return false;
    }
    // Must come before the id is stored, because a full list would otherwise write into the slots
    // of the next one.
    if (*lists[l].count == lists[l].capacity) {
      error = label + ": its list is full";
      return false;
    }
    previous = l;
    header.object_ids[lists[l].first + (*lists[l].count)++] = static_cast<std::int32_t>(id);
    // Keeps one more than the highest id so far, whatever the order: ids 4, 9 and 2 give 10.
    if (id + 1 > next) next = id + 1;
  }
  header.next_id = next;
  // A saved next_id replaces the computed one; without it the number worked out from the list
  // stands.
  if (const auto it = managers_objects.find("next_id"); it != managers_objects.end()) {
    const std::optional<std::uint64_t> next_id = Natural(*it);
    if (!next_id || *next_id > 0xFFFFFFFFu) {
      error = "managers.objects.next_id: not a 32-bit unsigned number";
      return false;
    }
    header.next_id = static_cast<std::uint32_t>(*next_id);
  }
  if (const auto it = managers_objects.find("keyline"); it != managers_objects.end()) {
    if (!it->is_boolean()) {
      error = "managers.objects.keyline: not a bool";
      return false;
    }
    header.keyline = it->get<bool>();
  }
  return true;
}

namespace {

// What `name` should name in the gameplay data for the factory of `type` to
// make it, when the data has no such entry; null when it can be made.
const char* MissingDefinition(std::uint8_t type, const char* name) {
  if (type == object::kBuilding) return object::HasBuildingDef(name) ? nullptr : "building";
  if (type == object::kScenery) return object::HasSceneryDef(name) ? nullptr : "scenery";
  if (type == object::kFurniture) return object::HasTableDef(name) ? nullptr : "table";
  if (type == object::kVehicle) return object::HasVehicleDef(name) ? nullptr : "vehicle";
  if (object::IsStaffType(type)) return object::HasStaffDef(name) ? nullptr : "staff type";
  // The remaining types are not looked up by name, so nothing can be missing for them.
  return nullptr;
}

// The dry run of a record whose header has been read: `name` its
// "created_as", `id` its id.
bool CheckObjectBody(const json& record, const ReadContext& context, std::uint8_t type, const std::string& name,
                     std::uint32_t id, const ObjectLoadCallbacks& dry_run, std::string& error, TapeUse tape = {}) {
  // A type without a factory is refused here, before the pointer is called.
  const object::ObjectFactory make = object::GetObjectFactory(type);
  if (make == nullptr) {
    error = "object " + std::to_string(id) + ": no reader for object type " + std::to_string(type);
    return false;
  }
  // Buildings, scenery, tables, vehicles and staff are made from their
  // definitions; making one the game lacks would end the game, so the load is
  // refused here.
  if (const char* missing = MissingDefinition(type, name.c_str())) {
    error = "object " + std::to_string(id) + ".created_as: no " + missing + " " + name;
    return false;
  }
  // Scratch objects draw nothing from the game's generator.
  const game::RandHold hold;
  // Declared after the hold, so the scratch object is destroyed first and its end is still covered
  // by it.
  std::unique_ptr<object::Base> scratch = make(name.c_str());
  // Both are set before the read, which picks its reader by the type and names the id in its
  // messages.
  scratch->type = type;
  scratch->id = id;
  // The result is kept and not returned at once, because the clean-up below has to run for a
  // failed record as well.
  const bool read = ReadObjectJson(record, context, dry_run, *scratch, error, tape);
  if (auto* mover = object::ClassCast<object::Mover>(*scratch)) {
    // The route cursor is given back by hand, and the pointer is cleared so that the object's end
    // does not meet a released cursor.
    path::ReleaseCursor(mover->path);
    mover->path = nullptr;
  }
  // The scratch object's end takes its id out of the map cell under it: an id
  // no object has keeps the cell of a live object with the record's id whole.
  // Nor may its end touch the running game's objects or map marks.
  scratch->id = 0xFFFFFFFFu;
  object::CutWorldTies(*scratch);
  return read;
}

}  // namespace

// Tries a single record without a tape. The header is read for name and id, but the factory and
// reader go by the `type` passed in, not by the one found in the record.
bool CheckObject(const json& record, const ReadContext& context, std::uint8_t type,
                 const ObjectLoadCallbacks& dry_run, std::string& error) {
  error.clear();
  std::string name;
  std::uint8_t header_type = 0;
  std::uint32_t id = 0;
  if (!ReadObjectHeaderJson(record, context, header_type, name, error, &id)) return false;
  return CheckObjectBody(record, context, type, name, id, dry_run, error);
}

bool CheckObjectList(const json& objects, const ReadContext& context, const ObjectLoadCallbacks& dry_run,
                     std::string& error, LookupTapes* tapes) {
  error.clear();
  // Tapes of an earlier document would not fit these records, so they go even when the list turns
  // out to be no array.
  if (tapes != nullptr) tapes->Clear();
  if (!objects.is_array()) {
    error = "objects: not an array";
    return false;
  }
  std::string name;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    std::uint8_t type = 0;
    std::uint32_t id = 0;
    if (!ReadObjectHeaderJson(objects[i], context, type, name, error, &id)) return false;
    if (!HasObjectReader(type)) {
      error = "objects[" + std::to_string(i) + "]: no reader for object type " + std::to_string(type);
      return false;
    }
    // Tape i belongs to objects[i]. DocumentObjects::ReadObject replays by the same index, so the
    // list must not be reordered or changed between check and load.
    if (!CheckObjectBody(objects[i], context, type, name, id, dry_run, error, TapeUse{tapes, i, false})) return false;
  }
  return true;
}

DocumentObjects::DocumentObjects(const json& document, const ReadContext& context, ObjectLoadCallbacks callbacks,
                                 std::function<void(const std::string&)> fail)
    : document_(document), context_(context), callbacks_(std::move(callbacks)), fail_(std::move(fail)) {}

// With this form the document is changed during the load: records are freed once they have been
// read. The document and the tapes are held by pointer and not owned, so both must outlive this
// object.
DocumentObjects::DocumentObjects(json& document, const ReadContext& context, ObjectLoadCallbacks callbacks,
                                 std::function<void(const std::string&)> fail, FreeReadRecords, LookupTapes* tapes)
    : DocumentObjects(std::as_const(document), context, std::move(callbacks), std::move(fail)) {
  releasable_ = &document;
  tapes_ = tapes;
}

DocumentObjects::~DocumentObjects() {
  // The tapes point into the document's records, so they are emptied here and cannot be followed
  // after the document is gone.
  if (tapes_ != nullptr) tapes_->Clear();
}

// Freeing records one by one would make every new object's allocation sort
// the freed pieces again; a few records together cost about the same.
constexpr std::uint32_t kReleaseBatch = 16;

// Frees the records up to and including `index`, but only when enough have piled up. With
// released_ at 0, indexes 0 to 15 free nothing and 16 frees 0 to 16; the next batch comes at 33.
// Records left over at the end stay with the document. A freed entry must not be read again.
void DocumentObjects::ReleaseUpTo(std::uint32_t index) {
  if (releasable_ == nullptr || index < released_ + kReleaseBatch) return;
  const auto it = releasable_->find("objects");
  if (it == releasable_->end() || !it->is_array()) return;
  // A tape points into its record: it goes first.
  if (tapes_ != nullptr) tapes_->DropUpTo(std::min<std::size_t>(index, it->size()));
  // Each record is released in place and the array keeps its length, so the indexes of later
  // entries do not shift.
  for (; released_ <= index && released_ < it->size(); ++released_) json_release::Release((*it)[released_]);
}

// A bad index is reported through `fail_` and gives null, which callers must test in case `fail_`
// returns. The pointer leads into the document and is good until that record is released.
const json* DocumentObjects::Entry(std::uint32_t index) {
  const auto it = document_.find("objects");
  if (it == document_.end() || !it->is_array() || index >= it->size()) {
    fail_("objects: no entry " + std::to_string(index));
    return nullptr;
  }
  return &(*it)[index];
}

void DocumentObjects::ReadManager(Header& out) {
  static const json kEmpty = json::object();
  // operator[] on a const document must not be used with a missing key, hence the test with
  // contains first. The empty values are static, so the references to them stay good.
  const json* managers = document_.contains("managers") ? &document_["managers"] : &kEmpty;
  const json& section = managers->is_object() && managers->contains("objects") ? (*managers)["objects"] : kEmpty;
  const auto it = document_.find("objects");
  static const json kNone = json::array();
  std::string error;
  if (!ReadObjectManagerJson(section, it != document_.end() ? *it : kNone, context_, out, error)) fail_(error);
}

// When the entry does not exist, `type` and `name` stay as the caller passed them.
void DocumentObjects::ReadObjectHeader(std::uint32_t index, std::uint8_t& type, std::string& name) {
  const json* entry = Entry(index);
  if (entry == nullptr) return;
  std::string error;
  if (!ReadObjectHeaderJson(*entry, context_, type, name, error)) fail_(error);
}

// Reads entry `index` into an object the caller has made from that entry's header. The type is set
// here; the id is expected to be on the object already, since messages name it.
void DocumentObjects::ReadObject(object::Base* object, std::uint8_t type, std::uint32_t index) {
  const json* entry = Entry(index);
  if (entry == nullptr || object == nullptr) return;
  object->type = type;
  std::string error;
  // The same index that CheckObjectList recorded under is replayed here. Without tapes the members
  // are looked up in the usual way.
  if (!ReadObjectJson(*entry, context_, callbacks_, *object, error, TapeUse{tapes_, index, true})) fail_(error);
  // Must stay last: the batch can include the very record that was just read.
  ReleaseUpTo(index);
}

}  // namespace vux::world_save
