/*
 * Holds the save schema against both sides that depend on it. A full engine document is converted,
 * written and loaded again, and must come back equal, which ties the writer, the schema, the
 * checks and the loader together. The same document in file form then serves as a valid base that
 * a table of small edits breaks one at a time, with the schema's first message compared word for
 * word. A change to a limit, pattern or message in the schema therefore shows up here.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "content/save_check.h"
#include "content/save_codec.h"
#include "content/save_forms.h"
#include "content/save_load.h"
#include "save_fixture.h"
#include "content_testsupport/fixture_save.h"
#include "testsupport/temp_dir.h"

namespace vux::formats {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using namespace save_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(SaveSchemaTest, WrittenSavesLoadBackToTheSameEngineDocument) {
  const ordered_json engine = testsupport::FullSaveDocument();
  ordered_json file_form = engine;
  SlotsToRecords(file_form);

  testsupport::TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteVuxSaveDocument(file_form, dir / "save1.vux.save", EmbeddedSchemas(), error)) << error;

  json loaded;
  std::vector<std::string> warnings;
  ASSERT_TRUE(LoadVuxSaveFile(dir / "save1.vux.save", BasePackOrigin(), 128, loaded, warnings, error)) << error;
  EXPECT_THAT(warnings, IsEmpty());
  // Going through text turns the ordered document into the plain json type of the loaded one,
  // where member order no longer matters.
  const json expected = json::parse(engine.dump());
  // A failure prints the JSON patch from the expected to the loaded document, which is far shorter
  // than two full saves.
  EXPECT_TRUE(loaded == expected) << json::diff(expected, loaded).dump(1);
}

struct Refusal {
  const char* name;
  std::function<void(json&)> edit;  // on the file form
  // Further errors from the same edit are not compared. Where a value may take several forms, the
  // message quotes the first branch alone, so reordering the branches in the schema changes this
  // text.
  const char* first_error;
};

TEST(SaveSchemaTest, RefusesWhatNoWriterWrites) {
  ordered_json file_form = testsupport::FullSaveDocument();
  SlotsToRecords(file_form);
  const json valid = json::parse(file_form.dump());
  // The base has to pass first; otherwise an error already in it could be taken for the result of
  // an edit.
  ASSERT_THAT(EmbeddedSchemas().Validate("vux.save", valid), IsEmpty());

  // Most numeric cases sit just past a limit: id 4294967296 is 2^32, one above the largest 32-bit
  // value, and grass 8 is one above 7, the largest value of three bits.
  const std::vector<Refusal> cases = {
      {"unknown member", [](json& d) { d["objects"][0]["building"]["colour"] = 1; },
       "/objects/0/building/colour: unrecognized property"},
      {"flag written as a number", [](json& d) { d["objects"][0]["static"]["urgent_cleaning"] = 1; },
       "/objects/0/static/urgent_cleaning: expected type boolean, got 1"},
      {"id beyond 32 bits", [](json& d) { d["objects"][2]["id"] = 4294967296; },
       "/objects/2/id: value 4294967296 above maximum 4294967295"},
      {"float text in upper case", [](json& d) { d["objects"][1]["moving"]["mass"] = "f32:7FC00000"; },
       "/objects/1/moving/mass: matches none of anyOf (first branch: /objects/1/moving/mass: expected type "
       "number, got \"f32:7FC00000\")"},
      {"unknown open status", [](json& d) { d["objects"][0]["building"]["open_status"] = "ajar"; },
       "/objects/0/building/open_status: matches none of anyOf (first branch: /objects/0/building/open_status: "
       "value \"ajar\" is not one of [\"open\",\"closed\"])"},
      {"object state that is no state name", [](json& d) { d["objects"][0]["base"]["state"] = "walk"; },
       "/objects/0/base/state: matches none of anyOf (first branch: /objects/0/base/state: string \"walk\" does "
       "not match ^STATE_[A-Z0-9_]+$)"},
      {"eleven staff rows",
       [](json& d) {
         // Rows are added to those already present until there are 11, one more than the ten staff
         // slots of the engine form.
         json& staff = d["objects"][0]["building"]["staff"];
         while (staff.size() < 11) staff.push_back({{"id", 1}});
       },
       "/objects/0/building/staff: more than 10 items"},
      {"grass value beyond its bits", [](json& d) { d["map"]["cell_state"]["grass"] = {{16384, 8}}; },
       "/map/cell_state/grass/0/1: value 8 above maximum 7"},
      {"empty run", [](json& d) { d["map"]["cell_state"]["path"] = {{0, 1}, {16384, 0}}; },
       "/map/cell_state/path/0/0: value 0 below minimum 1"},
      {"missing cell field", [](json& d) { d["map"]["cell_state"].erase("free_land"); },
       "/map/cell_state: missing property \"free_land\""},
      {"view without camera", [](json& d) { d["view"].erase("camera"); }, "/view: missing property \"camera\""},
      {"world without script state", [](json& d) { d["world"].erase("script_state"); },
       "/world: missing property \"script_state\""},
      {"a building listed twice", [](json& d) { d["world"]["available_buildings"] = {"hut", "hut"}; },
       "/world/available_buildings: items 0 and 1 are equal"},
      {"129 available buildings",
       [](json& d) {
         d["world"]["available_buildings"] = json::array();
         // Numbering makes the names differ, 0_b to 128_b, so the list breaks the length limit and
         // not the rule against equal items.
         for (int i = 0; i < 129; ++i) d["world"]["available_buildings"].push_back(std::to_string(i) + "_b");
       },
       "/world/available_buildings: more than 128 items"},
      {"51 builders",
       [](json& d) {
         // Copies the first builder, so the full document must contain at least one for the added
         // entries to be valid.
         json& builders = d["managers"]["construction"]["builders"];
         while (builders.size() < 51) builders.push_back(builders[0]);
       },
       "/managers/construction/builders: more than 50 items"},
      {"a converted save without its source file",
       [](json& d) { d["header"]["converted_from"] = {{"format", "mirtavale-1.6"}}; },
       "/header/converted_from: matches none of oneOf (first branch: /header/converted_from: expected type "
       "null, got {\"format\":\"mirtavale-1.6\"})"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy keeps the edits of one case out of the next.
    json doc = valid;
    c.edit(doc);
    const std::vector<std::string> errors = EmbeddedSchemas().Validate("vux.save", doc);
    // front() on an empty vector is undefined, so an edit that the schema accepts must stop the
    // test here.
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), c.first_error);
  }
}

}  // namespace
}  // namespace vux::formats
