// One object record of every type, as the writer makes it from a fixture
// object, with a JSON merge patch from the input applied over it (any member
// replaced, removed or added), checked by the load's dry run on a scratch
// object: it never crashes, leaves nothing behind, and a refusal names the
// record ("object <id>..." or "objects..."). A record that passes is read
// again after the dry run of a list of it, through the list's look-up tape
// and without, by the dry run's callbacks or by a set that refuses every
// sprite (the reading then goes another way than the tape's): the same
// message, and the same object written again.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "game/rand.h"
#include "game/rand_hold.h"
#include "objects/class_cast.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "world/path.h"
#include "objects/save_fields.h"
#include "objects/staff.h"
#include "savegame/object_reader.h"
#include "savegame/world_save.h"
#include "savegame_testsupport/every_kind_world.h"

namespace {

using namespace vux;
using nlohmann::json;

using save_test::EveryKindWorld;
using Kind = save_test::ObjectKind;
constexpr const auto& kKinds = save_test::kEveryKind;

const json& Catalog() {
  static const json catalog = {{"buildings", {"bar", "stage"}}, {"beers", {"lager"}}, {"events", {"show"}}};
  return catalog;
}

// The record read into a new object of its type, through tape 0 of `tapes`
// (or none): the message, and when it passed the object written again.
std::string ReadBack(const json& record, const world_save::ReadContext& context, std::uint8_t type,
                     const std::string& name, const world_save::ObjectLoadCallbacks& callbacks,
                     world_save::LookupTapes* tapes) {
  const game::RandHold hold;
  std::unique_ptr<object::Base> o = object::GetObjectFactory(type)(name.c_str());
  o->type = type;
  o->id = 7;
  std::string error;
  std::string out = "read: ";
  if (world_save::ReadObjectJson(record, context, callbacks, *o, error, {tapes, 0, true})) {
    nlohmann::ordered_json written;
    world_save::WriteObjectJson(*o, world_save::MakeJsonContext(formats::SaveOrigin{}, Catalog()), written, error);
    out += written.dump();
  }
  out += " error: " + error;
  if (auto* mover = object::ClassCast<object::Mover>(*o)) {
    path::ReleaseCursor(mover->path);
    mover->path = nullptr;
  }
  o->id = 0xFFFFFFFFu;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static EveryKindWorld* world = new EveryKindWorld;
  static const world_save::ReadContext context = world_save::MakeReadContext(formats::SaveOrigin{}, Catalog());
  static const world_save::ObjectLoadCallbacks dry_run =
      world_save::DryRunCallbacks([](const char* name) { return std::string(name) != "missing"; });
  if (size == 0) return 0;
  const Kind& kind = kKinds[data[0] % std::size(kKinds)];
  // The kind's record as written, once per kind.
  static json records[std::size(kKinds)];
  json& base = records[&kind - kKinds];
  if (base.is_null()) {
    object::Base* o = world->Create(kind.name, kind.type);
    nlohmann::ordered_json written;
    std::string error;
    world_save::WriteObjectJson(*o, world_save::MakeJsonContext(formats::SaveOrigin{}, Catalog()), written, error);
    world->manager->DeleteObject(o->id);
    base = json(written);
  }
  json record = base;
  const json patch = json::parse(data + 1, data + size, nullptr, false);
  if (patch.is_discarded()) return 0;
  record.merge_patch(patch);
  const std::uint64_t calls = game::RandCalls();
  const std::int32_t mechanics = object::StaffClassCount(object::kMechanic);
  std::string error;
  std::uint8_t type = 0;
  std::string name;
  bool passed = world_save::ReadObjectHeaderJson(record, context, type, name, error);
  if (passed) passed = world_save::CheckObject(record, context, type, dry_run, error);
  if (!passed && error.rfind("object", 0) != 0) __builtin_trap();
  // The dry run changes nothing of the game.
  if (game::RandCalls() != calls || object::StaffClassCount(object::kMechanic) != mechanics) __builtin_trap();
  if (passed) {
    static const world_save::ObjectLoadCallbacks refusing =
        world_save::DryRunCallbacks([](const char*) { return false; });
    const world_save::ObjectLoadCallbacks& again = size % 2 == 0 ? dry_run : refusing;
    const json list = json::array({record});
    world_save::LookupTapes tapes;
    if (world_save::CheckObjectList(list, context, dry_run, error, &tapes) &&
        ReadBack(list[0], context, type, name, again, &tapes) != ReadBack(list[0], context, type, name, again, nullptr))
      __builtin_trap();
  }
  object::SavedObjects::Header header;
  world_save::ReadObjectManagerJson(json::object(), json::array({record}), context, header, error);
  return 0;
}
