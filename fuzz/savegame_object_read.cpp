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
#include "objects_testsupport/performer_fixtures.h"
#include "objects_testsupport/things_fixtures.h"
#include "savegame/object_reader.h"
#include "savegame/world_save.h"

namespace {

using namespace vux;
using nlohmann::json;

// The show fixtures' world with the things' catalog and factories as well.
struct EveryKindWorld : object_test::PerformerWorld {
  EveryKindWorld() {
    tables::WorldParams& p = *object_test::Day().params;
    object_test::AddSceneryDef(p, "bench", "bench");
    object_test::AddTables(p);
    object_test::AddVehicles(p);
    object::ThingServices t;
    t.create_sprite = [](const char* name) -> object::ThingSprite* { return new object_test::FakeThingSprite(name); };
    object::SetThingServices(t);
    object::RegisterThingFactories();
  }
};

struct Kind {
  unsigned char type;
  const char* name;
};
constexpr Kind kKinds[] = {
    {object::kScenery, "bench"},        {object::kBuilding, "BAR"},         {object::kGuest, "tourist"},
    {object::kVehicle, "JETSKIVEHICLE"}, {object::kFurniture, "TABLE4"},    {object::kServiceStaff, "barman"},
    {object::kLifeguard, "lifeguard"},  {object::kMechanic, "mechanic"},   {object::kRep, "rep"},
    {object::kBuilder, "builder"},      {object::kCleaner, "cleaner"},     {object::kSecurityGuard, "security"},
    {object::kShark, "shark"},          {object::kCabaret, "Cabaret"},     {object::kSinger, "Singer"},
    {object::kWeightLifter, "WeightLifter"}, {object::kCatwalk, "Catwalk"}, {object::kWetTShirt, "WetTShirt"},
    {object::kSnootyStaff, "barman"},   {object::kAerobic, "Aerobic"},
};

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
