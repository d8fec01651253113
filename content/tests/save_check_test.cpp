/*
 * Runs the checks on a save document that go beyond its schema, such as matching counts, unique
 * ids and references between objects. A table of cases edits a fresh minimal save and compares the
 * errors and warnings in order. CheckVuxSaveDocument takes JSON of any shape and returns whole
 * lists, while ValidateVuxSaveDocument runs the schema first, stops there if it fails, and
 * otherwise reports the first semantic error with a count of the rest.
 */
#include "content/save_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "save_fixture.h"

namespace vux::formats {
namespace {

using nlohmann::json;
using namespace save_test;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// One row of the table. The defaults let a row stop after its errors when it expects no warnings,
// uses the 128 grid and passes the schema.
struct CheckCase {
  const char* name;
  std::function<void(json&)> edit;
  std::vector<std::string> errors;
  std::vector<std::string> warnings = {};
  // Cells along one side of the island's grid; 0 skips the comparison with the map's size.
  std::uint32_t grid = 128;
  bool schema_valid = true;  // false: a document only CheckVuxSaveDocument is given
};

// Appends in the given order, which matters: the checks look at which kind comes first and which
// of two equal ids comes first.
void AddObjects(json& doc, std::initializer_list<json> objects) {
  for (const json& o : objects) doc["objects"].push_back(o);
}

json Building(std::int64_t id, json members) {
  json o = Object(id, "building", "bar");
  o["building"] = std::move(members);
  return o;
}

json Staff(std::int64_t id, const std::string& klass) {
  json o = Object(id, "staff", "worker");
  o["class"] = klass;
  return o;
}

// Built once on first use. The errors of a row stand in the order in which the check reports them.
const std::vector<CheckCase>& Cases() {
  static const std::vector<CheckCase> cases = {
      {"minimal save", [](json&) {}, {}},
      {"another content version warns once, not also for the hash",
       [](json& d) {
         d["header"]["packs"][0]["content_version"] = "1.1.0";
         d["header"]["packs"][0]["pack_hash"] = std::string(64, 'b');
       },
       {},
       {"header.packs: saved with base 1.1.0, the installed pack is 1.2.0"}},
      {"same version, other manifest",
       [](json& d) { d["header"]["packs"][0]["pack_hash"] = std::string(64, 'b'); },
       {},
       {"header.packs: base was saved with another pack.json (" + std::string(64, 'b') + ")"}},
      {"a pack that is not installed",
       [](json& d) {
         d["header"]["packs"].push_back({{"id", "extra"}, {"content_version", "1.0.0"}, {"pack_hash", kSavePackHash}});
       },
       {"header.packs: the save needs pack extra, which is not installed"}},
      {"only other packs",
       [](json& d) { d["header"]["packs"][0]["id"] = "other"; },
       {"header.packs: the save needs pack other, which is not installed",
        "header.packs: does not name the installed pack base"}},
      {"map not square, nothing more about the map",
       [](json& d) {
         // The missing areas_open would be an error of its own, but a map that is not square ends
         // the checks of the map.
         d["map"]["cells"] = {128, 64};
         d["map"].erase("areas_open");
       },
       {"map.cells: 128 x 64 is not a square grid"}},
      {"map of another size than the grid",
       [](json& d) { d = MinimalSave(64); },
       {"map.cells: 64 x 64, the island's grid is 128 x 128"}},
      {"any size without a grid", [](json& d) { d = MinimalSave(64); }, {}, {}, 0},
      {"heights short by one",
       [](json& d) { d["map"]["heights"].erase(0); },
       {"map.heights: 16383 entries for 128 x 128 cells"}},
      {"terrain runs short",
       [](json& d) { d["map"]["cell_state"]["terrain"] = {{15000, 1}, {1000, 2}}; },
       {"map.cell_state.terrain: 16000 cells for 128 x 128 cells"}},
      {"run counts that wrap around 2^64 do not add up to the map",
       [](json& d) {
         // The counts 2^63 and 2^63 + 16384 add up to 2^64 + 16384, which wraps to exactly 16384,
         // the right number for 128 x 128. The sum therefore has to stop at 2^64 - 1, the number
         // in the message.
         d["map"]["cell_state"]["path"] = {{std::uint64_t{1} << 63, 0}, {(std::uint64_t{1} << 63) + 16384, 1}};
       },
       {"map.cell_state.path: 18446744073709551615 cells for 128 x 128 cells"}},
      {"no area flags",
       [](json& d) { d["map"].erase("areas_open"); },
       {"map.areas_open: missing (one open flag per area of the island)"}},
      {"building after the guests",
       [](json& d) { AddObjects(d, {Object(1, "building"), Object(2, "guest"), Object(7, "building")}); },
       {"objects: building 7 after the guests (buildings, guests, then the rest)"}},
      {"guest after the other objects",
       [](json& d) { AddObjects(d, {Object(1, "scenery"), Object(9, "guest")}); },
       {"objects: guest 9 after the other objects (buildings, guests, then the rest)"}},
      {"501 buildings are reported once",
       [](json& d) {
         // Ids 0 to 500 make 501 buildings, one over the limit.
         for (int i = 0; i < 501; ++i) d["objects"].push_back(Object(i, "building"));
       },
       {"objects: more than 500 buildings"}},
      {"id at next_id",
       [](json& d) {
         // next_id is an upper bound that is itself excluded: 39 passes and 40 does not.
         d["managers"]["objects"] = {{"next_id", 40}, {"keyline", false}};
         AddObjects(d, {Object(39, "scenery"), Object(40, "scenery")});
       },
       {"objects: scenery 40: id outside 0..40"}},
      {"ids of 2^31 and above are refused without next_id",
       [](json& d) {
         // 2147483647 is 2^31 - 1, the highest id allowed, so two of the three are reported.
         AddObjects(d, {Object(2147483647, "scenery"), Object(2147483648, "scenery"), Object(4294967295, "vehicle")});
       },
       {"objects: scenery 2147483648: id outside 0..2^31", "objects: vehicle 4294967295: id outside 0..2^31"}},
      {"negative ids are refused without next_id",
       [](json& d) { AddObjects(d, {Object(-5, "scenery"), Object(0, "scenery")}); },
       {"objects: scenery -5: id outside 0..2^31"},
       {},
       128,
       false},
      {"ids of 2^31 and above are refused under a larger next_id",
       [](json& d) {
         // The id is below next_id, yet 2^31 stays the bound: the lower of the two limits counts.
         d["managers"]["objects"] = {{"next_id", 3000000000u}};
         AddObjects(d, {Object(2147483648, "scenery")});
       },
       {"objects: scenery 2147483648: id outside 0..2^31"}},
      {"duplicate id; references use the first object",
       [](json& d) {
         // Guest 3 comes before scenery 3, so the queue finds a guest; were the later object used,
         // a second error would say that 3 is not a guest.
         AddObjects(d, {Building(12, {{"queue", {{"owner", 12}, {"guests", {3}}}}}), Object(3, "guest"),
                        Object(3, "scenery")});
       },
       {"objects: duplicate id 3"}},
      {"queue owned by another building",
       [](json& d) { AddObjects(d, {Building(12, {{"queue", {{"owner", 11}}}})}); },
       {"objects[id 12].building.queue.owner: 11 is not the building's own id"}},
      {"owner written as a float equals the id",
       [](json& d) { AddObjects(d, {Building(12, {{"queue", {{"owner", 12.0}}}, {"events", {{"owner", 12}}}})}); },
       {}},
      {"queue guests must be guests",
       [](json& d) {
         // -1 means no object and is passed over; 5 exists but has the wrong kind and 77 does not
         // exist, which give different messages.
         AddObjects(d, {Object(5, "building"), Building(12, {{"queue", {{"owner", 12}, {"guests", {-1, 5, 77}}}}})});
       },
       {"objects[id 12].building.queue.guests: object 5 is a building, not a guest",
        "objects[id 12].building.queue.guests: no object 77"}},
      {"show actors and guests may be anything but must exist",
       [](json& d) {
         // The same slot three times gives the same line three times, since repeated errors are
         // not merged.
         json slot = {{"actors", {5}}, {"guests", {99}}};
         AddObjects(d, {Object(5, "building"), Building(12, {{"events", {{"owner", 12}, {"slots", {slot, slot, slot}}}}})});
       },
       {"objects[id 12].building.events.slots[].guests: no object 99",
        "objects[id 12].building.events.slots[].guests: no object 99",
        "objects[id 12].building.events.slots[].guests: no object 99"}},
      {"table owners: missing is fine, a guest is not",
       [](json& d) {
         // Owner 1234 does not exist and is accepted; owner 4 exists as a guest and is refused.
         json table = Object(8, "table");
         table["table"] = {{"owner", 4}};
         json lost = Object(9, "table");
         lost["table"] = {{"owner", 1234}};
         AddObjects(d, {Object(4, "guest"), table, lost});
       },
       {"objects[id 8].table.owner: object 4 is a guest, not a building"}},
      {"repair and cleaning jobs may name anything or nothing",
       [](json& d) {
         AddObjects(d, {Object(4, "guest")});
         d["managers"]["repair"] = {{"building_jobs", {{{"object", 4}}, {{"object", 404}}}},
                                    {"active_jobs", {{{"object", 405}}}}};
         d["managers"]["cleaning"] = {{"jobs", {{{"object", 406}}}}};
       },
       {}},
      {"construction needs buildings and builders",
       [](json& d) {
         AddObjects(d, {Object(1, "building"), Staff(30, "cleaner"), Staff(31, "builder"), Staff(32, "")});
         // Index 3 is staff 32. Without a class it counts as no builder, just as the cleaner does.
         d["objects"][3].erase("class");
         d["managers"]["construction"] = {
             {"jobs", {{{"building", 1}}, {{"building", 55}}, {{"building", 31}}}},
             {"builders", {{{"staff", 31}}, {{"staff", 30}}, {{"staff", 32}}, {{"staff", -1}}}}};
       },
       {"managers.construction.jobs[].building: no object 55",
        "managers.construction.jobs[].building: object 31 is a staff, not a building",
        "managers.construction.builders[].staff: object 30 is a staff, not a builder",
        "managers.construction.builders[].staff: object 32 is a staff, not a builder"}},
  };
  return cases;
}

TEST(SaveCheckTest, SemanticChecks) {
  for (const CheckCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    json doc = MinimalSave();
    c.edit(doc);
    // Every case but a few is a document the schema accepts: only the semantic checks may object.
    EXPECT_EQ(EmbeddedSchemas().Validate("vux.save", doc).empty(), c.schema_valid);
    // Called directly, so a document the schema refuses still gets its semantic errors.
    const SaveCheckResult result = CheckVuxSaveDocument(doc, BasePackOrigin(), c.grid);
    EXPECT_THAT(result.errors, ElementsAreArray(c.errors));
    EXPECT_THAT(result.warnings, ElementsAreArray(c.warnings));
  }
}

TEST(SaveCheckTest, EmptyPackListFailsTheSchemaAndTheCheck) {
  json doc = MinimalSave();
  doc["header"]["packs"] = json::array();
  std::vector<std::string> warnings;
  std::string error;
  // The schema refuses the empty list first; the check called on its own also finds the base pack
  // missing.
  EXPECT_FALSE(ValidateVuxSaveDocument(doc, BasePackOrigin(), EmbeddedSchemas(), warnings, error, 128));
  EXPECT_EQ(error, "vux.save schema: /header/packs: fewer than 1 items");
  EXPECT_THAT(CheckVuxSaveDocument(doc, BasePackOrigin(), 128).errors,
              ElementsAreArray({"header.packs: does not name the installed pack base"}));
}

TEST(SaveCheckTest, ValidateReportsFirstErrorWithCountAndKeepsWarnings) {
  json doc = MinimalSave();
  doc["header"]["packs"][0]["content_version"] = "0.9.0";
  doc["map"]["heights"].erase(0);
  doc["map"].erase("areas_open");
  // Holds a warning from before, to show that new ones are appended.
  std::vector<std::string> warnings = {"earlier"};
  std::string error;
  EXPECT_FALSE(ValidateVuxSaveDocument(doc, BasePackOrigin(), EmbeddedSchemas(), warnings, error, 128));
  // Two errors were made, the short heights and the missing areas_open; the second is just
  // counted.
  EXPECT_EQ(error, "map.heights: 16383 entries for 128 x 128 cells (and 1 more)");
  EXPECT_THAT(warnings, ElementsAreArray({"earlier", "header.packs: saved with base 0.9.0, the installed pack is 1.2.0"}));

  // Schema errors stop before the semantic checks.
  doc["version"] = 3;
  // The old content version would warn again if the semantic checks ran, so an empty list shows
  // they did not.
  warnings.clear();
  EXPECT_FALSE(ValidateVuxSaveDocument(doc, BasePackOrigin(), EmbeddedSchemas(), warnings, error, 128));
  EXPECT_EQ(error, "vux.save schema: /version: expected 2, got 3");
  EXPECT_THAT(warnings, IsEmpty());

  std::string untouched = "untouched";
  EXPECT_TRUE(ValidateVuxSaveDocument(MinimalSave(), BasePackOrigin(), EmbeddedSchemas(), warnings, untouched, 128));
  EXPECT_EQ(untouched, "untouched");
}

TEST(SaveCheckTest, DocumentsOfAnyShapeAreCheckedWithoutThrowing) {
  // Members have the wrong type or are missing where the checks read them; the result is not
  // compared, it matters only that nothing is thrown.
  for (const char* text : {"null", "[]", "{}", R"({"map": {"cells": [3]}, "objects": [1, {"id": "x"}]})",
                           R"({"map": {"cells": [-5, -5]}, "header": {"packs": {"a": 1}}})",
                           R"({"objects": [{"id": 1, "kind": "building", "building": {"queue": 3}}],
                               "managers": {"construction": {"builders": [7, {"staff": "x"}]}}})"}) {
    SCOPED_TRACE(text);
    EXPECT_NO_THROW(CheckVuxSaveDocument(json::parse(text), BasePackOrigin(), 128));
  }
}

}  // namespace
}  // namespace vux::formats
