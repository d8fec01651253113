// Key-to-id lookups and id accessors of the world params, one table row per
// kind: its counter, records, fatal message.
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "base/call_counter.h"
#include "base/fatal.h"
#include "base/log.h"
#include "game/fatal_error.h"
#include "world/world_params.h"

namespace vux::world::world_params {
namespace {

// Turns text keys of the gameplay data into ids, and ids into records, over the tables of one
// WorldParams. The Get functions stop the game on an unknown key, except the scenery one, which
// answers 0; the Find functions of world_params_queries answer -1 and count nothing. Accessors by
// id index the table directly, so an id from a lookup reads back the same record only while each
// record's id equals its position. The driver at the end runs over the same tables through two row
// lists, and RegisterWorldParamsDriver has to be called before it can be run by name.
test::CallCounter g_family("world.params-get-commodity-family-id");
test::CallCounter g_commodity("world.params-get-commodity-id");
test::CallCounter g_building("world.params-get-building-id");
test::CallCounter g_event("world.params-get-event-id");
test::CallCounter g_beer("world.params-get-beer-id");
test::CallCounter g_fine("world.params-get-fine-id");
test::CallCounter g_staff("world.params-get-staff-id");
test::CallCounter g_guest("world.params-get-guest-id");
test::CallCounter g_vehicle("world.params-get-vehicle-id");
test::CallCounter g_table("world.params-get-table-id");
test::CallCounter g_scenery("world.params-get-scenery-id");
// GetBuildingDef and GetBuildingKey read the same table but have a counter each, so one call to
// either shows up under its own name only.
test::CallCounter g_building_def("world.params-get-building-def");
test::CallCounter g_building_key("world.params-get-building-key");
test::CallCounter g_scenery_def("world.params-get-scenery-def");
test::CallCounter g_guest_def("world.params-get-guest-definition");
test::CallCounter g_event_def("world.params-get-event-definition");
test::CallCounter g_beer_def("world.params-get-beer-definition");
test::CallCounter g_staff_def("world.params-get-staff-definition");
test::CallCounter g_vehicle_def("world.params-get-vehicle-definition");
test::CallCounter g_table_def("world.params-get-table-definition");
test::CallCounter g_fine_def("world.params-get-fine-record");
test::CallCounter g_commodity_name("world.params-get-commodity-name");
test::CallCounter g_commodity_display("world.params-get-commodity-display-name");
test::CallCounter g_commodity_family("world.params-get-commodity-family-of");

// Same length, equal after folding A-Z to a-z.
template <typename Records>
std::int32_t Find(const Records& records, const char* key) {
  // Checked first because building a string_view from a null pointer is undefined.
  if (key == nullptr) return -1;
  const std::string_view wanted(key);
  for (const auto& record : records) {
    // The size test comes first so that a key never matches a mere prefix of another: "ale" does
    // not find "alehouse". The first match in table order wins when two keys differ only in case.
    // The answer is the record's id field, not its position.
    if (record.key.size() == wanted.size() && ascii::EqualsNoCase(record.key, wanted)) return record.id;
  }
  return -1;
}

// Counts before searching, so a lookup that ends in the fatal error has been counted too. The
// message must hold exactly one %s, which takes the key; a null key is passed as an empty text
// because printing a null string is undefined. Since -1 stands for absent, no record may carry -1
// as its id.
template <typename Records>
std::int32_t GetOrStop(test::CallCounter& counter, const Records& records, const char* key, const char* message) {
  counter.Count();
  const std::int32_t id = Find(records, key);
  if (id == -1) game::FatalError(message, key ? key : "");
  return id;
}

// An id outside the table is not read: the answer is a blank record, which
// no caller that uses the result may rely on.
template <typename Records>
const auto& At(test::CallCounter& counter, const Records& records, std::int32_t id, const char*) {
  // The caller has already evaluated P for the table argument by now, so a null WorldParams stops
  // the game before the call is counted.
  counter.Count();
  // Static because the function returns a reference: a plain local would be gone on return. There
  // is one blank for each record type, and GetBuildingKey and the commodity names may hand out
  // pointers into it for the same reason.
  static const typename Records::value_type blank{};
  // The sign is tested before the cast, since -1 as a size_t would be a huge number. With 3
  // records, ids 0 to 2 are read, while -1 and 3 give the blank.
  if (id < 0 || static_cast<std::size_t>(id) >= records.size()) return blank;
  return records[static_cast<std::size_t>(id)];
}

// Guards the dereference; place is the public function's name, so the report tells which query was
// made without params.
const tables::WorldParams& P(const tables::WorldParams* params, const char* place) {
  if (params == nullptr) fatal::UnhandledInput(place, "no world params");
  return *params;
}

}  // namespace

// Builds one public lookup for each row below. #Name gives the place for P, and text must be a
// string literal because it is joined to its neighbours at compile time: an unknown key "x" in the
// beer table stops with: Unrecognized beer "x" in the gameplay data.
#define VUX_GET(Name, counter, member, text)                                              \
  std::int32_t Name(const tables::WorldParams* params, const char* key) {                  \
    return GetOrStop(counter, P(params, #Name).member, key,                                \
                     "Unrecognized " text " \"%s\" in the gameplay data");                 \
  }
VUX_GET(GetCommodityFamilyId, g_family, commodity_families, "commodity family")
VUX_GET(GetCommodityId, g_commodity, commodities, "commodity")
VUX_GET(GetBuildingId, g_building, buildings, "building type")
VUX_GET(GetEventId, g_event, events, "event")
VUX_GET(GetBeerId, g_beer, beers, "beer")
VUX_GET(GetFineId, g_fine, fines, "fine")
VUX_GET(GetStaffId, g_staff, staff, "staff type")
VUX_GET(GetGuestId, g_guest, guest_types, "guest type")
VUX_GET(GetVehicleId, g_vehicle, vehicles, "vehicle type")
VUX_GET(GetTableId, g_table, tables, "table type")
#undef VUX_GET

std::int32_t GetSceneryId(const tables::WorldParams* params, const char* key) {
  // Counted here by hand because this lookup does not go through GetOrStop. For the same reason it
  // is counted even when P then stops on null params.
  g_scenery.Count();
  const std::int32_t id = Find(P(params, "GetSceneryId").scenery, key);
  // An absent or null key becomes 0, so a caller cannot tell it from a record whose id is 0;
  // FindSceneryId keeps the two apart with -1.
  return id == -1 ? 0 : id;
}

const tables::BuildingDef& GetBuildingDef(const tables::WorldParams* params, std::int32_t id) {
  return At(g_building_def, P(params, "GetBuildingDef").buildings, id, "GetBuildingDef");
}
// The pointer belongs to the record's own string (or to the static blank) and stays good only
// while that string is neither changed nor destroyed.
const char* GetBuildingKey(const tables::WorldParams* params, std::int32_t id) {
  return At(g_building_key, P(params, "GetBuildingKey").buildings, id, "GetBuildingKey").key.c_str();
}
const tables::SceneryDef& GetSceneryDef(const tables::WorldParams* params, std::int32_t id) {
  return At(g_scenery_def, P(params, "GetSceneryDef").scenery, id, "GetSceneryDef");
}
const tables::GuestTypeDef& GetGuestDefinition(const tables::WorldParams* params, std::int32_t id) {
  return At(g_guest_def, P(params, "GetGuestDefinition").guest_types, id, "GetGuestDefinition");
}
const tables::EventDef& GetEventDefinition(const tables::WorldParams* params, std::int32_t id) {
  return At(g_event_def, P(params, "GetEventDefinition").events, id, "GetEventDefinition");
}
const tables::BeerDef& GetBeerDefinition(const tables::WorldParams* params, std::int32_t id) {
  return At(g_beer_def, P(params, "GetBeerDefinition").beers, id, "GetBeerDefinition");
}
const tables::StaffDef& GetStaffDefinition(const tables::WorldParams* params, std::int32_t id) {
  return At(g_staff_def, P(params, "GetStaffDefinition").staff, id, "GetStaffDefinition");
}
const tables::VehicleDef& GetVehicleDefinition(const tables::WorldParams* params, std::int32_t id) {
  return At(g_vehicle_def, P(params, "GetVehicleDefinition").vehicles, id, "GetVehicleDefinition");
}
const tables::TableDef& GetTableDefinition(const tables::WorldParams* params, std::int32_t id) {
  return At(g_table_def, P(params, "GetTableDefinition").tables, id, "GetTableDefinition");
}
const tables::FineDef& GetFineRecord(const tables::WorldParams* params, std::int32_t id) {
  return At(g_fine_def, P(params, "GetFineRecord").fines, id, "GetFineRecord");
}
const char* GetCommodityName(const tables::WorldParams* params, std::int32_t id) {
  return At(g_commodity_name, P(params, "GetCommodityName").commodities, id, "GetCommodityName").key.c_str();
}
const char* GetCommodityDisplayName(const tables::WorldParams* params, std::int32_t id) {
  return At(g_commodity_display, P(params, "GetCommodityDisplayName").commodities, id, "GetCommodityDisplayName")
      .name.c_str();
}
// The family comes from the commodity's record, so the id passed in is a commodity id, while
// GetCommodityFamilyId takes a family key.
std::int32_t GetCommodityFamilyOf(const tables::WorldParams* params, std::int32_t id) {
  return At(g_commodity_family, P(params, "GetCommodityFamilyOf").commodities, id, "GetCommodityFamilyOf").family;
}

}  // namespace vux::world::world_params

namespace vux::world_params_queries {
namespace {

// The pointer to member picks the table, and its type fixes Records. Matching follows the same
// rule as Find, but null params or a null key are answered with -1 instead of stopping the game,
// and no counter moves.
template <typename Records>
std::int32_t FindIn(const tables::WorldParams* params, Records tables::WorldParams::*member, const char* key) {
  if (params == nullptr || key == nullptr) return -1;
  const std::string_view wanted(key);
  for (const auto& record : params->*member) {
    if (record.key.size() == wanted.size() && ascii::EqualsNoCase(record.key, wanted)) return record.id;
  }
  return -1;
}

}  // namespace

using W = tables::WorldParams;
// These are one-line bindings of a table to FindIn; a caller must test for -1 before using the
// answer as an index.
std::int32_t FindCommodityFamilyId(const W* p, const char* k) { return FindIn(p, &W::commodity_families, k); }
std::int32_t FindCommodityId(const W* p, const char* k) { return FindIn(p, &W::commodities, k); }
std::int32_t FindBuildingId(const W* p, const char* k) { return FindIn(p, &W::buildings, k); }
std::int32_t FindEventId(const W* p, const char* k) { return FindIn(p, &W::events, k); }
std::int32_t FindBeerId(const W* p, const char* k) { return FindIn(p, &W::beers, k); }
std::int32_t FindFineId(const W* p, const char* k) { return FindIn(p, &W::fines, k); }
std::int32_t FindStaffId(const W* p, const char* k) { return FindIn(p, &W::staff, k); }
std::int32_t FindGuestId(const W* p, const char* k) { return FindIn(p, &W::guest_types, k); }
std::int32_t FindVehicleId(const W* p, const char* k) { return FindIn(p, &W::vehicles, k); }
std::int32_t FindTableId(const W* p, const char* k) { return FindIn(p, &W::tables, k); }
std::int32_t FindSceneryId(const W* p, const char* k) { return FindIn(p, &W::scenery, k); }

}  // namespace vux::world_params_queries

namespace vux::world::world_params {
namespace {

using tables::WorldParams;

// A key lookup of the parameter driver: its table, the lookup that gives -1
// for an absent key, the lookup's counter and whether an absent key is a
// fault of the game data.
struct KeyRow {
  std::size_t (*count)(const WorldParams&);
  // Returns a reference to the table's own string, which the driver keeps for the length of one
  // step.
  const std::string& (*key)(const WorldParams&, std::size_t);
  // Takes the Find form, as the Get form would stop the game on the first absent key. That form
  // does not count, which is why the row also carries the counter.
  std::int32_t (*find)(const WorldParams*, const char*);
  test::CallCounter* counter;
  // False for scenery alone, matching GetSceneryId, which accepts an absent key.
  bool must_find;
};

// A by-index getter, its table, and whether it is also asked one before the
// first entry and one past the last.
struct IndexRow {
  // The getters return different types, so each is wrapped in a function that drops its result and
  // fits this one signature.
  void (*get)(const WorldParams*, std::int32_t);
  std::size_t (*count)(const WorldParams&);
  bool edges;
};

// Expands to two initialisers, count and key, in the order KeyRow declares them. Without the
// written return type the second lambda would return a copy of the string and no longer convert to
// the key pointer.
#define VUX_TABLE(member)                                                                        \
  [](const WorldParams& p) { return p.member.size(); },                                          \
      [](const WorldParams& p, std::size_t i) -> const std::string& { return p.member[i].key; }
// A failed check names a row by its position here, counted from 0, so row 4 is beers; inserting or
// moving a row changes those numbers.
const KeyRow kKeyRows[] = {
    {VUX_TABLE(commodity_families), world_params_queries::FindCommodityFamilyId, &g_family, true},
    {VUX_TABLE(commodities), world_params_queries::FindCommodityId, &g_commodity, true},
    {VUX_TABLE(buildings), world_params_queries::FindBuildingId, &g_building, true},
    {VUX_TABLE(events), world_params_queries::FindEventId, &g_event, true},
    {VUX_TABLE(beers), world_params_queries::FindBeerId, &g_beer, true},
    {VUX_TABLE(fines), world_params_queries::FindFineId, &g_fine, true},
    {VUX_TABLE(staff), world_params_queries::FindStaffId, &g_staff, true},
    {VUX_TABLE(guest_types), world_params_queries::FindGuestId, &g_guest, true},
    {VUX_TABLE(vehicles), world_params_queries::FindVehicleId, &g_vehicle, true},
    {VUX_TABLE(tables), world_params_queries::FindTableId, &g_table, true},
    {VUX_TABLE(scenery), world_params_queries::FindSceneryId, &g_scenery, false},
};
#undef VUX_TABLE

// The getter counts its own call, so these rows need no counter. None of the lambdas captures
// anything, which is what lets them become plain function pointers.
#define VUX_GETTER(getter, member, edges)                                                       \
  {[](const WorldParams* p, std::int32_t i) { static_cast<void>(getter(p, i)); },               \
   [](const WorldParams& p) { return p.member.size(); }, edges}
// Together with kKeyRows this reaches each counter declared at the top; a new getter needs a row
// here to be driven.
const IndexRow kIndexRows[] = {
    VUX_GETTER(GetCommodityName, commodities, false),
    VUX_GETTER(GetCommodityFamilyOf, commodities, false),
    VUX_GETTER(GetCommodityDisplayName, commodities, true),
    VUX_GETTER(GetFineRecord, fines, true),
    VUX_GETTER(GetGuestDefinition, guest_types, true),
    VUX_GETTER(GetEventDefinition, events, true),
    VUX_GETTER(GetBeerDefinition, beers, true),
    VUX_GETTER(GetBuildingDef, buildings, true),
    VUX_GETTER(GetBuildingKey, buildings, false),
    VUX_GETTER(GetStaffDefinition, staff, true),
    VUX_GETTER(GetVehicleDefinition, vehicles, true),
    VUX_GETTER(GetTableDefinition, tables, true),
    VUX_GETTER(GetSceneryDef, scenery, true),
};
#undef VUX_GETTER

// Every key of every table looked up in its own table, then every getter
// over its table (and its edges). A key its own table cannot find is a
// failed check naming the row and the key; the driver goes on.
void DriveWorldParams(int count) {
  // With no current params there is nothing to look up, and the driver returns without counting.
  const WorldParams* params = Current();
  if (params == nullptr) return;
  // A count of 0 or less still makes one pass.
  const int passes = count > 1 ? count : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (std::size_t r = 0; r < std::size(kKeyRows); ++r) {
      const KeyRow& row = kKeyRows[r];
      for (std::size_t k = 0; k < row.count(*params); ++k) {
        const std::string& key = row.key(*params, k);
        // A key with a NUL inside is cut short by c_str, so its length no longer matches its own
        // record and it lands in the failed check.
        if (row.find(params, key.c_str()) != -1 || !row.must_find) {
          row.counter->Count();
        } else {
          row.counter->Record(false,
                              "row " + std::to_string(r) + " key \"" + key.c_str() + "\" is not in its own table");
        }
      }
    }
    for (const IndexRow& row : kIndexRows) {
      const auto n = static_cast<std::int32_t>(row.count(*params));
      // For a table of 3, a row with edges asks for -1, 0, 1, 2 and 3, and one without asks for 0
      // to 2. An empty table with edges is still asked for -1 and 0, both answered by the blank
      // record.
      for (std::int32_t i = row.edges ? -1 : 0; i < (row.edges ? n + 1 : n); ++i) row.get(params, i);
    }
  }
}

}  // namespace
}  // namespace vux::world::world_params

namespace vux::world {

bool RegisterWorldParamsDriver() {
  // The name is the same text as g_building's. One registration is enough, because a single run
  // works through the rows of both lists.
  test::SetCallDriver("world.params-get-building-id", world_params::DriveWorldParams);
  return true;
}

}  // namespace vux::world
