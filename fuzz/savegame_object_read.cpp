// One object record of every type, as the writer makes it from a fixture
// object, with a JSON merge patch from the input applied over it (any member
// replaced, removed or added), checked by the load's dry run on a scratch
// object: it never crashes, leaves nothing behind, and a refusal names the
// record ("object <id>..." or "objects...").
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "game/rand.h"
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
  object::SavedObjects::Header header;
  world_save::ReadObjectManagerJson(json::object(), json::array({record}), context, header, error);
  return 0;
}
